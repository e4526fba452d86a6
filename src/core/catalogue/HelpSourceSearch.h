#pragma once

// Finds the help-file source: the folder remembered in the configuration file, else the
// Documentation folder of a mounted optical disc, else the suite's default folder; a
// folder counts only when it holds the marker file.

#include <string>

class CIniFile;
class CTextLookup;

enum class HelpSourceKind {
    None, // nothing found
    Remembered, // "DIR"/"HELPSOURCE" still holds its marker
    Browsed, // "HELPSOURCE" lost its marker; the folder last chosen with Browse is used
    Disc, // the Documentation folder of an optical disc
    DatabaseDefault, // the folder the database names
    CommandLine, // given explicitly (not remembered)
};

struct HelpSource
{
    std::string folder;
    HelpSourceKind kind = HelpSourceKind::None;
};

// Runs the search, reading and writing the keys of the configuration file as it goes.
HelpSource FindHelpSource(CIniFile& ini, const CTextLookup& texts);
// A short English name of the kind, for status output.
const char* DescribeHelpSourceKind(HelpSourceKind kind);
