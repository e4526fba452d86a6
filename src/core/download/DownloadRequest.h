#pragma once

// What the transfer engine is asked to do and how a transfer ends: all that callers above it
// (the help-file download of the catalogue, the window, the command line) share with it.

#include "platform/PlacementCheck.h"

#include <string>

// One transfer: the caption shown while it runs, the address and the local file, and what
// the complete file must pass before it replaces that file (none: any may).
struct DownloadRequest
{
    std::string strCaption;
    std::string strUrl;
    std::string strTargetPath;
    platform::PlacementCheck check {};
};

enum class TransferOutcome {
    Done, // the whole file arrived and replaced the target
    Failed, // the target is as it was
    Aborted, // stopped by the user: the target is as it was; the download stops here
};
