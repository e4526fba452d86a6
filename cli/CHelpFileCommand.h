#pragma once

// The base of the commands that copy and delete help files (install, remove, update): a
// run over the items of the line, each key once, or over a folder's listing with its
// progress line, and the reason of each failure as the file system gives it.

#include "CCliCommand.h"
#include "core/catalogue/HelpFileOperations.h"

#include <cstddef>
#include <string>
#include <vector>

class CHelpFileCommand : public CCliCommand
{
public:
    using CCliCommand::CCliCommand;

protected:
    enum class FileOp {
        Copy, // from the source into the installed folder
        Delete, // from the installed folder
    };
    // Install or remove of the items: each key once, in the order given.
    int RunOnItems(const std::vector<HelpItem>& items, FileOp op);
    // Names each failure (and each removed file); returns how many went well.
    std::size_t Tally(const std::vector<HelpFileResult>& results, FileOp op);
    // A run over a folder's listing (install --all, update) with its progress line: copy is
    // CopyAllFromSource, UpdateInstalledFromSource or UpdateOutdatedFromSource; folder (when
    // not empty) is named when the run lists nothing.
    using FolderCopy = decltype(&::CopyAllFromSource);
    int CopyRun(FolderCopy copy, const std::string& source, const std::string& installed, const std::string& folder,
        const std::string& verb);

private:
    void ShowCopyProgress(const std::string& sourcePath);
    std::string CopyFailureReason(const HelpFileResult& result) const;
    static std::string DeleteFailureReason(const HelpFileResult& result);
};
