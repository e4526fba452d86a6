#pragma once

// The SHA-256 of a stream of bytes, made on a thread of its own: the thread that receives a
// download hands each piece over (a copy) and goes on receiving while the previous pieces are
// hashed, so a digest costs a download next to nothing of its time. At most kMaxQueued bytes
// wait to be hashed; a caller that gets ahead waits. Where no thread can be started, the
// bytes are hashed as they are given.

#include "core/download/CSha256.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CStreamDigest final
{
public:
    static constexpr std::size_t kMaxQueued = 4 * 1024 * 1024;

    CStreamDigest();
    ~CStreamDigest();
    CStreamDigest(const CStreamDigest&) = delete;
    CStreamDigest& operator=(const CStreamDigest&) = delete;

    // Starts again from nothing; what was given before is dropped.
    void Reset();
    void Update(const char* data, std::size_t size);
    // Adds length bytes of the open file fd from offset 0 after what was given before, read
    // on the calling thread. False (errno set) when they cannot be read.
    bool UpdateFromFile(int fd, std::uint64_t length);
    // The digest of what was given, in lower-case hex; it starts again afterwards.
    std::string FinishHex();

private:
    void Run();
    // Waits until every piece given is hashed; the worker then leaves m_digest alone.
    void Drain(std::unique_lock<std::mutex>& lock);

    CSha256 m_digest;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<char>> m_queue;
    std::vector<std::vector<char>> m_spare; // pieces' buffers, used again
    std::size_t m_nQueued = 0;
    bool m_bHashing = false;
    bool m_bStop = false;
    std::thread m_worker;
};
