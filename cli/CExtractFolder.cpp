/*
 * Turns the names of a help file's objects into paths below one folder and writes their bytes
 * there. RelativePathOf cleans or refuses a name, and Prepare makes the folder itself. Write then
 * goes down the path, with EnsureFolder making or checking each folder on the way, and hands the
 * bytes to PutInPlace. It expects a path that RelativePathOf has cleaned and a folder that Prepare
 * has made, as it looks at neither again.
 */
#include "CExtractFolder.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty path gives one empty part. The
// result therefore has at least one part, which Write relies on when it takes the last one.
std::vector<std::string> SplitPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(std::move(part));
            // A string that was moved from has no specified value, so it is cleared before the
            // next part.
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

std::string SystemError()
{
    return std::strerror(platform::LastError());
}

} // namespace

CExtractFolder::CExtractFolder(std::string strFolder)
    : m_strFolder(std::move(strFolder))
{
    // "out/" and "out" are one folder; "/" stays the root.
    while (m_strFolder.size() > 1 && m_strFolder.back() == '/')
        m_strFolder.pop_back();
}

std::string CExtractFolder::RelativePathOf(std::string_view strName, std::string& strRefusal)
{
    strRefusal.clear();
    // System calls end a path at the first NUL, so the name checked here would not be the one
    // opened.
    if (strName.find('\0') != std::string_view::npos) {
        strRefusal = "the name holds a NUL byte";
        return {};
    }
    std::string relative;
    for (const std::string& part : SplitPath(strName)) {
        if (part.empty() || part == ".")
            continue;
        // Refused wherever it stands, even in "a/../b", which would end up inside the folder.
        if (part == "..") {
            strRefusal = "the name leads out of the folder (..)";
            return {};
        }
        relative += (relative.empty() ? "" : "/") + part;
    }
    if (relative.empty())
        strRefusal = "the name is empty";
    return relative;
}

bool CExtractFolder::Prepare(std::string& strError)
{
    if (m_strFolder.empty()) {
        strError = "no folder named";
        return false;
    }
    // Each missing level in turn; those that are there may be links, as the user named them.
    for (std::size_t slash = m_strFolder.find('/', 1);; slash = m_strFolder.find('/', slash + 1)) {
        // For "/a/b" the levels are "/a" and then "/a/b"; at the last one slash is npos and substr
        // gives the whole path.
        const std::string level = m_strFolder.substr(0, slash);
        // The second IsFolder accepts a folder that another process made after the first look.
        if (!platform::IsFolder(level) && !platform::MakeDirectory(level) && !platform::IsFolder(level)) {
            strError = platform::PathExists(level) ? level + " is not a folder"
                                                   : "the folder " + level + " cannot be made: " + SystemError();
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

CExtractFolder::Outcome CExtractFolder::EnsureFolder(const std::string& path, std::string& strReason)
{
    auto status = platform::LinkStatusOf(path);
    if (!status && platform::LastError() == ENOENT) {
        if (platform::MakeDirectory(path))
            return Outcome::Done;
        // Taken at once, because the next look may change the last error.
        const std::string error = SystemError();
        // Another process may have made it meanwhile: what is there now counts.
        status = platform::LinkStatusOf(path);
        if (!status) {
            strReason = "the folder " + path + " cannot be made: " + error;
            return Outcome::Failed;
        }
    }
    if (!status) {
        strReason = "the folder " + path + " cannot be looked at: " + SystemError();
        return Outcome::Failed;
    }
    if (status->kind == platform::FileStatus::Kind::Link) {
        strReason = path + " is a symbolic link, which is not followed";
        return Outcome::Refused;
    }
    if (status->kind != platform::FileStatus::Kind::Folder) {
        strReason = path + " is there and is not a folder";
        return Outcome::Refused;
    }
    return Outcome::Done;
}

CExtractFolder::Outcome CExtractFolder::Write(
    const std::string& strRelative, std::string_view bytes, std::string& strReason)
{
    const std::vector<std::string> parts = SplitPath(strRelative);
    // An empty start for the root keeps "/" + "sub" from becoming "//sub".
    std::string path = m_strFolder == "/" ? std::string() : m_strFolder;
    // For "a/b/c.htm" this checks a and then a/b; the last part is the file's own name.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        path += "/" + parts[i];
        if (const Outcome outcome = EnsureFolder(path, strReason); outcome != Outcome::Done)
            return outcome;
    }
    path += "/" + parts.back();
    if (const auto status = platform::LinkStatusOf(path)) {
        if (status->kind == platform::FileStatus::Kind::Link) {
            strReason = path + " is a symbolic link, which is not followed";
            return Outcome::Refused;
        }
        if (status->kind != platform::FileStatus::Kind::Regular) {
            strReason = path + (status->kind == platform::FileStatus::Kind::Folder ? " is a folder" : " is not a file");
            return Outcome::Refused;
        }
        // Only the owner's write bit decides; the bits of group and others are not looked at.
        if ((status->permissions & S_IWUSR) == 0) {
            strReason = path + " is read-only and is not replaced";
            return Outcome::Refused;
        }
    }
    std::string error;
    if (!PutInPlace(path, bytes, error)) {
        strReason = error;
        return Outcome::Failed;
    }
    return Outcome::Done;
}

bool CExtractFolder::PutInPlace(const std::string& path, std::string_view bytes, std::string& strError)
{
    return platform::WriteFileReplacing(path, bytes, strError);
}
