#include "core/catalogue/CHelpFileProbe.h"

#include <algorithm>
#include <utility>

CHelpFileProbe::~CHelpFileProbe()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CHelpFileProbe::Ask(const CHelpFolderIndex& folder, std::vector<std::string> fileNames)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Batch batch;
        batch.folder = &folder;
        batch.names = std::move(fileNames);
        m_batches.push_back(std::move(batch));
        // Started with the first batches: a probe that is never asked costs no thread, one
        // with one batch at a time costs one.
        const auto waiting = static_cast<std::size_t>(
            std::count_if(m_batches.begin(), m_batches.end(), [](const Batch& b) { return !b.bStarted; }));
        if (m_threads.size() < std::min(kThreads, waiting))
            m_threads.emplace_back([this] { Run(); });
    }
    m_changed.notify_all();
}

CHelpFileProbe::Statuses CHelpFileProbe::Take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_batches.empty())
        return {};
    m_changed.wait(lock, [this] { return m_batches.front().bDone; });
    Statuses statuses = std::move(m_batches.front().statuses);
    m_batches.pop_front();
    return statuses;
}

std::size_t CHelpFileProbe::GetWaiting() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_batches.size();
}

void CHelpFileProbe::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_bStopping)
            return;
        auto next = m_batches.begin();
        while (next != m_batches.end() && next->bStarted)
            ++next;
        if (next == m_batches.end()) {
            m_changed.wait(lock);
            continue;
        }
        // The batch stays where it is while the lock is let go: only Take removes batches,
        // and only done ones, from the front; Ask adds at the back, which keeps references
        // to a deque's elements.
        Batch& batch = *next;
        batch.bStarted = true;
        lock.unlock();
        Statuses statuses;
        statuses.reserve(batch.names.size());
        for (const std::string& name : batch.names)
            statuses.push_back(batch.folder->HelpFileStatus(name));
        lock.lock();
        batch.statuses = std::move(statuses);
        batch.bDone = true;
        m_changed.notify_all();
    }
}
