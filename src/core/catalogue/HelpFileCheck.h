#pragma once

// What may replace an installed help file. Copies from the source stay as the suite's
// program makes them: their check (CopyHelpFiles, CopyAllFromSource,
// UpdateInstalledFromSource) passes every file. What a download brings is checked before it
// replaces an installed file: a server, a proxy or a captive portal may answer with a page
// of its own in place of the file, and a mirror may hold a file cut short. Each help file a
// download fetches carries a check of its own (DownloadedHelpFileCheck): the help-file
// signature and header, then the help-file reader opens it and lists its directory, then,
// where the server publishes checksums (SHA256SUMS), its SHA-256 against theirs. The
// publication of help files for a server passes the same signature and reader check.

#include "core/download/DownloadRequest.h"
#include "platform/PlacementCheck.h"

#include <memory>
#include <optional>
#include <string>

class CChecksumList;

// The check of copies from the source; empty: every file may.
platform::PlacementCheck InstalledHelpFileCheck();

// Test seam: check stands for the rule of copies until it is reset (nullopt).
void OverrideInstalledHelpFileCheck(std::optional<platform::PlacementCheck> check);

// Why the file at path, open as fd, is no help file; empty when it is one. The header must
// begin with the signature ITSF and give sizes that fit the file (a file cut short fails
// here), and the help-file reader t7chmhost must open the file and list its directory.
// contentType is what a server said it sent ("text/html"), for the reason; the reason
// starts with "not a help file: ".
std::string WhyNotAHelpFile(int fd, const std::string& path, const std::string& contentType = {});

// The check of the help file that a download fetches under name from the server's folder
// of help files: WhyNotAHelpFile (with the answer's Content-Type), and the SHA-256 made as
// the bytes arrived against checksums, that folder's SHA256SUMS (null when it has none). A
// list that could not be read refuses every file, and so does a list that does not name
// this one or gives another digest.
DownloadCheck DownloadedHelpFileCheck(std::shared_ptr<const CChecksumList> checksums, const std::string& name);
