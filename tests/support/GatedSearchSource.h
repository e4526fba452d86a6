#pragma once

// A search source that holds each search until the test lets it go, so that tests see a
// slow query without timing one. It answers one hit titled as the query (in a.chm, or the
// help file it was given), with the query as its one term, and notes the scope each search
// was asked in. It notes when the asker tells a held search to stop, and
// stops then only when the gate was made so. A search held longer than half a minute goes on, noted, so that an asker
// that waits for the answer fails instead of hanging.

#include "core/search/ISearchSource.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class CSearchGate final
{
public:
    explicit CSearchGate(bool bStopOnCancel)
        : m_bStopOnCancel(bStopOnCancel)
    {
    }

    void Open(int nSearches = 1)
    {
        std::lock_guard lock(m_mutex);
        m_nAllowed += nSearches;
        m_changed.notify_all();
    }

    bool Pass(const std::string& strQuery, const SearchScope& scope, const std::atomic<bool>* pCancel)
    {
        std::unique_lock lock(m_mutex);
        m_asked.push_back(strQuery);
        m_scopes.push_back(scope);
        m_changed.notify_all();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool bSeen = false;
        while (m_nAllowed == 0) {
            // The asker raises the flag without a word to the gate: it is looked at often.
            if (!bSeen && pCancel && pCancel->load()) {
                bSeen = true;
                ++m_nCancelsSeen;
                m_changed.notify_all();
                if (m_bStopOnCancel)
                    return false;
            }
            if (std::chrono::steady_clock::now() > giveUp) {
                m_bGaveUp = true;
                return true;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(2));
        }
        --m_nAllowed;
        return true;
    }

    // Waits until n searches have reached the source; the questions so far.
    std::vector<std::string> WaitForAsked(std::size_t n)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_asked.size() >= n; });
        return m_asked;
    }

    // The questions so far, without waiting.
    std::vector<std::string> Asked()
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

    int CancelsSeen()
    {
        std::lock_guard lock(m_mutex);
        return m_nCancelsSeen;
    }

    // The scopes of the searches so far, in order.
    std::vector<SearchScope> Scopes()
    {
        std::lock_guard lock(m_mutex);
        return m_scopes;
    }

    void WaitForCancelsSeen(int n)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_nCancelsSeen >= n; });
    }

    bool GaveUp()
    {
        std::lock_guard lock(m_mutex);
        return m_bGaveUp;
    }

private:
    const bool m_bStopOnCancel;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_asked;
    std::vector<SearchScope> m_scopes;
    int m_nAllowed = 0;
    int m_nCancelsSeen = 0;
    bool m_bGaveUp = false;
};

class CGatedSearchSource final : public ISearchSource
{
public:
    explicit CGatedSearchSource(CSearchGate& gate, std::string strFile = "a.chm", std::string strFileTitle = {})
        : m_gate(gate)
        , m_strFile(std::move(strFile))
        , m_strFileTitle(std::move(strFileTitle))
    {
    }

    bool Search(const std::string& strQuery, int, const SearchScope& scope, SearchResult& result, std::string& strError,
        const std::atomic<bool>* pCancel) override
    {
        if (!m_gate.Pass(strQuery, scope, pCancel)) {
            strError = "stopped";
            return false;
        }
        result.hits.push_back(
            { m_strFile, m_strFileTitle, "/a.htm", strQuery, { { "about ", false }, { strQuery, true } }, -1 });
        result.terms.push_back({ strQuery, { strQuery }, false, false });
        return true;
    }

private:
    CSearchGate& m_gate;
    const std::string m_strFile;
    const std::string m_strFileTitle;
};
