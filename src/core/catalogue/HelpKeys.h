#pragma once

// Help keys and file-name endings. Every tree item carries a key: n * 100 + v for the file
// of entry n in variant v, n * 100 + 99 for the entry's group item.

#include <string>

inline constexpr int kGroupVariant = 99;
inline constexpr const char* kHelpFilePattern = "*.CHM";
inline constexpr const char* kSourceMarkerFile = "T7I10T10.chm";

int MakeHelpKey(int n, int v);
void SplitHelpKey(int key, int& n, int& v);
bool IsGroupKey(int key);

// ".CHM", "_FRA.CHM" (2) or "_ENG.CHM" (anything else), not yet lower-cased.
std::string GetVariantSuffix(int v);
// The base name as stored, followed by the lower-cased ending of the variant.
std::string MakeHelpFileName(const std::string& baseName, int v);
// "<folder>/<name>", the folder used exactly as stored.
std::string JoinPath(const std::string& folder, const std::string& name);
// A name from the database may only name a file inside its folder: no separator, no "..".
bool IsSafeFileName(const std::string& name);
