/*
 * Passes pieces from the calling thread to one worker through a queue under m_mutex. m_changed
 * serves both directions: it tells the worker of new pieces or the stop, and the caller of freed
 * room or an idle worker. The worker hashes without the lock, so callers drain the queue before
 * they touch m_digest themselves.
 */
#include "core/download/CStreamDigest.h"

#include <system_error>
#include <utility>

namespace {

// Buffers kept for the next pieces: enough for the queue's worth of libcurl's pieces.
constexpr std::size_t kMaxSpare = 32;

} // namespace

CStreamDigest::CStreamDigest()
{
    try {
        m_worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to spare: Update hashes at once.
    }
}

CStreamDigest::~CStreamDigest()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void CStreamDigest::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
        // The stop counts only once the queue is empty, so pieces still waiting at destruction are
        // hashed first.
        if (m_queue.empty())
            return;
        std::vector<char> piece = std::move(m_queue.front());
        m_queue.pop_front();
        // Set before the lock is released; otherwise Drain could see an empty queue and return
        // while this piece is still being hashed.
        m_bHashing = true;
        lock.unlock();
        m_digest.Update(piece.data(), piece.size());
        lock.lock();
        m_bHashing = false;
        m_nQueued -= piece.size();
        if (m_spare.size() < kMaxSpare)
            m_spare.push_back(std::move(piece));
        m_changed.notify_all();
    }
}

void CStreamDigest::Drain(std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_bHashing; });
}

void CStreamDigest::Reset()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The piece being hashed, if any, counts until the worker is done with it.
    for (std::vector<char>& piece : m_queue) {
        m_nQueued -= piece.size();
        if (m_spare.size() < kMaxSpare)
            m_spare.push_back(std::move(piece));
    }
    m_queue.clear();
    // With the queue cleared, this waits for one piece at most; resetting earlier would let that
    // piece's bytes into the new digest.
    Drain(lock);
    m_digest.Reset();
}

void CStreamDigest::Update(const char* data, std::size_t size)
{
    if (size == 0)
        return;
    if (!m_worker.joinable()) {
        m_digest.Update(data, size);
        return;
    }
    // With 3 MiB counted, a 1 MiB piece just fits the 4 MiB limit; one byte more waits.
    std::unique_lock<std::mutex> lock(m_mutex);
    // A piece larger than the whole queue goes alone.
    m_changed.wait(lock, [this, size] { return m_nQueued == 0 || m_nQueued + size <= kMaxQueued; });
    std::vector<char> piece;
    if (!m_spare.empty()) {
        piece = std::move(m_spare.back());
        m_spare.pop_back();
    }
    piece.assign(data, data + size);
    m_queue.push_back(std::move(piece));
    m_nQueued += size;
    lock.unlock();
    m_changed.notify_all();
}

bool CStreamDigest::UpdateFromFile(int fd, std::uint64_t length)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Drain(lock);
    return m_digest.UpdateFromFile(fd, length);
}

std::string CStreamDigest::FinishHex()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Drain(lock);
    return m_digest.FinishHex();
}
