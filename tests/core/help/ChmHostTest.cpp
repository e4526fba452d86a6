/*
 * Runs CChmHost against real help files, built from recipes or taken from shared fixtures, with
 * its real helper process. A file is opened to get a handle, and listing, reading and system info
 * all go through that handle, each returning a ChmStatus and, on failure, a reason in strError.
 * The counts of helper starts and failures show what the results alone cannot: whether a request
 * was refused without a helper, whether one helper served everything, and whether a replaced
 * helper was held against the file. OpenChmHostTest gives a test one open file; the others open
 * their own.
 */
#include "core/help/ChmHost.h"

#include "core/ipc/ConfinedProcess.h"
#include "support/ChildProcess.h"
#include "support/ChmFixture.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// A set makes the lookups by exact path short; the case of each path is kept as listed.
std::set<std::string> Paths(const std::vector<ChmObject>& objects)
{
    std::set<std::string> paths;
    for (const auto& object : objects)
        paths.insert(object.strPath);
    return paths;
}

// A help file in one language: title, pages and contents in that language's code page.
struct LanguageCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and must be unique.
    const char* pszName;
    // Written into the file through the recipe and expected back from ReadSystemInfo.
    std::uint32_t dwLcid;
    std::string title; // bytes in the code page
    std::string text;
};

// Some literals are split because a hex escape takes every hex digit that follows it:
// "\xDCbersicht" would read the b and the e as part of the number.
const LanguageCase kLanguages[] = {
    // "Übersicht für Anfänger", cp1252
    { "German", 0x0407,
        "\xDC"
        "bersicht f\xFC"
        "r Anf\xE4nger",
        "Gr\xFC\xDF"
        "e aus K\xF6ln" },
    // "Справка", cp1251
    { "Russian", 0x0419, "\xD1\xEF\xF0\xE0\xE2\xEA\xE0", "\xCF\xF0\xE8\xE2\xE5\xF2" },
    // "ヘルプ ソフト", cp932: the second byte of "ソ" is a backslash
    { "Japanese", 0x0411, "\x83\x77\x83\x8B\x83\x76 \x83\x5C\x83\x74\x83\x67", "\x93\xFA\x96\x7B\x8C\xEA" },
};

class ChmLanguageTest : public testing::TestWithParam<LanguageCase>
{
};

// A host with the simple help file open.
class OpenChmHostTest : public testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use m_nHandle
    // without checking it.
    void SetUp() override
    {
        const std::string strChm = BuildChm(m_dir, m_recipe);
        ASSERT_FALSE(strChm.empty());
        ASSERT_EQ(m_host.Open(strChm, m_nHandle, m_strError), ChmStatus::Ok) << m_strError;
    }

    // Members are destroyed in reverse order, so the host goes before the folder that holds its
    // open file.
    TempDir m_dir;
    const ChmRecipe m_recipe = SimpleChmRecipe();
    CChmHost m_host;
    int m_nHandle = 0;
    std::string m_strError;
};

} // namespace

// Takes one file through the whole chain and compares bytes, not characters: text in a code page
// has to come back exactly as the recipe had it, without conversion.
TEST_P(ChmLanguageTest, OpensListsReadsAndDescribesTheFile)
{
    const LanguageCase& language = GetParam();
    TempDir dir;
    ChmRecipe recipe = SimpleChmRecipe();
    recipe.dwLcid = language.dwLcid;
    recipe.strTitle = language.title;
    recipe.pages[0].second = "<html><head><title>" + language.title + "</title></head><body><p>" + language.text
        + "</p><img src=\"images/dot.gif\"></body></html>";
    // The recipe's contents must hold the word "Start", since insert throws when find returns
    // npos.
    recipe.strContents.insert(recipe.strContents.find("Start"), language.text);
    const std::string strChm = BuildChm(dir, recipe);
    ASSERT_FALSE(strChm.empty());

    CChmHost host;
    int nHandle = 0;
    std::string strError;
    ASSERT_EQ(host.Open(strChm, nHandle, strError), ChmStatus::Ok) << strError;

    std::vector<ChmObject> objects;
    ASSERT_EQ(host.ListObjects(nHandle, objects, strError), ChmStatus::Ok) << strError;
    const std::set<std::string> paths = Paths(objects);
    for (const char* expected :
        { "/index.htm", "/sub/second.htm", "/style.css", "/images/dot.gif", "/toc.hhc", "/index.hhk" })
        EXPECT_TRUE(paths.count(expected)) << expected;
    // rfind with position 0 only looks at the beginning, so each of these is a test for a prefix.
    // Records of the format itself and folders must stay out of the list.
    for (const auto& path : paths) {
        EXPECT_EQ(path.rfind("/#", 0), std::string::npos) << "internal record listed: " << path;
        EXPECT_EQ(path.rfind("/$", 0), std::string::npos) << "internal record listed: " << path;
        EXPECT_EQ(path.rfind("::", 0), std::string::npos) << "internal record listed: " << path;
        EXPECT_NE(path.back(), '/') << "folder listed: " << path;
    }

    // Pages and extra files are checked the same way: the bytes read equal the recipe's, and the
    // size in the list equals the number of bytes read.
    for (const auto* list : { &recipe.pages, &recipe.extraFiles }) {
        for (const auto& [strPath, content] : *list) {
            std::string bytes;
            EXPECT_EQ(host.ReadObject(nHandle, "/" + strPath, bytes, strError), ChmStatus::Ok) << strPath << strError;
            EXPECT_EQ(bytes, content) << strPath;
            const std::string strListed = "/" + strPath;
            const auto listed = std::find_if(
                objects.begin(), objects.end(), [&](const ChmObject& o) { return o.strPath == strListed; });
            // The iterator is dereferenced next, so a missing entry has to end the test here.
            ASSERT_NE(listed, objects.end());
            EXPECT_EQ(listed->nSize, content.size());
        }
    }
    // The contents file holds the inserted code page text, so this also covers non-ASCII bytes
    // outside a page.
    std::string contents;
    EXPECT_EQ(host.ReadObject(nHandle, "/toc.hhc", contents, strError), ChmStatus::Ok);
    EXPECT_EQ(contents, recipe.strContents);

    ChmSystemInfo info;
    ASSERT_EQ(host.ReadSystemInfo(nHandle, info, strError), ChmStatus::Ok) << strError;
    EXPECT_EQ(info.dwLcid, language.dwLcid);
    EXPECT_EQ(info.strTitle, language.title);
    // These names have the leading slash of the listed paths, so they can be handed to ReadObject
    // as they are.
    EXPECT_EQ(info.strDefaultTopic, "/index.htm");
    EXPECT_EQ(info.strContentsFile, "/toc.hhc");
    EXPECT_EQ(info.strIndexFile, "/index.hhk");
}

INSTANTIATE_TEST_SUITE_P(CodePages, ChmLanguageTest, testing::ValuesIn(kLanguages),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.pszName); });

// Different spellings have to reach the same object. In "/sub/./x/../second.htm" the dot step is
// dropped and ".." takes back x, which need not exist; in "/../../sub/second.htm" the steps above
// the root are ignored. A folder, the root and the empty name are answered with NotFound.
TEST_F(OpenChmHostTest, ObjectNamesIgnoreCaseAndAreNormalised)
{
    const std::string second = m_recipe.pages[1].second;
    const struct
    {
        const char* pszName;
        ChmStatus status;
    } cases[] = {
        { "/sub/second.htm", ChmStatus::Ok },
        { "/SUB/Second.HTM", ChmStatus::Ok },
        { "sub/second.htm", ChmStatus::Ok },
        { "\\Sub\\second.htm", ChmStatus::Ok },
        { "/sub/./x/../second.htm", ChmStatus::Ok },
        { "/../../sub/second.htm", ChmStatus::Ok },
        { "/sub/second.htm.bak", ChmStatus::NotFound },
        { "/second.htm", ChmStatus::NotFound },
        { "/sub/", ChmStatus::NotFound },
        { "/", ChmStatus::NotFound },
        { "", ChmStatus::NotFound },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Filled beforehand to prove that a read that finds nothing empties the buffer and leaves
        // no old content in it.
        std::string bytes = "stale";
        m_strError.clear();
        EXPECT_EQ(m_host.ReadObject(m_nHandle, c.pszName, bytes, m_strError), c.status);
        if (c.status == ChmStatus::Ok) {
            EXPECT_EQ(bytes, second);
        } else {
            EXPECT_TRUE(bytes.empty());
            EXPECT_NE(m_strError.find("not in the help file"), std::string::npos) << m_strError;
        }
    }
    // A name that is not found is a proper answer of the helper and must not count as its failure.
    EXPECT_EQ(m_host.GetHelperFailures(), 0);
}

// The result starts with one slash, whatever the input. In "a/../../b/c.htm" the first ".." takes
// back a and the second has nothing left to take, which gives "/b/c.htm". A trailing slash
// survives, as in "/a/b/", but "/a/b/.." gives "/a" without one. Only steps of exactly one or two
// dots are special, so "..." and "a..b" stay names.
TEST(ChmHostTest, NormaliseChmPath)
{
    const struct
    {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {
        { "/index.htm", "/index.htm" },
        { "index.htm", "/index.htm" },
        { "a/b/c.htm", "/a/b/c.htm" },
        { "/a/./b/../c.htm", "/a/c.htm" },
        { "./a.htm", "/a.htm" },
        { "../a.htm", "/a.htm" },
        { "/../../a.htm", "/a.htm" },
        { "a/../../b/c.htm", "/b/c.htm" },
        { "a\\b\\c.htm", "/a/b/c.htm" },
        { "\\a\\..\\b.htm", "/b.htm" },
        { "//a///b.htm", "/a/b.htm" },
        { "/a/b/", "/a/b/" },
        { "/a/b/..", "/a" },
        { "", "/" },
        { "/", "/" },
        { "..", "/" },
        { "/a/..", "/" },
        { "...", "/..." },
        { "a..b/c", "/a..b/c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseChmPath(c.pszIn), c.pszOut) << "'" << c.pszIn << "'";
}

TEST(ChmHostTest, WhatIsNoHelpFileIsToldWithoutTheHelper)
{
    TempDir dir;
    const std::string strGood = BuildChm(dir, SimpleChmRecipe());
    ASSERT_FALSE(strGood.empty());
    // Each way of not being a help file has its own wording. "IT" covers a file that begins right
    // but is shorter than the four letters "ITSF", and /dev/null one that exists but is neither a
    // folder nor a regular file.
    const struct
    {
        std::string strPath;
        const char* pszSays;
    } cases[] = {
        { dir.Path("missing.chm"), "does not exist" },
        { dir.Path("missing/folder/x.chm"), "does not exist" },
        { MakeDamagedChm(dir, strGood, ChmDamage::Directory, "folder.chm"), "is a folder" },
        { MakeDamagedChm(dir, strGood, ChmDamage::ZeroBytes, "empty.chm"), "is empty" },
        { MakeDamagedChm(dir, strGood, ChmDamage::RandomBytes, "random.chm"), "not a help file" },
        { dir.Write("text.chm", "<html>not compiled</html>"), "not a help file" },
        { dir.Write("short.chm", "IT"), "not a help file" },
        { "/dev/null", "not a regular file" },
    };
    CChmHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strPath);
        // Starts at a value other than 0, so the check below proves that a failed Open resets the
        // handle.
        int nHandle = 7;
        std::string strError;
        EXPECT_EQ(host.Open(c.strPath, nHandle, strError), ChmStatus::NotHelpFile);
        EXPECT_EQ(nHandle, 0);
        EXPECT_NE(strError.find(c.pszSays), std::string::npos) << strError;
    }
    // One host went through all the cases, so 0 means that none of them started a helper.
    EXPECT_EQ(host.GetHelperStarts(), 0);
}

// Whatever the damage, each request ends with a status and, unless Ok, a reason; the host
// then still reads a good file.
TEST(ChmHostTest, DamagedFilesGiveAStatusAndNoCrash)
{
    TempDir dir;
    // The 40 added pages of 3000 equal letters make 120000 bytes. The letters repeat after 26
    // pages, so page 39 consists of 'n', since 39 % 26 is 13.
    ChmRecipe recipe = SimpleChmRecipe();
    // Enough text for several compressed blocks.
    for (int i = 0; i < 40; ++i)
        recipe.pages.emplace_back(
            "page" + std::to_string(i) + ".htm", std::string(3000, static_cast<char>('a' + i % 26)));
    const std::string strGood = BuildChm(dir, recipe);
    ASSERT_FALSE(strGood.empty());

    CChmHost::Options options;
    options.nAnswerTimeoutMs = 20000;
    // One host serves all variants, so trouble left behind by one file would show in the next.
    CChmHost host(options);
    for (ChmDamage damage : AllChmDamages()) {
        SCOPED_TRACE(ChmDamageName(damage));
        const std::string strPath
            = MakeDamagedChm(dir, strGood, damage, std::string("damaged-") + ChmDamageName(damage) + ".chm");
        ASSERT_FALSE(strPath.empty());
        int nHandle = 0;
        std::string strError;
        const ChmStatus opened = host.Open(strPath, nHandle, strError);
        // Some damage is seen at once, some only when the damaged part is read, so both outcomes
        // are accepted. A refusal has to be NotHelpFile or Failed; Damaged would mean that earlier
        // failures were charged to a new file.
        if (opened != ChmStatus::Ok) {
            EXPECT_TRUE(opened == ChmStatus::NotHelpFile || opened == ChmStatus::Failed) << static_cast<int>(opened);
            EXPECT_FALSE(strError.empty());
            continue;
        }
        // Clears the reason after each request, so that an old one cannot pass for the reason of
        // the next failure.
        auto check = [&](ChmStatus status) {
            if (status != ChmStatus::Ok) {
                EXPECT_FALSE(strError.empty()) << static_cast<int>(status);
            }
            strError.clear();
        };
        std::vector<ChmObject> objects;
        check(host.ListObjects(nHandle, objects, strError));
        ChmSystemInfo info;
        check(host.ReadSystemInfo(nHandle, info, strError));
        // The fixed names make sure that objects are read even when the listing fails or comes
        // back empty; a listed page is then simply read twice.
        std::vector<std::string> names { "/index.htm", "/page7.htm", "/page39.htm" };
        for (const auto& object : objects)
            names.push_back(object.strPath);
        for (const auto& name : names) {
            std::string bytes;
            check(host.ReadObject(nHandle, name, bytes, strError));
        }
        host.Close(nHandle);
    }

    // The good file is opened last, after whatever the damaged ones did to the helper, and a page
    // near its end is read.
    int nHandle = 0;
    std::string strError;
    ASSERT_EQ(host.Open(strGood, nHandle, strError), ChmStatus::Ok) << strError;
    std::string bytes;
    EXPECT_EQ(host.ReadObject(nHandle, "/page39.htm", bytes, strError), ChmStatus::Ok) << strError;
    EXPECT_EQ(bytes, recipe.pages.back().second);
}

// What ReadObjects handed over, one entry per call.
struct Handed
{
    std::size_t nIndex = 0;
    ChmStatus status = ChmStatus::Failed;
    // Holds the object's content when status is Ok, and otherwise the reason.
    std::string bytes;
};

// Many objects at once come in order, each as ReadObject gives it: more names than are
// asked for ahead, missing ones among them, and names long enough that their requests
// exceed what may be in flight at a time.
TEST_F(OpenChmHostTest, ReadObjectsGivesEachObjectInOrderAsReadObjectDoes)
{
    // Six kinds in turn: different spellings, a missing object and an empty name, so good and
    // failed answers alternate within the batch.
    const std::vector<std::string> kinds
        = { "/index.htm", "/SUB/second.htm", "/style.css", "/missing.htm", "/images/dot.gif", "" };
    std::vector<std::string> names;
    names.reserve(60);
    // Every 13th name (i = 12, 25, 38 and 51) is over 5000 characters long and names nothing. The
    // number at its end keeps the four apart.
    for (int i = 0; i < 60; ++i)
        names.push_back(i % 13 == 12 ? "/" + std::string(5000, 'x') + std::to_string(i) : kinds[i % kinds.size()]);
    std::vector<Handed> handed;
    ASSERT_EQ(m_host.ReadObjects(
                  m_nHandle, names,
                  [&](std::size_t nIndex, ChmStatus status, std::string& bytes) {
                      handed.push_back({ nIndex, status, bytes });
                      return true;
                  },
                  m_strError),
        ChmStatus::Ok)
        << m_strError;
    // The loop below indexes handed by the position in names, so a wrong count has to stop the
    // test here.
    ASSERT_EQ(handed.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].substr(0, 40));
        EXPECT_EQ(handed[i].nIndex, i);
        std::string bytes;
        std::string strOneError;
        const ChmStatus status = m_host.ReadObject(m_nHandle, names[i], bytes, strOneError);
        EXPECT_EQ(handed[i].status, status);
        // For an object that cannot be read, the handler's string carries the text that ReadObject
        // puts into its error argument.
        EXPECT_EQ(handed[i].bytes, status == ChmStatus::Ok ? bytes : strOneError);
    }
    EXPECT_EQ(handed[1].bytes, m_recipe.pages[1].second);
    // Still the first helper, so neither the missing objects nor the long requests cost a restart.
    EXPECT_EQ(m_host.GetHelperStarts(), 1);
    EXPECT_EQ(m_host.GetHelperFailures(), 0);

    // No names: no call, and nothing goes wrong.
    EXPECT_EQ(m_host.ReadObjects(
                  m_nHandle, {}, [](std::size_t, ChmStatus, std::string&) { return false; }, m_strError),
        ChmStatus::Ok);
}

// A handler that stops early gets nothing more; the answers still on their way are read
// and dropped, so the same helper goes on answering the right questions.
TEST_F(OpenChmHostTest, ReadObjectsStopsWhenTheHandlerSaysSo)
{
    const std::vector<std::string> names(40, "/index.htm");
    // Stops at the first, the fourth and the last of the 40 objects. At 39 the batch is complete
    // anyway, so stopping there must make no difference.
    for (const std::size_t nStopAt : { std::size_t(0), std::size_t(3), std::size_t(39) }) {
        SCOPED_TRACE(nStopAt);
        std::vector<std::size_t> calls;
        EXPECT_EQ(m_host.ReadObjects(
                      m_nHandle, names,
                      [&](std::size_t nIndex, ChmStatus, std::string&) {
                          calls.push_back(nIndex);
                          return nIndex != nStopAt;
                      },
                      m_strError),
            ChmStatus::Ok);
        // The call that returns false counts too: stopping at index 3 makes four calls. Stopping
        // is the handler's choice, so the status stays Ok.
        EXPECT_EQ(calls.size(), nStopAt + 1);
        std::string bytes;
        // Asks for a different object than the batch did, so an answer left over from it would
        // show up as the wrong bytes.
        EXPECT_EQ(m_host.ReadObject(m_nHandle, "/sub/second.htm", bytes, m_strError), ChmStatus::Ok) << m_strError;
        EXPECT_EQ(bytes, m_recipe.pages[1].second);
    }
    EXPECT_EQ(m_host.GetHelperStarts(), 1);
    EXPECT_EQ(m_host.GetHelperFailures(), 0);
}

// A handle stands for one Open, not for one file: the same file opened twice gives two handles,
// and closing one leaves the other usable.
TEST(ChmHostTest, SeveralFilesOpenAtOnce)
{
    TempDir dir;
    ChmRecipe first = SimpleChmRecipe();
    ChmRecipe second = SimpleChmRecipe();
    // Only this page differs, so reading "/index.htm" through each handle tells which file
    // answered.
    second.pages[0].second = "<html><body>the other file</body></html>";
    const std::string strFirst = BuildChm(dir, first, "first.chm");
    const std::string strSecond = BuildChm(dir, second, "second.chm");
    ASSERT_FALSE(strFirst.empty());
    ASSERT_FALSE(strSecond.empty());

    CChmHost host;
    int nFirst = 0;
    int nSecond = 0;
    int nAgain = 0;
    std::string strError;
    ASSERT_EQ(host.Open(strFirst, nFirst, strError), ChmStatus::Ok);
    ASSERT_EQ(host.Open(strSecond, nSecond, strError), ChmStatus::Ok);
    ASSERT_EQ(host.Open(strFirst, nAgain, strError), ChmStatus::Ok);
    EXPECT_NE(nFirst, nSecond);
    EXPECT_NE(nFirst, nAgain);

    std::string bytes;
    EXPECT_EQ(host.ReadObject(nSecond, "/index.htm", bytes, strError), ChmStatus::Ok);
    EXPECT_EQ(bytes, second.pages[0].second);
    host.Close(nFirst);
    // A closed handle is refused with Failed and a reason, and must not reach the file that nAgain
    // still has open.
    EXPECT_EQ(host.ReadObject(nFirst, "/index.htm", bytes, strError), ChmStatus::Failed);
    EXPECT_FALSE(strError.empty());
    EXPECT_EQ(host.ReadObject(nAgain, "/index.htm", bytes, strError), ChmStatus::Ok);
    EXPECT_EQ(bytes, first.pages[0].second);
    EXPECT_EQ(host.ReadObject(nSecond, "/index.htm", bytes, strError), ChmStatus::Ok);
    EXPECT_EQ(bytes, second.pages[0].second);
    // One helper holds all the open files.
    EXPECT_EQ(host.GetHelperStarts(), 1);
}

TEST_F(OpenChmHostTest, AHelperKilledWhileIdleIsReplacedQuietly)
{
    const pid_t pid = m_host.GetHelperProcessId();
    ASSERT_GT(pid, 0);
    // The helper must be gone before the next request, or the read could still meet the old one
    // and count as a failure in the middle of a request.
    KillAndWait(pid);

    std::string bytes;
    EXPECT_EQ(m_host.ReadObject(m_nHandle, "/index.htm", bytes, m_strError), ChmStatus::Ok) << m_strError;
    EXPECT_EQ(bytes, m_recipe.pages[0].second);
    // The host starts a second helper and the old handle goes on working in it. A death between
    // requests is no failure, so it does not bring the file closer to being marked damaged.
    EXPECT_EQ(m_host.GetHelperStarts(), 2);
    EXPECT_EQ(m_host.GetHelperFailures(), 0);
    EXPECT_NE(m_host.GetHelperProcessId(), pid);
}

// The helper confines itself before it reads anything, and so does the one that replaces
// it: the files reach it opened.
TEST_F(OpenChmHostTest, TheHelperReadsConfined)
{
    // SetUp has already opened a file, so a helper is running at this point.
    const pid_t pid = m_host.GetHelperProcessId();
    EXPECT_TRUE(IsConfined(pid));
    KillAndWait(pid);
    std::string bytes;
    EXPECT_EQ(m_host.ReadObject(m_nHandle, "/sub/second.htm", bytes, m_strError), ChmStatus::Ok) << m_strError;
    EXPECT_EQ(bytes, m_recipe.pages[1].second);
    EXPECT_NE(m_host.GetHelperProcessId(), pid);
    // Asks for the process id again, because the confinement of the first helper says nothing
    // about the second.
    EXPECT_TRUE(IsConfined(m_host.GetHelperProcessId()));
}

TEST(ChmHostTest, NoHelperProgramFailsClearly)
{
    TempDir dir;
    const std::string strChm = BuildChm(dir, SimpleChmRecipe());
    ASSERT_FALSE(strChm.empty());
    CChmHost::Options options;
    // A path in the test's own folder where nothing was written, so the start has to fail.
    options.strHostPath = dir.Path("no-such-helper");
    CChmHost host(options);
    int nHandle = 0;
    std::string strError;
    // The help file itself is good, so the status is Failed and not NotHelpFile, and the reason
    // speaks of the helper.
    EXPECT_EQ(host.Open(strChm, nHandle, strError), ChmStatus::Failed);
    EXPECT_NE(strError.find("could not be started"), std::string::npos) << strError;
}

// Covers files that the fixture's builder did not make, so their names and layout do not follow
// SimpleChmRecipe.
TEST(ChmHostTest, HelpFilesFromTheHelpWorkshop)
{
    T7_REQUIRE_SHARED_FIXTURE("chm/combined.chm");
    CChmHost host;
    int nCombined = 0;
    int nCombined2 = 0;
    std::string strError;
    ASSERT_EQ(host.Open(SharedFixture("chm/combined.chm"), nCombined, strError), ChmStatus::Ok) << strError;
    ASSERT_EQ(host.Open(SharedFixture("chm/combined2.chm"), nCombined2, strError), ChmStatus::Ok) << strError;

    std::vector<ChmObject> objects;
    ASSERT_EQ(host.ListObjects(nCombined, objects, strError), ChmStatus::Ok);
    const std::set<std::string> paths = Paths(objects);
    // The list keeps the capitals stored in the file, and the set compares exactly; the read of
    // "/untitled1.htm" further down shows that reading ignores case.
    EXPECT_TRUE(paths.count("/Untitled1.htm"));
    EXPECT_TRUE(paths.count("/Untitled2.htm"));
    EXPECT_TRUE(paths.count("/Index.hhk"));
    EXPECT_FALSE(paths.count("/$FIftiMain"));

    std::string bytes;
    ASSERT_EQ(host.ReadObject(nCombined, "/untitled1.htm", bytes, strError), ChmStatus::Ok);
    EXPECT_NE(bytes.find("Hello, world"), std::string::npos);
    ASSERT_EQ(host.ReadObject(nCombined, "/Index.hhk", bytes, strError), ChmStatus::Ok);
    EXPECT_NE(bytes.find("w2"), std::string::npos);

    ChmSystemInfo info;
    ASSERT_EQ(host.ReadSystemInfo(nCombined, info, strError), ChmStatus::Ok);
    EXPECT_EQ(info.strIndexFile, "/Index.hhk");
    EXPECT_NE(info.dwLcid, 0u);

    ASSERT_EQ(host.ReadSystemInfo(nCombined2, info, strError), ChmStatus::Ok);
    EXPECT_EQ(info.strContentsFile, "/Table of Contents2.hhc");
    // Passes the name from the system info on unchanged, spaces included, as a caller looking for
    // the table of contents would.
    ASSERT_EQ(host.ReadObject(nCombined2, info.strContentsFile, bytes, strError), ChmStatus::Ok);
    EXPECT_NE(bytes.find("Untitled2.htm"), std::string::npos);
    ASSERT_EQ(host.ReadObject(nCombined2, "/Untitled2.htm", bytes, strError), ChmStatus::Ok);
    EXPECT_NE(bytes.find("Two"), std::string::npos);
}
