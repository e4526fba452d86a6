#pragma once

// A run of file copies made durable together. Add writes a source into a temporary file
// beside its target (a clone, where the file system shares blocks); Commit hands them all to
// one CFilePlacement, which runs the batch's check on each, puts them on the disk with one
// flush of their file system (one file alone gets a flush of its own; clones on XFS and
// btrfs one flush after the renames), renames each over its target in the order they were
// added and flushes each folder once. A copy that fails or is refused, and every copy of a
// batch dropped without Commit, leaves its target as it was and no temporary file behind.

#include "platform/PlacementCheck.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCopyBatch final
{
public:
    // The temporary file of a copy: this prefix and mkstemp's six letters or digits.
    static constexpr char kTempPrefix[] = ".t7copy-";
    static constexpr std::size_t kTempLetters = 6;
    // Each pending copy keeps its file open; a caller commits when the batch is full. A
    // quarter of the usual limit of 1,024 open files: the suite's help files in one or two
    // flushes.
    static constexpr std::size_t kMaxPending = 256;

    // Bytes copied since the last call, while a file is copied.
    using ByteProgress = std::function<void(std::uint64_t bytes)>;

    // check: what each finished copy must pass before it replaces its target (none: all may).
    explicit CCopyBatch(platform::PlacementCheck check = {});
    ~CCopyBatch();
    CCopyBatch(const CCopyBatch&) = delete;
    CCopyBatch& operator=(const CCopyBatch&) = delete;

    // How Add finds a target that is not there under the name as given: the entry of its
    // folder that matches it ignoring case, or none (a caller that has matched the name
    // against a listing of the folder already).
    enum class Lookup { IgnoringCase, AsGiven };

    // Copies src into a temporary file for dst, as platform::CopyFile describes. False with
    // errno set when it fails; the target is then untouched and nothing was added.
    bool Add(const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop,
        const ByteProgress& progress = {}, Lookup lookup = Lookup::IgnoringCase);
    // Makes a copy as Add does, on one of the batch's threads, and returns while it is under
    // way; two are made at a time, and a few more wait. Its outcome comes with Commit, in its
    // place among the others; a copy that fails has its errno there. The progress is called
    // on the caller's thread, from Start and Commit, while they wait. A stop flag that is
    // set ends the copies under way.
    void Start(const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop,
        const ByteProgress& progress = {}, Lookup lookup = Lookup::IgnoringCase);
    std::size_t Pending() const { return m_pending.size(); }
    // How many of the pending copies are made (or failed): all but those under way.
    std::size_t Made() const;
    bool Full() const { return m_pending.size() >= kMaxPending; }
    // Puts the pending copies in place: 0 for each that is, else its errno (the check's, for
    // a copy it refused), in the order they were added or started. The batch is empty
    // afterwards.
    std::vector<int> Commit();

private:
    struct StagedCopy
    {
        int fd = -1;
        std::string strTemp;
        std::string strTarget;
        bool bFailIfExists = false;
        bool bCloned = false;
        int error = 0; // of a copy given to Start that failed
    };
    struct Workers; // Start's threads, made when it is first called

    // Makes the copy into a temporary file: 0, or why not (copy then holds no file).
    static int Stage(const std::string& src, const std::string& dst, bool failIfExists, const std::atomic<bool>* stop,
        const ByteProgress& progress, Lookup lookup, StagedCopy& copy);
    static void Drop(StagedCopy& copy);

    platform::PlacementCheck m_check;
    // Pointers to its copies stay valid while more are added, for the threads that make them.
    std::deque<StagedCopy> m_pending;
    std::unique_ptr<Workers> m_pWorkers;
};
