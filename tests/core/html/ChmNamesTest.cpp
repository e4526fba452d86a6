/*
 * Checks that a name from a help file's records finds its path in the directory, even when the
 * name is in a legacy code page and the directory is in UTF-8. MatchChmObjectName must return the
 * directory's own spelling, or an empty string when nothing fits or the choice is not clear.
 */
#include "core/html/ChmNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<ChmObject> Directory(const std::vector<std::string>& paths)
{
    std::vector<ChmObject> objects;
    for (const std::string& path : paths)
        objects.push_back(ChmObject { path, 1 });
    return objects;
}

// Names as the records hold them after the record parser (normalised), against a directory
// in UTF-8.
TEST(ChmNamesTest, RecordNamesAreMatchedAsWrittenThenInTheCodePageThenByTheirEnding)
{
    // The directories differ on purpose: this one has a single .hhc and a single .hhk, the
    // Japanese one has two .hhc files, and the plain one has two pages whose names differ only in
    // case.
    const std::vector<ChmObject> chinese = Directory({ "/目录.hhc", "/首页.htm", "/索引.hhk", "/html/说明.htm" });
    const std::vector<ChmObject> japanese = Directory({ "/表示.htm", "/ヘルプ.hhc", "/other.hhc" });
    const std::vector<ChmObject> plain = Directory({ "/Index.htm", "/index.HTM", "/toc.hhc" });
    const struct
    {
        const char* name;
        // A reference, so the rows share the directories above without copying them. The temporary
        // in the last row lives as long as the table, because brace initialization of an aggregate
        // extends it.
        const std::vector<ChmObject>& objects;
        std::string strName;
        const char* codePage;
        // The ending that allows a last guess: with ".hhc" the only file of that ending is taken
        // when the name itself fails, but two such files give no result. An empty ending turns the
        // guess off, as in the rows for pages.
        const char* suffix;
        std::string found;
    } cases[] = {
        { "as written", plain, "/Index.htm", "CP1252", "", "/Index.htm" },
        { "as written wins over another case", plain, "/index.HTM", "CP1252", "", "/index.HTM" },
        { "ignoring case", plain, "/INDEX.htm", "CP1252", "", "/Index.htm" },
        { "UTF-8 as written", chinese, "/目录.hhc", "CP936", ".hhc", "/目录.hhc" },
        { "GBK", chinese, "/\xC4\xBF\xC2\xBC.hhc", "CP936", ".hhc", "/目录.hhc" },
        { "GBK in a folder", chinese, "/html/\xCB\xB5\xC3\xF7.htm", "CP936", "", "/html/说明.htm" },
        { "GBK, a page", chinese, "/\xCA\xD7\xD2\xB3.htm", "CP936", "", "/首页.htm" },
        // 表 is 0x95 0x5C: the parser took the second byte for a backslash.
        { "Shift_JIS with a backslash byte", japanese, "/\x95/\x8E\xA6.htm", "CP932", "", "/表示.htm" },
        { "Shift_JIS, contents", japanese, "/\x83\x77\x83\x8B\x83\x76.hhc", "CP932", ".hhc", "/ヘルプ.hhc" },
        { "the one index file", chinese, "/missing.hhk", "CP936", ".hhk", "/索引.hhk" },
        { "the one contents file, named in another code page", plain, "/\xC4\xBF.hhc", "CP936", ".hhc", "/toc.hhc" },
        { "two contents files: none", japanese, "/missing.hhc", "CP932", ".hhc", "" },
        { "a page is not guessed", chinese, "/missing.htm", "CP936", "", "" },
        { "the wrong code page", chinese, "/\xC4\xBF\xC2\xBC.htm", "CP1252", "", "" },
        { "another help file's", plain, "other.chm::/toc.hhc", "CP1252", ".hhc", "" },
        { "empty", plain, "", "CP1252", ".hhc", "" },
        { "no directory", Directory({}), "/toc.hhc", "CP1252", ".hhc", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchChmObjectName(c.objects, c.strName, c.codePage, c.suffix), c.found);
    }
}

} // namespace
