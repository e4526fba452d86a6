#include "platform/CCopyBatch.h"

#include "platform/CFilePlacement.h"
#include "platform/Platform.h"
#include "platform/PosixIo.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/fs.h>

namespace {

// Large enough that the kernel copies at full speed, small enough that a stop is seen soon.
constexpr std::size_t kKernelChunk = 8 * 1024 * 1024;
constexpr std::size_t kBufferSize = 64 * 1024;
// Two copies at work keep both the disk and a second core busy: while one waits for the
// file system (a new file, a clone), the other copies.
constexpr std::size_t kCopyThreads = 2;
// A few copies waiting keep the threads at work while the caller names the next file.
constexpr std::size_t kQueued = 4;
// How often a waiting caller hears of the bytes copied.
constexpr std::chrono::milliseconds kProgressEvery { 50 };

using platform::posix::FolderOf;
using platform::posix::OpenIgnoringCase;
using platform::posix::Refusal;
using platform::posix::WriteAll;

// Makes out a clone of the whole of in where the file system shares blocks between files
// (btrfs, XFS): no data is copied or written. False with errno 0 where it cannot clone,
// so that the caller copies instead; false with errno set when the clone itself failed.
bool Clone(int in, int out)
{
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    switch (errno) {
    case EOPNOTSUPP:
    case ENOTTY:
    case EXDEV:
    case EINVAL:
    case ENOSYS:
    case EPERM:
    case ETXTBSY:
        errno = 0;
        break;
    default:
        break;
    }
    return false;
}

// Copies from the files' positions to the end of in. The kernel copies where the file
// systems allow it (no trip through user space; a clone on btrfs or XFS); where it cannot,
// or once it reports the end, a buffer does the rest, so that the end is a read's answer.
// A copy that has the size in had when it was looked at ends there without asking further:
// a source that changed meanwhile shows in its size or time, which the caller compares.
bool CopyData(int in, int out, off_t expected, off_t& copied, const std::atomic<bool>* stop,
    const CCopyBatch::ByteProgress& progress)
{
    bool kernel = true;
    char buffer[kBufferSize];
    for (;;) {
        if (expected > 0 && copied == expected)
            return true;
        // A large file takes long: an interrupt is acted on between its blocks.
        if (stop && stop->load(std::memory_order_relaxed)) {
            errno = EINTR;
            return false;
        }
        ssize_t n = 0;
        if (kernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kKernelChunk, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                kernel = false;
                continue;
            }
            if (n == 0) {
                kernel = false; // some file systems (proc, some network ones) stop early
                continue;
            }
        } else {
            n = ::read(in, buffer, sizeof buffer);
            if (n == 0)
                return true;
            if (n > 0 && !WriteAll(out, buffer, static_cast<std::size_t>(n)))
                return false;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A large file goes to the disk while the rest is copied, so that the flush before
        // the rename has little left to wait for.
        if (static_cast<std::size_t>(n) >= kKernelChunk)
            platform::StartWriteOut(out, static_cast<std::uint64_t>(copied), static_cast<std::uint64_t>(n));
        copied += n;
        if (progress)
            progress(static_cast<std::uint64_t>(n));
    }
}

} // namespace

struct CCopyBatch::Workers
{
    struct Job
    {
        std::string strSource;
        std::string strTarget;
        bool bFailIfExists = false;
        const std::atomic<bool>* pStop = nullptr;
        Lookup lookup = Lookup::IgnoringCase;
        ByteProgress progress; // the caller's, called on its thread
        StagedCopy* pCopy = nullptr;
        std::atomic<std::uint64_t> nBytes { 0 };
        std::uint64_t nBytesReported = 0;
    };

    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<Job> jobs; // of the batch, until Commit
    std::deque<Job*> waiting;
    std::size_t nUnderWay = 0; // given to the threads and not finished
    bool bQuit = false;
    std::vector<std::thread> threads;

    ~Workers()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Copies not yet begun are not begun; those under way end first.
            waiting.clear();
            bQuit = true;
        }
        work.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    void Run()
    {
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                work.wait(lock, [this] { return bQuit || !waiting.empty(); });
                if (waiting.empty())
                    return;
                job = waiting.front();
                waiting.pop_front();
            }
            const auto count = [job](std::uint64_t n) { job->nBytes.fetch_add(n, std::memory_order_relaxed); };
            job->pCopy->error = Stage(
                job->strSource, job->strTarget, job->bFailIfExists, job->pStop, count, job->lookup, *job->pCopy);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                --nUnderWay;
            }
            done.notify_all();
        }
    }

    // Waits until at most that many copies are under way, telling their callers of the
    // bytes copied meanwhile.
    void Wait(std::size_t nAtMost)
    {
        for (;;) {
            bool enough = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                enough = done.wait_for(lock, kProgressEvery, [this, nAtMost] { return nUnderWay <= nAtMost; });
            }
            for (Job& job : jobs) {
                const std::uint64_t now = job.nBytes.load(std::memory_order_relaxed);
                if (now != job.nBytesReported && job.progress)
                    job.progress(now - job.nBytesReported);
                job.nBytesReported = now;
            }
            if (enough)
                return;
        }
    }
};

CCopyBatch::CCopyBatch(platform::PlacementCheck check)
    : m_check(std::move(check))
{
}

CCopyBatch::~CCopyBatch()
{
    m_pWorkers.reset();
    for (StagedCopy& copy : m_pending)
        Drop(copy);
}

void CCopyBatch::Drop(StagedCopy& copy)
{
    if (copy.fd >= 0)
        ::close(copy.fd);
    copy.fd = -1;
    if (!copy.strTemp.empty())
        ::unlink(copy.strTemp.c_str());
    copy.strTemp.clear();
}

bool CCopyBatch::Add(const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop,
    const ByteProgress& progress, Lookup lookup)
{
    StagedCopy copy;
    if (const int error = Stage(src, dst, failIfExists, stop, progress, lookup, copy)) {
        errno = error;
        return false;
    }
    m_pending.push_back(std::move(copy));
    return true;
}

void CCopyBatch::Start(const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop,
    const ByteProgress& progress, Lookup lookup)
{
    StagedCopy& copy = m_pending.emplace_back();
    if (!m_pWorkers) {
        auto workers = std::make_unique<Workers>();
        try {
            for (std::size_t i = 0; i < kCopyThreads; ++i)
                workers->threads.emplace_back([raw = workers.get()] { raw->Run(); });
        } catch (const std::system_error&) {
            // no thread to spare: the threads made so far do the work, or this one does
        }
        m_pWorkers = std::move(workers);
    }
    Workers& workers = *m_pWorkers;
    if (workers.threads.empty()) {
        copy.error = Stage(src, dst, failIfExists, stop, progress, lookup, copy);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(workers.mutex);
        Workers::Job& job = workers.jobs.emplace_back();
        job.strSource = src;
        job.strTarget = dst;
        job.bFailIfExists = failIfExists;
        job.pStop = stop;
        job.lookup = lookup;
        job.progress = progress;
        job.pCopy = &copy;
        workers.waiting.push_back(&job);
        ++workers.nUnderWay;
    }
    workers.work.notify_one();
    workers.Wait(workers.threads.size() + kQueued);
}

std::size_t CCopyBatch::Made() const
{
    if (!m_pWorkers)
        return m_pending.size();
    const std::lock_guard<std::mutex> lock(m_pWorkers->mutex);
    return m_pending.size() - m_pWorkers->nUnderWay;
}

int CCopyBatch::Stage(const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop,
    const ByteProgress& progress, Lookup lookup, StagedCopy& copy)
{
    // A copy that waited while a stop came is not begun.
    if (stop && stop->load(std::memory_order_relaxed))
        return EINTR;
    const int in = OpenIgnoringCase(src, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return errno;
    const auto fail = [in](int error) {
        ::close(in);
        return error;
    };
    struct stat srcStat
    {
    };
    if (::fstat(in, &srcStat) != 0)
        return fail(errno);
    if (!S_ISREG(srcStat.st_mode))
        return fail(EISDIR);

    copy.bFailIfExists = failIfExists;
    // A plain file under the name as written needs no search ignoring case.
    copy.strTarget = dst;
    struct stat targetStat
    {
    };
    bool there = ::lstat(dst.c_str(), &targetStat) == 0;
    if (lookup == Lookup::IgnoringCase && (!there || !S_ISREG(targetStat.st_mode))) {
        copy.strTarget = platform::ResolvePath(dst);
        there = ::lstat(copy.strTarget.c_str(), &targetStat) == 0;
    }
    if (const int refusal = Refusal(there ? &targetStat : nullptr, failIfExists))
        return fail(refusal);

    std::string temp = FolderOf(copy.strTarget) + "/" + kTempPrefix + std::string(kTempLetters, 'X');
    copy.fd = ::mkstemp(temp.data());
    if (copy.fd < 0)
        return fail(errno);
    copy.strTemp = std::move(temp);

    off_t copied = 0;
    int error = 0;
    copy.bCloned = Clone(in, copy.fd);
    if (copy.bCloned) {
        copied = srcStat.st_size;
        if (progress && copied > 0)
            progress(static_cast<std::uint64_t>(copied));
    } else if (errno != 0) {
        error = errno;
    } else if (!CopyData(in, copy.fd, srcStat.st_size, copied, stop, progress)) {
        error = errno;
    }
    // A source cut short or rewritten while it was read (another program at work, a medium
    // going away) gives no copy: the target keeps the file it had.
    struct stat endStat
    {
    };
    if (error == 0
        && (::fstat(in, &endStat) != 0 || copied != srcStat.st_size || endStat.st_size != srcStat.st_size
            || endStat.st_mtim.tv_sec != srcStat.st_mtim.tv_sec || endStat.st_mtim.tv_nsec != srcStat.st_mtim.tv_nsec))
        error = EIO;
    if (error == 0 && stop && stop->load(std::memory_order_relaxed))
        error = EINTR;
    const struct timespec times[2] = { srcStat.st_atim, srcStat.st_mtim };
    if (error == 0 && (::fchmod(copy.fd, srcStat.st_mode & 07777) != 0 || ::futimens(copy.fd, times) != 0))
        error = errno;
    ::close(in);
    if (error != 0) {
        Drop(copy);
        return error;
    }
    return 0;
}

std::vector<int> CCopyBatch::Commit()
{
    if (m_pWorkers) {
        m_pWorkers->Wait(0);
        m_pWorkers->jobs.clear();
    }
    std::vector<int> errors(m_pending.size(), 0);
    CFilePlacement placement(m_check);
    std::vector<std::size_t> placed; // the copies given to the placement, in order
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        StagedCopy& copy = m_pending[i];
        errors[i] = copy.error;
        if (errors[i] != 0)
            continue; // nothing staged
        placement.Add(platform::FileHandle(copy.fd), std::move(copy.strTemp), copy.strTarget,
            { copy.bFailIfExists, copy.bCloned });
        copy.fd = -1;
        copy.strTemp.clear();
        placed.push_back(i);
    }
    const std::vector<int> outcomes = placement.Commit();
    for (std::size_t k = 0; k < placed.size(); ++k)
        errors[placed[k]] = outcomes[k];
    m_pending.clear();
    return errors;
}
