#include "platform/CCopyBatch.h"

#include "platform/Platform.h"
#include "platform/PosixIo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/fs.h>
#include <linux/magic.h>

namespace {

// Large enough that the kernel copies at full speed, small enough that a stop is seen soon.
constexpr std::size_t kKernelChunk = 8 * 1024 * 1024;
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kCloseThreads = 4;
// Two copies at work keep both the disk and a second core busy: while one waits for the
// file system (a new file, a clone), the other copies.
constexpr std::size_t kCopyThreads = 2;
// A few copies waiting keep the threads at work while the caller names the next file.
constexpr std::size_t kQueued = 4;
// How often a waiting caller hears of the bytes copied.
constexpr std::chrono::milliseconds kProgressEvery { 50 };

using platform::posix::FlushFolder;
using platform::posix::FolderOf;
using platform::posix::OpenIgnoringCase;
using platform::posix::WriteAll;

// 0 when a copy may replace what st describes (nothing, for nullptr), else why not. A link
// at the target is replaced by the copy, whatever it points at.
int Refusal(const struct stat* st, bool failIfExists)
{
    if (!st)
        return 0;
    if (failIfExists)
        return EEXIST;
    if (S_ISLNK(st->st_mode))
        return 0;
    if (!S_ISREG(st->st_mode))
        return EISDIR;
    if ((st->st_mode & S_IWUSR) == 0)
        return EACCES;
    return 0;
}

int TargetRefusal(const std::string& target, bool failIfExists)
{
    struct stat st
    {
    };
    return Refusal(::lstat(target.c_str(), &st) == 0 ? &st : nullptr, failIfExists);
}

// 0 when everything of folder's file system is on the disk, else why not.
int FlushFileSystemOf(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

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

// Whether the file system writes a clone to the disk no later than any change made after
// it, such as the rename that puts it in place: XFS keeps one ordered log, btrfs commits
// whole transactions. There one flush after the renames makes a run of clones last.
bool ClonesPrecedeLaterChanges(int fd)
{
    struct statfs fs
    {
    };
    if (::fstatfs(fd, &fs) != 0)
        return false;
    return fs.f_type == XFS_SUPER_MAGIC || fs.f_type == BTRFS_SUPER_MAGIC;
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

// Puts a copy in place; where it must not replace anything, a target that appeared since it
// was looked at is not replaced either.
bool Rename(const std::string& temp, const std::string& target, bool failIfExists)
{
    if (failIfExists) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without that option: the look taken just before must do.
    }
    return ::rename(temp.c_str(), target.c_str()) == 0;
}

// The last close of a replaced file frees its blocks in the closing thread; the disk takes
// several such requests at once as fast as one.
void CloseAll(const std::vector<int>& fds)
{
    const std::size_t threads = std::max<std::size_t>(std::min<std::size_t>(kCloseThreads, fds.size() / 8), 1);
    const auto closeShare = [&fds, threads](std::size_t share) {
        for (std::size_t i = share; i < fds.size(); i += threads)
            ::close(fds[i]);
    };
    std::vector<std::thread> workers;
    for (std::size_t share = 1; share < threads; ++share) {
        try {
            workers.emplace_back(closeShare, share);
        } catch (const std::system_error&) {
            closeShare(share); // no thread to spare: this one does it
        }
    }
    closeShare(0);
    for (std::thread& worker : workers)
        worker.join();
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

CCopyBatch::CCopyBatch() = default;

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
    struct stat tempStat
    {
    };
    if (::fstat(copy.fd, &tempStat) == 0)
        copy.device = tempStat.st_dev;
    return 0;
}

std::vector<int> CCopyBatch::Commit()
{
    if (m_pWorkers) {
        m_pWorkers->Wait(0);
        m_pWorkers->jobs.clear();
    }
    std::vector<int> errors(m_pending.size(), 0);
    for (std::size_t i = 0; i < m_pending.size(); ++i)
        errors[i] = m_pending[i].error;
    // Every copy's data and attributes are on the disk before any target changes, so that
    // after a crash each target holds its old file or the whole new one. A flush of each
    // file would make the disk empty its cache once per file; where a file system holds
    // several copies, one flush of the file system writes them all, and a wait on each
    // file then names the copy whose writing failed. Where every copy on a file system is
    // a clone that the file system keeps in order with the renames, one flush after the
    // renames is enough.
    struct Device
    {
        dev_t id = 0;
        int fd = -1; // a copy's, while the copies are open
        std::size_t nCopies = 0;
        bool bClonesOnly = true;
        bool bFlushAfter = false;
        bool bFlushed = false;
        int error = 0; // of its flush
    };
    std::vector<Device> devices;
    std::vector<std::size_t> deviceOf(m_pending.size());
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        const StagedCopy& copy = m_pending[i];
        if (errors[i] != 0)
            continue; // nothing staged
        auto device = std::find_if(
            devices.begin(), devices.end(), [&copy](const Device& known) { return known.id == copy.device; });
        if (device == devices.end())
            device = devices.insert(devices.end(), Device { copy.device, copy.fd });
        ++device->nCopies;
        device->bClonesOnly = device->bClonesOnly && copy.bCloned;
        deviceOf[i] = static_cast<std::size_t>(device - devices.begin());
    }
    for (Device& device : devices) {
        device.bFlushAfter = device.bClonesOnly && ClonesPrecedeLaterChanges(device.fd);
        if (!device.bFlushAfter && device.nCopies > 1)
            device.error = ::syncfs(device.fd) == 0 ? 0 : errno;
    }
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        StagedCopy& copy = m_pending[i];
        if (errors[i] != 0)
            continue;
        const Device& device = devices[deviceOf[i]];
        if (device.bFlushAfter) {
            // flushed below, after the renames
        } else if (device.nCopies == 1) {
            if (::fsync(copy.fd) != 0)
                errors[i] = errno;
        } else if (device.error != 0) {
            errors[i] = device.error;
        } else if (::sync_file_range(
                       copy.fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
            != 0) {
            errors[i] = errno;
        }
        if (::close(copy.fd) != 0 && errors[i] == 0)
            errors[i] = errno;
        copy.fd = -1;
    }
    std::vector<std::pair<std::string, std::size_t>> folders; // and the device of each
    std::vector<int> replaced;
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        StagedCopy& copy = m_pending[i];
        // The target may have changed since the copy began.
        if (errors[i] == 0)
            errors[i] = TargetRefusal(copy.strTarget, copy.bFailIfExists);
        // The old file stays open over its replacement: freeing its blocks (a discard the
        // disk waits for, on some file systems) then happens below, several at once.
        if (errors[i] == 0) {
            const int old = ::open(copy.strTarget.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (old >= 0)
                replaced.push_back(old);
        }
        if (errors[i] == 0 && !Rename(copy.strTemp, copy.strTarget, copy.bFailIfExists))
            errors[i] = errno;
        if (errors[i] != 0) {
            Drop(copy);
            continue;
        }
        std::string folder = FolderOf(copy.strTarget);
        const auto known = [&folder](const auto& entry) { return entry.first == folder; };
        if (std::find_if(folders.begin(), folders.end(), known) == folders.end())
            folders.emplace_back(std::move(folder), deviceOf[i]);
    }
    // The renames themselves last through a crash once their folders are flushed; the
    // copies are complete either way, so a folder that cannot be flushed fails nothing.
    // A run of clones is flushed only now: a failure there fails its copies, which are in
    // place but may not last through a crash.
    for (const auto& [folder, index] : folders) {
        Device& device = devices[index];
        if (!device.bFlushAfter) {
            FlushFolder(folder);
        } else if (!device.bFlushed) {
            device.bFlushed = true;
            device.error = FlushFileSystemOf(folder);
        }
    }
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        if (errors[i] == 0 && devices[deviceOf[i]].bFlushAfter)
            errors[i] = devices[deviceOf[i]].error;
    }
    CloseAll(replaced);
    m_pending.clear();
    return errors;
}
