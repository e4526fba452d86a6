/*
 * Runs CIniFile against real files in temporary folders and compares results and file contents
 * exactly. Two tables drive the bulk of it: one pairs a file's content with a read and its result,
 * the other pairs the bytes before a write with the bytes after it. The single tests that follow
 * cover what a table cannot show: links, permissions, a write that fails half-way and the order of
 * steps that puts a new file in place. The object learns its file from m_strFileName, which has to
 * be set before a read or write.
 */
#include "core/app/CIniFile.h"

#include "support/RecordingPlacementProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string Repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

// The permission bits with set-user-ID, set-group-ID and sticky, the file type masked off. A link
// is followed, so the mode is that of its target. If stat fails the zeroed structure gives 0,
// which no test here expects.
mode_t ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// --- Reads: one table of (file content, call, expected) ---------------------------------

enum class Call { ReadString, ReadInt };

// One read and its result. Both kinds of call share the string fields, so a ReadInt row must hold
// a number in def, or std::stoi throws before the call is made.
struct ReadCase
{
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits or underscores, as GoogleTest demands.
    const char* name;
    std::string content;
    Call call;
    std::string section;
    std::string key;
    std::string def; // ReadInt: the default in decimal
    std::string expected; // ReadInt: the result in decimal
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name;
// without it a failure would show the raw bytes of the structure.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Has to stand above the table that uses it: objects with dynamic initialisation are built in the
// order of their definitions within a file.
const std::string kLong300 = Repeat('x', 300);

// Values are limited to 254 bytes, counted after the quotes are removed. The cut never splits a
// UTF-8 character: 253 letters and a two-byte character make 255 bytes, so the whole character
// goes and 253 remain. An empty value is a value, giving an empty string or the number 0 rather
// than the default. Numbers too large for an int stop at its limits. Contents with a NUL inside
// need the explicit length, since a plain literal would end there; 17 counts the bytes of both
// lines and the header.
const ReadCase kReadCases[] = {
    { "Plain", "[SYSTEM]\r\nLANG=2\r\n", Call::ReadString, "SYSTEM", "LANG", "1", "2" },
    { "NamesIgnoreCase", "[sYsTeM]\nlang=2\n", Call::ReadString, "System", "LANG", "1", "2" },
    { "BlanksAroundNamesAndValue", "  [ SYSTEM ]  \n\t LANG \t=  two words \t\n", Call::ReadString, "SYSTEM", "LANG",
        "", "two words" },
    { "BlanksAroundRequestedNames", "[SYSTEM]\nLANG=2\n", Call::ReadString, " SYSTEM\t", " LANG ", "", "2" },
    { "DoubleQuotesRemoved", "[S]\nK=\"  quoted  \"\n", Call::ReadString, "S", "K", "", "  quoted  " },
    { "SingleQuotesRemoved", "[S]\nK='x'\n", Call::ReadString, "S", "K", "", "x" },
    { "OnlyOnePairRemoved", "[S]\nK=\"\"x\"\"\n", Call::ReadString, "S", "K", "", "\"x\"" },
    { "MismatchedQuotesKept", "[S]\nK=\"x'\n", Call::ReadString, "S", "K", "", "\"x'" },
    { "LoneQuoteKept", "[S]\nK=\"\n", Call::ReadString, "S", "K", "", "\"" },
    { "EmptyQuotesGiveEmpty", "[S]\nK=\"\"\n", Call::ReadString, "S", "K", "dflt", "" },
    { "EmptyValueIsNotDefault", "[S]\nK=\n", Call::ReadString, "S", "K", "dflt", "" },
    { "EqualsInValue", "[S]\nK = a=b \n", Call::ReadString, "S", "K", "", "a=b" },
    { "KeyNameStopsAtFirstEquals", "[S]\nK=a=b\n", Call::ReadString, "S", "K=a", "dflt", "dflt" },
    { "MissingKey", "[S]\nA=1\n", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "MissingSection", "[T]\nK=1\n", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "KeyOfAnotherSection", "[S]\nA=1\n[T]\nK=1\n", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "KeyBeforeFirstSection", "K=1\n[S]\nA=1\n", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "KeyBeforeFirstSectionEmptyName", "K=1\n[S]\n", Call::ReadString, "", "K", "dflt", "dflt" },
    { "EmptyKeyName", "[S]\n=1\n", Call::ReadString, "S", "", "dflt", "dflt" },
    { "LfAroundSectionNamesNothing", "[S]\nK=1\n", Call::ReadString, "S\n", "K", "dflt", "dflt" },
    { "LfAroundKeyNamesNothing", "[S]\nK=1\n", Call::ReadString, "S", "\nK", "dflt", "dflt" },
    { "CrAroundNamesIsTrimmed", "[S]\nK=1\n", Call::ReadString, "S\r", "\rK", "", "1" },
    { "CommentLine", "[S]\n;K=1\n  ; K=2\n", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "CommentBetweenKeys", "[S]\n; note\nK=1\n", Call::ReadString, "S", "K", "", "1" },
    { "LineWithoutEquals", "[S]\nK\n", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "FirstDuplicateKeyWins", "[S]\nK=1\nk=2\n", Call::ReadString, "S", "K", "", "1" },
    { "FirstDuplicateSectionWins", "[S]\nK=1\n[s]\nK=2\n", Call::ReadString, "S", "K", "", "1" },
    { "OnlyFirstDuplicateSectionCounts", "[S]\nA=1\n[S]\nK=2\n", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "HeaderWithoutBracketIsNoSection", "[S\nK=1\n", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "TextAfterHeader", "[S] ; note\nK=1\n", Call::ReadString, "S", "K", "", "1" },
    { "Utf8ByteOrderMark", "\xEF\xBB\xBF[S]\nK=1\n", Call::ReadString, "S", "K", "", "1" },
    { "CrLfNotInValue", "[S]\r\nK=v\r\n", Call::ReadString, "S", "K", "", "v" },
    { "NoFinalNewline", "[S]\nK=v", Call::ReadString, "S", "K", "", "v" },
    { "EmptyFile", "", Call::ReadString, "S", "K", "dflt", "dflt" },
    { "ValueCutAt254", "[S]\nK=" + kLong300 + "\n", Call::ReadString, "S", "K", "", Repeat('x', 254) },
    { "Value254Kept", "[S]\nK=" + Repeat('x', 254) + "\n", Call::ReadString, "S", "K", "", Repeat('x', 254) },
    { "QuotedValueCutAfterQuotes", "[S]\nK=\"" + Repeat('x', 254) + "\"\n", Call::ReadString, "S", "K", "",
        Repeat('x', 254) },
    { "CutKeepsWholeUtf8Characters", "[S]\nK=" + Repeat('x', 253) + "\xC3\xA9yy\n", Call::ReadString, "S", "K", "",
        Repeat('x', 253) },
    { "DefaultCutAt254", "", Call::ReadString, "S", "K", kLong300, Repeat('x', 254) },
    { "DefaultLosesTrailingBlanks", "", Call::ReadString, "S", "K", "  abc  ", "  abc" },
    { "NulEndsValue", std::string("[S]\nK=ab\0cd\nL=ok\n", 17), Call::ReadString, "S", "K", "", "ab" },
    { "NulLineDoesNotHideNextKey", std::string("[S]\nK=ab\0cd\nL=ok\n", 17), Call::ReadString, "S", "L", "", "ok" },
    { "BinaryGarbage", std::string("\0\xFF[\x01]=\0\n\xFE[S\0]\n=\n\n\0", 19), Call::ReadString, "S", "K", "dflt",
        "dflt" },
    { "LongLines", "[S]\n" + Repeat('y', 100000) + "\nK=" + Repeat('z', 100000) + "\n", Call::ReadString, "S", "K", "",
        Repeat('z', 254) },
    { "IntPlain", "[SYSTEM]\nLANG=2\n", Call::ReadInt, "SYSTEM", "LANG", "1", "2" },
    { "IntAbsent", "[SYSTEM]\n", Call::ReadInt, "SYSTEM", "LANG", "1", "1" },
    { "IntNegativeDefault", "", Call::ReadInt, "SYSTEM", "LANG", "-5", "-5" },
    { "IntEmptyGivesZero", "[SYSTEM]\nLANG=\n", Call::ReadInt, "SYSTEM", "LANG", "1", "0" },
    { "IntNotANumber", "[SYSTEM]\nLANG=abc\n", Call::ReadInt, "SYSTEM", "LANG", "1", "0" },
    { "IntLeadingDigits", "[SYSTEM]\nLANG=2x\n", Call::ReadInt, "SYSTEM", "LANG", "1", "2" },
    { "IntSigns", "[SYSTEM]\nLANG= -7 \n", Call::ReadInt, "SYSTEM", "LANG", "1", "-7" },
    { "IntPlusSign", "[SYSTEM]\nLANG=+3\n", Call::ReadInt, "SYSTEM", "LANG", "1", "3" },
    { "IntQuoted", "[SYSTEM]\nLANG=\" 4\"\n", Call::ReadInt, "SYSTEM", "LANG", "1", "4" },
    { "IntOverflow", "[SYSTEM]\nLANG=99999999999999999999\n", Call::ReadInt, "SYSTEM", "LANG", "1",
        std::to_string(INT_MAX) },
    { "IntUnderflow", "[SYSTEM]\nLANG=-99999999999\n", Call::ReadInt, "SYSTEM", "LANG", "1", std::to_string(INT_MIN) },
};

// An empty fixture that only carries the parameter; each row runs as a test of its own with a
// fresh folder and object.
class CIniFileRead : public testing::TestWithParam<ReadCase>
{
};

TEST_P(CIniFileRead, GivesWhatTheProfileFunctionsGive)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    CIniFile ini;
    ini.m_strFileName = dir.Write("trovent.ini", c.content);
    if (c.call == Call::ReadInt) {
        // The number is compared as text so that both kinds of call can share the expected field.
        EXPECT_EQ(std::to_string(ini.ReadInt(c.section, c.key, std::stoi(c.def))), c.expected);
        // ReadInt leaves its default behind in this member as decimal text, for instance "-5",
        // whether or not the key was found.
        EXPECT_EQ(ini.m_strDefault, c.def);
    } else {
        EXPECT_EQ(ini.ReadString(c.section, c.key, c.def), c.expected);
    }
}

// The last argument names each test after its row, so a single case can be picked with a filter
// instead of by its index.
INSTANTIATE_TEST_SUITE_P(Cases, CIniFileRead, testing::ValuesIn(kReadCases),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Three names that give no readable content, a missing file, a folder and an empty name, all end
// in the caller's default and not in an error.
TEST(CIniFile, ReadsDefaultsWhenTheFileIsMissingOrNotAFile)
{
    TempDir dir;
    CIniFile ini;
    ini.m_strFileName = dir.Path("missing.ini");
    EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInt("SYSTEM", "LANG", 1), 1);

    // Linux lets a folder be opened for reading and fails only at the read, so this takes another
    // path than the missing file.
    ini.m_strFileName = dir.MakeDir("folder.ini");
    EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");

    ini.m_strFileName.clear();
    EXPECT_EQ(ini.ReadInt("SYSTEM", "LANG", 7), 7);
}

TEST(CIniFile, ReadsTheFileFreshOnEveryCall)
{
    TempDir dir;
    CIniFile ini;
    ini.m_strFileName = dir.Write("trovent.ini", "[DIR]\nHELPSOURCE=/a\n");
    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/a");
    // The same object must see the new content. A copy kept from the first read would still give
    // /a, and edits made outside the object would be missed.
    dir.Write("trovent.ini", "[DIR]\nHELPSOURCE=/b\n");
    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/b");
}

TEST(CIniFile, FindsTheFileIgnoringCase)
{
    TempDir dir;
    // Relies on a file system that tells upper from lower case; only there do the two spellings
    // name different files.
    const std::string actual = dir.Write("TROVENT.INI", "[DIR]\r\nHELPSOURCE=/a\r\n");
    CIniFile ini;
    ini.m_strFileName = dir.Path("trovent.ini");
    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/a");

    // The write has to go to the file that the search found. Writing to the name as given would
    // leave a second, lower-case file beside it, which the folder listing below would show.
    ini.WriteString("DIR", "HELPSOURCE", "/b");
    EXPECT_EQ(ReadWholeFile(actual), "[DIR]\r\nHELPSOURCE=/b\r\n");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> { "TROVENT.INI" });
}

// --- Writes: golden round trips (file before, write, exact bytes after) -----------------------

struct WriteCase
{
    // As for reads, the name ends up in the test's name and must be unique within the table.
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    std::string section;
    std::string key;
    std::string value;
    std::optional<std::string> after; // nullopt: still no file
    // Needed where a read does not return what was written: " v " is stored with its blanks but
    // read back as "v". The initialiser lets the other rows end at after.
    std::optional<std::string> readBack = std::nullopt; // after a change; nullopt: value
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Far longer than the 254 bytes a read returns, to show that a write carries lines it does not
// understand through uncut.
const std::string kLongLine = Repeat('q', 100000);

// A replaced value keeps the spacing before it and loses what trailed it, so "K = old " becomes "K
// = new"; a value with leading blanks of its own brings them instead of that spacing. A new key
// goes after the section's last key, ahead of blank lines and comments, or directly below the
// header if the section has no key. Added lines take the line end the file already uses, CR LF
// where it has none. An argument ends at its first NUL, so a line break behind it is no reason to
// refuse the write.
const WriteCase kWriteCases[] = {
    { "NewFileUsesCrLf", std::nullopt, "S", "K", "v", "[S]\r\nK=v\r\n" },
    { "EmptyFile", "", "S", "K", "v", "[S]\r\nK=v\r\n" },
    { "NamesTrimmed", "", " S ", "\tK ", " v ", "[S]\r\nK= v \r\n", "v" },
    { "ReplaceKeepsEverythingElse", "; c\r\n[A]\r\nK=1\r\n[S]\r\nK = old \r\nL=2\r\n", "S", "K", "new",
        "; c\r\n[A]\r\nK=1\r\n[S]\r\nK = new\r\nL=2\r\n" },
    { "ReplaceKeepsSpellingOfNames", "[s]\n  k\t=1\n", "S", "K", "2", "[s]\n  k\t=2\n" },
    { "ReplaceWithEmpty", "[S]\nK=1\n", "S", "K", "", "[S]\nK=\n" },
    // Found by fuzzing: the blanks of a value counted as the line's spacing, so writing the
    // same value again added them once more.
    { "ReplaceWithLeadingBlanks", "[S]\nK =  old\n", "S", "K", " v", "[S]\nK = v\n", "v" },
    { "SameValueWithLeadingBlankUnchanged", "[S]\r\nK= v\r\n", "S", "K", " v", "[S]\r\nK= v\r\n", "v" },
    { "ReplaceFirstDuplicateKey", "[S]\nK=1\nK=2\n", "S", "K", "v", "[S]\nK=v\nK=2\n" },
    { "ReplaceLastLineWithoutNewline", "[S]\nK=1", "S", "K", "2", "[S]\nK=2" },
    { "AppendAfterLastKeyOfSection", "[S]\nA=1\n\n; about T\n[T]\nB=2\n", "S", "K", "v",
        "[S]\nA=1\nK=v\n\n; about T\n[T]\nB=2\n" },
    { "AppendInCrLfFile", "[S]\r\nA=1\r\n", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n" },
    { "AppendToEmptySection", "[S]\n[T]\n", "s", "K", "v", "[S]\nK=v\n[T]\n" },
    { "AppendBeforeTrailingComment", "[S]\n;K=1\n", "S", "K", "v", "[S]\nK=v\n;K=1\n" },
    { "AppendToFirstDuplicateSection", "[S]\nA=1\n[S]\nK=1\n", "S", "K", "v", "[S]\nA=1\nK=v\n[S]\nK=1\n" },
    { "AppendAfterLastLineWithoutNewline", "[S]\r\nA=1", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n" },
    { "KeyBeforeFirstSectionUntouched", "K=1\n[S]\n", "S", "K", "v", "K=1\n[S]\nK=v\n" },
    { "NewSectionAtEnd", "[A]\nX=1\n", "S", "K", "v", "[A]\nX=1\n[S]\nK=v\n" },
    { "NewSectionAfterLastLineWithoutNewline", "[A]\r\nX=1", "S", "K", "v", "[A]\r\nX=1\r\n[S]\r\nK=v\r\n" },
    { "NewSectionInFileWithoutLineEnd", "; c", "S", "K", "v", "; c\r\n[S]\r\nK=v\r\n" },
    { "ValueWrittenAsGiven", "[S]\n", "S", "K", "\"a=b]; c\" ", "[S]\nK=\"a=b]; c\" \n", "a=b]; c" },
    { "LongLinesAndBinaryKept", std::string("\0\xFF\n[A]\n", 7) + kLongLine + "\n[S]\nK=1\n", "S", "K", "2",
        std::string("\0\xFF\n[A]\n", 7) + kLongLine + "\n[S]\nK=2\n" },
    { "NulInArgumentEndsIt", "", "S", "K", std::string("ab\0\r\nX=1", 8), "[S]\r\nK=ab\r\n", "ab" },
    // Writes that would add, hide or break lines are refused and leave the file alone.
    { "RefuseLfInValue", "[S]\nK=1\n", "S", "K", "v\n[DIR]\nHELPSOURCE=/x", "[S]\nK=1\n" },
    { "RefuseCrInValue", "[S]\nK=1\n", "S", "K", "v\rX=1", "[S]\nK=1\n" },
    { "RefuseLineBreakInKey", "[S]\nK=1\n", "S", "K\nX", "v", "[S]\nK=1\n" },
    { "RefuseLineBreakInSection", "[S]\nK=1\n", "S]\n[T", "K", "v", "[S]\nK=1\n" },
    // A line feed is not trimmed away like the blanks around a name.
    { "RefuseLfAtEndOfKey", "[S]\nK=1\n", "S", "K\n", "v", "[S]\nK=1\n" },
    { "RefuseLfAtStartOfSection", "[S]\nK=1\n", "\nS", "K", "v", "[S]\nK=1\n" },
    { "RefuseBracketInSection", "[S]\nK=1\n", "S]x", "K", "v", "[S]\nK=1\n" },
    { "RefuseEqualsInKey", "[S]\nK=1\n", "S", "K=1", "v", "[S]\nK=1\n" },
    { "RefuseCommentKey", "[S]\nK=1\n", "S", ";K", "v", "[S]\nK=1\n" },
    { "RefuseSectionLikeKey", "[S]\nK=1\n", "S", "[T]", "v", "[S]\nK=1\n" },
    { "RefuseEmptySection", "K=1\n", " ", "K", "v", "K=1\n" },
    { "RefuseEmptyKey", "[S]\n", "S", "  ", "v", "[S]\n" },
    { "RefusedWriteCreatesNoFile", std::nullopt, "S", "K", "a\nb", std::nullopt },
};

class CIniFileWrite : public testing::TestWithParam<WriteCase>
{
};

TEST_P(CIniFileWrite, ChangesOnlyWhatItMust)
{
    const WriteCase& c = GetParam();
    TempDir dir;
    CIniFile ini;
    // Only the path is formed here; the file comes into being solely when the row has content for
    // it, which keeps "no file" apart from "empty file".
    ini.m_strFileName = dir.Path("trovent.ini");
    if (c.before)
        dir.Write("trovent.ini", *c.before);

    ini.WriteString(c.section, c.key, c.value);

    if (c.after) {
        ASSERT_TRUE(fs::exists(ini.m_strFileName));
        EXPECT_EQ(ReadWholeFile(ini.m_strFileName), *c.after);
        // Refused and unchanged writes are not read back, as the old value would rightly come out.
        // A file that did not exist counts as empty here, so a newly made one is read.
        if (*c.after != c.before.value_or("")) {
            EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.readBack.value_or(c.value));
        }
    } else {
        EXPECT_FALSE(fs::exists(ini.m_strFileName));
    }
    // A fresh folder can hold the configuration file and nothing else, so any higher count is a
    // leftover of the write.
    EXPECT_EQ(FolderEntries(dir.Path()).size(), c.after ? 1u : 0u) << "temporary files left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, CIniFileWrite, testing::ValuesIn(kWriteCases),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// --- Writes that must not happen, and how a write replaces the file -------------------------

TEST(CIniFile, WriteToReadOnlyFileLeavesItUntouched)
{
    TempDir dir;
    CIniFile ini;
    // Permission 0444 has to be respected by looking at the mode, because root may open such a
    // file for writing, and replacing a file by rename needs rights on the folder only.
    ini.m_strFileName = dir.Write("trovent.ini", "[DIR]\nHELPSOURCE=/a\n");
    ::chmod(ini.m_strFileName.c_str(), 0444); // tests run as root: open() alone would succeed

    ini.WriteString("DIR", "HELPSOURCE", "/b");
    // The first write would replace a value, this one would add a section; both have to stop at
    // the file's mode.
    ini.WriteString("T7HELPER", "CD1", "/media/cdrom/");

    EXPECT_EQ(ReadWholeFile(ini.m_strFileName), "[DIR]\nHELPSOURCE=/a\n");
    EXPECT_EQ(ModeOf(ini.m_strFileName), 0444u);
    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/a");
    EXPECT_EQ(FolderEntries(dir.Path()).size(), 1u);
}

TEST(CIniFile, WriteIntoMissingFolderOrOntoAFolderIsIgnored)
{
    TempDir dir;
    CIniFile ini;
    // The write must not create the folder on the way, so the path is checked again afterwards.
    ini.m_strFileName = dir.Path("missing/trovent.ini");
    ini.WriteString("DIR", "HELPSOURCE", "/b");
    EXPECT_FALSE(fs::exists(dir.Path("missing")));
    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", "dflt"), "dflt");

    // A folder standing where the file should be is neither filled nor replaced, and no temporary
    // file may remain beside it, hence the exact listing at the end.
    ini.m_strFileName = dir.MakeDir("folder.ini");
    ini.WriteString("DIR", "HELPSOURCE", "/b");
    EXPECT_TRUE(fs::is_directory(ini.m_strFileName));
    EXPECT_TRUE(fs::is_empty(ini.m_strFileName));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> { "folder.ini" });
}

TEST(CIniFile, WriteReplacesTheFileKeepingItsPermissions)
{
    TempDir dir;
    CIniFile ini;
    ini.m_strFileName = dir.Write("trovent.ini", "[DIR]\nHELPSOURCE=/a\n");
    ::chmod(ini.m_strFileName.c_str(), 0640);

    ini.WriteString("DIR", "HELPSOURCE", "/b");
    // Begins with the name of the key before it. Names are compared whole, so this adds a line
    // instead of replacing HELPSOURCE.
    ini.WriteString("DIR", "HELPSOURCE2", "/c");

    EXPECT_EQ(ReadWholeFile(ini.m_strFileName), "[DIR]\nHELPSOURCE=/b\nHELPSOURCE2=/c\n");
    // The replacement is a new file, which would otherwise have the mode it was created with; the
    // old mode must be carried over to it.
    EXPECT_EQ(ModeOf(ini.m_strFileName), 0640u);
    EXPECT_EQ(FolderEntries(dir.Path()).size(), 1u) << "temporary files left behind";
    // Nothing was refused, and no link was involved, so there is nothing to hand to the caller.
    EXPECT_TRUE(ini.TakeWritesRefusedAtLink().empty());
}

// A link is read through but never written through, nor replaced: the file it leads to
// stays as its owner wrote it, and the keys that were not stored are kept for the caller,
// each once. A write that would change nothing is no refusal.
TEST(CIniFile, ALinkIsReadButNeverWrittenThrough)
{
    TempDir dir;
    const std::string real = dir.Write("shared/real.ini", "[DIR]\nHELPSOURCE=/a\n[T7HELPER]\nCD1=/media/cdrom/\n");
    fs::create_symlink(real, dir.Path("trovent.ini"));
    CIniFile ini;
    ini.m_strFileName = dir.Path("TROVENT.INI"); // matched ignoring case, as every file of the suite

    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/a");
    ini.WriteString("DIR", "HELPSOURCE", "/b");
    // The same value as in the file, so there is nothing to store and CD1 must be absent from the
    // refused keys.
    ini.WriteString("T7HELPER", "CD1", "/media/cdrom/");
    ini.WriteString("T7HELPER", "CD2", "/media/dvd/");
    // Second refusal of the same key, which must not list it twice.
    ini.WriteString("DIR", "HELPSOURCE", "/c");

    EXPECT_TRUE(fs::is_symlink(dir.Path("trovent.ini")));
    EXPECT_EQ(fs::read_symlink(dir.Path("trovent.ini")), real);
    EXPECT_EQ(ReadWholeFile(real), "[DIR]\nHELPSOURCE=/a\n[T7HELPER]\nCD1=/media/cdrom/\n");
    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/a");
    // The link and the folder "shared"; a temporary file in either place would raise these counts.
    EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u);
    EXPECT_EQ(FolderEntries(dir.Path("shared")).size(), 1u);
    // Keys appear as section/key in the order they were first refused, so four writes leave two
    // entries. Taking the list also empties it, as the next line checks.
    EXPECT_EQ(ini.TakeWritesRefusedAtLink(), (std::vector<std::string> { "DIR/HELPSOURCE", "T7HELPER/CD2" }));
    EXPECT_TRUE(ini.TakeWritesRefusedAtLink().empty());

    // A link that leads nowhere makes no file either.
    fs::remove(real);
    // The key is listed anew because the earlier list was taken. The link's target is gone, and
    // creating it would be writing through the link just the same.
    ini.WriteString("DIR", "HELPSOURCE", "/d");
    EXPECT_FALSE(fs::exists(real));
    EXPECT_TRUE(fs::is_symlink(dir.Path("trovent.ini")));
    EXPECT_EQ(ini.TakeWritesRefusedAtLink(), std::vector<std::string> { "DIR/HELPSOURCE" });
}

TEST(CIniFile, UnchangedValueDoesNotRewriteTheFile)
{
    TempDir dir;
    CIniFile ini;
    ini.m_strFileName = dir.Write("trovent.ini", "[DIR]\nHELPSOURCE=/a\n");
    struct stat before
    {
    };
    ::stat(ini.m_strFileName.c_str(), &before);

    // Names in another case still find the key, and since the value is equal the spelling in the
    // file gives no reason to write.
    ini.WriteString("dir", "helpsource", "/a");

    struct stat after
    {
    };
    ::stat(ini.m_strFileName.c_str(), &after);
    // A rewrite puts a new file in place of the old one. Both exist side by side until the rename,
    // so they cannot share an inode number; an equal number proves that no replacement happened,
    // which equal content could not.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// A full disk, simulated by a file size limit: the write fails part-way through the
// temporary file, and the configuration must stay whole.
TEST(CIniFile, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile)
{
    TempDir dir;
    // The padding makes the content 221 bytes long, well over the limit of 100 set below, so the
    // write starts and then breaks off inside the temporary file.
    const std::string before = "[DIR]\nHELPSOURCE=/a\n" + Repeat('#', 200) + "\n";
    CIniFile ini;
    ini.m_strFileName = dir.Write("trovent.ini", before);

    struct rlimit saved
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the code under test can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard one stays, so the saved value can be set again
    // without privileges.
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ini.WriteString("DIR", "HELPSOURCE", "/b");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler belong to the whole process and are put back before the checks, so that
    // the test program's own output and later tests are not affected.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadWholeFile(ini.m_strFileName), before);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> { "trovent.ini" });

    // The same write succeeds once the limit is gone: the limit caused the failure, and the object
    // is still usable after it.
    ini.WriteString("DIR", "HELPSOURCE", "/b");
    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/b");
}

// A write is put in place as every file the program writes whole: its data on the disk, the
// rename over the file, the folder flushed after it, so that the new file lasts through a
// crash. A rename that fails leaves the old file as it was.
TEST(CIniFile, AWriteIsPutInPlaceWithItsFolderFlushed)
{
    TempDir dir;
    CIniFile ini;
    ini.m_strFileName = dir.Write("trovent.ini", "[DIR]\nHELPSOURCE=/a\n");
    // Has to exist before the write, since it records the steps while they happen.
    RecordingPlacementProbe probe;

    ini.WriteString("DIR", "HELPSOURCE", "/b");
    // The order is the point: data flushed after the rename could leave an empty or partial file
    // under the final name after a crash, and a folder flushed before it would not cover the new
    // entry.
    EXPECT_EQ(
        probe.Steps(), (std::vector<std::string> { "file", "rename " + ini.m_strFileName, "folder " + dir.Path() }));
    EXPECT_EQ(ini.ReadString("DIR", "HELPSOURCE", ""), "/b");

    // From here the rename onto this path reports an I/O error. By then the temporary file is
    // complete, so this covers a later failure than the size limit does: the old content must stay
    // and the finished copy must be removed.
    probe.FailRenameTo(ini.m_strFileName, EIO);
    ini.WriteString("DIR", "HELPSOURCE", "/c");
    EXPECT_EQ(ReadWholeFile(ini.m_strFileName), "[DIR]\nHELPSOURCE=/b\n");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string> { "trovent.ini" }) << "temporary file left";
}

} // namespace
