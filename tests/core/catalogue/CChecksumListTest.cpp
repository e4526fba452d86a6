#include "core/catalogue/CChecksumList.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

const std::string kA(64, 'a');
const std::string kB = "B" + std::string(63, 'b');

} // namespace

// The lines sha256sum writes, in text and binary mode, run in the folder or given names with
// blanks, tagged, with CR LF ends, and with a name it had to escape.
TEST(CChecksumListTest, ReadsWhatSha256sumWrites)
{
    CChecksumList list;
    ASSERT_TRUE(list.Parse(kA + "  a.chm\n" + kB + " *b file.chm\r\n" + kA + "  ./c.chm\n\n"
        + "SHA256 (d (1).chm) = " + kA + "\n" + "\\" + kA + "  back\\\\slash\\nnew.chm\n"))
        << list.GetProblem();
    EXPECT_EQ(list.GetProblem(), "");
    EXPECT_EQ(list.DigestOf("a.chm"), kA);
    EXPECT_EQ(list.DigestOf("b file.chm"), std::string(64, 'b')); // lower case
    EXPECT_EQ(list.DigestOf("c.chm"), kA);
    EXPECT_EQ(list.DigestOf("d (1).chm"), kA);
    EXPECT_EQ(list.DigestOf("back\\slash\nnew.chm"), kA);
    EXPECT_EQ(list.DigestOf("e.chm"), std::nullopt);
    EXPECT_TRUE(CChecksumList().Parse(""));
}

// One line of another form, and the list cannot be read: which file it meant is unknown.
TEST(CChecksumListTest, ALineOfAnotherFormMakesTheListUnreadable)
{
    const struct
    {
        std::string text;
        const char* problem;
    } cases[] = {
        { "<html><body>Not found</body></html>\n", "line 1 is no checksum line" },
        { kA + "  a.chm\n" + kA.substr(1) + "  b.chm\n", "line 2 is no checksum line" },
        { kA + "\ta.chm\n", "line 1 is no checksum line" },
        { std::string(63, 'a') + "g  a.chm\n", "line 1 holds no SHA-256 checksum" },
        { "SHA256 (a.chm) = 12ab\n", "line 1 holds no SHA-256 checksum" },
        { "\\" + kA + "  a\\t.chm\n", "line 1 holds a name with an unknown escape" },
        { kA + "  ./\n", "line 1 names no file" },
        { kA + "  a.chm\n" + kB + "  a.chm\n", "line 2 lists a.chm a second time, with another checksum" },
    };
    for (const auto& c : cases) {
        CChecksumList list;
        EXPECT_FALSE(list.Parse(c.text)) << c.text;
        EXPECT_EQ(list.GetProblem(), c.problem) << c.text;
        EXPECT_EQ(list.DigestOf("a.chm"), std::nullopt) << c.text;
    }
    // The same digest twice is no contradiction.
    CChecksumList twice;
    EXPECT_TRUE(twice.Parse(kA + "  a.chm\n" + kA + " *a.chm\n"));
}

// A server that matches names ignoring case (as the suite's servers do) lists them as they
// lie on its disk; only a digest all such lines agree on counts.
TEST(CChecksumListTest, NamesMatchExactlyFirstThenIgnoringCase)
{
    CChecksumList list;
    ASSERT_TRUE(list.Parse(
        kA + "  T7I10T12_ENG.CHM\n" + kA + "  Dup.chm\n" + kB + "  DUP.CHM\n" + kA + "  x.chm\n" + kB + "  X.chm\n"));
    EXPECT_EQ(list.DigestOf("T7I10T12_eng.chm"), kA);
    EXPECT_EQ(list.DigestOf("dup.chm"), std::nullopt);
    EXPECT_EQ(list.DigestOf("x.chm"), kA);
    EXPECT_EQ(list.DigestOf("X.chm"), std::string(64, 'b'));
}

// What Text writes, Parse reads back, and sha256sum -c would too: sorted, two blanks, names
// with a backslash or a line end escaped.
TEST(CChecksumListTest, WritesWhatSha256sumReads)
{
    CChecksumList list;
    list.Set("b.chm", kB);
    list.Set("a.chm", kB);
    list.Set("a.chm", kA);
    list.Set("odd\\name\n.chm", kA);
    EXPECT_EQ(
        list.Text(), kA + "  a.chm\n" + std::string(64, 'b') + "  b.chm\n" + "\\" + kA + "  odd\\\\name\\n.chm\n");
    CChecksumList again;
    ASSERT_TRUE(again.Parse(list.Text()));
    EXPECT_EQ(again.Text(), list.Text());
    EXPECT_EQ(again.DigestOf("odd\\name\n.chm"), kA);
}

TEST(CChecksumListTest, AFileTooLargeOrMissingCannotBeRead)
{
    TempDir dir;
    CChecksumList list;
    EXPECT_TRUE(list.ParseFile(dir.Write("SHA256SUMS", kA + "  a.chm\n")));
    EXPECT_EQ(list.DigestOf("a.chm"), kA);
    EXPECT_FALSE(list.ParseFile(dir.Path("missing")));
    EXPECT_EQ(list.GetProblem(), "it cannot be read: No such file or directory");
    EXPECT_EQ(list.DigestOf("a.chm"), std::nullopt);
    std::string huge;
    while (huge.size() <= CChecksumList::kMaxSize)
        huge += kA + "  a.chm\n";
    EXPECT_FALSE(list.ParseFile(dir.Write("huge", huge)));
    EXPECT_EQ(list.GetProblem(), "it is larger than any list of help files (more than 4194304 bytes)");
}
