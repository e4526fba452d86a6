#pragma once

// Puts finished temporary files in place of their targets, so that after a crash each target
// holds its old file or the whole new one, and the new name lasts. Commit first runs the
// check on each file, then puts every file's data on the disk (one flush of a file system for
// several files on it, a flush of its own for a file alone: a flush per file would make the
// disk empty its cache once per file), judges each target again, renames the files over
// their targets in the order they were added, and flushes each folder once. Files cloned on
// XFS or btrfs, which those file systems write no later than the renames after them, get one
// flush of their file system after the renames instead.
//
// A target that is a folder or anything else but a plain file or a link (EISDIR), a plain
// file without owner write permission (EACCES, the Windows read-only attribute) or, for an
// exclusive placement, anything at all (EEXIST) is not replaced; a link is replaced, never
// followed. A file that is not put in place is removed and its target stays as it was.
// Copies (CCopyBatch), downloads (CDownloadFile) and files written whole (WriteFileReplacing)
// all go through here.

#include "platform/PlacementCheck.h"
#include "platform/Platform.h"

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

// How one file is put in place.
struct PlacementOptions
{
    // Replace nothing: a target that is there, or appears before the rename, stays.
    bool bExclusive = false;
    // The file shares all its blocks with another (a clone): on XFS and btrfs it reaches the
    // disk with the changes after it.
    bool bCloned = false;
};

class CFilePlacement final
{
public:
    using Options = PlacementOptions;

    // What tests learn of the steps a placement takes, and how they make a rename fail.
    class IProbe
    {
    public:
        virtual ~IProbe() = default;
        // After a file's data (fileSystem false: the file at path) or everything of a file
        // system (true: path is a file or folder on it) was flushed.
        virtual void Flushed(bool fileSystem, const std::string& path) = 0;
        // Before temp is renamed over target: 0 lets it go on, else the errno it fails with.
        virtual int BeforeRename(const std::string& temp, const std::string& target) = 0;
        // After the renames into folder were made to last.
        virtual void FolderFlushed(const std::string& folder) = 0;
    };

    explicit CFilePlacement(platform::PlacementCheck check = {});
    // Files added and not committed are removed; their targets stay as they were.
    ~CFilePlacement();
    CFilePlacement(const CFilePlacement&) = delete;
    CFilePlacement& operator=(const CFilePlacement&) = delete;

    // Takes the finished file temp, open as file (for reading, when there is a check), that
    // is to replace target, beside which it lies. Nothing changes before Commit.
    void Add(platform::FileHandle file, std::string temp, std::string target, Options options = {});
    std::size_t Pending() const { return m_items.size(); }
    // Puts the files in place: 0 for each that is, else its errno, in the order they were
    // added. A file of a run of clones whose last flush failed is in place but may not last
    // through a crash: it has that flush's errno. The placement is empty afterwards.
    std::vector<int> Commit();

    // One file, as a placement of it alone: 0, or its errno.
    static int PlaceFile(platform::FileHandle file, const std::string& temp, const std::string& target,
        const platform::PlacementCheck& check = {}, Options options = {});

    // Test seam: every placement of the process tells probe of its steps until it is reset
    // (nullptr). The probe must outlive the placements that run meanwhile.
    static void SetProbe(IProbe* probe);

private:
    struct Item
    {
        platform::FileHandle file;
        std::string strTemp;
        std::string strTarget;
        Options options;
        dev_t device = 0;
    };

    static void Drop(Item& item);

    platform::PlacementCheck m_check;
    std::vector<Item> m_items;
};
