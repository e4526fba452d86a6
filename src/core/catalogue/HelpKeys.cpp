/*
 * Packs an entry number and a variant into one integer key, splits it again, and builds and checks
 * the file names that go with it.
 */
#include "core/catalogue/HelpKeys.h"

#include <cstdint>

int MakeHelpKey(int n, int v)
{
    // Wraps like the 32-bit arithmetic of the original for entry numbers a database
    // should never hold, instead of overflowing.
    return static_cast<int>(static_cast<std::uint32_t>(n) * 100u + static_cast<std::uint32_t>(v));
}

void SplitHelpKey(int key, int& n, int& v)
{
    // Undoes MakeHelpKey for n from 0 and v from 0 to 99, short of wrapping: 12 and 2 give 1202,
    // which splits into 12 and 2.
    n = key / 100;
    v = key % 100;
}

bool IsGroupKey(int key)
{
    return key % 100 == kGroupVariant;
}

std::string GetVariantSuffix(int v)
{
    switch (v) {
    case 0:
        return ".CHM";
    case 2:
        return "_FRA.CHM";
    default:
        return "_ENG.CHM";
    }
}

std::string MakeHelpFileName(const std::string& baseName, int v)
{
    std::string suffix = GetVariantSuffix(v);
    for (char& c : suffix)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return baseName + suffix;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

bool IsSafeFileName(const std::string& name)
{
    // The explicit length 3 keeps the NUL in the searched set.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos && name.find("..") == std::string::npos;
}
