#pragma once

// Looks for help files in folders on threads of its own, batches in the order asked, so that
// a walk of the catalogue can look up its next entries in the database while the disk
// answers for the last ones. Each file is looked for as the folder index looks for it, at
// the moment a thread comes to it. Opening a file is most of a walk's work on a large
// source, and the kernel does it for one caller at a time: two threads take a batch each.

#include "core/catalogue/CHelpFolderIndex.h"
#include "platform/Platform.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CHelpFileProbe final
{
public:
    using Statuses = std::vector<std::optional<platform::FileStatus>>;

    CHelpFileProbe() = default;
    // Waits for the batches under way; the rest are dropped.
    ~CHelpFileProbe();
    CHelpFileProbe(const CHelpFileProbe&) = delete;
    CHelpFileProbe& operator=(const CHelpFileProbe&) = delete;

    // Queues the names for folder, which must stay until their answer is taken or the
    // probe is gone.
    void Ask(const CHelpFolderIndex& folder, std::vector<std::string> fileNames);
    // The statuses of the oldest batch not yet taken, in the order of its names; waits
    // until they are there. Empty when nothing was asked.
    Statuses Take();
    // Batches asked and not yet taken.
    std::size_t GetWaiting() const;

private:
    static constexpr std::size_t kThreads = 2;

    struct Batch
    {
        const CHelpFolderIndex* folder = nullptr;
        std::vector<std::string> names;
        Statuses statuses;
        bool bStarted = false;
        bool bDone = false;
    };

    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches; // oldest first; a thread takes the first not started
    bool m_bStopping = false;
    std::vector<std::thread> m_threads;
};
