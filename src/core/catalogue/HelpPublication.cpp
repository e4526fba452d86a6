/*
 * Fills a folder with the help files the catalogue names, an index file holding one address, and a
 * checksum list over both. PublishHelpFiles builds the entries, then copies in batches through
 * PublishingRun, whose check refuses a copy or records its digest. Commit carries each batch's
 * outcome back into the entries. The checksum list draws on those digests, or on a fresh reading
 * of files that stayed, so it has to follow the last commit.
 */
#include "core/catalogue/HelpPublication.h"

#include "core/catalogue/CChecksumList.h"
#include "core/catalogue/CHelpCatalogue.h"
#include "core/catalogue/HelpDownload.h"
#include "core/catalogue/HelpFileCheck.h"
#include "core/catalogue/HelpKeys.h"
#include "core/data/CTextLookup.h"
#include "core/download/CSha256.h"
#include "core/download/ParseURL.h"
#include "platform/CCopyBatch.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace {

using platform::FileStatus;

// The SHA-256 of the regular file at path, as written; nullopt (LastError set) when it
// cannot be read.
std::optional<std::string> DigestOfFile(const std::string& path)
{
    std::uint64_t size = 0;
    const int fd = platform::OpenFileForReading(path, size);
    if (fd < 0)
        return std::nullopt;
    CSha256 digest;
    const bool read = digest.UpdateFromFile(fd, size);
    // Closing the file may change errno, so the reading's error is saved first and put back for
    // the caller.
    const int error = platform::LastError();
    platform::CloseFile(fd);
    if (!read) {
        errno = error;
        return std::nullopt;
    }
    return digest.FinishHex();
}

bool IsPlainFile(const std::string& path)
{
    const auto status = platform::LinkStatusOf(path);
    return status && status->kind == FileStatus::Kind::Regular;
}

// The copies of a run: each is checked to be a help file and its digest made from the
// finished copy itself, the bytes that take the published name.
struct PublishingRun
{
    std::map<std::string, std::string> digests; // by target
    std::map<std::string, std::string> refusals; // by target
    // The callback returns 0 to accept a copy, or an errno to refuse it. It captures this, so a
    // run must be neither copied nor moved, and the maps it fills are declared first so that they
    // outlive the batch.
    CCopyBatch batch { [this](int fd, const platform::PlacementTarget& target) {
        std::string reason = WhyNotAHelpFile(fd, target.strTemp);
        if (!reason.empty()) {
            refusals[target.strTarget] = std::move(reason);
            return EBADMSG;
        }
        const auto status = platform::StatusOfOpenFile(fd);
        CSha256 digest;
        // A failure that left no errno becomes EIO, since returning 0 would accept a copy that has
        // no digest.
        if (!status || !digest.UpdateFromFile(fd, status->size))
            return platform::LastError() != 0 ? platform::LastError() : EIO;
        digests[target.strTarget] = digest.FinishHex();
        return 0;
    } };
    std::vector<std::size_t> staged; // indexes into the files of the batch's copies
    std::size_t nPlaced = 0;

    void Commit(std::vector<PublishedFile>& files)
    {
        // Errors are matched to copies by position: with staged holding 0, 2, 3 and errors 0,
        // EBADMSG, 0, files 0 and 3 become ok and file 2 takes its refusal. So an index must be
        // pushed for each successful Add and for nothing else.
        const std::vector<int> errors = batch.Commit();
        for (std::size_t i = 0; i < errors.size(); ++i) {
            PublishedFile& file = files[staged[i]];
            file.ok = errors[i] == 0;
            file.error = errors[i];
            if (errors[i] == EBADMSG && refusals.count(file.strPath))
                file.strReason = refusals[file.strPath];
            else if (errors[i] != 0)
                file.strReason = std::strerror(errors[i]);
            nPlaced += file.ok ? 1 : 0;
        }
        staged.clear();
    }
};

} // namespace

std::string WhyNotABaseUrl(const std::string& baseUrl)
{
    if (baseUrl.size() <= 10)
        return "workstations take a first line of 10 characters or fewer for no address";
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
    // as control characters.
    if (std::any_of(
            baseUrl.begin(), baseUrl.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return "an address holds no blank or control character";
    std::string url = baseUrl;
    ParsedUrl parsed;
    if (!ParseDownloadURL(url, parsed))
        return "it cannot be read as an address";
    if (url == baseUrl && parsed.dwServiceType != kInetServiceHttp && parsed.dwServiceType != kInetServiceHttps)
        return "workstations download over http and https only";
    return {};
}

HelpPublication PublishHelpFiles(const CTextLookup& texts, const std::string& sourceFolder, const std::string& folder,
    const std::string& baseUrl, const std::atomic<bool>* stop)
{
    HelpPublication publication;
    const CHelpCatalogue catalogue(texts);
    const long long first = catalogue.GetFirstEntry();
    const long long last = CHelpCatalogue::GetLastWalked(first, catalogue.GetLastEntry());
    std::vector<std::string> names;
    std::set<std::string> seen;
    // The set drops repeats while the vector keeps catalogue order: A, B, A becomes A, B. The
    // insertion comes first because it needs the name before it is moved away.
    for (std::string& name : CHelpCatalogue::HelpFileNamesOf(catalogue.GetHelpEntries(first, last))) {
        if (seen.insert(name).second)
            names.push_back(std::move(name));
    }

    // What the source offers, and what an older publication holds that it lacks.
    std::vector<PublishedFile>& files = publication.files;
    for (const std::string& name : names) {
        PublishedFile file;
        file.strName = name;
        // A refused name is still reported, but its empty strPath and strSource make the later
        // loops pass over it.
        if (!IsSafeFileName(name)) {
            file.error = EINVAL;
            file.strReason = "the name from the database would leave the folder";
            files.push_back(file);
            continue;
        }
        file.strPath = JoinPath(folder, name);
        const std::string source = JoinPath(sourceFolder, name);
        // The source wins over an older published copy. A Kept entry has no strSource, so it is
        // not copied, and a name found in neither place gets no entry.
        if (platform::ReadableFileStatus(source)) {
            file.strSource = platform::ResolvePath(source);
        } else if (IsPlainFile(file.strPath)) {
            file.kind = PublishedFile::Kind::Kept;
        } else {
            continue;
        }
        files.push_back(file);
    }
    if (std::none_of(files.begin(), files.end(), [](const PublishedFile& file) { return !file.strPath.empty(); })) {
        publication.bNothingToPublish = true;
        return publication;
    }
    platform::MakeDirectory(folder);

    PublishingRun run;
    bool stopped = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        PublishedFile& file = files[i];
        if (file.strSource.empty())
            continue;
        if (stop && *stop) {
            stopped = true;
            break;
        }
        // As Copy all does: a read-only copy (from a disc) is replaced all the same. The
        // name is the catalogue's as it stands, which workstations ask a server for.
        platform::ClearReadOnlyAttribute(file.strPath);
        if (!run.batch.Add(file.strSource, file.strPath, false, stop, {}, CCopyBatch::Lookup::AsGiven)) {
            file.error = platform::LastError();
            file.strReason = std::strerror(file.error);
            // Add watches the flag too, so a copy that fails while it is set counts as a stop.
            // Otherwise a stop during the last file would go unnoticed and the index would still
            // be written.
            stopped = stopped || (stop && *stop);
            continue;
        }
        run.staged.push_back(i);
        if (run.batch.Full())
            run.Commit(files);
    }
    if (stopped) {
        // What was copied and not yet put in place is dropped with the batch, and what was
        // not yet copied is not.
        run.staged.clear();
        // Entries with neither ok nor an error have no outcome yet, whether staged or not reached.
        // Kept files are left out by their empty strSource and can still be listed.
        for (PublishedFile& file : files) {
            if (!file.strSource.empty() && !file.ok && file.error == 0) {
                file.error = EINTR;
                file.strReason = std::strerror(EINTR);
            }
        }
    } else {
        run.Commit(files);
    }

    CChecksumList list;
    for (PublishedFile& file : files) {
        if (file.strPath.empty())
            continue;
        // Only Commit has set ok so far, so a digest exists for this target. The map alone would
        // not do: it may also hold the digest of a copy that passed the check but was not put in
        // place.
        if (file.ok) {
            list.Set(file.strName, run.digests[file.strPath]);
            continue;
        }
        // An older file that stays is listed as it is, so the list holds for the folder.
        if (!IsPlainFile(file.strPath))
            continue;
        const std::optional<std::string> digest = DigestOfFile(file.strPath);
        if (!digest) {
            const std::string why = std::strerror(platform::LastError());
            file.strReason += (file.strReason.empty() ? "" : "; ")
                + std::string("the file in the folder cannot be read (") + why + "), so it is not listed";
            file.ok = false;
            continue;
        }
        // A kept file becomes ok only now that its digest is known. A failed copy stays not ok
        // although its older file is listed, and its reason is already filled, so the separator
        // follows text.
        list.Set(file.strName, *digest);
        if (file.kind == PublishedFile::Kind::Kept)
            file.ok = true;
        else
            file.strReason += "; the older copy in the folder stays and is listed";
    }
    // With no file replaced, an earlier list in the folder still holds and is left alone. Once a
    // file was placed, the list is written again even after a stop.
    if (stopped && run.nPlaced == 0)
        return publication;

    if (!stopped) {
        PublishedFile index;
        index.kind = PublishedFile::Kind::Index;
        index.strName = texts.GetSystemText(kDownloadIndexNameValue, 1);
        if (!IsSafeFileName(index.strName)) {
            index.error = EINVAL;
            index.strReason = "the name from the database would leave the folder";
        } else {
            index.strPath = JoinPath(folder, index.strName);
            // The first line is the address; the suite's programs read it up to the line end.
            const std::string content = baseUrl + "\r\n";
            std::string error;
            index.ok = platform::WriteFileReplacing(index.strPath, content, error);
            if (index.ok) {
                // The digest covers the bytes handed to the writer, line end included: an address
                // of 11 characters counts as 13 bytes.
                list.Set(index.strName, CSha256::OfBytes(content));
            } else {
                index.error = platform::LastError();
                index.strReason = error;
            }
        }
        files.push_back(index);
    }

    publication.strChecksumsPath = JoinPath(folder, CChecksumList::kFileName);
    std::string error;
    publication.bChecksumsWritten = platform::WriteFileReplacing(publication.strChecksumsPath, list.Text(), error);
    publication.nListed = publication.bChecksumsWritten ? list.Size() : 0;
    publication.strChecksumsError = error;
    return publication;
}
