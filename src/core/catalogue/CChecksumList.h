#pragma once

// The list of checksums that a folder of help files on a server may hold, SHA256SUMS, in the
// form sha256sum writes and reads: a line per file with its SHA-256 in hex, a blank, a blank
// or '*' (read as binary) and its name; a name with a backslash or a line end in it is
// written escaped ("\\", "\n") on a line that starts with a backslash. The tagged lines of
// sha256sum --tag, "SHA256 (name) = digest", are read as well. A list with a line of any
// other form cannot be read: whether the file sought was on that line cannot be told.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CChecksumList final
{
public:
    static constexpr const char* kFileName = "SHA256SUMS";
    // More than a list of every help file of a suite ever takes.
    static constexpr std::size_t kMaxSize = 4 * 1024 * 1024;

    // Reads a list. False, with the reason in GetProblem, when a line has another form or a
    // name is listed with two digests.
    bool Parse(std::string_view text);
    // Why the last Parse failed; empty when it did not.
    const std::string& GetProblem() const { return m_strProblem; }
    // Parse on the file at path; a file that cannot be read, or is larger than kMaxSize,
    // fails as a list that cannot be read.
    bool ParseFile(const std::string& path);

    // The digest (lower-case hex) listed for name: its own line, else the one digest of the
    // lines whose names match it ignoring ASCII case (as a server that matches names so
    // serves them); nullopt when none does.
    std::optional<std::string> DigestOf(const std::string& name) const;

    // Lists digest (hex) for name, in place of any digest it had.
    void Set(const std::string& name, const std::string& digest);
    bool IsEmpty() const { return m_entries.empty(); }
    std::size_t Size() const { return m_entries.size(); }
    // The list as sha256sum writes it, sorted by name.
    std::string Text() const;

private:
    struct Entry
    {
        std::string strName;
        std::string strDigest; // lower case
    };

    bool Fail(std::size_t line, const std::string& what);

    std::vector<Entry> m_entries;
    std::string m_strProblem;
};
