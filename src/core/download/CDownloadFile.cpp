#include "core/download/CDownloadFile.h"

#include "core/download/DownloadNames.h"
#include "core/download/DownloadValidators.h"
#include "platform/CFilePlacement.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using platform::FileStatus;

bool IsOwnPlainFile(const FileStatus& st)
{
    return st.kind == FileStatus::Kind::Regular && st.owner == ::geteuid() && st.links == 1;
}

// Longer validators are no servers' ETags or dates.
constexpr std::size_t kMaxValidatorLength = 512;

} // namespace

CDownloadFile::~CDownloadFile()
{
    Close();
}

std::string CDownloadFile::SidePathFor(const std::string& targetPath)
{
    return targetPath + ".part";
}

std::string CDownloadFile::ValidatorPathFor(const std::string& targetPath)
{
    return SidePathFor(targetPath) + ".validator";
}

void CDownloadFile::RemoveSideFiles(const std::string& targetPath)
{
    platform::RemoveFile(SidePathFor(targetPath));
    platform::RemoveFile(ValidatorPathFor(targetPath));
}

bool CDownloadFile::IsUsableValidator(const std::string& validator)
{
    if (validator.empty() || validator.size() > kMaxValidatorLength)
        return false;
    // Nothing that could end the header line or start another one.
    return std::all_of(validator.begin(), validator.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string CDownloadFile::ReadValidator() const
{
    const auto note = platform::LinkStatusOf(m_strValidatorPath);
    if (!note || !IsOwnPlainFile(*note))
        return {};
    const std::string validator = ReadFirstLine(m_strValidatorPath);
    return IsUsableValidator(validator) ? validator : std::string();
}

void CDownloadFile::KeepValidator(const std::string& validator)
{
    m_strValidator = IsUsableValidator(validator) ? validator : std::string();
    // A new note is a new file: a link planted at its name is replaced, never followed.
    platform::RemoveFile(m_strValidatorPath);
    if (m_strValidator.empty())
        return;
    platform::FileHandle note = platform::OpenFile(m_strValidatorPath, platform::OpenMode::CreateNew, true);
    if (!note.IsOpen())
        return;
    const std::string line = m_strValidator + "\n";
    // A note cut short is no worse than none: the next run then starts again.
    bool ok = platform::WriteAll(note.Get(), line.data(), line.size());
    ok = note.Close() && ok;
    if (!ok) {
        platform::RemoveFile(m_strValidatorPath);
        m_strValidator.clear();
    }
}

bool CDownloadFile::Fail()
{
    m_nError = errno;
    return false;
}

void CDownloadFile::SetCheck(DownloadCheck check)
{
    m_check = std::move(check);
    if (!m_check.bDigest)
        m_pDigest.reset();
    else if (!m_pDigest)
        m_pDigest = std::make_unique<CStreamDigest>();
    if (m_pDigest)
        m_pDigest->Reset();
    m_nDigested = 0;
}

bool CDownloadFile::Open(const std::string& targetPath, std::uint64_t& resumeFrom)
{
    Close();
    m_nError = 0;
    m_bCommitted = false;
    m_strContentType.clear();
    m_strRefusal.clear();
    if (m_pDigest)
        m_pDigest->Reset();
    m_nDigested = 0;
    m_strTargetPath = targetPath;
    m_strSidePath = SidePathFor(targetPath);
    m_strValidatorPath = ValidatorPathFor(targetPath);
    m_strValidator.clear();

    // A link at the target is replaced by the new file, never followed.
    const auto target = platform::LinkStatusOf(targetPath);
    const bool targetIsFile = target && target->kind == FileStatus::Kind::Regular;
    if (target && target->kind == FileStatus::Kind::Folder) {
        m_nError = EISDIR;
        return false;
    }
    // A read-only target is not replaced, as the file system of the suite's home refuses.
    if (targetIsFile && (target->permissions & 0200) == 0) {
        m_nError = EACCES;
        return false;
    }

    // Unasked, only a side file whose note vouches for its bytes is resumed from (all of
    // them); the target's bytes never are.
    const bool unasked = resumeFrom == 0;
    const std::string validator = ReadValidator();
    if (unasked && !validator.empty())
        resumeFrom = std::numeric_limits<std::uint64_t>::max();
    if (resumeFrom != 0)
        OpenOwnSideFile();
    if (m_file.IsOpen()) {
        m_strValidator = validator;
    } else {
        if (unasked)
            resumeFrom = 0;
        platform::RemoveFile(m_strValidatorPath);
        // Whatever else is there goes: the body must land in a file of this run's making.
        if (!platform::RemoveFile(m_strSidePath) && platform::LastError() != ENOENT)
            return Fail();
        m_file = platform::OpenFile(m_strSidePath, platform::OpenMode::CreateNew, true);
        if (!m_file.IsOpen())
            return Fail();
        if (resumeFrom != 0 && targetIsFile) {
            if (!SeedFromTarget(std::min(resumeFrom, target->size))) {
                Discard();
                return false;
            }
        }
    }
    const auto present = platform::StatusOfOpenFile(m_file.Get());
    if (!present)
        return Fail();
    // Only bytes that are really there can be resumed from; a gap would corrupt the file.
    resumeFrom = std::min(resumeFrom, present->size);
    if (resumeFrom == 0)
        m_strValidator.clear();
    return true;
}

void CDownloadFile::OpenOwnSideFile()
{
    // Only a plain file of the user's own with no other name is resumed from: anything
    // else (a link, a FIFO, a file planted by someone else) could lead the body elsewhere.
    const auto side = platform::LinkStatusOf(m_strSidePath);
    if (!side || !IsOwnPlainFile(*side))
        return;
    platform::FileHandle file = platform::OpenFile(m_strSidePath, platform::OpenMode::ReadWrite, true);
    if (!file.IsOpen())
        return;
    // The name may have been swapped between the look and the open.
    const auto opened = platform::StatusOfOpenFile(file.Get());
    if (!opened || !IsOwnPlainFile(*opened) || opened->device != side->device || opened->inode != side->inode)
        return;
    m_file = std::move(file);
}

bool CDownloadFile::SeedFromTarget(std::uint64_t length)
{
    const platform::FileHandle in = platform::OpenFile(m_strTargetPath, platform::OpenMode::Read, true);
    if (!in.IsOpen())
        return Fail();
    std::vector<char> buffer(64 * 1024);
    while (length > 0) {
        const std::int64_t got
            = platform::ReadSome(in.Get(), buffer.data(), std::min<std::uint64_t>(length, buffer.size()));
        if (got <= 0)
            break;
        if (!Write(buffer.data(), static_cast<std::size_t>(got)))
            return false;
        length -= static_cast<std::uint64_t>(got);
    }
    return true;
}

bool CDownloadFile::SeekAndSetLength(std::uint64_t offset)
{
    if (!m_file.IsOpen()) {
        m_nError = EBADF;
        return false;
    }
    if (!platform::SeekTo(m_file.Get(), offset))
        return Fail();
    if (!platform::SetFileLength(m_file.Get(), offset))
        return Fail();
    // The bytes kept (a resumed side file's) are read once, so that the digest goes on
    // from them; a cut to nothing, or to what was just written, needs no reading.
    if (m_pDigest && m_nDigested != offset) {
        m_pDigest->Reset();
        m_nDigested = 0;
        if (!m_pDigest->UpdateFromFile(m_file.Get(), offset))
            return Fail();
        m_nDigested = offset;
    }
    return true;
}

bool CDownloadFile::Write(const char* data, std::size_t size)
{
    if (!m_file.IsOpen()) {
        m_nError = EBADF;
        return false;
    }
    if (!platform::WriteAll(m_file.Get(), data, size))
        return Fail();
    if (m_pDigest) {
        m_pDigest->Update(data, size);
        m_nDigested += size;
    }
    m_nUnflushed += size;
    // Start writing the data out while more arrives, so that the sync before the
    // commit has little left to do.
    if (m_nUnflushed >= kFlushChunk) {
        const auto end = platform::CurrentOffset(m_file.Get());
        if (end && *end >= m_nUnflushed)
            platform::StartWriteOut(m_file.Get(), *end - m_nUnflushed, m_nUnflushed);
        m_nUnflushed = 0;
    }
    return true;
}

std::optional<std::uint64_t> CDownloadFile::GetRoom() const
{
    const auto space = m_file.IsOpen() ? platform::SpaceOfOpenFile(m_file.Get()) : std::nullopt;
    if (!space)
        return std::nullopt;
    const std::uint64_t margin = std::min(kMaxMargin, space->total / 64);
    return space->available > margin ? space->available - margin : 0;
}

void CDownloadFile::Close()
{
    if (!m_file.IsOpen())
        return;
    const auto status = platform::StatusOfOpenFile(m_file.Get());
    const bool empty = status && status->size == 0;
    m_file.Close();
    if (empty)
        RemoveSideFiles(m_strTargetPath);
}

bool CDownloadFile::Commit()
{
    if (!m_file.IsOpen()) {
        m_nError = EBADF;
        return false;
    }
    // The data is on the disk before the name points at it, or a crash could leave an
    // empty file where the good old one was; the folder after it, or a crash could take
    // the new name back. A file that is refused or fails is gone, as after any failure.
    m_strRefusal.clear();
    platform::PlacementCheck check;
    if (m_check) {
        DownloadFacts facts;
        facts.strContentType = m_strContentType;
        // A digest of less than the whole file stands for nothing: the check finds none.
        const auto status = platform::StatusOfOpenFile(m_file.Get());
        if (m_pDigest && status && status->size == m_nDigested)
            facts.strSha256 = m_pDigest->FinishHex();
        check = [this, facts = std::move(facts)](int fd, const platform::PlacementTarget& target) {
            m_strRefusal = m_check.verdict(fd, target, facts);
            return m_strRefusal.empty() ? 0 : EBADMSG;
        };
    }
    const int error = CFilePlacement::PlaceFile(std::move(m_file), m_strSidePath, m_strTargetPath, check);
    if (m_pDigest)
        m_pDigest->Reset();
    m_nDigested = 0;
    if (error != 0) {
        m_nError = error;
        RemoveSideFiles(m_strTargetPath);
        return false;
    }
    platform::RemoveFile(m_strValidatorPath);
    // The validator stays with the finished file, for a later look at the server's copy.
    KeepFinishedValidator(m_strTargetPath, m_strValidator);
    m_bCommitted = true;
    return true;
}

void CDownloadFile::Discard()
{
    m_file.Close();
    if (!m_strSidePath.empty())
        RemoveSideFiles(m_strTargetPath);
}
