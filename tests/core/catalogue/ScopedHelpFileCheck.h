#pragma once

// Stands for the check of installed help files while it lives: the rule a later check may
// make, for a test.

#include "core/catalogue/HelpFileCheck.h"

#include <utility>

class ScopedHelpFileCheck final
{
public:
    explicit ScopedHelpFileCheck(platform::PlacementCheck check) { OverrideInstalledHelpFileCheck(std::move(check)); }
    ~ScopedHelpFileCheck() { OverrideInstalledHelpFileCheck(std::nullopt); }
    ScopedHelpFileCheck(const ScopedHelpFileCheck&) = delete;
    ScopedHelpFileCheck& operator=(const ScopedHelpFileCheck&) = delete;
};
