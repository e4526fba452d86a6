#pragma once

// Real help files for the command-line tests, compiled with chmcmd once per run:
//   GS_eng.chm        English: /pumps.htm "Pump curves", /valves.htm "Valves"
//   Piping.chm        German, in cp1252: /index.htm "Rohrleitungen"
//   random.chm        noise after the signature
// "flow" occurs in all three topics, "check valves" only in /valves.htm, "Entwässerung"
// only in Piping.chm.

#include "CliInstallation.h"
#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>

inline const TempDir& CliHelpFileFolder()
{
    static const TempDir dir;
    static const bool built = [] {
        ChmRecipe english;
        english.strTitle = "Getting Started";
        english.strDefaultTopic = "pumps.htm";
        english.pages = {
            { "pumps.htm",
                "<html><head><title>Pump curves</title></head><body><p>A centrifugal pump curve shows the head "
                "against the flow.</p></body></html>" },
            { "valves.htm",
                "<html><head><title>Valves</title></head><body><p>Gate valves and check valves stop the flow."
                "</p></body></html>" },
        };
        ChmRecipe german;
        german.dwLcid = 0x0407;
        german.strTitle = "Rohrleitungen";
        german.pages = { { "index.htm",
            "<html><head><title>Rohrleitungen</title></head><body><p>Die Entw\xE4sserung der Rohrleitung "
            "regelt den flow im Rohr.</p></body></html>" } };
        const std::string good = BuildChm(dir, english, "GS_eng.chm");
        const bool ok = !good.empty() && !BuildChm(dir, german, "Piping.chm").empty();
        return ok && !MakeDamagedChm(dir, good, ChmDamage::SignatureThenRandom, "random.chm").empty();
    }();
    EXPECT_TRUE(built) << "the help files of the command-line tests could not be made";
    return dir;
}

// Copies the help file fixture into the installed folder as name (default: its own name).
inline std::string InstallHelpFile(
    const CliInstallation& installation, const std::string& fixture, const std::string& name = {})
{
    const std::string target = installation.Installed() + "/" + (name.empty() ? fixture : name);
    std::filesystem::copy_file(
        CliHelpFileFolder().Path(fixture), target, std::filesystem::copy_options::overwrite_existing);
    return target;
}
