#pragma once

// What the transfer engine is asked to do and how a transfer ends: all that callers above it
// (the help-file download of the catalogue, the window, the command line) share with it.

#include "platform/PlacementCheck.h"

#include <functional>
#include <string>

// What the engine knows of a complete download besides its bytes.
struct DownloadFacts
{
    // The Content-Type of the answer the bytes came from, as the server sent it; empty when
    // it sent none.
    std::string strContentType;
    // The SHA-256 of the whole file in lower-case hex, made as the bytes arrived; empty
    // unless the check asked for it.
    std::string strSha256;
};

// What a complete download must pass before it replaces its target.
struct DownloadCheck
{
    // Asked about the finished file (open for reading, as a placement check is) just before
    // it would replace its target: the empty text lets it, any other text refuses it and
    // says why. None: every file may.
    using Verdict
        = std::function<std::string(int fd, const platform::PlacementTarget& target, const DownloadFacts& facts)>;

    Verdict verdict;
    // The verdict compares the file's digest: the engine makes it while the bytes arrive.
    bool bDigest = false;

    explicit operator bool() const { return static_cast<bool>(verdict); }
};

// One transfer: the caption shown while it runs, the address and the local file, and what
// the complete file must pass before it replaces that file (none: any may).
struct DownloadRequest
{
    std::string strCaption;
    std::string strUrl;
    std::string strTargetPath;
    DownloadCheck check {};
};

enum class TransferOutcome {
    Done, // the whole file arrived and replaced the target
    Failed, // the target is as it was
    Aborted, // stopped by the user: the target is as it was; the download stops here
};
