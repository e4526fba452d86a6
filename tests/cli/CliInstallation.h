#pragma once

// A suite installation in a temporary folder for the command-line tests:
//   Tools/DB/TRVT_T7MGR.mdb   written by the Jet 4 writer
//   Tools/DB/trovent.ini      LANG=1
//   Tools/DB/CHM/             the installed folder, empty
//   src/                      a help-file source with its marker: GS.chm, GS_eng.chm,
//                             Piping.chm and other.chm (not in the catalogue)
//   evil.chm                  what entry 14's name reaches from src/ or Tools/DB/CHM/
// The catalogue holds entries first to last; rows exist for 11 "Getting Started" (GS),
// 12 "Piping Design" (Piping), 13, whose name holds non-ASCII letters, quotes and a tab
// (Uni), 14, whose base name leads out of the folder (../evil), and, when asked for, 15,
// whose file name is longer than a name may be (252 letters L and an ending). Entry n is
// row 90000 + n, so entries 1, 2 and 10 would meet other values. Common texts are "C<number>"
// in language 1 ("G" in 0, "F" in 2); the variant labels are German/English in language 1.
// Value 90010 names src/ unless told otherwise; the download values name the given
// addresses.

#include "CJet4Writer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

struct CliInstallationSettings
{
    int first = 11;
    int last = 13;
    bool defaultSource = true;
    std::string indexUrl; // 8000
    std::string indexName = "T7HELP.IDX"; // 8001
    std::string baseUrl; // 8002
    bool longName = false; // row 90015
};

class CliInstallation final
{
public:
    explicit CliInstallation(const CliInstallationSettings& settings)
    {
        std::string d = "table CommonSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 memo\ncolumn L1 memo\n"
                        "column L2 memo\n";
        for (int number : { 19001, 19002, 19010, 19020, 19050 }) {
            const std::string n = std::to_string(number);
            d += "row " + n + ", \"\", \"G" + n + "\", \"C" + n + "\", \"F" + n + "\"\n";
        }
        d += "table constSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 text 255\ncolumn L1 text 255\n"
             "column L2 text 255\n"
             "row 10100, \"\", \"Deutsch\", \"German\", \"Allemand\"\n"
             "row 10101, \"\", \"Englisch\", \"English\", \"Anglais\"\n";
        d += "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n";
        d += "row 90001, \"" + std::to_string(settings.first) + "\", \"\"\n";
        d += "row 90002, \"" + std::to_string(settings.last) + "\", \"\"\n";
        d += "row 90011, \"Getting Started\", \"GS\"\n";
        d += "row 90012, \"Piping Design\", \"Piping\"\n";
        d += "row 90013, \"\\u00dcn\\u00efc\\u00f6d\\u00e9 \\\"Quoted\\\"\\tTab\", \"Uni\"\n";
        d += "row 90014, \"Leading Out\", \"../evil\"\n";
        if (settings.longName)
            d += "row 90015, \"Long Name\", \"" + std::string(252, 'L') + "\"\n";
        if (settings.defaultSource)
            d += "row 90010, \"" + m_dir.Path("src") + "\", \"\"\n";
        d += "row 8000, \"" + settings.indexUrl + "\", \"\"\n";
        d += "row 8001, \"" + settings.indexName + "\", \"\"\n";
        d += "row 8002, \"" + settings.baseUrl + "\", \"\"\n";

        m_dir.MakeDir("Tools/DB/CHM");
        std::string error;
        EXPECT_TRUE(jet4::WriteDescription(d, m_dir.Path("Tools/DB/TRVT_T7MGR.mdb"), error)) << error;
        m_dir.Write("Tools/DB/trovent.ini", "[SYSTEM]\r\nLANG=1\r\n");
        m_dir.Write("src/T7I10T10.chm", "marker");
        for (const char* name : { "GS.chm", "GS_eng.chm", "Piping.chm", "other.chm" })
            m_dir.Write(std::string("src/") + name, std::string("source ") + name);
        m_dir.Write("evil.chm", "outside");
    }

    const TempDir& Dir() const { return m_dir; }
    std::string Root() const { return m_dir.Path(); }
    std::string DataDir() const { return m_dir.Path("Tools/DB"); }
    std::string Source() const { return m_dir.Path("src"); }
    std::string Installed() const { return m_dir.Path("Tools/DB/CHM"); }
    std::string Install(const std::string& name, const std::string& content = "installed") const
    {
        return m_dir.Write("Tools/DB/CHM/" + name, content);
    }

private:
    TempDir m_dir;
};
