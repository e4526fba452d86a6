#include "core/catalogue/HelpFileCheck.h"

#include "core/catalogue/CChecksumList.h"
#include "core/help/ChmHost.h"
#include "core/text/Ascii.h"
#include "core/text/LittleEndian.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::optional<platform::PlacementCheck> g_override;

const std::string kNotAHelpFile = "not a help file: ";

// The help-file header: ITSF, version, its own length, ..., the header section and the
// directory (offset and length each), and from version 3 on the offset of the content.
constexpr std::size_t kHeaderV2 = 0x58;
constexpr std::size_t kHeaderV3 = 0x60;
constexpr std::size_t kSection0At = 0x38;
constexpr std::size_t kDirectoryAt = 0x48;
constexpr std::size_t kContentAt = 0x58;
// The header section begins with 0x01FE and gives the length of the whole file at 8.
constexpr std::size_t kSection0Length = 0x18;
constexpr std::uint32_t kSection0Magic = 0x01FE;

// The media type of a Content-Type value: lower case, without its parameters.
std::string MediaType(const std::string& contentType)
{
    return ascii::Lower(std::string(ascii::Trim(std::string_view(contentType).substr(0, contentType.find(';')))));
}

// Types under which servers send help files, or files they cannot name.
bool MayBeAHelpFile(const std::string& mediaType)
{
    return mediaType.empty() || mediaType == "application/octet-stream" || mediaType == "binary/octet-stream"
        || mediaType == "application/vnd.ms-htmlhelp" || mediaType == "application/x-chm";
}

// A range [offset, offset + length) inside a file of size bytes, without overflow.
bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

bool ReadAt(int fd, std::uint64_t offset, unsigned char* buffer, std::size_t size)
{
    return platform::ReadFileAt(fd, offset, buffer, size);
}

// The header of the help file open as fd: empty when it is sound, else why not.
std::string WhyNotItsHeader(int fd, const std::string& contentType)
{
    const auto status = platform::StatusOfOpenFile(fd);
    if (!status)
        return kNotAHelpFile + ("it cannot be read: " + std::string(std::strerror(platform::LastError())));
    const std::uint64_t size = status->size;
    unsigned char header[kHeaderV3] = {};
    const auto head = static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderV2));
    const bool signature = head >= 4 && ReadAt(fd, 0, header, head) && std::memcmp(header, "ITSF", 4) == 0;
    if (!signature) {
        const std::string type = MediaType(contentType);
        if (!MayBeAHelpFile(type))
            return kNotAHelpFile + ("the server sent " + type);
        if (size == 0)
            return kNotAHelpFile + std::string("it is empty");
        return kNotAHelpFile + std::string("it does not begin with the help-file signature ITSF");
    }
    if (head < kHeaderV2)
        return kNotAHelpFile + std::string("it ends inside its header");
    const std::uint32_t version = le::Read32(header + 4);
    const std::uint32_t length = le::Read32(header + 8);
    if ((version != 2 || length != kHeaderV2) && (version != 3 || length != kHeaderV3))
        return kNotAHelpFile + ("its header is of no known version (" + std::to_string(version) + ")");
    if (length == kHeaderV3 && (size < kHeaderV3 || !ReadAt(fd, kHeaderV2, header + kHeaderV2, kHeaderV3 - kHeaderV2)))
        return kNotAHelpFile + std::string("it ends inside its header");
    const std::uint64_t section0 = le::Read64(header + kSection0At);
    const std::uint64_t section0Length = le::Read64(header + kSection0At + 8);
    const std::uint64_t directory = le::Read64(header + kDirectoryAt);
    const std::uint64_t directoryLength = le::Read64(header + kDirectoryAt + 8);
    const std::uint64_t content = length == kHeaderV3 ? le::Read64(header + kContentAt) : directory + directoryLength;
    unsigned char section[kSection0Length] = {};
    unsigned char directoryHead[4] = {};
    if (!Inside(section0, section0Length, size) || !Inside(directory, directoryLength, size) || content > size
        || section0Length < kSection0Length || directoryLength < sizeof directoryHead
        || !ReadAt(fd, section0, section, sizeof section) || !ReadAt(fd, directory, directoryHead, sizeof directoryHead)
        || le::Read32(section) != kSection0Magic || std::memcmp(directoryHead, "ITSP", 4) != 0) {
        return kNotAHelpFile + ("its header is damaged, or the file is cut short (" + std::to_string(size) + " bytes)");
    }
    // The header section knows how long the file is: a file that arrived in part fails here.
    const std::uint64_t recorded = le::Read64(section + 8);
    if (recorded > size) {
        return kNotAHelpFile + "it is cut short: its header gives " + std::to_string(recorded) + " bytes, the file has "
            + std::to_string(size);
    }
    return {};
}

// The reader opens the file and lists its directory: what chmlib cannot read fails here, in
// the helper, not in the program.
std::string WhyTheReaderRefuses(const std::string& path)
{
    if (FindChmHost().empty()) {
        return std::string("cannot be checked: the help-file reader ") + CChmHost::kHostName
            + " was not found beside the program";
    }
    CChmHost host;
    int handle = 0;
    std::string error;
    if (host.Open(path, handle, error) != ChmStatus::Ok)
        return kNotAHelpFile + ("the help-file reader cannot open it (" + error + ")");
    std::vector<ChmObject> objects;
    const ChmStatus listed = host.ListObjects(handle, objects, error);
    host.Close(handle);
    if (listed != ChmStatus::Ok)
        return kNotAHelpFile + ("the help-file reader cannot list its directory (" + error + ")");
    return {};
}

// The digest against the folder's list; empty when they agree or there is no list.
std::string WhyNotListed(const CChecksumList* checksums, const std::string& name, const std::string& digest)
{
    if (!checksums)
        return {};
    const std::string list = CChecksumList::kFileName;
    if (!checksums->GetProblem().empty())
        return "not checked: the server's " + list + " cannot be read (" + checksums->GetProblem() + ")";
    const std::optional<std::string> listed = checksums->DigestOf(name);
    if (!listed)
        return "not listed in the server's " + list;
    if (digest.empty())
        return "not checked: its SHA-256 could not be made";
    if (digest != *listed)
        return "not the file the server lists: its SHA-256 is " + digest + ", " + list + " gives " + *listed;
    return {};
}

} // namespace

platform::PlacementCheck InstalledHelpFileCheck()
{
    if (g_override)
        return *g_override;
    return {};
}

void OverrideInstalledHelpFileCheck(std::optional<platform::PlacementCheck> check)
{
    g_override = std::move(check);
}

std::string WhyNotAHelpFile(int fd, const std::string& path, const std::string& contentType)
{
    std::string reason = WhyNotItsHeader(fd, contentType);
    if (reason.empty())
        reason = WhyTheReaderRefuses(path);
    return reason;
}

DownloadCheck DownloadedHelpFileCheck(std::shared_ptr<const CChecksumList> checksums, const std::string& name)
{
    DownloadCheck check;
    check.bDigest = checksums && checksums->GetProblem().empty() && checksums->DigestOf(name).has_value();
    check.verdict = [checksums = std::move(checksums), name](
                        int fd, const platform::PlacementTarget& target, const DownloadFacts& facts) {
        // The cheap looks first: the reader is a process of its own.
        std::string reason = WhyNotItsHeader(fd, facts.strContentType);
        if (reason.empty())
            reason = WhyNotListed(checksums.get(), name, facts.strSha256);
        if (reason.empty())
            reason = WhyTheReaderRefuses(target.strTemp);
        return reason;
    };
    return check;
}
