#pragma once

// Looks for help files in folders on a thread of its own, batch after batch in the order
// asked, so that a walk of the catalogue can look up its next entries in the database
// while the disk answers for the last ones. Each file is looked for as the folder index
// looks for it, at the moment the thread comes to it.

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
    // Waits for the batch under way; the rest are dropped.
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
    struct Batch
    {
        const CHelpFolderIndex* folder = nullptr;
        std::vector<std::string> names;
        Statuses statuses;
        bool bDone = false;
    };

    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches; // oldest first; the thread works on the first not done
    bool m_bStopping = false;
    std::thread m_thread;
};
