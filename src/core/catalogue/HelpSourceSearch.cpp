#include "core/catalogue/HelpSourceSearch.h"

#include "core/app/CIniFile.h"
#include "core/app/InstallationPaths.h"
#include "core/catalogue/HelpKeys.h"
#include "core/data/CTextLookup.h"
#include "platform/Platform.h"

#include <filesystem>

namespace {

constexpr int kDefaultSourceValue = 90010;

bool HoldsMarker(const std::string& folder)
{
    return platform::FileCanBeOpened(JoinPath(folder, kSourceMarkerFile));
}

// A relative folder is taken from the data folder, which holds the configuration file, so
// that an installation copied elsewhere finds its own help files and not the original's.
std::string ResolveFolder(const CIniFile& ini, const std::string& folder)
{
    if (folder.empty() || folder.front() == '/' || ini.m_strFileName.empty())
        return folder;
    // Lexically only, so that the label shows ".../bin/Documentation", not ".../DB/../Documentation".
    std::string resolved = std::filesystem::path(GetSiblingPath(ini.m_strFileName, folder)).lexically_normal().string();
    if (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    return resolved;
}

std::string DriveKey(int n)
{
    return "CD" + std::to_string(n);
}

} // namespace

HelpSource FindHelpSource(CIniFile& ini, const CTextLookup& texts)
{
    const std::string remembered = ResolveFolder(ini, ini.ReadString("DIR", "HELPSOURCE", ""));
    if (!remembered.empty()) {
        if (HoldsMarker(remembered))
            return { remembered, HelpSourceKind::Remembered };
        // The remembered folder lost its marker: use the Browse folder once, untested,
        // and start the next search from the drives.
        HelpSource browsed { ResolveFolder(ini, ini.ReadString("DIR", "HELPSOURCE2", "")), HelpSourceKind::Browsed };
        ini.WriteString("DIR", "HELPSOURCE", "");
        return browsed;
    }

    // Drive roots are written first and read back, so the configuration file names every
    // disc the search looked at.
    int count = 0;
    for (const std::string& root : platform::OpticalMediaRoots())
        ini.WriteString("T7HELPER", DriveKey(++count), root);
    for (int j = 1; j <= count; ++j) {
        const std::string root = ini.ReadString("T7HELPER", DriveKey(j), "");
        if (root.empty())
            continue;
        const std::string folder = root + "Documentation";
        if (HoldsMarker(folder)) {
            ini.WriteString("DIR", "HELPSOURCE", folder);
            return { folder, HelpSourceKind::Disc };
        }
    }

    // Remembered as the database names it: a relative folder stays relative.
    const std::string fallback = texts.GetSystemText(kDefaultSourceValue, 1);
    const std::string fallbackFolder = ResolveFolder(ini, fallback);
    if (HoldsMarker(fallbackFolder)) {
        ini.WriteString("DIR", "HELPSOURCE", fallback);
        return { fallbackFolder, HelpSourceKind::DatabaseDefault };
    }
    return {};
}

const char* DescribeHelpSourceKind(HelpSourceKind kind)
{
    switch (kind) {
    case HelpSourceKind::Remembered:
        return "remembered folder";
    case HelpSourceKind::Browsed:
        return "folder chosen with Browse (the remembered folder lost its marker)";
    case HelpSourceKind::Disc:
        return "optical disc";
    case HelpSourceKind::DatabaseDefault:
        return "default folder of the database";
    case HelpSourceKind::CommandLine:
        return "given on the command line";
    case HelpSourceKind::None:
        break;
    }
    return "none found";
}
