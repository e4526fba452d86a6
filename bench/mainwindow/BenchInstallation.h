#pragma once

// The installation the window benchmarks run on, made by code in a folder: the suite's
// database of the benchmarks with a catalogue of a given number of entries, a source folder
// with both variants of every entry and an installed folder with both variants of the first
// one in forty. The data folder is ROOT/Tools/DB, the source ROOT/Documentation.

#include <algorithm>
#include <string>

namespace bench {

// Rows below 90011 of the system table hold the range and other values.
constexpr int kFirstEntry = 11;

struct Installation
{
    std::string root;
    int entries = 0;

    std::string DataDir() const { return root + "/Tools/DB"; }
    std::string SourceDir() const { return root + "/Documentation"; }
    std::string InstalledDir() const { return DataDir() + "/CHM"; }
    int InstalledEntries() const { return std::max(1, entries / 40); }
    // What the window shows for entry n and the captions of its variants (language 1), as
    // SuiteDatabaseDescription writes them.
    static std::string EntryName(int n);
    static std::string BaseName(int n);
    static const char* VariantLabel(int v);
};

// Writes the installation; false, with a line on stderr, when it cannot.
bool MakeInstallation(const Installation& installation);
// The installation that MakeInstallation left in root; entries 0 when there is none.
Installation ReadInstallation(const std::string& root);
// Points the program's path, the common data root and the mount table into the installation.
void UseInstallation(const Installation& installation);

// Kilobytes of a "VmXXX:" line of a status file; 0 when absent.
double StatusKb(const std::string& path, const std::string& key);

} // namespace bench
