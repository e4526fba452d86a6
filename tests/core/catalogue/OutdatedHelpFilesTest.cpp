/*
 * Checks when an installed help file counts as outdated, against a source folder and against a
 * server's answer, and that an update copies just those files. For a source folder, another size
 * decides first, then a later time in whole seconds; contents are not compared. For a server, the
 * validator kept from the download decides first, and size and date step in when it is missing or
 * of a kind the answer lacks. Files get explicit times through OutdatedFolders, so the results do
 * not depend on when the tests run.
 */
#include "core/catalogue/OutdatedHelpFiles.h"

#include "core/catalogue/HelpFileOperations.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// 14 November 2023, 22:13:20 UTC. The server test spells the same moment out as text, so the two
// must be changed together.
constexpr std::time_t kNoon = 1700000000;

// Has to run after the file is written, since writing sets the modification time to the present. A
// failed ASSERT leaves only this helper; the calling test goes on and is marked as failed.
void SetTime(const std::string& path, std::time_t seconds, long nanoseconds = 0)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[2] = { { seconds, nanoseconds }, { seconds, nanoseconds } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// An installed folder and a source, each file given its content and time.
class OutdatedFolders
{
public:
    OutdatedFolders()
        : m_source(m_dir.MakeDir("src"))
        , m_installed(m_dir.MakeDir("DB/CHM"))
    {
    }

    // Const because it changes files on the disc and no member, which lets the tests hold the
    // folders as a const object.
    void Installed(const std::string& name, const std::string& content, std::time_t time, long ns = 0) const
    {
        SetTime(m_dir.Write("DB/CHM/" + name, content), time, ns);
    }
    void Source(const std::string& name, const std::string& content, std::time_t time, long ns = 0) const
    {
        SetTime(m_dir.Write("src/" + name, content), time, ns);
    }

    const TempDir& Dir() const { return m_dir; }
    const std::string& SourceFolder() const { return m_source; }
    const std::string& InstalledFolder() const { return m_installed; }

private:
    // Must stay declared before the two paths: members are initialised in this order, and both
    // paths come from folders made in m_dir.
    TempDir m_dir;
    std::string m_source;
    std::string m_installed;
};

} // namespace

// A different size counts whichever copy is older, as "smaller-older.chm" shows with a source one
// hour older. With equal sizes the source must be later by a whole second: 999999999 nanoseconds
// more are not enough, one second more is.
TEST(OutdatedHelpFiles, ASourceCopyOfAnotherSizeOrNewerMakesTheFileOutdated)
{
    const struct
    {
        const char* name;
        const char* installed;
        std::time_t installedTime;
        long installedNs;
        const char* source; // nullptr: not in the source
        std::time_t sourceTime;
        long sourceNs;
        OutdatedReason reason;
    } cases[] = {
        { "same.chm", "abc", kNoon, 0, "abc", kNoon, 0, OutdatedReason::None },
        { "newer.chm", "abc", kNoon, 0, "xyz", kNoon + 1, 0, OutdatedReason::Newer },
        { "older.chm", "abc", kNoon, 0, "xyz", kNoon - 3600, 0, OutdatedReason::None },
        { "larger.chm", "abc", kNoon, 0, "abcd", kNoon, 0, OutdatedReason::OtherSize },
        { "smaller-older.chm", "abcd", kNoon, 0, "abc", kNoon - 3600, 0, OutdatedReason::OtherSize },
        { "empty.chm", "", kNoon, 0, "abc", kNoon, 0, OutdatedReason::OtherSize },
        // Times within the same second: the copy onto a file system that keeps fewer
        // digits, or none, is not older than its source.
        { "same-second.chm", "abc", kNoon, 0, "abc", kNoon, 999999999, OutdatedReason::None },
        { "installed-later-in-second.chm", "abc", kNoon, 500, "abc", kNoon, 0, OutdatedReason::None },
        { "missing.chm", "abc", kNoon, 0, nullptr, 0, 0, OutdatedReason::None },
    };
    const OutdatedFolders folders;
    for (const auto& c : cases) {
        folders.Installed(c.name, c.installed, c.installedTime, c.installedNs);
        if (c.source)
            folders.Source(c.name, c.source, c.sourceTime, c.sourceNs);
    }
    // A source entry that is a folder is no copy.
    folders.Installed("folder.chm", "abc", kNoon);
    folders.Dir().MakeDir("src/folder.chm");

    const std::vector<SourceComparison> comparisons
        = CompareInstalledWithSource(folders.SourceFolder(), folders.InstalledFolder());
    // An installed file without a usable source copy is still compared and reported, so the rows
    // of the table and folder.chm all appear.
    ASSERT_EQ(comparisons.size(), std::size(cases) + 1);
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up by name, because the comparisons need not come in the table's order.
        const auto it = std::find_if(comparisons.begin(), comparisons.end(),
            [&](const SourceComparison& comparison) { return comparison.strName == c.name; });
        // ASSERT, since the lines below dereference the iterator.
        ASSERT_NE(it, comparisons.end());
        EXPECT_EQ(it->reason, c.reason);
        EXPECT_EQ(it->strInstalledPath, folders.InstalledFolder() + "/" + c.name);
        // The path is filled in even for missing.chm; whether there is a copy is told by source
        // alone.
        EXPECT_EQ(it->strSourcePath, folders.SourceFolder() + "/" + c.name);
        EXPECT_EQ(it->source.has_value(), c.source != nullptr);
        EXPECT_EQ(it->installed.size, std::string(c.installed).size());
        EXPECT_EQ(it->installed.modifiedSeconds, c.installedTime);
        // The check of a single pair of files must agree with the comparison of whole folders.
        EXPECT_EQ(IsOutdatedBySource(it->strInstalledPath, it->strSourcePath), IsOutdated(c.reason));
        if (IsOutdated(c.reason))
            expected.push_back(c.name);
    }
    // OutdatedNames gives sorted names while the table is unsorted: newer, larger, smaller-older,
    // empty becomes empty, larger, newer, smaller-older.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(OutdatedNames(comparisons), expected);
    EXPECT_FALSE(IsOutdatedBySource(folders.InstalledFolder() + "/folder.chm", folders.SourceFolder() + "/folder.chm"));
}

// The source's copy is found as a copy from it finds it: its name ignoring case, and so is
// its folder's.
TEST(OutdatedHelpFiles, TheSourceCopyIsFoundIgnoringCase)
{
    const OutdatedFolders folders;
    folders.Installed("GS_eng.chm", "abc", kNoon);
    folders.Source("gs_ENG.CHM", "abc", kNoon + 10);
    folders.Installed("Other.CHM", "abc", kNoon);
    folders.Dir().Write("DB/CHM/notes.txt", "no help file");

    // The folder on the disc is "src". The reported source path keeps the folder as the caller
    // spelled it and takes the file name as the disc spells it.
    const auto comparisons = CompareInstalledWithSource(folders.Dir().Path("SRC"), folders.InstalledFolder());
    // notes.txt is left out, while Other.CHM is taken in spite of its capital extension.
    ASSERT_EQ(comparisons.size(), 2u);
    EXPECT_EQ(comparisons[0].strName, "GS_eng.chm");
    EXPECT_EQ(comparisons[0].reason, OutdatedReason::Newer);
    EXPECT_EQ(comparisons[0].strSourcePath, folders.Dir().Path("SRC") + "/gs_ENG.CHM");
    EXPECT_EQ(comparisons[1].strName, "Other.CHM");
    EXPECT_FALSE(comparisons[1].source);
    // Neither file name is spelled as on the disc, so the installed side too is looked up ignoring
    // case.
    EXPECT_TRUE(IsOutdatedBySource(folders.InstalledFolder() + "/gs_eng.chm", folders.SourceFolder() + "/GS_ENG.chm"));

    // No installed folder, or no source folder: nothing is outdated.
    EXPECT_TRUE(CompareInstalledWithSource(folders.SourceFolder(), folders.Dir().Path("none")).empty());
    EXPECT_TRUE(
        OutdatedNames(CompareInstalledWithSource(folders.Dir().Path("none"), folders.InstalledFolder())).empty());
}

// update --outdated: only the outdated files are copied, and the listing is theirs.
TEST(OutdatedHelpFiles, UpdateCopiesOnlyTheOutdatedFiles)
{
    // a.chm has equal sizes and a newer source, c.chm an older source of another size: both are
    // copied. b.chm has equal sizes and an older source, so it stays although the content differs,
    // and d.chm has no source copy at all.
    const OutdatedFolders folders;
    folders.Installed("a.chm", "old a", kNoon);
    folders.Source("a.chm", "new a", kNoon + 60);
    folders.Installed("b.chm", "same", kNoon);
    folders.Source("b.chm", "SAME", kNoon - 60);
    folders.Installed("c.chm", "c", kNoon);
    folders.Source("c.chm", "c, longer", kNoon - 60);
    folders.Installed("d.chm", "d alone", kNoon);

    std::vector<std::string> shown;
    std::vector<std::string> listing;
    // The callback receives the full source path of a file being copied, the listing its bare
    // name; both follow the order of the results.
    const auto results = UpdateOutdatedFromSource(
        folders.SourceFolder(), folders.InstalledFolder(), [&](const std::string& path) { shown.push_back(path); },
        nullptr, &listing);
    EXPECT_EQ(listing, (std::vector<std::string> { "a.chm", "c.chm" }));
    EXPECT_EQ(
        shown, (std::vector<std::string> { folders.SourceFolder() + "/a.chm", folders.SourceFolder() + "/c.chm" }));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok && results[1].ok);
    EXPECT_EQ(ReadWholeFile(folders.InstalledFolder() + "/a.chm"), "new a");
    EXPECT_EQ(ReadWholeFile(folders.InstalledFolder() + "/b.chm"), "same");
    EXPECT_EQ(ReadWholeFile(folders.InstalledFolder() + "/c.chm"), "c, longer");
    EXPECT_EQ(ReadWholeFile(folders.InstalledFolder() + "/d.chm"), "d alone");
    // A copy takes its source's time: nothing is outdated afterwards.
    EXPECT_TRUE(OutdatedNames(CompareInstalledWithSource(folders.SourceFolder(), folders.InstalledFolder())).empty());
    // With nothing outdated the results are empty, and an empty callback will do.
    EXPECT_TRUE(UpdateOutdatedFromSource(folders.SourceFolder(), folders.InstalledFolder(), {}).empty());
}

TEST(OutdatedHelpFiles, TheServersAnswerIsJudgedByTheKeptValidatorElseBySizeAndDate)
{
    // 100 bytes, dated kNoon: the installed file that all rows below are judged against.
    const FileFacts installed { 100, kNoon, 0 };
    // Text and seconds of the date are given separately, so a row can hold a date that could not
    // be read: "yesterday" with no seconds.
    const auto answer = [](long status, std::string etag, std::string date, std::optional<std::int64_t> seconds,
                            std::optional<std::uint64_t> length) {
        ServerAnswer a;
        a.nStatus = status;
        a.strETag = std::move(etag);
        a.strLastModified = std::move(date);
        a.lastModifiedSeconds = seconds;
        a.length = length;
        return a;
    };
    const std::string date = "Tue, 14 Nov 2023 22:13:20 GMT"; // kNoon
    const std::string later = "Wed, 15 Nov 2023 22:13:20 GMT";
    const struct
    {
        const char* name;
        // The validator kept from the download: an entity tag in its quotes, the text of a date,
        // or empty when none was kept. A match outweighs all else: "same etag" is not outdated
        // although the answer is a day newer and 999 bytes long instead of 100.
        std::string kept;
        ServerAnswer answer;
        OutdatedReason reason;
    } cases[] = {
        { "not modified", "\"v1\"", answer(304, "\"v1\"", "", {}, {}), OutdatedReason::None },
        { "same etag", "\"v1\"", answer(200, "\"v1\"", later, kNoon + 86400, 999), OutdatedReason::None },
        { "weak form of the same etag", "\"v1\"", answer(200, "W/\"v1\"", "", {}, 100), OutdatedReason::None },
        { "other etag", "\"v1\"", answer(200, "\"v2\"", date, kNoon, 100), OutdatedReason::Changed },
        { "same date", date, answer(200, "\"v9\"", date, kNoon, 999), OutdatedReason::None },
        { "other date", date, answer(200, "", later, kNoon + 86400, 100), OutdatedReason::Changed },
        // A validator of a kind the answer lacks: size and date decide.
        { "etag kept, date given", "\"v1\"", answer(200, "", date, kNoon, 100), OutdatedReason::None },
        { "etag kept, other size", "\"v1\"", answer(200, "", "", {}, 101), OutdatedReason::OtherSize },
        // Nothing kept: a file copied in, or one downloaded before validators were kept.
        { "same size and older", "", answer(200, "\"x\"", date, kNoon - 10, 100), OutdatedReason::None },
        { "other size", "", answer(200, "\"x\"", date, kNoon - 10, 99), OutdatedReason::OtherSize },
        { "newer", "", answer(200, "\"x\"", later, kNoon + 86400, 100), OutdatedReason::Newer },
        { "newer, no size", "", answer(200, "", later, kNoon + 86400, {}), OutdatedReason::Newer },
        { "an unreadable date, the same size", "", answer(200, "", "yesterday", {}, 100), OutdatedReason::None },
        { "nothing told", "", answer(200, "\"x\"", "", {}, {}), OutdatedReason::Unknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareWithServer(installed, c.kept, c.answer), c.reason) << c.name;
    // Unknown, the outcome when an answer gives neither size nor date to go by, does not count as
    // outdated.
    EXPECT_FALSE(IsOutdated(OutdatedReason::Unknown));
    EXPECT_FALSE(IsOutdated(OutdatedReason::None));
}
