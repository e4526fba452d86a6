#include "core/download/DownloadValidators.h"

#include "core/download/CDownloadFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

// The validator of a finished download stays with the file while it is the same file: a
// file replaced (as a copy replaces it) or changed since has none, and its line goes at the
// next write.
TEST(DownloadValidators, AValidatorHoldsWhileTheFileIsTheSame)
{
    TempDir dir;
    const std::string a = dir.Write("CHM/a.chm", "aaa");
    const std::string b = dir.Write("CHM/b.chm", "bbb");
    const std::string note = dir.Path("CHM") + "/" + kValidatorNoteName;
    EXPECT_EQ(FindKeptValidator(a), "");
    EXPECT_FALSE(fs::exists(note));

    KeepFinishedValidator(a, "\"etag-a\"");
    KeepFinishedValidator(b, "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(FindKeptValidator(a), "\"etag-a\"");
    EXPECT_EQ(FindKeptValidator(b), "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(FindKeptValidator(dir.Path("CHM/c.chm")), "");

    // A newer download of a replaces its line; the other stays.
    KeepFinishedValidator(a, "\"etag-a2\"");
    EXPECT_EQ(FindKeptValidator(a), "\"etag-a2\"");
    EXPECT_EQ(FindKeptValidator(b), "Tue, 14 Nov 2023 22:13:20 GMT");

    // a replaced by another file of the same size and time (a copy keeps the source's time).
    struct stat before
    {
    };
    ASSERT_EQ(::stat(a.c_str(), &before), 0);
    const std::string copy = dir.Write("CHM/copy", "AAA");
    const timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    fs::rename(copy, a);
    EXPECT_EQ(FindKeptValidator(a), "");
    // b changed in place.
    dir.Write("CHM/b.chm", "bbbb");
    EXPECT_EQ(FindKeptValidator(b), "");

    // The lines of both go at the next write; a download without a validator forgets its file's.
    const std::string c = dir.Write("CHM/c.chm", "ccc");
    KeepFinishedValidator(c, "\"etag-c\"");
    EXPECT_EQ(ReadWholeFile(note).find("a.chm"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(note).find("b.chm"), std::string::npos);
    KeepFinishedValidator(c, "");
    EXPECT_EQ(FindKeptValidator(c), "");
    EXPECT_FALSE(fs::exists(note));
}

// The note comes from a folder others may write to: what is not one of its lines, or would
// give a validator unfit for a request header, is passed over; a link at its name is
// replaced, never written through.
TEST(DownloadValidators, ANoteThatIsNotOneIsPassedOver)
{
    TempDir dir;
    const std::string a = dir.Write("CHM/a.chm", "aaa");
    const std::string note = dir.Path("CHM") + "/" + kValidatorNoteName;
    struct stat st
    {
    };
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    const std::string identity = std::to_string(st.st_size) + "\t" + std::to_string(st.st_mtim.tv_sec) + "\t"
        + std::to_string(st.st_mtim.tv_nsec) + "\t" + std::to_string(st.st_ino) + "\t";
    const struct
    {
        const char* name;
        std::string text;
        std::string validator;
    } cases[] = {
        { "a line", "a.chm\t" + identity + "\"ok\"\n", "\"ok\"" },
        { "without its line end", "a.chm\t" + identity + "\"ok\"", "\"ok\"" },
        { "among others", "junk\n\nb.chm\t1\t2\t3\t4\t\"b\"\na.chm\t" + identity + "\"ok\"\n", "\"ok\"" },
        { "a field short", "a.chm\t" + identity.substr(0, identity.rfind('\t', identity.size() - 2)) + "\t\"ok\"\n",
            "" },
        { "a control character", "a.chm\t" + identity + "\"o\x01k\"\n", "" },
        { "a number that is none", "a.chm\tx" + identity + "\"ok\"\n", "" },
        { "a validator too long", "a.chm\t" + identity + std::string(600, 'v') + "\n", "" },
        { "empty", "", "" },
        { "binary", std::string("\0\xff\t\t\n", 5), "" },
    };
    for (const auto& c : cases) {
        dir.Write("CHM/" + std::string(kValidatorNoteName), c.text);
        EXPECT_EQ(FindKeptValidator(a), c.validator) << c.name;
    }

    fs::remove(note);
    const std::string elsewhere = dir.Write("elsewhere.txt", "someone's file");
    fs::create_symlink(elsewhere, note);
    KeepFinishedValidator(a, "\"v\"");
    EXPECT_EQ(ReadWholeFile(elsewhere), "someone's file");
    EXPECT_FALSE(fs::is_symlink(note));
    EXPECT_EQ(FindKeptValidator(a), "\"v\"");
}

// A finished download keeps its validator with the file, and the note of its side file goes.
TEST(DownloadValidators, ACommittedDownloadKeepsItsValidator)
{
    TempDir dir;
    const std::string target = dir.Write("CHM/t7.chm", "OLD");
    CDownloadFile file;
    std::uint64_t resume = 0;
    ASSERT_TRUE(file.Open(target, resume));
    file.KeepValidator("\"abc\"");
    ASSERT_TRUE(file.Write("NEW", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadWholeFile(target), "NEW");
    EXPECT_FALSE(fs::exists(CDownloadFile::ValidatorPathFor(target)));
    EXPECT_EQ(FindKeptValidator(target), "\"abc\"");

    // Without a validator the next download leaves none behind.
    ASSERT_TRUE(file.Open(target, resume));
    ASSERT_TRUE(file.Write("NEWER", 5));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(FindKeptValidator(target), "");
    EXPECT_FALSE(fs::exists(dir.Path("CHM") + "/" + kValidatorNoteName));
}
