#pragma once

// The folder that extract writes a help file's objects into. An object's name comes from
// the file, so it is outside input: it becomes a path below the folder only when it stays
// there. Slashes and backslashes separate folders, empty and "." parts go, a leading slash
// is the folder's own root; a name that holds "..", a NUL or nothing after that is refused.
// Nothing is followed out of the folder: a symbolic link along the path, the file's own
// place included, refuses the name (the folder itself, as the user names it, may be one).
// Folders are made as needed. A file that is there is replaced, as hh -decompile does,
// unless it is read-only; a file is put in place whole, never in part.

#include <string>
#include <string_view>

class CExtractFolder final
{
public:
    explicit CExtractFolder(std::string strFolder);

    const std::string& Folder() const { return m_strFolder; }

    // Makes the folder, with those above it, when missing; false with why not.
    bool Prepare(std::string& strError);

    // The object's path below the folder ("sub/page.htm"), or empty with why the name is
    // refused.
    static std::string RelativePathOf(std::string_view strName, std::string& strRefusal);

    enum class Outcome {
        Done,
        Refused, // the path would lead through a link, or it is taken by something else
        Failed, // the system failed (no room, no permission, ...)
    };
    // Writes bytes at strRelative (from RelativePathOf); strReason says why not.
    Outcome Write(const std::string& strRelative, std::string_view bytes, std::string& strReason);

private:
    // The folder at path below the folder, made when missing.
    Outcome EnsureFolder(const std::string& path, std::string& strReason);
    // The one door through which a finished file reaches its place.
    static bool PutInPlace(const std::string& path, std::string_view bytes, std::string& strError);

    std::string m_strFolder;
};
