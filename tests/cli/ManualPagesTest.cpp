// The manual pages as man shows them on narrow and wide terminals: ordinary words may be
// hyphenated at a line's end, file names, paths and the names of JSON fields never are (a
// reader would copy "tro-" and "vent.ini").

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The hyphen groff puts at a break, in UTF-8, and the plain one of other output.
constexpr const char* kBreakHyphen = "\xE2\x80\x90";

std::string Rendered(const std::string& page, int width)
{
    return ProgramOutput({ "env", "LC_ALL=C.UTF-8", "MANWIDTH=" + std::to_string(width), "MAN_KEEP_FORMATTING=", "man",
        "-E", "UTF-8", "-l", page });
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A word that names a file, a path, a variable or a field: a dot, slash or underscore
// inside it, or a capital after a small letter.
bool IsName(std::string word)
{
    while (!word.empty() && std::string(",.;:)(\"'").find(word.back()) != std::string::npos)
        word.pop_back();
    if (word.find_first_of("./_$~") != std::string::npos)
        return true;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (std::islower(static_cast<unsigned char>(word[i - 1])) && std::isupper(static_cast<unsigned char>(word[i])))
            return true;
    }
    return false;
}

// The words of the page that a line's end cut with a hyphen, whole again.
std::vector<std::string> HyphenatedWords(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    std::vector<std::string> words;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::string line = lines[i];
        std::string hyphen = EndsWith(line, kBreakHyphen) ? kBreakHyphen : std::string();
        if (hyphen.empty() && line.size() > 1 && line.back() == '-'
            && std::isalpha(static_cast<unsigned char>(line[line.size() - 2])))
            hyphen = "-";
        if (hyphen.empty())
            continue;
        line.resize(line.size() - hyphen.size());
        const std::string head = line.substr(line.find_last_of(' ') + 1);
        std::istringstream next(lines[i + 1]);
        std::string tail;
        next >> tail;
        words.push_back(head + tail);
    }
    return words;
}

} // namespace

TEST(ManualPagesTest, FileNamesAreNotHyphenated)
{
    if (ProgramOutput({ "sh", "-c", "command -v man" }).empty())
        GTEST_SKIP() << "man is not installed";
    std::size_t hyphenated = 0;
    for (const char* page : { "T7Helper.1", "t7helper-cli.1", "t7helpview.1" }) {
        for (const int width : { 40, 52, 64, 80 }) {
            const std::string text = Rendered(std::string(T7_MAN_DIR) + "/" + page, width);
            ASSERT_GT(text.size(), 1000u) << page;
            for (const std::string& word : HyphenatedWords(text)) {
                ++hyphenated;
                EXPECT_FALSE(IsName(word)) << page << " at " << width << " columns: " << word;
            }
        }
    }
    // The check saw breaks: ordinary words are still hyphenated.
    EXPECT_GT(hyphenated, 0u);
}
