/*
 * Checks the text made from a file's modification time and size, such as "05.03.2017  09:04:07
 * [512]". The tests write a file, set its time with SetModified and compare what GetFileTimeText
 * returns; FormatFileTimeText is also called directly with times and sizes that are hard to give a
 * real file. The time is shown in the local zone, so TZ is set before the text is made.
 */
#include "TestImages.h"

#include "core/details/FileTimeText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SetModified(const std::string& path, std::time_t time)
{
    // The first entry is the access time and the second the modification time. Both get whole
    // seconds.
    const timespec times[2] = { { time, 0 }, { time, 0 } };
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Central European time by rule, so that no time-zone database is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(GetFileTimeText, LocalDateTimeAndSize)
{
    // The rule puts Berlin one hour ahead of UTC, with summer time from the last Sunday of March
    // to the last Sunday of October. So 5 March gets one hour added and 31 July two.
    ScopedEnv zone("TZ", kBerlin);
    TempDir dir;
    const std::string path = dir.Write("help.chm", std::string(512, 'x'));
    // 09:04:07 in Berlin on 5 March 2017 is 08:04:07 UTC (winter time).
    ASSERT_TRUE(SetModified(path, UtcTime(2017, 3, 5, 8, 4, 7)));
    EXPECT_EQ(GetFileTimeText(path), "05.03.2017  09:04:07 [512]");
    // Summer time: 31 July 2017, 23:30 UTC is 1 August 01:30 in Berlin.
    ASSERT_TRUE(SetModified(path, UtcTime(2017, 7, 31, 23, 30, 0)));
    EXPECT_EQ(GetFileTimeText(path), "01.08.2017  01:30:00 [512]");
}

TEST(GetFileTimeText, EmptyFile)
{
    ScopedEnv zone("TZ", "UTC0");
    TempDir dir;
    const std::string path = dir.Write("empty.chm", "");
    // Has to follow the writing of the file, which sets the modification time itself.
    ASSERT_TRUE(SetModified(path, UtcTime(2001, 12, 24, 18, 0, 59)));
    EXPECT_EQ(GetFileTimeText(path), "24.12.2001  18:00:59 [0]");
}

TEST(GetFileTimeText, MissingPathComesBackUnchanged)
{
    // The path is the whole answer here, without the error text that GetVersionField puts before
    // it.
    TempDir dir;
    for (const std::string& path : { dir.Path("missing.chm"), dir.Path("no/folder/x.chm"), std::string(),
             std::string("relative\\with backslash.CHM") })
        EXPECT_EQ(GetFileTimeText(path), path);
}

TEST(GetFileTimeText, NameMatchesIgnoringCase)
{
    ScopedEnv zone("TZ", "UTC0");
    TempDir dir;
    const std::string path = dir.Write("T7I10T10.CHM", "abc");
    // The time is set under the real spelling, because the system call itself does not ignore case
    // on usual Linux file systems.
    ASSERT_TRUE(SetModified(path, UtcTime(2020, 2, 29, 0, 0, 0)));
    EXPECT_EQ(GetFileTimeText(dir.Path("t7i10t10.chm")), "29.02.2020  00:00:00 [3]");
}

TEST(GetFileTimeText, SizeBeyond4GiB)
{
    ScopedEnv zone("TZ", "UTC0");
    TempDir dir;
    const std::string path = dir.Write("big.chm", "");
    // A sparse file takes no room on the disk.
    if (::truncate(path.c_str(), 5LL << 30) != 0)
        GTEST_SKIP() << "the file system holds no 5 GiB file";
    // Set after truncate, which changes the modification time. The size is 5 * 2^30 = 5368709120;
    // cut to 32 bits it would read 1073741824.
    ASSERT_TRUE(SetModified(path, UtcTime(2017, 3, 5, 9, 4, 7)));
    EXPECT_EQ(GetFileTimeText(path), "05.03.2017  09:04:07 [5368709120]");
}

TEST(FormatFileTimeText, FourDigitYearsAndUnconvertibleTimes)
{
    ScopedEnv zone("TZ", "UTC0");
    // Years are padded to four digits but not cut, so 45 gives 0045 and 12345 keeps its five.
    EXPECT_EQ(FormatFileTimeText(UtcTime(999, 6, 1, 12, 0, 0), 7), "01.06.0999  12:00:00 [7]");
    EXPECT_EQ(FormatFileTimeText(UtcTime(45, 1, 2, 3, 4, 5), 7), "02.01.0045  03:04:05 [7]");
    EXPECT_EQ(FormatFileTimeText(UtcTime(12345, 1, 2, 3, 4, 5), 7), "02.01.12345  03:04:05 [7]");
    EXPECT_EQ(FormatFileTimeText(0, 0xFFFFFFFFFFFFFFFFull), "01.01.1970  00:00:00 [18446744073709551615]");
    // Beyond what the local-time conversion can hold.
    EXPECT_EQ(FormatFileTimeText(LLONG_MAX, 3), "00.00.0000  -01:-01:-01 [3]");
}

TEST(GetFileTimeText, FileFromBeforeTheYear1000)
{
    // ext4 keeps no time before 1901; tmpfs keeps them all.
    const std::string shm = "/dev/shm";
    if (!std::filesystem::is_directory(shm))
        GTEST_SKIP() << "no /dev/shm";
    ScopedEnv zone("TZ", "UTC0");
    // Set before TempDir is constructed, so that the folder is made in tmpfs.
    ScopedEnv tmp("TMPDIR", shm);
    TempDir dir;
    const std::string path = dir.Write("old.chm", "abcdefg");
    const std::time_t old = UtcTime(999, 6, 1, 12, 0, 0);
    struct stat st
    {
    };
    // The time is read back because a file system may store a different one and still report
    // success.
    if (!SetModified(path, old) || ::stat(path.c_str(), &st) != 0 || st.st_mtime != old)
        GTEST_SKIP() << "the file system cannot keep a time before the year 1000";
    EXPECT_EQ(GetFileTimeText(path), "01.06.0999  12:00:00 [7]");
}

} // namespace
