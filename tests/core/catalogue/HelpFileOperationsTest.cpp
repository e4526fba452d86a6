#include "core/catalogue/HelpFileOperations.h"

#include "ScopedHelpFileCheck.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Lists with "*" so that a leftover temporary file would show up as well. The comparisons rely on
// byte order, in which capitals come first: "OTHER.CHM" before "a.chm".
std::vector<std::string> Names(const std::string& folder)
{
    return platform::ListMatching(folder, "*");
}

} // namespace

TEST(HelpFileOperations, CopyAllTakesEveryHelpFileAndReplacesReadOnlyTargets)
{
    TempDir dir;
    const std::string src = dir.MakeDir("src");
    const std::string inst = dir.MakeDir("DB/CHM");
    dir.Write("src/a.chm", "new a");
    dir.Write("src/OTHER.CHM", "other");
    dir.Write("src/notes.txt", "not a help file");
    const std::string locked = dir.Write("DB/CHM/a.chm", "old a");
    ::chmod(locked.c_str(), 0444);

    std::vector<std::string> shown;
    const auto results = CopyAllFromSource(src, inst, [&](const std::string& path) { shown.push_back(path); });

    // The callback gets the path in the source, not the target, and is not called for notes.txt.
    EXPECT_EQ(shown, (std::vector<std::string> { src + "/OTHER.CHM", src + "/a.chm" }));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok && results[1].ok);
    EXPECT_EQ(ReadWholeFile(inst + "/a.chm"), "new a");
    EXPECT_EQ(Names(inst), (std::vector<std::string> { "OTHER.CHM", "a.chm" }));
}

// The installed folder is read once for the run; a name is matched against it as a search
// of the folder would match it: the name as written first, else the first entry in name
// order that differs only in case, the folder's own name ignoring case too.
TEST(HelpFileOperations, CopyAllFindsInstalledFilesIgnoringCase)
{
    TempDir dir;
    const std::string src = dir.MakeDir("src");
    dir.MakeDir("DB/CHM");
    const std::string inst = dir.Path("db/chm");
    for (const char* name : { "A.chm", "b.chm", "C.chm", "d.chm" })
        dir.Write(std::string("src/") + name, std::string("new ") + name);
    // name in the installed folder, its content before and after
    const std::vector<std::array<std::string, 3>> installed = {
        { "a.CHM", "old", "new A.chm" }, // read-only, the only match
        { "B.chm", "old", "old" },
        { "b.chm", "old", "new b.chm" }, // the name as written
        { "C.chm", "", "new C.chm" }, // new, into the folder as it is named
        { "D.CHM", "old", "new d.chm" }, // the first in name order
        { "d.Chm", "old", "old" },
    };
    for (const auto& [name, before, after] : installed) {
        if (!before.empty())
            dir.Write("DB/CHM/" + name, before);
    }
    ::chmod(dir.Path("DB/CHM/a.CHM").c_str(), 0444);

    const auto results = CopyAllFromSource(src, inst, nullptr);
    ASSERT_EQ(results.size(), 4u);
    for (const HelpFileResult& result : results)
        EXPECT_TRUE(result.ok) << result.path << ": " << result.error;
    EXPECT_EQ(results[0].path, inst + "/A.chm");
    std::vector<std::string> names;
    for (const auto& [name, before, after] : installed) {
        EXPECT_EQ(ReadWholeFile(dir.Path("DB/CHM/" + name)), after) << name;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Names(dir.Path("DB/CHM")), names) << "one file for each name";
}

TEST(HelpFileOperations, UpdateCopiesOnlyWhatIsInstalled)
{
    TempDir dir;
    const std::string src = dir.MakeDir("src");
    const std::string inst = dir.MakeDir("CHM");
    dir.Write("src/a.chm", "new a");
    dir.Write("src/b.chm", "only in source");
    dir.Write("CHM/a.chm", "old a");
    dir.Write("CHM/c.chm", "only installed");

    // The installed folder holds a.chm and c.chm, which makes two results; b.chm exists only in
    // the source and gets none. A failed copy must leave the installed file alone, as the check on
    // c.chm shows.
    const auto results = UpdateInstalledFromSource(src, inst, nullptr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_FALSE(results[1].ok); // c.chm is not in the source
    EXPECT_EQ(ReadWholeFile(inst + "/a.chm"), "new a");
    EXPECT_EQ(ReadWholeFile(inst + "/c.chm"), "only installed");
    EXPECT_FALSE(fs::exists(inst + "/b.chm"));
}

TEST(HelpFileOperations, StopFlagEndsTheCopyUnderWayAndTheRun)
{
    TempDir dir;
    const std::string src = dir.MakeDir("src");
    const std::string inst = dir.MakeDir("CHM");
    for (const char* name : { "a.chm", "b.chm", "c.chm" }) {
        dir.Write(std::string("src/") + name, "new");
        dir.Write(std::string("CHM/") + name, "old");
    }
    std::atomic<bool> stop { false };
    // Set while the second file is on its way, as a signal handler would: that copy is
    // dropped and the target keeps its file. The first was whole before, or on its way
    // beside the second and dropped too; never half.
    const auto setStop = [&stop](const std::string& path) { stop = path.ends_with("b.chm"); };
    const auto results = CopyAllFromSource(src, inst, setStop, &stop);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].error, results[0].ok ? 0 : EINTR);
    EXPECT_EQ(ReadWholeFile(inst + "/a.chm"), results[0].ok ? "new" : "old");
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(results[1].error, EINTR);
    EXPECT_EQ(ReadWholeFile(inst + "/b.chm"), "old");
    EXPECT_EQ(Names(inst), (std::vector<std::string> { "a.chm", "b.chm", "c.chm" }));
    EXPECT_TRUE(UpdateInstalledFromSource(src, inst, nullptr, &stop).empty());
    EXPECT_EQ(ReadWholeFile(inst + "/c.chm"), "old");
    stop = false;
    EXPECT_EQ(UpdateInstalledFromSource(src, inst, nullptr, &stop).size(), 3u);
    EXPECT_EQ(ReadWholeFile(inst + "/c.chm"), "new");
}

TEST(HelpFileOperations, DeleteMatchingClearsReadOnlyAndStopsAtTheFirstFailure)
{
    TempDir dir;
    const std::string inst = dir.MakeDir("CHM");
    for (const char* name : { "a.chm", "B.CHM", "c.chm" })
        dir.Write(std::string("CHM/") + name, "x");
    ::chmod(dir.Path("CHM/B.CHM").c_str(), 0444);
    dir.Write("CHM/keep.txt", "x");

    // The pattern ignores case: "*.CHM" takes a.chm, B.CHM and c.chm, hence three results.
    auto results = DeleteMatchingFiles(inst, "*.CHM", true);
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(Names(inst), std::vector<std::string> { "keep.txt" });

    // Without clearing, a read-only file stops the run: it and the files after it stay.
    for (const char* name : { "a.chm", "b.chm", "c.chm" })
        dir.Write(std::string("CHM/") + name, "x");
    ::chmod(dir.Path("CHM/b.chm").c_str(), 0444);
    // POSIX lets a read-only file be unlinked when its folder is writable, so the refusal has to
    // come from the operation's own check. Here a.chm is deleted, b.chm is refused and c.chm is
    // not tried, which gives two results.
    results = DeleteMatchingFiles(inst, "*.CHM", false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(Names(inst), (std::vector<std::string> { "b.chm", "c.chm", "keep.txt" }));
}

TEST(HelpFileOperations, ListingHoldsEveryNameAlsoThoseARunLeftOut)
{
    TempDir dir;
    const std::string src = dir.MakeDir("src");
    const std::string inst = dir.MakeDir("CHM");
    for (const char* name : { "a.chm", "b.chm", "c.chm" })
        dir.Write(std::string("src/") + name, "new");
    const std::vector<std::string> all { "a.chm", "b.chm", "c.chm" };

    std::atomic<bool> stop { false };
    const auto setStop = [&stop](const std::string& path) { stop = path.ends_with("b.chm"); };
    std::vector<std::string> listing;
    EXPECT_EQ(CopyAllFromSource(src, inst, setStop, &stop, &listing).size(), 2u);
    EXPECT_EQ(listing, all);
    // The update lists the installed folder, where b.chm did not arrive (a.chm may have).
    EXPECT_TRUE(UpdateInstalledFromSource(src, inst, nullptr, &stop, &listing).empty());
    EXPECT_EQ(listing, Names(inst));
    EXPECT_TRUE(listing.empty() || listing == std::vector<std::string> { "a.chm" });
    stop = false;
    EXPECT_EQ(CopyAllFromSource(src, inst, nullptr, &stop, &listing).size(), 3u);
    EXPECT_EQ(listing, all);

    ::chmod(dir.Path("CHM/b.chm").c_str(), 0444);
    listing.clear();
    EXPECT_EQ(DeleteMatchingFiles(inst, "*.CHM", false, &listing).size(), 2u);
    EXPECT_EQ(listing, all);
}

TEST(HelpFileOperations, DeleteOneFileClearsItsReadOnlyAttribute)
{
    TempDir dir;
    const std::string file = dir.Write("x.chm", "x");
    ::chmod(file.c_str(), 0444);
    EXPECT_TRUE(DeleteHelpFile(file).ok);
    EXPECT_FALSE(fs::exists(file));
    // Deleting the same path again is reported as a failure, not taken as already done.
    const HelpFileResult missing = DeleteHelpFile(file);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, ENOENT);
}

TEST(HelpFileOperations, MissingFoldersGiveEmptyResults)
{
    TempDir dir;
    EXPECT_TRUE(CopyAllFromSource(dir.Path("none"), dir.Path("CHM"), nullptr).empty());
    EXPECT_TRUE(DeleteMatchingFiles(dir.Path("none"), "*.CHM", true).empty());
}

// A link in the installed folder to a read-only file elsewhere: every operation that
// clears the read-only bit or replaces a file deals with the link itself, and the file
// it points at keeps its bits and its bytes.
TEST(HelpFileOperations, LinksInTheInstalledFolderAreReplacedOrDeletedNeverFollowed)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string& src, const std::string& inst)> run;
        const char* installed; // the content afterwards; nullptr: no file
    } operations[] = {
        { "delete one", [](const std::string&, const std::string& inst) { DeleteHelpFile(inst + "/a.chm"); }, nullptr },
        { "delete all", [](const std::string&, const std::string& inst) { DeleteMatchingFiles(inst, "*.CHM", true); },
            nullptr },
        { "copy all", [](const std::string& src, const std::string& inst) { CopyAllFromSource(src, inst, nullptr); },
            "new a" },
        { "update",
            [](const std::string& src, const std::string& inst) { UpdateInstalledFromSource(src, inst, nullptr); },
            "new a" },
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        // Each operation consumes the link, so each one gets a fresh tree.
        TempDir dir;
        const std::string src = dir.MakeDir("src");
        const std::string inst = dir.MakeDir("DB/CHM");
        dir.Write("src/a.chm", "new a");
        const std::string outside = dir.Write("elsewhere/locked.chm", "precious");
        ::chmod(outside.c_str(), 0444);
        // Both chmod and opening for writing follow a symbolic link, so an operation that used
        // either on the installed name would change the locked file outside.
        fs::create_symlink(outside, inst + "/a.chm");

        operation.run(src, inst);

        struct stat st
        {
        };
        ASSERT_EQ(::stat(outside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        EXPECT_EQ(ReadWholeFile(outside), "precious");
        EXPECT_FALSE(fs::is_symlink(inst + "/a.chm"));
        // A null entry means that nothing may remain under the name. symlink_status looks at the
        // entry itself, so even a dangling link would be noticed.
        if (operation.installed)
            EXPECT_EQ(ReadWholeFile(inst + "/a.chm"), operation.installed);
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(inst + "/a.chm")));
    }
}

// More files than one batch holds, with failures among them: every result in the listing's
// order, each target replaced or kept as its own result says, the figures adding up.
TEST(HelpFileOperations, ALongRunKeepsItsOrderAndCountsItsBytes)
{
    TempDir dir;
    const std::string src = dir.MakeDir("src");
    const std::string inst = dir.MakeDir("CHM");
    const std::size_t count = 300;
    // True for 7, 57, 107, 157, 207 and 257: six files are installed but absent from the source.
    const auto missing = [](std::size_t i) { return i % 50 == 7; };
    std::uint64_t bytes = 0;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        char name[16];
        // Three digits with leading zeros make the byte order of the listing equal to the order of
        // i, on which the comparisons by index depend.
        std::snprintf(name, sizeof name, "f%03zu.chm", i);
        names.emplace_back(name);
        dir.Write(std::string("CHM/") + name, "old");
        if (!missing(i)) {
            // Sizes grow from 0 bytes for f000.chm to 299 * 37 = 11063 for the last file, so an
            // empty source is covered too. One repeated letter can never equal "old", which keeps
            // the check for untouched targets unambiguous.
            const std::string content(i * 37, static_cast<char>('a' + i % 26));
            dir.Write(std::string("src/") + name, content);
            bytes += content.size();
        }
    }

    std::vector<CopyRunFigures> seen;
    std::vector<std::string> shown;
    const auto results = UpdateInstalledFromSource(
        src, inst, [&](const std::string& path) { shown.push_back(path); }, nullptr, nullptr,
        [&](const CopyRunFigures& figures) { seen.push_back(figures); });

    ASSERT_EQ(results.size(), count);
    ASSERT_EQ(shown.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(results[i].path, inst + "/" + names[i]);
        EXPECT_EQ(shown[i], src + "/" + names[i]);
        EXPECT_EQ(results[i].ok, !missing(i));
        EXPECT_EQ(results[i].error, missing(i) ? ENOENT : 0);
        EXPECT_EQ(ReadWholeFile(inst + "/" + names[i]) == "old", missing(i));
    }
    EXPECT_EQ(Names(inst), names) << "temporary file left";
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].nFilesDone, seen[i - 1].nFilesDone);
        EXPECT_GE(seen[i].nBytesDone, seen[i - 1].nBytesDone);
    }
    // The totals are the same in every report, so they must be known before the first one. The
    // file total includes the six missing files, while the byte total counts only what exists in
    // the source.
    for (const CopyRunFigures& figures : seen) {
        EXPECT_EQ(figures.nFiles, count);
        EXPECT_EQ(figures.nBytes, bytes);
    }
    // Failed files count as done; otherwise the figure would end at 294.
    EXPECT_EQ(seen.back().nFilesDone, count);
    EXPECT_EQ(seen.back().nBytesDone, bytes);
}

// Every copy of a help file passes the check of installed help files before it replaces the
// installed one, in Copy all and in Update alike; a copy the check refuses fails with the
// check's errno and leaves the installed file as it was.
TEST(HelpFileOperations, ACopyTheHelpFileCheckRefusesLeavesTheInstalledFile)
{
    TempDir dir;
    const std::string src = dir.MakeDir("src");
    const std::string inst = dir.MakeDir("DB/CHM");
    dir.Write("src/a.chm", "new a");
    dir.Write("src/b.chm", "forged b");
    std::vector<std::string> checked;
    const ScopedHelpFileCheck check([&checked](int fd, const platform::PlacementTarget& target) {
        checked.push_back(fs::path(target.strTarget).filename().string());
        char head[6] = {};
        return ::pread(fd, head, sizeof head, 0) == 6 && std::string(head, 6) == "forged" ? EBADMSG : 0;
    });
    for (const bool update : { false, true }) {
        SCOPED_TRACE(update ? "update" : "copy all");
        dir.Write("DB/CHM/a.chm", "old a");
        dir.Write("DB/CHM/b.chm", "old b");
        checked.clear();
        const auto results = update ? UpdateInstalledFromSource(src, inst, {}) : CopyAllFromSource(src, inst, {});
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].ok);
        EXPECT_FALSE(results[1].ok);
        EXPECT_EQ(results[1].error, EBADMSG);
        EXPECT_EQ(checked, (std::vector<std::string> { "a.chm", "b.chm" }));
        EXPECT_EQ(ReadWholeFile(inst + "/a.chm"), "new a");
        EXPECT_EQ(ReadWholeFile(inst + "/b.chm"), "old b");
        EXPECT_EQ(Names(inst), (std::vector<std::string> { "a.chm", "b.chm" }));
    }
}
