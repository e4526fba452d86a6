#include "platform/CFilePlacement.h"

#include "platform/PosixIo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>

namespace {

constexpr std::size_t kCloseThreads = 4;

std::atomic<CFilePlacement::IProbe*> g_probe { nullptr };

using platform::posix::FlushFolder;
using platform::posix::FolderOf;
using platform::posix::TargetRefusal;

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

// Where nothing may be replaced, a target that appeared since it was looked at is not
// replaced either.
bool Rename(const std::string& temp, const std::string& target, bool exclusive)
{
    if (exclusive) {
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

CFilePlacement::CFilePlacement(platform::PlacementCheck check)
    : m_check(std::move(check))
{
}

CFilePlacement::~CFilePlacement()
{
    for (Item& item : m_items)
        Drop(item);
}

void CFilePlacement::SetProbe(IProbe* probe)
{
    g_probe.store(probe, std::memory_order_release);
}

void CFilePlacement::Drop(Item& item)
{
    item.file.Close();
    if (!item.strTemp.empty())
        ::unlink(item.strTemp.c_str());
    item.strTemp.clear();
}

void CFilePlacement::Add(platform::FileHandle file, std::string temp, std::string target, Options options)
{
    Item& item = m_items.emplace_back();
    item.file = std::move(file);
    item.strTemp = std::move(temp);
    item.strTarget = std::move(target);
    item.options = options;
}

int CFilePlacement::PlaceFile(platform::FileHandle file, const std::string& temp, const std::string& target,
    const platform::PlacementCheck& check, Options options)
{
    CFilePlacement placement(check);
    placement.Add(std::move(file), temp, target, options);
    return placement.Commit().front();
}

std::vector<int> CFilePlacement::Commit()
{
    IProbe* const probe = g_probe.load(std::memory_order_acquire);
    std::vector<int> errors(m_items.size(), 0);
    // A file the check refuses is gone before anything is flushed for it.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        if (m_check)
            errors[i] = m_check(item.file.Get(), { item.strTemp, item.strTarget });
        struct stat st
        {
        };
        if (errors[i] == 0)
            errors[i] = ::fstat(item.file.Get(), &st) == 0 ? 0 : errno;
        item.device = st.st_dev;
        if (errors[i] != 0)
            Drop(item);
    }

    // Every file's data and attributes are on the disk before any target changes, so that
    // after a crash each target holds its old file or the whole new one. Where a file system
    // holds several files, one flush of the file system writes them all, and a wait on each
    // file then names the one whose writing failed. Where every file on a file system is a
    // clone that the file system keeps in order with the renames, one flush after the
    // renames is enough.
    struct Device
    {
        dev_t id = 0;
        int fd = -1; // a file's, while the files are open
        std::size_t first = 0; // the item of that file
        std::size_t nFiles = 0;
        bool bClonesOnly = true;
        bool bFlushAfter = false;
        bool bFlushed = false;
        int error = 0; // of its flush
    };
    std::vector<Device> devices;
    std::vector<std::size_t> deviceOf(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (errors[i] != 0)
            continue;
        auto device = std::find_if(
            devices.begin(), devices.end(), [&item](const Device& known) { return known.id == item.device; });
        if (device == devices.end())
            device = devices.insert(devices.end(), Device { item.device, item.file.Get(), i });
        ++device->nFiles;
        device->bClonesOnly = device->bClonesOnly && item.options.bCloned;
        deviceOf[i] = static_cast<std::size_t>(device - devices.begin());
    }
    for (Device& device : devices) {
        device.bFlushAfter = device.bClonesOnly && ClonesPrecedeLaterChanges(device.fd);
        if (!device.bFlushAfter && device.nFiles > 1) {
            device.error = ::syncfs(device.fd) == 0 ? 0 : errno;
            if (probe && device.error == 0)
                probe->Flushed(true, m_items[device.first].strTemp);
        }
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        if (errors[i] != 0)
            continue;
        const Device& device = devices[deviceOf[i]];
        if (device.bFlushAfter) {
            // flushed below, after the renames
        } else if (device.nFiles == 1) {
            if (::fsync(item.file.Get()) != 0)
                errors[i] = errno;
            else if (probe)
                probe->Flushed(false, item.strTemp);
        } else if (device.error != 0) {
            errors[i] = device.error;
        } else if (::sync_file_range(item.file.Get(), 0, 0,
                       SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
            != 0) {
            errors[i] = errno;
        }
        if (!item.file.Close() && errors[i] == 0)
            errors[i] = errno;
    }

    std::vector<std::pair<std::string, std::size_t>> folders; // and the device of each
    std::vector<int> replaced;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        // The target may have changed since the file was begun.
        if (errors[i] == 0)
            errors[i] = TargetRefusal(item.strTarget, item.options.bExclusive);
        // The old file stays open over its replacement: freeing its blocks (a discard the
        // disk waits for, on some file systems) then happens below, several at once.
        if (errors[i] == 0) {
            const int old = ::open(item.strTarget.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (old >= 0)
                replaced.push_back(old);
        }
        if (errors[i] == 0 && probe)
            errors[i] = probe->BeforeRename(item.strTemp, item.strTarget);
        if (errors[i] == 0 && !Rename(item.strTemp, item.strTarget, item.options.bExclusive))
            errors[i] = errno;
        if (errors[i] != 0) {
            Drop(item);
            continue;
        }
        item.strTemp.clear(); // it is the target now
        std::string folder = FolderOf(item.strTarget);
        const auto known = [&folder](const auto& entry) { return entry.first == folder; };
        if (std::find_if(folders.begin(), folders.end(), known) == folders.end())
            folders.emplace_back(std::move(folder), deviceOf[i]);
    }
    // The renames themselves last through a crash once their folders are flushed; the
    // files are complete either way, so a folder that cannot be flushed fails nothing.
    // A run of clones is flushed only now: a failure there fails its files, which are in
    // place but may not last through a crash.
    for (const auto& [folder, index] : folders) {
        Device& device = devices[index];
        if (!device.bFlushAfter) {
            FlushFolder(folder);
        } else if (!device.bFlushed) {
            device.bFlushed = true;
            device.error = FlushFileSystemOf(folder);
            if (probe && device.error == 0)
                probe->Flushed(true, folder);
        }
        // A run of clones whose flush failed has not made its renames last.
        if (probe && !(device.bFlushAfter && device.error != 0))
            probe->FolderFlushed(folder);
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (errors[i] == 0 && devices[deviceOf[i]].bFlushAfter)
            errors[i] = devices[deviceOf[i]].error;
    }
    CloseAll(replaced);
    m_items.clear();
    return errors;
}
