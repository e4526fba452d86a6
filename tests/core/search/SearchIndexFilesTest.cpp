// The index and the help files it answers for: each file's own title on its hits, the text
// most of a file's pages repeat kept out of snippets, single help files from anywhere, and
// searches in chosen help files; then the search of the viewer and the command line, which
// sends each help file to the index that holds it.

#include "core/search/CHelpSearchSource.h"
#include "core/search/CSearchIndex.h"

#include "FakeTopicSource.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

std::string Snippet(const SearchHit& hit)
{
    std::string text;
    for (const SnippetPart& part : hit.snippet)
        text += part.bHit ? "[" + part.strText + "]" : part.strText;
    return text;
}

// "file:path" of every hit, sorted.
Paths Found(const std::vector<SearchHit>& hits)
{
    Paths found;
    for (const SearchHit& hit : hits)
        found.push_back(hit.strFile + ":" + hit.strPath);
    // Sorting drops the rank order, so expected lists are written by name and tests of ranking
    // must look at the hits themselves. Duplicates stay, so a page returned twice makes a
    // comparison fail.
    std::sort(found.begin(), found.end());
    return found;
}

// Ten pages of one help file that share a navigation bar and a footer, each with a
// paragraph of its own; page 4 speaks of the copyright in its own words.
std::vector<FakeTopic> PagesWithBars()
{
    std::vector<FakeTopic> pages;
    for (int i = 0; i < 10; ++i) {
        const std::string own = i == 4 ? "The copyright of drawings stays with their maker."
                                       : "Pump " + std::to_string(i) + " moves water through the pipe.";
        pages.push_back({ "/p" + std::to_string(i) + ".htm", "Page " + std::to_string(i),
            "Home | Previous | Next\t" + own + "\tCopyright 2024 Trovent GmbH. All rights reserved." });
    }
    return pages;
}

// Gives each test its own folder for help files and indexes, and one log that every fake topic
// source writes to.
class SearchIndexFilesTest : public ::testing::Test
{
protected:
    // Returns the path of the written file, ready for RefreshFiles or a scope. Writing to the same
    // relative path again replaces the file, which is how the tests make a new version.
    std::string Write(const std::string& strRelative, const std::vector<FakeTopic>& topics,
        const std::string& strFileTitle = {}) const
    {
        return m_dir.Write(strRelative, FakeHelpFile(topics, strFileTitle));
    }

    // An empty strFolder opens an index without a folder, which is filled through RefreshFiles
    // alone. The check is an EXPECT because gtest's ASSERT macros need a function that returns
    // void, so a failed open is reported and the test still goes on with the index.
    std::unique_ptr<CSearchIndex> OpenIndex(const std::string& strIndex, const std::string& strFolder)
    {
        auto pIndex = std::make_unique<CSearchIndex>();
        // The source is set before Open and shares the fixture's log, so reads can be counted
        // after the index has taken the source over.
        pIndex->SetTopicSource(std::make_unique<FakeTopicSource>(m_pLog));
        std::string strError;
        EXPECT_TRUE(pIndex->Open(m_dir.Path(strIndex), strFolder, strError)) << strError;
        return pIndex;
    }

    // The limit of 50 is above the largest result expected here, ten pages, so the counts the
    // tests compare are not cut short by it. A failed search is reported with its query and its
    // message.
    static std::vector<SearchHit> Hits(
        CSearchIndex& index, const std::string& strQuery, const SearchScope& scope = SearchScope::Every())
    {
        SearchResult result;
        std::string strError;
        EXPECT_TRUE(index.Search(strQuery, 50, scope, result, strError, nullptr)) << strQuery << ": " << strError;
        return result.hits;
    }

    TempDir m_dir;
    // Shared because the fake sources belong to the indexes while the tests still read nReads
    // here.
    std::shared_ptr<FakeSourceLog> m_pLog = std::make_shared<FakeSourceLog>();
};

} // namespace

TEST_F(SearchIndexFilesTest, SnippetsComeFromEachPagesOwnTextNotFromWhatEveryPageRepeats)
{
    Write("help/bars.chm", PagesWithBars());
    auto pIndex = OpenIndex("index.db", m_dir.Path("help"));
    ASSERT_TRUE(pIndex->Refresh().bSucceeded);

    std::vector<SearchHit> hits = Hits(*pIndex, "pump");
    ASSERT_EQ(hits.size(), 9u);
    for (const SearchHit& hit : hits) {
        SCOPED_TRACE(hit.strPath);
        const std::string snippet = Snippet(hit);
        EXPECT_NE(snippet.find("moves water through the pipe."), std::string::npos) << snippet;
        EXPECT_EQ(snippet.find("Home"), std::string::npos) << snippet;
        EXPECT_EQ(snippet.find("Trovent"), std::string::npos) << snippet;
    }

    // What every page repeats is still found, on every page; the page that says it in its
    // own words comes first, and no snippet is made of the footer.
    hits = Hits(*pIndex, "copyright");
    ASSERT_EQ(hits.size(), 10u);
    EXPECT_EQ(hits[0].strPath, "/p4.htm");
    EXPECT_EQ(Snippet(hits[0]), "The [copyright] of drawings stays with their maker.");
    for (const SearchHit& hit : hits)
        EXPECT_EQ(Snippet(hit).find("reserved"), std::string::npos) << Snippet(hit);
    // This word stands only in the footer, so ten hits show that text kept out of snippets is
    // still indexed.
    EXPECT_EQ(Hits(*pIndex, "trovent").size(), 10u);
    // The bar reads "Previous | Next": the sign between the words does not break the phrase, and
    // case does not matter.
    EXPECT_EQ(Hits(*pIndex, "\"previous next\"").size(), 10u);
}

TEST_F(SearchIndexFilesTest, HitsNameTheirHelpFileByItsOwnTitle)
{
    Write("help/titled.chm", { { "/a.htm", "A", "gasket" } }, "Gaskets and Seals");
    Write("help/untitled.chm", { { "/b.htm", "B", "gasket" } });
    auto pIndex = OpenIndex("index.db", m_dir.Path("help"));
    ASSERT_TRUE(pIndex->Refresh().bSucceeded);
    // Searches anew at each call, so it sees the title as it is after the latest refresh. "(no
    // hit)" keeps a file that was not found apart from one found with an empty title.
    const auto titleOf = [&](const std::string& strFile) {
        const std::vector<SearchHit> hits = Hits(*pIndex, "gasket");
        const auto hit
            = std::find_if(hits.begin(), hits.end(), [&](const SearchHit& h) { return h.strFile == strFile; });
        return hit == hits.end() ? std::string("(no hit)") : hit->strFileTitle;
    };
    EXPECT_EQ(titleOf("titled.chm"), "Gaskets and Seals");
    EXPECT_EQ(titleOf("untitled.chm"), "");

    // A new version of the file brings its new title.
    Write("help/titled.chm", { { "/a.htm", "A", "gasket gaskets" } }, "Seals");
    ASSERT_TRUE(pIndex->Refresh().bSucceeded);
    EXPECT_EQ(titleOf("titled.chm"), "Seals");
}

TEST_F(SearchIndexFilesTest, AScopeSearchesTheHelpFilesItNames)
{
    // Every page holds "flange", the phrase "flange bolt" is in a.chm and c.chm, and "nut" is in
    // b.chm alone, so each row below can tell a wrong scope from a wrong match.
    const std::string strA = Write("help/a.chm", { { "/1.htm", "One", "flange bolt" }, { "/2.htm", "Two", "flange" } });
    const std::string strB = Write("help/b.chm", { { "/1.htm", "One", "flange nut" } });
    const std::string strC = Write("help/c.chm", { { "/1.htm", "One", "flange washer, flange bolt" } });
    auto pIndex = OpenIndex("index.db", m_dir.Path("help"));
    ASSERT_TRUE(pIndex->Refresh().bSucceeded);
    // A second way to the same folder: link/b.chm and help/b.chm are one file, though the index
    // was filled under the other spelling.
    fs::create_directory_symlink(m_dir.Path("help"), m_dir.Path("link"));

    // Expected hits are in sorted order, whatever order the scope names its files in. A scope of
    // no files finds nothing, unlike Every. In the phrase row a.chm holds the phrase too but is
    // not named, so only c.chm may answer.
    const struct
    {
        const char* name;
        std::string query;
        SearchScope scope;
        Paths found;
    } cases[] = {
        { "every file", "flange", SearchScope::Every(),
            { "a.chm:/1.htm", "a.chm:/2.htm", "b.chm:/1.htm", "c.chm:/1.htm" } },
        { "one file", "flange", SearchScope::Files({ strA }), { "a.chm:/1.htm", "a.chm:/2.htm" } },
        { "two files", "flange", SearchScope::Files({ strC, strA }),
            { "a.chm:/1.htm", "a.chm:/2.htm", "c.chm:/1.htm" } },
        { "a phrase in two files", "\"flange bolt\"", SearchScope::Files({ strB, strC }), { "c.chm:/1.htm" } },
        { "the folder spelt another way", "flange", SearchScope::Files({ m_dir.Path("link/b.chm") }),
            { "b.chm:/1.htm" } },
        { "a file named twice", "nut", SearchScope::Files({ strB, strB }), { "b.chm:/1.htm" } },
        { "no file", "flange", SearchScope::Files({}), {} },
        { "a file of another folder", "flange", SearchScope::Files({ m_dir.Path("b.chm") }), {} },
        { "a file not indexed", "flange", SearchScope::Files({ m_dir.Path("help/d.chm") }), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Found(Hits(*pIndex, c.query, c.scope)), c.found);
    }

    // The best of several files come first, at most the limit.
    SearchResult result;
    std::string strError;
    // Four pages match and two are returned. A lower dRank is better, so the first hit's may not
    // be above the second's.
    ASSERT_TRUE(pIndex->Search("flange", 2, SearchScope::Files({ strA, strB, strC }), result, strError, nullptr));
    ASSERT_EQ(result.hits.size(), 2u);
    EXPECT_LE(result.hits[0].dRank, result.hits[1].dRank);
    // A phrase in two files: the shorter page holds it best.
    ASSERT_TRUE(pIndex->Search("\"flange bolt\"", 1, SearchScope::Files({ strC, strA }), result, strError, nullptr));
    ASSERT_EQ(result.hits.size(), 1u);
    EXPECT_EQ(result.hits[0].strFile, "a.chm");
}

TEST_F(SearchIndexFilesTest, AnIndexWithoutAFolderHoldsTheHelpFilesItIsGiven)
{
    const std::string strOne = Write("docs/one.chm", { { "/a.htm", "A", "impeller" } }, "One");
    const std::string strTwo = Write("other/one.chm", { { "/a.htm", "A", "impeller casing" } });
    // Lies beside one.chm and holds the same word, but is never asked for, so it must not turn up
    // in any search below.
    Write("docs/unasked.chm", { { "/a.htm", "A", "impeller" } });
    auto pIndex = OpenIndex("opened.db", "");
    RefreshResult result = pIndex->RefreshFiles({ strOne });
    EXPECT_TRUE(result.bSucceeded) << result.strError;
    EXPECT_EQ(result.nFilesIndexed, 1);
    // Named by their full paths: two files of one name are two files.
    result = pIndex->RefreshFiles({ m_dir.Path("other/../other/one.chm") });
    EXPECT_EQ(result.nFilesIndexed, 1);
    EXPECT_EQ(m_pLog->nReads, 2);
    // The index names these files by their real paths, so the expected names are resolved as well;
    // the test then also holds where the temporary folder is reached through a link. This has to
    // come before strTwo is removed, since canonical throws for a missing file.
    const std::string strOneReal = fs::canonical(strOne).string();
    const std::string strTwoReal = fs::canonical(strTwo).string();
    EXPECT_EQ(Found(Hits(*pIndex, "impeller")), (Paths { strOneReal + ":/a.htm", strTwoReal + ":/a.htm" }));
    EXPECT_EQ(Found(Hits(*pIndex, "impeller", SearchScope::Files({ strTwo }))), (Paths { strTwoReal + ":/a.htm" }));
    EXPECT_EQ(Hits(*pIndex, "impeller", SearchScope::Files({ strOne }))[0].strFileTitle, "One");

    // Asked again, an unchanged file is not read again; a refresh of the whole index looks at
    // the files it holds: a changed one is read, one that is gone goes.
    EXPECT_EQ(pIndex->RefreshFiles({ strOne }).nFilesIndexed, 0);
    EXPECT_EQ(m_pLog->nReads, 2);
    Write("docs/one.chm", { { "/a.htm", "A", "impeller vane" } }, "One again");
    // The first entry is the access time, the second the modification time, set to 1000000000
    // seconds after the epoch. That is far from the time of the first write, so the change shows
    // even if both writes fall within one tick of the clock.
    const timespec times[2] = { { 0, UTIME_NOW }, { 1000000000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, strOne.c_str(), times, 0), 0);
    fs::remove(strTwo);
    result = pIndex->Refresh();
    EXPECT_TRUE(result.bSucceeded) << result.strError;
    // one.chm is read again and other/one.chm is dropped. The search for "vane" then shows that
    // the new text is in the index.
    EXPECT_EQ(result.nFilesIndexed, 1);
    EXPECT_EQ(result.nFilesRemoved, 1);
    EXPECT_EQ(Found(Hits(*pIndex, "impeller")), (Paths { strOneReal + ":/a.htm" }));
    EXPECT_EQ(Found(Hits(*pIndex, "vane")), (Paths { strOneReal + ":/a.htm" }));
}

TEST_F(SearchIndexFilesTest, RefreshingSomeFilesOfAFolderLeavesTheOthers)
{
    const std::string strA = Write("help/a.chm", { { "/a.htm", "A", "apple" } });
    const std::string strB = Write("help/b.chm", { { "/b.htm", "B", "banana" } });
    auto pIndex = OpenIndex("index.db", m_dir.Path("help"));
    // The second path has the name of a file in the folder but lies outside it. It is left out
    // without an error: one file indexed and one read, so it is not taken for help/a.chm.
    RefreshResult result = pIndex->RefreshFiles({ strA, m_dir.Path("elsewhere/a.chm") });
    EXPECT_TRUE(result.bSucceeded) << result.strError;
    EXPECT_EQ(result.nFilesIndexed, 1);
    EXPECT_EQ(m_pLog->nReads, 1);
    EXPECT_EQ(Found(Hits(*pIndex, "apple")), Paths { "a.chm:/a.htm" });
    EXPECT_TRUE(Hits(*pIndex, "banana").empty());

    // The whole folder, then one file gone: asking for another file keeps it.
    ASSERT_TRUE(pIndex->Refresh().bSucceeded);
    fs::remove(strA);
    // Only a request that names the missing file removes it, so "apple" is still found until strA
    // itself is asked for.
    EXPECT_EQ(pIndex->RefreshFiles({ strB }).nFilesRemoved, 0);
    EXPECT_EQ(Found(Hits(*pIndex, "apple")), Paths { "a.chm:/a.htm" });
    EXPECT_EQ(pIndex->RefreshFiles({ strA }).nFilesRemoved, 1);
    EXPECT_TRUE(Hits(*pIndex, "apple").empty());
    EXPECT_EQ(Found(Hits(*pIndex, "banana")), Paths { "b.chm:/b.htm" });
}

TEST_F(SearchIndexFilesTest, AFileThatCannotBeReadIsCountedEachTimeItIsAskedFor)
{
    const std::string strBad = m_dir.Write("bad.chm", "DAMAGED");
    auto pIndex = OpenIndex("opened.db", "");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RefreshResult result = pIndex->RefreshFiles({ strBad });
        EXPECT_TRUE(result.bSucceeded) << result.strError;
        // A file that cannot be read is skipped and does not make the refresh fail.
        EXPECT_EQ(result.nFilesSkipped, 1);
    }
    // Two requests, one read: the second round counts the file as skipped from what the index
    // remembers, without trying it again.
    EXPECT_EQ(m_pLog->nReads, 1);
}

TEST(IndexedName, NamesAFolderFileByItsNameAndAnyOtherByItsFullPath)
{
    const TempDir dir;
    dir.MakeDir("help");
    dir.MakeDir("help/sub");
    // Only the folders and the link exist, none of the .chm files in the table, so a name is
    // worked out without the file being there. help/sub is needed for the rows that pass through
    // it.
    fs::create_directory_symlink(dir.Path("help"), dir.Path("link"));
    const std::string help = dir.Path("help");
    // An empty name means that the file has no place in that index: it is in a subfolder, in
    // another folder, or not a .chm file. The extension matches in either case and the name keeps
    // its spelling. In the last row there is no folder, so link/./sub/../a.chm resolves to the
    // real path of help, followed by a.chm.
    const struct
    {
        std::string path;
        std::string folder;
        std::string name;
    } cases[] = {
        { dir.Path("help/a.chm"), help, "a.chm" },
        { dir.Path("help/B.CHM"), help, "B.CHM" },
        { dir.Path("link/a.chm"), help, "a.chm" },
        { dir.Path("help/a.chm"), dir.Path("link/"), "a.chm" },
        { dir.Path("help/sub/a.chm"), help, "" },
        { dir.Path("help/a.chm.bak"), help, "" },
        { dir.Path("a.chm"), help, "" },
        { dir.Path("nowhere/a.chm"), help, "" },
        { "", help, "" },
        { dir.Path("link/./sub/../a.chm"), "", fs::canonical(dir.Path("help")).string() + "/a.chm" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.folder);
        EXPECT_EQ(IndexedName(c.path, c.folder), c.name);
    }
}

// The viewer's and the command line's search: installed files in the installed folder's
// index, any other in the index of opened files.
class HelpSearchSourceTest : public SearchIndexFilesTest
{
protected:
    std::unique_ptr<CHelpSearchSource> MakeSource(const std::string& strInstalled)
    {
        auto pSource = std::make_unique<CHelpSearchSource>(
            strInstalled, m_dir.Path("cache/installed.db"), m_dir.Path("cache/opened.db"));
        // A factory rather than one source, since installed and opened files have an index each.
        // The lambda holds the fixture's this, so the source must not outlive the test; each test
        // keeps it in a local variable.
        pSource->SetTopicSourceFactory([this] { return std::make_unique<FakeTopicSource>(m_pLog); });
        return pSource;
    }

    // Hits from both indexes come back as one sorted list, so the order in which they are merged
    // is not checked here.
    static Paths Search(CHelpSearchSource& source, const std::string& strQuery, const SearchScope& scope)
    {
        SearchResult result;
        std::string strError;
        EXPECT_TRUE(source.Search(strQuery, 50, scope, result, strError, nullptr)) << strError;
        return Found(result.hits);
    }
};

TEST_F(HelpSearchSourceTest, EachHelpFileIsSearchedInTheIndexThatHoldsIt)
{
    const std::string strInstalled = Write("CHM/pumps.chm", { { "/p.htm", "P", "seal pump" } });
    const std::string strOther = Write("Downloads/seals.chm", { { "/s.htm", "S", "seal ring" } });
    auto pSource = MakeSource(m_dir.Path("CHM"));
    EXPECT_TRUE(pSource->IsInstalled(strInstalled));
    EXPECT_FALSE(pSource->IsInstalled(strOther));

    // The installed folder is refreshed as a whole elsewhere; here, the files asked for.
    const RefreshResult refresh = pSource->RefreshFiles({ strInstalled, strOther });
    EXPECT_TRUE(refresh.bSucceeded) << refresh.strError;
    // The count is the sum over both indexes, one file in each.
    EXPECT_EQ(refresh.nFilesIndexed, 2);
    const std::string strOtherName = fs::canonical(strOther).string();
    // Every means the installed folder's index alone; the opened file also holds "seal" but is
    // found only when a scope names it.
    EXPECT_EQ(Search(*pSource, "seal", SearchScope::Every()), Paths { "pumps.chm:/p.htm" });
    EXPECT_EQ(Search(*pSource, "seal", SearchScope::Files({ strOther })), Paths { strOtherName + ":/s.htm" });
    EXPECT_EQ(Search(*pSource, "seal", SearchScope::Files({ strInstalled })), Paths { "pumps.chm:/p.htm" });
    // The opened file goes by its full path and the installed one by its bare name. The path
    // starts with "/", which sorts before "p", so it comes first.
    EXPECT_EQ(Search(*pSource, "seal", SearchScope::Files({ strOther, strInstalled })),
        (Paths { strOtherName + ":/s.htm", "pumps.chm:/p.htm" }));
    // Only the installed folder's index and the opened files' were made.
    EXPECT_TRUE(fs::exists(m_dir.Path("cache/installed.db")));
    EXPECT_TRUE(fs::exists(m_dir.Path("cache/opened.db")));
}

TEST_F(HelpSearchSourceTest, WithoutAnInstalledFolderOpenedFilesAreSearched)
{
    const std::string strOne = Write("a/one.chm", { { "/1.htm", "1", "valve" } });
    const std::string strTwo = Write("b/two.chm", { { "/2.htm", "2", "valve" } });
    auto pSource = MakeSource("");
    EXPECT_FALSE(pSource->IsInstalled(strOne));
    ASSERT_TRUE(pSource->RefreshFiles({ strOne, strTwo }).bSucceeded);
    // With no installed folder Every has nothing to search, and the search still succeeds with an
    // empty result.
    EXPECT_TRUE(Search(*pSource, "valve", SearchScope::Every()).empty());
    EXPECT_EQ(Search(*pSource, "valve", SearchScope::Files({ strOne, strTwo })).size(), 2u);
    // Neither the refresh nor the search of Every may leave an index behind for a folder that is
    // not there.
    EXPECT_FALSE(fs::exists(m_dir.Path("cache/installed.db")));
}

TEST_F(HelpSearchSourceTest, AnIndexThatCannotBeMadeIsNamed)
{
    const std::string strOne = Write("a/one.chm", { { "/1.htm", "1", "valve" } });
    // A plain file takes the folder's name, so cache/opened.db cannot be created under it.
    m_dir.Write("cache", "a file where the cache folder belongs");
    auto pSource = MakeSource("");
    const RefreshResult refresh = pSource->RefreshFiles({ strOne });
    EXPECT_FALSE(refresh.bSucceeded);
    EXPECT_NE(refresh.strError.find(m_dir.Path("cache/opened.db")), std::string::npos) << refresh.strError;
    SearchResult result;
    std::string strError;
    // The search reports an error rather than an empty result, so an index that cannot be used is
    // not mistaken for a word that is not found.
    EXPECT_FALSE(pSource->Search("valve", 10, SearchScope::Files({ strOne }), result, strError, nullptr));
    EXPECT_NE(strError.find("cannot be opened"), std::string::npos) << strError;
}
