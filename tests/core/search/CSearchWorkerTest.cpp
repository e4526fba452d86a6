/*
 * Runs CSearchWorker on fake sources held by a CSearchGate, so that a test decides when a search
 * may go on and checks which questions get an answer. A question passes from Ask through the
 * worker to the gated source, and its answer comes back through a callback into CAnswers, where
 * the test waits for it. The waits on the gate fix the moment at which the next question, cancel
 * or destruction falls. The callbacks keep references to the gate and the fixture, so both must
 * outlive the worker.
 */
#include "core/search/CSearchWorker.h"

#include "support/GatedSearchSource.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// The answers as they come, from the worker's thread.
class CAnswers final
{
public:
    void Add(SearchAnswer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(std::move(answer));
        m_changed.notify_all();
    }

    SearchAnswer WaitForNext()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers an answer that came before the wait as well as spurious wakeups.
        // There is no timeout: an answer that never comes blocks the test.
        m_changed.wait(lock, [&] { return !m_answers.empty(); });
        SearchAnswer answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer;
    }

    // Counts the answers not yet taken, since WaitForNext removes what it returns. Zero proves
    // silence only once the worker is gone, so the tests destroy it first.
    std::size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_answers.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SearchAnswer> m_answers;
};

class SearchWorkerTest : public ::testing::Test
{
protected:
    std::unique_ptr<CSearchWorker> MakeWorker(CSearchGate& gate)
    {
        return std::make_unique<CSearchWorker>(
            [this, &gate](std::string&) -> std::unique_ptr<ISearchSource> {
                ++m_nSourcesMade;
                return std::make_unique<CGatedSearchSource>(gate);
            },
            [this](SearchAnswer answer) { m_answers.Add(std::move(answer)); });
    }

    CAnswers m_answers;
    std::atomic<int> m_nSourcesMade { 0 };
};

} // namespace

TEST_F(SearchWorkerTest, OnlyTheLatestQuestionIsAnswered)
{
    CSearchGate gate(false);
    auto pWorker = MakeWorker(gate);
    const std::uint64_t nFirst = pWorker->Ask("pu", 10);
    // The first question is held in the source; two more come meanwhile.
    EXPECT_EQ(gate.WaitForAsked(1), std::vector<std::string> { "pu" });
    const std::uint64_t nSecond = pWorker->Ask("pum", 10);
    const std::uint64_t nThird = pWorker->Ask("pump", 10);
    EXPECT_LT(nFirst, nSecond);
    EXPECT_LT(nSecond, nThird);
    // The held search is told to stop; let go, its answer is dropped, and the second
    // question, overtaken before it began, is never asked.
    gate.WaitForCancelsSeen(1);
    gate.Open();
    // The gate lists the queries asked so far; "pum" is missing because "pump" replaced it while
    // "pu" was held.
    EXPECT_EQ(gate.WaitForAsked(2), (std::vector<std::string> { "pu", "pump" }));
    gate.Open();
    const SearchAnswer answer = m_answers.WaitForNext();
    EXPECT_EQ(answer.nGeneration, nThird);
    EXPECT_EQ(answer.strQuery, "pump");
    ASSERT_TRUE(answer.bSucceeded) << answer.strError;
    ASSERT_EQ(answer.result.hits.size(), 1u);
    EXPECT_EQ(answer.result.hits[0].strTitle, "pump");
    EXPECT_EQ(answer.result.terms.size(), 1u);
    pWorker.reset();
    // The one answer was taken above, so zero here shows that "pu" brought none.
    EXPECT_EQ(m_answers.Count(), 0u);
    EXPECT_EQ(m_nSourcesMade, 1);
    EXPECT_FALSE(gate.GaveUp());
}

TEST_F(SearchWorkerTest, CancelLeavesEveryQuestionUnanswered)
{
    CSearchGate gate(true);
    auto pWorker = MakeWorker(gate);
    pWorker->Ask("held", 10);
    gate.WaitForAsked(1);
    pWorker->Cancel();
    // The held search stops on the cancel; a later question is answered as usual.
    gate.WaitForCancelsSeen(1);
    gate.Open();
    // Asked only after the cancel was seen: a new question stops a running search too, and would
    // hide a Cancel() that did nothing.
    const std::uint64_t nNext = pWorker->Ask("next", 10);
    const SearchAnswer answer = m_answers.WaitForNext();
    EXPECT_EQ(answer.nGeneration, nNext);
    EXPECT_EQ(answer.strQuery, "next");
}

TEST_F(SearchWorkerTest, ASourceThatCannotBeMadeIsTriedAgainAtTheNextQuestion)
{
    CSearchGate gate(false);
    int nTries = 0;
    CSearchWorker worker(
        [&](std::string& strError) -> std::unique_ptr<ISearchSource> {
            // Only the first call fails; the second question must call the factory again to get a
            // source.
            if (++nTries == 1) {
                strError = "no index";
                return nullptr;
            }
            return std::make_unique<CGatedSearchSource>(gate);
        },
        [this](SearchAnswer answer) { m_answers.Add(std::move(answer)); });
    worker.Ask("one", 5);
    SearchAnswer answer = m_answers.WaitForNext();
    EXPECT_FALSE(answer.bSucceeded);
    EXPECT_TRUE(answer.bNoSource);
    EXPECT_EQ(answer.strError, "no index");
    gate.Open();
    worker.Ask("two", 5);
    answer = m_answers.WaitForNext();
    EXPECT_TRUE(answer.bSucceeded);
    EXPECT_FALSE(answer.bNoSource);
    EXPECT_EQ(answer.strQuery, "two");
}

TEST_F(SearchWorkerTest, DestroyingTheWorkerStopsARunningSearch)
{
    CSearchGate gate(true);
    auto pWorker = MakeWorker(gate);
    pWorker->Ask("held", 10);
    // Makes sure that the search is running in the source; otherwise the worker could be destroyed
    // before it began.
    gate.WaitForAsked(1);
    // Never let go: only the worker's stop ends the search, and nothing is answered.
    pWorker.reset();
    EXPECT_EQ(m_answers.Count(), 0u);
}

TEST_F(SearchWorkerTest, EachQuestionIsAskedInItsOwnScope)
{
    CSearchGate gate(false);
    gate.Open(2);
    auto pWorker = MakeWorker(gate);
    pWorker->Ask("valve", 10, SearchScope::Files({ "/a/one.chm" }));
    // The first answer is awaited before the second question, which could otherwise overtake it.
    EXPECT_TRUE(m_answers.WaitForNext().bSucceeded);
    pWorker->Ask("valve", 10);
    EXPECT_TRUE(m_answers.WaitForNext().bSucceeded);
    EXPECT_EQ(gate.Scopes(), (std::vector<SearchScope> { SearchScope::Files({ "/a/one.chm" }), SearchScope::Every() }));
}
