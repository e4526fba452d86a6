#pragma once

// A suite installation in a temporary folder for the window's tests: the program in
// Tools/, its data folder Tools/DB with a database written by the Jet 4 writer, the
// configuration file, an installed-help folder and a help-file source with its marker.
// Texts are "C<number>" (Common) and "K<number>" (const), so tests can name them.
// Further rows of the system table (number, first field) can be added, such as the
// download addresses.

#include "CJet4Writer.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CatalogueEntry
{
    int n;
    std::string name;
    std::string baseName;
};

class SuiteInstallation final
{
public:
    explicit SuiteInstallation(int first, int last, std::vector<CatalogueEntry> entries,
        const std::vector<std::pair<int, std::string>>& systemRows = {})
    {
        std::string d
            = "table CommonSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 memo\ncolumn L1 memo\ncolumn L2 memo\n";
        for (int number : { 1003, 1013, 1016, 1017, 1026, 19000, 19001, 19002, 19003, 19010, 19011, 19020, 19031, 19032,
                 19033, 19034, 19050, 19300, 19301, 19302 }) {
            d += "row " + std::to_string(number) + ", \"\", \"G" + std::to_string(number) + "\", \"C"
                + std::to_string(number) + "\", \"F" + std::to_string(number) + "\"\n";
        }
        d += "table constSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 text 255\ncolumn L1 text 255\ncolumn L2 "
             "text 255\n";
        for (int number : { 10100, 10101, 35100, 35101 })
            d += "row " + std::to_string(number) + ", \"\", \"\", \"K" + std::to_string(number) + "\", \"\"\n";
        d += "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n";
        d += SystemRow(CHelpCatalogue::kFirstEntryValue, std::to_string(first));
        d += SystemRow(CHelpCatalogue::kLastEntryValue, std::to_string(last));
        for (const CatalogueEntry& e : entries)
            d += "row " + std::to_string(90000 + e.n) + ", \"" + e.name + "\", \"" + e.baseName + "\"\n";
        for (const auto& [number, value] : systemRows)
            d += SystemRow(number, value);

        m_dir.MakeDir("Tools/DB/CHM");
        m_strDescription = d;
        WriteDatabase();
        m_dir.Write("Tools/DB/trovent.ini", "[SYSTEM]\r\nLANG=1\r\n");
        platform::OverrideProgramPath(m_dir.Path("Tools/T7Helper"));
        platform::OverrideCommonDataRoot(std::optional<std::string> { m_dir.Path("common") });
        platform::OverrideMountTable(m_dir.Write("mountinfo", ""));
    }

    ~SuiteInstallation()
    {
        platform::OverrideProgramPath(std::nullopt);
        platform::OverrideCommonDataRoot(std::nullopt);
        platform::OverrideMountTable("");
    }

    std::string DataDir() const { return m_dir.Path("Tools/DB"); }
    std::string Installed() const { return m_dir.Path("Tools/DB/CHM"); }
    std::string Ini() const { return m_dir.Path("Tools/DB/trovent.ini"); }

    // A source folder holding the marker and the given help files.
    std::string MakeSource(const std::string& relative, const std::vector<std::string>& files, bool marker = true) const
    {
        const std::string folder = m_dir.MakeDir(relative);
        if (marker)
            m_dir.Write(relative + "/T7I10T10.chm", "marker");
        for (const std::string& file : files)
            m_dir.Write(relative + "/" + file, "source " + file);
        return folder;
    }
    // Remembers folder as the source in the configuration file.
    void Remember(const std::string& folder, const std::string& browsed = {}) const
    {
        std::string ini = "[SYSTEM]\r\nLANG=1\r\n[DIR]\r\nHELPSOURCE=" + folder + "\r\n";
        if (!browsed.empty())
            ini += "HELPSOURCE2=" + browsed + "\r\n";
        m_dir.Write("Tools/DB/trovent.ini", ini);
    }
    std::string Install(const std::string& file, const std::string& content = "installed") const
    {
        return m_dir.Write("Tools/DB/CHM/" + file, content);
    }

    // Makes folder the suite's default source (a folder inside the installation, known
    // only once it exists).
    void SetDefaultSource(const std::string& folder)
    {
        m_strDescription += SystemRow(90010, folder);
        WriteDatabase();
    }

    const TempDir& Dir() const { return m_dir; }

private:
    // A row of the system table with only its first field set.
    static std::string SystemRow(int number, const std::string& value)
    {
        return "row " + std::to_string(number) + ", \"" + value + "\", \"\"\n";
    }

    void WriteDatabase() const
    {
        std::string error;
        EXPECT_TRUE(jet4::WriteDescription(m_strDescription, m_dir.Path("Tools/DB/TRVT_T7MGR.mdb"), error)) << error;
    }

    TempDir m_dir;
    std::string m_strDescription;
};
