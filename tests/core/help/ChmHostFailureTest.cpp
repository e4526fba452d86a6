#include "core/help/ChmHost.h"

#include "support/ChmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

// A host whose helper is the fake, told how to misbehave.
class ChmHostFailureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_recipe = SimpleChmRecipe();
        m_strChm = BuildChm(m_dir, m_recipe);
        ASSERT_FALSE(m_strChm.empty());
    }

    CChmHost::Options FakeOptions(std::vector<std::string> arguments, int nTimeoutMs = 20000) const
    {
        CChmHost::Options options;
        options.strHostPath = T7_FAKE_CHM_HOST;
        options.arguments = std::move(arguments);
        options.nAnswerTimeoutMs = nTimeoutMs;
        return options;
    }

    std::string Marker(const std::string& strName) const { return m_dir.Path(strName); }

    TempDir m_dir;
    ChmRecipe m_recipe;
    std::string m_strChm;
};

} // namespace

// Each way a helper can go wrong during a read fails that read with a reason, and the next
// read (through the same handle) is answered by a new helper. Only the hang waits for the
// timeout, so the others get a generous one: a loaded machine must not fail them.
TEST_F(ChmHostFailureTest, AFailedReadIsReportedAndTheNextOneWorks)
{
    const struct
    {
        const char* pszAction;
        int nTimeoutMs;
        const char* pszSays;
    } cases[] = {
        { "crash", 20000, "ended unexpectedly (signal 11) while reading '/Sub/Second.htm' from '" },
        { "exit", 20000, "ended unexpectedly (exit code 3)" },
        // Long enough for the new helper of a sanitizer build to start and open the file on a
        // busy machine, since the same time limit holds for that open.
        { "hang", 3000, "did not answer within 3000 ms while reading '/Sub/Second.htm'" },
        { "garbage", 20000, "answer that could not be read while reading '/Sub/Second.htm'" },
        { "huge", 20000, "answer that could not be read" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszAction);
        CChmHost host(
            FakeOptions({ "--on=/sub/second.htm:once:" + Marker(c.pszAction) + ":" + c.pszAction }, c.nTimeoutMs));
        int nHandle = 0;
        std::string strError;
        ASSERT_EQ(host.Open(m_strChm, nHandle, strError), ChmStatus::Ok) << strError;
        std::string bytes;
        EXPECT_EQ(host.ReadObject(nHandle, "/Sub/Second.htm", bytes, strError), ChmStatus::Failed);
        EXPECT_TRUE(bytes.empty());
        EXPECT_NE(strError.find(c.pszSays), std::string::npos) << strError;
        EXPECT_EQ(host.GetHelperFailures(), 1);
        EXPECT_FALSE(host.IsMarkedDamaged(m_strChm)) << "one failure is not yet damage";

        EXPECT_EQ(host.ReadObject(nHandle, "/sub/second.htm", bytes, strError), ChmStatus::Ok) << strError;
        EXPECT_EQ(bytes, m_recipe.pages[1].second);
        EXPECT_EQ(host.GetHelperStarts(), 2);
    }
}

// The same in the middle of many reads at once: the objects before the failing one are
// handed over, the failure names the object it happened on, nothing after it comes, and
// the next batch is read whole by a new helper.
TEST_F(ChmHostFailureTest, AFailureInTheMiddleOfManyReadsStopsThemThere)
{
    const struct
    {
        const char* pszAction;
        int nTimeoutMs;
        const char* pszSays;
    } cases[] = {
        { "crash", 20000, "ended unexpectedly (signal 11) while reading '/sub/second.htm' from '" },
        { "exit", 20000, "ended unexpectedly (exit code 3) while reading '/sub/second.htm'" },
        // Long enough for the new helper of a sanitizer build to start and open the file on a
        // busy machine, since the same time limit holds for that open.
        { "hang", 3000, "did not answer within 3000 ms while reading '/sub/second.htm'" },
        { "garbage", 20000, "answer that could not be read while reading '/sub/second.htm'" },
        { "huge", 20000, "answer that could not be read while reading '/sub/second.htm'" },
    };
    const std::vector<std::string> names
        = { "/index.htm", "/style.css", "/missing.htm", "/sub/second.htm", "/index.htm", "/images/dot.gif" };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszAction);
        const std::string strMarker = Marker(std::string("batch-") + c.pszAction);
        CChmHost host(FakeOptions({ "--on=/sub/second.htm:once:" + strMarker + ":" + c.pszAction }, c.nTimeoutMs));
        int nHandle = 0;
        std::string strError;
        ASSERT_EQ(host.Open(m_strChm, nHandle, strError), ChmStatus::Ok) << strError;
        std::vector<std::pair<std::size_t, ChmStatus>> handed;
        const auto collect = [&](std::size_t nIndex, ChmStatus status, std::string&) {
            handed.emplace_back(nIndex, status);
            return true;
        };
        EXPECT_EQ(host.ReadObjects(nHandle, names, collect, strError), ChmStatus::Failed);
        EXPECT_NE(strError.find(c.pszSays), std::string::npos) << strError;
        const std::vector<std::pair<std::size_t, ChmStatus>> before
            = { { 0, ChmStatus::Ok }, { 1, ChmStatus::Ok }, { 2, ChmStatus::NotFound } };
        EXPECT_EQ(handed, before);
        EXPECT_EQ(host.GetHelperFailures(), 1);
        EXPECT_FALSE(host.IsMarkedDamaged(m_strChm)) << "one failure is not yet damage";

        handed.clear();
        EXPECT_EQ(host.ReadObjects(nHandle, names, collect, strError), ChmStatus::Ok) << strError;
        EXPECT_EQ(handed.size(), names.size());
        EXPECT_EQ(host.GetHelperStarts(), 2);
    }
}

// Failing in the middle of many reads counts against the file like a single read: twice,
// and the file is refused without a helper being asked.
TEST_F(ChmHostFailureTest, ManyReadsThatEndTheHelperTwiceMarkTheFileDamaged)
{
    CChmHost host(FakeOptions({ "--on=/sub/second.htm:crash" }));
    int nHandle = 0;
    std::string strError;
    ASSERT_EQ(host.Open(m_strChm, nHandle, strError), ChmStatus::Ok);
    const std::vector<std::string> names(20, "/sub/second.htm");
    int nCalls = 0;
    const auto count = [&](std::size_t, ChmStatus, std::string&) {
        ++nCalls;
        return true;
    };
    EXPECT_EQ(host.ReadObjects(nHandle, names, count, strError), ChmStatus::Failed);
    EXPECT_FALSE(host.IsMarkedDamaged(m_strChm));
    EXPECT_EQ(host.ReadObjects(nHandle, names, count, strError), ChmStatus::Failed);
    EXPECT_TRUE(host.IsMarkedDamaged(m_strChm));
    const int nStarts = host.GetHelperStarts();
    EXPECT_EQ(host.ReadObjects(nHandle, names, count, strError), ChmStatus::Damaged);
    EXPECT_NE(strError.find("damaged until it changes"), std::string::npos) << strError;
    EXPECT_EQ(nCalls, 0);
    EXPECT_EQ(host.GetHelperStarts(), nStarts);
    EXPECT_EQ(host.GetHelperFailures(), 2);
}

TEST_F(ChmHostFailureTest, FailuresWhileOpeningListingAndReadingRecords)
{
    {
        CChmHost host(FakeOptions({ "--open=once:" + Marker("open") + ":crash" }));
        int nHandle = 0;
        std::string strError;
        EXPECT_EQ(host.Open(m_strChm, nHandle, strError), ChmStatus::Failed);
        EXPECT_NE(strError.find("while opening '" + m_strChm + "'"), std::string::npos) << strError;
        EXPECT_EQ(host.Open(m_strChm, nHandle, strError), ChmStatus::Ok) << strError;
    }
    {
        CChmHost host(FakeOptions({ "--list=once:" + Marker("list") + ":garbage" }));
        int nHandle = 0;
        std::string strError;
        ASSERT_EQ(host.Open(m_strChm, nHandle, strError), ChmStatus::Ok);
        std::vector<ChmObject> objects;
        EXPECT_EQ(host.ListObjects(nHandle, objects, strError), ChmStatus::Failed);
        EXPECT_TRUE(objects.empty());
        EXPECT_NE(strError.find("while listing the contents of"), std::string::npos) << strError;
        EXPECT_EQ(host.ListObjects(nHandle, objects, strError), ChmStatus::Ok);
        EXPECT_FALSE(objects.empty());
    }
}

// A request may use only so much CPU time: the helper ends itself (SIGXCPU) long before a
// generous answer timeout would stop it.
TEST_F(ChmHostFailureTest, ARunawayRequestIsEndedByItsCpuLimit)
{
    CChmHost host(FakeOptions({ "--cpu-seconds=1", "--on=/index.htm:spin" }, 120000));
    int nHandle = 0;
    std::string strError;
    ASSERT_EQ(host.Open(m_strChm, nHandle, strError), ChmStatus::Ok);
    std::string bytes;
    EXPECT_EQ(host.ReadObject(nHandle, "/index.htm", bytes, strError), ChmStatus::Failed);
    EXPECT_NE(strError.find("signal " + std::to_string(SIGXCPU)), std::string::npos) << strError;
}

// Two failures on one file mark it damaged: it is refused without asking a helper, other
// files go on, and a changed file is read again.
TEST_F(ChmHostFailureTest, AFileThatEndsTheHelperTwiceIsDamagedUntilItChanges)
{
    ChmRecipe other = SimpleChmRecipe();
    const std::string strOther = BuildChm(m_dir, other, "other.chm");
    ASSERT_FALSE(strOther.empty());
    const std::string strCopy = m_dir.Path("copy.chm");
    std::filesystem::copy_file(m_strChm, strCopy);

    CChmHost host(FakeOptions({ "--on=/sub/second.htm:crash" }));
    int nHandle = 0;
    int nOther = 0;
    std::string strError;
    ASSERT_EQ(host.Open(m_strChm, nHandle, strError), ChmStatus::Ok);
    ASSERT_EQ(host.Open(strOther, nOther, strError), ChmStatus::Ok);
    std::string bytes;
    EXPECT_EQ(host.ReadObject(nHandle, "/sub/second.htm", bytes, strError), ChmStatus::Failed);
    EXPECT_FALSE(host.IsMarkedDamaged(m_strChm));
    EXPECT_EQ(host.ReadObject(nHandle, "/sub/second.htm", bytes, strError), ChmStatus::Failed);
    EXPECT_TRUE(host.IsMarkedDamaged(m_strChm));
    EXPECT_FALSE(host.IsMarkedDamaged(strOther));
    EXPECT_FALSE(host.IsMarkedDamaged(strCopy));

    const int nStarts = host.GetHelperStarts();
    EXPECT_EQ(host.ReadObject(nHandle, "/index.htm", bytes, strError), ChmStatus::Damaged);
    EXPECT_NE(strError.find("damaged until it changes"), std::string::npos) << strError;
    int nAgain = 0;
    EXPECT_EQ(host.Open(m_strChm, nAgain, strError), ChmStatus::Damaged);
    EXPECT_EQ(host.GetHelperStarts(), nStarts) << "a damaged file costs no helper";

    EXPECT_EQ(host.ReadObject(nOther, "/index.htm", bytes, strError), ChmStatus::Ok) << strError;
    EXPECT_EQ(host.ReadObject(nOther, "/sub/second.htm", bytes, strError), ChmStatus::Failed);
    EXPECT_FALSE(host.IsMarkedDamaged(strOther));

    // The same bytes written anew: another inode, another time.
    std::filesystem::remove(m_strChm);
    std::filesystem::copy_file(strCopy, m_strChm);
    EXPECT_FALSE(host.IsMarkedDamaged(m_strChm));
    EXPECT_EQ(host.ReadObject(nHandle, "/index.htm", bytes, strError), ChmStatus::Ok) << strError;
    EXPECT_EQ(bytes, m_recipe.pages[0].second);
}
