#pragma once

// The local file of a download. The body goes into a side file next to the target
// ("<target>.part") and replaces the target only when the transfer is complete, so a
// failed or aborted transfer never destroys a good file that was there before and never
// leaves a broken one under the target's name. A failure deletes the side file; an
// abort keeps it, so that a later run can resume from the bytes it holds. Beside the side
// file a note ("<target>.part.validator") keeps the validator of the answer its bytes came
// from: a later run resumes only when the server can tell that the file is unchanged.
// A complete side file is put in place by CFilePlacement, after the check it must pass;
// when the check compares digests, the file's SHA-256 is made beside the writes, on a thread
// of its own (the bytes a resumed download keeps are read once, as it resumes). Errors are errno values kept in
// the object; a check's refusal keeps its reason too.

#include "core/download/CStreamDigest.h"
#include "core/download/DownloadRequest.h"
#include "platform/Platform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class CDownloadFile final
{
public:
    // The failure texts of a download that cannot start on its file; the error number follows.
    static constexpr const char* kMsgOpen = "An error occured while opening the file to be downloaded, Error:";
    static constexpr const char* kMsgSeek
        = "An error occurred while seeking to the end of the file to be downloaded, Error:";

    CDownloadFile() = default;
    ~CDownloadFile();
    CDownloadFile(const CDownloadFile&) = delete;
    CDownloadFile& operator=(const CDownloadFile&) = delete;

    static std::string SidePathFor(const std::string& targetPath);
    static std::string ValidatorPathFor(const std::string& targetPath);
    // Removes the side file of targetPath and its note; what is not there is no failure.
    static void RemoveSideFiles(const std::string& targetPath);
    // A validator that may go into a request header: one line of visible ASCII, not too long.
    static bool IsUsableValidator(const std::string& validator);

    // Opens the side file of targetPath for writing. resumeFrom 0 resumes from a side file
    // of the user's own that has a validator note (resumeFrom becomes its length), else
    // starts empty. Otherwise the bytes already present are kept: those of an existing side
    // file, else the first resumeFrom bytes of the target; resumeFrom is lowered to what is
    // present. GetValidator then tells the note of the bytes kept (empty: none).
    // Fails when the target is a folder or read-only, or the side file cannot be made.
    // The side file is made new unless a resume finds a plain file of the user's own
    // there; a link at either name is replaced, never written through.
    bool Open(const std::string& targetPath, std::uint64_t& resumeFrom);
    // Moves to offset and cuts the file there. The digest, when one is made, then stands for
    // the bytes before offset.
    bool SeekAndSetLength(std::uint64_t offset);
    bool Write(const char* data, std::size_t size);
    // Notes the validator of the bytes being written; an empty or unusable one removes the
    // note, since those bytes cannot be resumed from safely.
    void KeepValidator(const std::string& validator);

    // Closes the file; a side file without any byte is removed, with its note.
    void Close();
    // What the complete file must pass before it replaces the target, for every Open and
    // Commit until it is set again; none lets every file replace it.
    void SetCheck(DownloadCheck check);
    // The Content-Type of the answer whose bytes are being written, for the check.
    void SetContentType(std::string contentType) { m_strContentType = std::move(contentType); }
    // Closes the file and puts it in place of the target (on the disk, renamed, its folder
    // flushed); the note goes, its validator kept for the file (KeepFinishedValidator). A
    // failure, a refusal of the check included (EBADMSG, its reason in GetRefusal), removes
    // the side file and its note and keeps the target as it was: refused bytes are no start
    // for a later run.
    bool Commit();
    // Closes the file and deletes it and its note.
    void Discard();

    // Bytes the open file may still grow by: the free space of its file system less a
    // margin kept for everything else (1/64 of the file system, at most 64 MiB); nullopt
    // when the file system does not tell.
    std::optional<std::uint64_t> GetRoom() const;

    bool IsOpen() const { return m_file.IsOpen(); }
    // True once Commit has put the file in place, until the next Open.
    bool IsCommitted() const { return m_bCommitted; }
    int GetError() const { return m_nError; }
    // Why the check refused the file at the last Commit; empty when it did not.
    const std::string& GetRefusal() const { return m_strRefusal; }
    const std::string& GetTargetPath() const { return m_strTargetPath; }
    const std::string& GetSidePath() const { return m_strSidePath; }
    const std::string& GetValidator() const { return m_strValidator; }

private:
    bool Fail();
    void OpenOwnSideFile();
    std::string ReadValidator() const;
    bool SeedFromTarget(std::uint64_t length);

    static constexpr std::uint64_t kFlushChunk = 8 * 1024 * 1024;
    static constexpr std::uint64_t kMaxMargin = 64 * 1024 * 1024;

    platform::FileHandle m_file;
    DownloadCheck m_check;
    // The digest of the file's first m_nDigested bytes, while the check wants one.
    std::unique_ptr<CStreamDigest> m_pDigest;
    std::uint64_t m_nDigested = 0;
    std::string m_strContentType;
    std::string m_strRefusal;
    int m_nError = 0;
    bool m_bCommitted = false;
    std::uint64_t m_nUnflushed = 0;
    std::string m_strTargetPath;
    std::string m_strSidePath;
    std::string m_strValidatorPath;
    std::string m_strValidator;
};
