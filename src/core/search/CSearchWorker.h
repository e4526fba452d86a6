#pragma once

// Answers searches on a thread of its own, so that whoever asks never waits for the index.
// Questions come as fast as they like and only the latest counts: one that a newer question
// replaces before it began is never asked, one that is running is told to stop, and the
// answer to either is dropped. The source is made and used on the worker's thread alone (an
// index opens its own connection there), at the first question and again after a failure to
// make it.

#include "core/search/ISearchSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct SearchAnswer
{
    std::uint64_t nGeneration = 0; // as Ask returned it
    std::string strQuery;
    bool bSucceeded = false;
    bool bNoSource = false; // the source could not be made: strError says why
    SearchResult result;
    std::string strError;
};

class CSearchWorker final
{
public:
    using SourceFactory = std::function<std::unique_ptr<ISearchSource>(std::string& strError)>;
    // Called on the worker's thread with the answer to the latest question; a question asked
    // while it was answered may already have overtaken it, which the generation tells.
    using AnswerSink = std::function<void(SearchAnswer answer)>;

    CSearchWorker(SourceFactory makeSource, AnswerSink answer);
    // Stops a running search and waits for the thread: no answer comes after it.
    ~CSearchWorker();
    CSearchWorker(const CSearchWorker&) = delete;
    CSearchWorker& operator=(const CSearchWorker&) = delete;

    // The new question's generation, higher than every one before.
    std::uint64_t Ask(std::string strQuery, int nLimit, SearchScope scope = SearchScope::Every());
    // Forgets the questions asked so far: none of them is answered.
    void Cancel();

private:
    struct Question
    {
        std::uint64_t nGeneration = 0;
        std::string strQuery;
        int nLimit = 0;
        SearchScope scope;
    };

    void Run();

    SourceFactory m_makeSource;
    AnswerSink m_answer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Question> m_pending;
    std::uint64_t m_nGeneration = 0; // of the latest question, or of the latest Cancel
    bool m_bStop = false;
    // Raised when the running question is overtaken; the source stops on it.
    std::atomic<bool> m_bOvertaken { false };
    std::thread m_thread; // last: it starts when everything else is made
};
