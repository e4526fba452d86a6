/*
 * Turns the engine's calls into plain public data that a test compares after the run. Order is
 * kept within a vector but not between vectors; labelled, plain and caption statuses share one.
 * Nothing is locked, so the test has to read only when no call can be running.
 */
#pragma once

// A display for the engine's tests, which run the engine on their own thread: it keeps
// every call, answers the login question with a function of the test, and lets a test
// react to progress (to abort, say).

#include "core/download/IDownloadDisplay.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class RecordingDisplay final : public IDownloadDisplay
{
public:
    void PlayAnimation() override { ++m_nAnimationStarts; }
    void ShowStatus(const std::string& label, const std::string& value) override
    {
        // Joined by one space, the form HasStatus must be given: label "Size" and value "5" are
        // found as "Size 5".
        m_statuses.push_back(label + " " + value);
    }
    void ShowStatusText(const std::string& text) override { m_statuses.push_back(text); }
    void ShowCaptionAsStatus() override { m_statuses.push_back("<caption>"); }
    void SetProgressRange(int lower, int upper) override { m_ranges.push_back({ lower, upper }); }
    void SetPercent(int percent) override
    {
        // Recorded first, so m_onPercent already finds the new value in m_percents.
        m_percents.push_back(percent);
        if (m_onPercent)
            m_onPercent(percent);
    }
    void ShowRate(double bytesPerMs) override { m_rates.push_back(bytesPerMs); }
    void ShowTimeLeft(std::uint64_t seconds, std::uint64_t copied, std::uint64_t total) override
    {
        m_timeLeft.push_back({ seconds, copied, total });
    }
    bool AskLogin(LoginRequest& request) override
    {
        // Copied before m_onLogin gets the request, so m_logins shows what was asked, not what the
        // test filled in.
        m_logins.push_back(request);
        return m_onLogin ? m_onLogin(request) : false;
    }
    void TransferDone(TransferEnd end, const std::string& error) override
    {
        ++m_nDone;
        m_end = end;
        m_strError = error;
    }

    bool HasStatus(const std::string& text) const
    {
        for (const std::string& status : m_statuses) {
            if (status == text)
                return true;
        }
        return false;
    }

    struct TimeLeft
    {
        std::uint64_t seconds, copied, total;
    };

    std::function<bool(LoginRequest&)> m_onLogin;
    std::function<void(int)> m_onPercent;

    int m_nAnimationStarts = 0;
    std::vector<std::string> m_statuses;
    std::vector<std::pair<int, int>> m_ranges;
    std::vector<int> m_percents;
    std::vector<double> m_rates;
    std::vector<TimeLeft> m_timeLeft;
    std::vector<LoginRequest> m_logins;
    int m_nDone = 0;
    // Empty until TransferDone, so a transfer that has not ended differs from any end value.
    std::optional<TransferEnd> m_end;
    std::string m_strError;
};
