#pragma once

// Reads and writes one INI file by the rules of the Windows profile functions
// (GetPrivateProfileStringA / WritePrivateProfileStringA), since the suite's own programs
// write these files with them:
// - section and key names match ignoring ASCII case and the white space around them;
// - a line is "[section]" or "key=value"; lines starting with ';' are comments; keys
//   before the first section belong to no section;
// - the first section of a name is the section, its first line of a key is the key;
// - a value loses its surrounding white space and one matching pair of " or ' quotes,
//   and is cut to 254 characters (a 255-character buffer), as is the default text,
//   which also loses its trailing blanks;
// - a key present with an empty value reads as empty, not as the default.
// The file is read fresh on every call, since other programs write it.
//
// WriteString changes only the line it must: the key's line, or a new line after the last
// line of its section, or the section and key at the end of the file. Every other byte stays
// as it was; new lines end as the file's first line does (CRLF or LF), and CRLF in a new
// file, as the Windows functions write. The file is replaced atomically (a temporary file in
// its folder renamed over it, with the old file's permission bits), so a failed write leaves
// the old file whole. Writes that cannot be done are ignored, as on Windows: a read-only file
// (no owner write permission), a missing folder, a file that cannot be read, and names or
// values that would add lines to the file (CR or LF anywhere, ']' in a section, '=' in a key,
// a key starting with ';' or '[') or empty names.
//
// A file that is a symbolic link is read through the link but never written through it,
// nor is the link replaced: an administrator who points the installation's file at one of
// their own keeps it as they wrote it. Such writes are not stored; the object keeps their
// keys for a caller that tells the user why.

#include <string>
#include <vector>

class CIniFile
{
public:
    CIniFile() = default;
    virtual ~CIniFile() = default;

    int ReadInt(const std::string& section, const std::string& key, int nDefault);
    std::string ReadString(const std::string& section, const std::string& key, const std::string& strDefault);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    // The keys ("SECTION/KEY", each once, in the order written) that WriteString did not store
    // since the last call because the file is a symbolic link; the list starts empty again.
    std::vector<std::string> TakeWritesRefusedAtLink();

    std::string m_strDefault;
    std::string m_strFileName;

private:
    std::vector<std::string> m_refusedAtLink;
};
