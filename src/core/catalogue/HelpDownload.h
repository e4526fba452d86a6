#pragma once

// The download of help files from the suite's server, as the download list does it: the
// index file named by the database first, whose first line gives the server folder of the
// help files, then the folder's list of checksums (SHA256SUMS) where it has one, then each
// help file from that folder into the installed folder. Each transfer is left to the caller
// (the window's download dialog, or the command line's runner), which hands the request to
// the transfer engine; a help file's request carries the check it must pass before it
// replaces an installed file (DownloadedHelpFileCheck): it must be a help file, and the
// one the list names. A folder without a list (a failed fetch: 404) is no failure.
// Names from the database become file names only when they cannot lead out of the folder.

#include "core/download/DownloadRequest.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CTextLookup;

// System values of the download.
inline constexpr int kDownloadIndexUrlValue = 8000;
inline constexpr int kDownloadIndexNameValue = 8001;
inline constexpr int kDownloadBaseUrlValue = 8002;

struct HelpDownloadStep
{
    bool bIndex = false; // the index file
    bool bChecksums = false; // the list of checksums: its failure is no failure of the run
    int key = 0; // the help file's key
    std::string strName; // the file name in the installed folder
    DownloadRequest request;
    // Not run: the name would leave the installed folder (bRefused), or an earlier
    // transfer was aborted.
    bool bRefused = false;
    std::optional<TransferOutcome> outcome;
};

// Runs the transfer of a step (its request) to its end.
using DownloadTransfer = std::function<TransferOutcome(const HelpDownloadStep&)>;

// "Download <what> ..", the caption of a transfer.
std::string MakeDownloadCaption(const std::string& what);

// The base address of the help files: the first line of the index file when it has more
// than 10 characters (taken as it is), else system value 8002. An empty path reads no file.
std::string ReadDownloadBase(const std::string& indexPath, const CTextLookup& texts);
// The address of name in the folder at base, with one slash at the seam: a base that ends
// in a slash already has it (some servers refuse the empty path segment of a doubled one).
std::string HelpFileAddress(const std::string& base, const std::string& name);

// The index file (system values 8000 and 8001; the old index file is deleted first, so
// that it cannot stand in for one that was not fetched), then, before the first help file,
// the base address's SHA256SUMS (into the installed folder as .SHA256SUMS, read and deleted
// again), then the help file of each key (the file name of key / 100 in variant key % 100)
// from the base address, each with one call of transfer. Side files a week old are removed
// from the folder first. An index that fails leaves the fallback address. An aborted
// transfer ends the sequence. Returns the steps in order, the index first.
std::vector<HelpDownloadStep> DownloadHelpFiles(const CTextLookup& texts, const std::vector<int>& keys,
    const std::string& installedFolder, const DownloadTransfer& transfer);
