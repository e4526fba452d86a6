// Writes the search's fold table from the Unicode Character Database (UnicodeData.txt):
// for every code point that folding changes, what it becomes. Folding lowers the case,
// decomposes canonically (again and again), drops the nonspacing marks (Mn) and lowers
// what is left; then a few letters that are written as two in the languages that use them
// become those two (ß ss, æ ae, œ oe) and the final sigma becomes σ.
//
//   t7unicodefold UnicodeData.txt OUT.cpp
//
// The table is two-stage: kFoldBlocks[c >> 7] (a byte) names a block of 128 entries in kFoldEntries,
// whose entry is 0 (unchanged) or the number of the result in kFoldResults (offset and
// length in kFoldText; length 0 drops the code point).

#include "core/text/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char32_t kLast = 0x10FFFF;
constexpr int kBlockBits = 7;

struct Entry
{
    std::string strCategory;
    std::vector<char32_t> decomposition; // canonical only
    char32_t lower = 0;
};

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();
    return fields;
}

char32_t Hex(const std::string& text)
{
    return static_cast<char32_t>(std::stoul(text, nullptr, 16));
}

class Folder
{
public:
    explicit Folder(std::map<char32_t, Entry> entries)
        : m_entries(std::move(entries))
    {
    }

    std::string Fold(char32_t c) const
    {
        std::string out;
        for (const char32_t d : Decompose(Lower(c))) {
            if (Category(d) == "Mn")
                continue;
            const char32_t l = Lower(d);
            switch (l) {
            case 0x00DF: // ß
                out += "ss";
                break;
            case 0x00E6: // æ
                out += "ae";
                break;
            case 0x0153: // œ
                out += "oe";
                break;
            case 0x03C2: // ς
                utf::AppendUtf8(out, 0x03C3);
                break;
            default:
                utf::AppendUtf8(out, l);
            }
        }
        return out;
    }

private:
    char32_t Lower(char32_t c) const
    {
        if (c == 0x1E9E) // ẞ lowers to ß, which folds on
            return 0x00DF;
        const auto it = m_entries.find(c);
        return it != m_entries.end() && it->second.lower != 0 ? it->second.lower : c;
    }

    std::string Category(char32_t c) const
    {
        const auto it = m_entries.find(c);
        return it != m_entries.end() ? it->second.strCategory : "Cn";
    }

    std::vector<char32_t> Decompose(char32_t c) const
    {
        const auto it = m_entries.find(c);
        if (it == m_entries.end() || it->second.decomposition.empty())
            return { c };
        std::vector<char32_t> out;
        for (const char32_t d : it->second.decomposition) {
            for (const char32_t e : Decompose(d))
                out.push_back(e);
        }
        return out;
    }

    std::map<char32_t, Entry> m_entries;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: t7unicodefold UnicodeData.txt OUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "t7unicodefold: cannot read %s\n", argv[1]);
        return 1;
    }
    std::map<char32_t, Entry> entries;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Split(line, ';');
        if (fields.size() < 14)
            continue;
        Entry entry;
        entry.strCategory = fields[2];
        // "<compat> ..." and the other tagged forms are compatibility decompositions.
        if (!fields[5].empty() && fields[5][0] != '<') {
            for (const std::string& part : Split(fields[5], ' ')) {
                if (!part.empty())
                    entry.decomposition.push_back(Hex(part));
            }
        }
        if (!fields[13].empty())
            entry.lower = Hex(fields[13]);
        entries[Hex(fields[0])] = std::move(entry);
    }
    if (entries.size() < 1000) {
        std::fprintf(stderr, "t7unicodefold: %s is not the Unicode character data\n", argv[1]);
        return 1;
    }

    const std::vector<char32_t> known = [&] {
        std::vector<char32_t> codes;
        codes.reserve(entries.size());
        for (const auto& [code, entry] : entries)
            codes.push_back(code);
        return codes;
    }();
    const Folder folder(std::move(entries));
    std::map<char32_t, std::string> changed;
    for (const char32_t code : known) {
        // Every character of the data is listed singly except ranges of letters (Han,
        // Hangul syllables, Tangut...), which neither decompose nor change case here.
        std::string folded = folder.Fold(code);
        std::string self;
        utf::AppendUtf8(self, code);
        if (folded != self)
            changed[code] = std::move(folded);
    }

    std::vector<std::string> results { "" }; // number 0: unchanged
    std::map<std::string, int> resultNumbers;
    std::vector<std::uint8_t> blocks((kLast >> kBlockBits) + 1, 0);
    std::vector<std::vector<std::uint16_t>> blockEntries { std::vector<std::uint16_t>(1u << kBlockBits, 0) };
    for (char32_t block = 0; block < blocks.size(); ++block) {
        std::vector<std::uint16_t> values(1u << kBlockBits, 0);
        bool bAny = false;
        for (char32_t i = 0; i < (1u << kBlockBits); ++i) {
            const auto it = changed.find((block << kBlockBits) | i);
            if (it == changed.end())
                continue;
            auto [found, bNew] = resultNumbers.try_emplace(it->second, static_cast<int>(results.size()));
            if (bNew)
                results.push_back(it->second);
            values[i] = static_cast<std::uint16_t>(found->second);
            bAny = true;
        }
        if (bAny) {
            blocks[block] = static_cast<std::uint8_t>(blockEntries.size());
            blockEntries.push_back(std::move(values));
        }
    }

    if (blockEntries.size() > 256) {
        std::fprintf(stderr, "t7unicodefold: %zu blocks do not fit the table's bytes\n", blockEntries.size());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::trunc);
    out << "// Made by t7unicodefold from UnicodeData.txt; do not edit.\n"
           "#include \"core/search/TextFold.h\"\n\nnamespace textfold {\n\n";
    out << "const std::uint8_t kFoldBlocks[" << blocks.size() << "] = {";
    for (std::size_t i = 0; i < blocks.size(); ++i)
        out << (i % 24 == 0 ? "\n    " : " ") << static_cast<int>(blocks[i]) << ",";
    out << "\n};\n\nconst std::uint16_t kFoldEntries[" << blockEntries.size() * (1u << kBlockBits) << "] = {";
    std::size_t nValue = 0;
    for (const auto& values : blockEntries) {
        for (const std::uint16_t value : values)
            out << (nValue++ % 24 == 0 ? "\n    " : " ") << value << ",";
    }
    std::string text;
    out << "\n};\n\nconst FoldResult kFoldResults[" << results.size() << "] = {";
    for (std::size_t i = 0; i < results.size(); ++i) {
        out << (i % 8 == 0 ? "\n    " : " ") << "{ " << text.size() << ", " << results[i].size() << " },";
        text += results[i];
    }
    out << "\n};\n\nconst char kFoldText[] = \"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i]));
        out << hex;
        if (i % 32 == 31)
            out << "\"\n    \"";
    }
    out << "\";\n\n} // namespace textfold\n";
    if (!out) {
        std::fprintf(stderr, "t7unicodefold: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
