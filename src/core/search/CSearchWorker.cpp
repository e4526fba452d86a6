/*
 * Hands questions to one thread through a single slot guarded by m_mutex. Ask overwrites the slot;
 * Run empties it and searches with the lock released. Ask, Cancel and the destructor raise
 * m_bOvertaken to cut a running search short, and the generation, compared afterwards, decides
 * whether its answer is delivered.
 */
#include "core/search/CSearchWorker.h"

CSearchWorker::CSearchWorker(SourceFactory makeSource, AnswerSink answer)
    : m_makeSource(std::move(makeSource))
    , m_answer(std::move(answer))
    , m_thread([this] { Run(); })
{
}

CSearchWorker::~CSearchWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
        m_bOvertaken = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::uint64_t CSearchWorker::Ask(std::string strQuery, int nLimit, SearchScope scope)
{
    std::uint64_t nGeneration = 0;
    {
        std::lock_guard lock(m_mutex);
        nGeneration = ++m_nGeneration;
        m_pending = Question { nGeneration, std::move(strQuery), nLimit, std::move(scope) };
        m_bOvertaken = true;
    }
    m_changed.notify_all();
    return nGeneration;
}

void CSearchWorker::Cancel()
{
    std::lock_guard lock(m_mutex);
    // If question 5 is running, the count becomes 6, so Run finds 5 != 6 and drops its answer.
    ++m_nGeneration;
    m_pending.reset();
    m_bOvertaken = true;
}

void CSearchWorker::Run()
{
    std::unique_ptr<ISearchSource> pSource;
    for (;;) {
        Question question;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_bStop || m_pending; });
            if (m_bStop)
                break;
            question = std::move(*m_pending);
            m_pending.reset();
            // Lowered under the lock that takes the question, so a later Ask or Cancel raises it
            // again and is not lost.
            m_bOvertaken = false;
        }
        SearchAnswer answer;
        answer.nGeneration = question.nGeneration;
        answer.strQuery = question.strQuery;
        if (!pSource)
            pSource = m_makeSource(answer.strError);
        answer.bNoSource = !pSource;
        if (pSource)
            answer.bSucceeded = pSource->Search(
                question.strQuery, question.nLimit, question.scope, answer.result, answer.strError, &m_bOvertaken);
        {
            std::lock_guard lock(m_mutex);
            if (m_bStop || question.nGeneration != m_nGeneration)
                continue;
        }
        // Called without the lock, so the sink may itself call Ask or Cancel without deadlock.
        m_answer(std::move(answer));
    }
    // The source goes on the thread that used it.
    pSource.reset();
}
