#include "core/catalogue/HelpFileCheck.h"

#include <utility>

namespace {

std::optional<platform::PlacementCheck> g_override;

} // namespace

platform::PlacementCheck InstalledHelpFileCheck()
{
    if (g_override)
        return *g_override;
    return {};
}

void OverrideInstalledHelpFileCheck(std::optional<platform::PlacementCheck> check)
{
    g_override = std::move(check);
}
