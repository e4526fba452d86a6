#pragma once

// Help files (.chm) read through the helper program t7chmhost. chmlib trusts the file it
// reads (0.40 has known out-of-bounds reads), so it runs only in that child process, with
// limits on its memory and CPU time; the program talks to it over a socket pair with framed
// messages of bounded size, and each request waits a bounded time. One helper serves many
// open files at once. A helper that dies, hangs or answers nonsense fails the request
// (ChmStatus::Failed) and is replaced at the next one; open handles stay valid across the
// replacement. A help file on which the helper ended twice is marked damaged until the
// file changes (size, time or inode): every request on it answers ChmStatus::Damaged.

#include <cstdint>
#include <string>
#include <vector>

enum class ChmStatus {
    Ok,
    NotFound, // no such object in the help file
    NotHelpFile, // missing, not a regular file, unreadable, or not a help file at all
    Damaged, // the help file ended the helper twice; refused until it changes
    Failed, // the helper failed on this request (crash, time limit, bad answer, no helper)
};

struct ChmObject
{
    std::string strPath; // "/page.htm", as stored in the help file
    std::uint64_t nSize = 0;
};

// What the help file's #SYSTEM (and #WINDOWS) records say. Texts are the stored bytes, in
// the help file's code page.
struct ChmSystemInfo
{
    std::uint32_t dwLcid = 0; // 0 when the file names none
    std::string strTitle;
    std::string strDefaultTopic; // "/index.htm", may be empty
    std::string strContentsFile; // "/toc.hhc", may be empty
    std::string strIndexFile; // "/index.hhk", may be empty
};

class CChmHost final
{
public:
    static constexpr const char* kHostName = "t7chmhost";

    struct Options
    {
        std::string strHostPath; // empty: FindChmHost()
        int nAnswerTimeoutMs = 5000;
    };

    CChmHost();
    explicit CChmHost(Options options);
    ~CChmHost();
    CChmHost(const CChmHost&) = delete;
    CChmHost& operator=(const CChmHost&) = delete;

    // Opens a help file; nHandle stays valid until Close or the end of this object.
    ChmStatus Open(const std::string& strPath, int& nHandle, std::string& strError);
    void Close(int nHandle);

    // One object's bytes. The object's name is matched ignoring ASCII case.
    ChmStatus ReadObject(int nHandle, const std::string& strObject, std::string& bytes, std::string& strError);
    // Every file object (not folders, not the internal "::" and "#"/"$" records).
    ChmStatus ListObjects(int nHandle, std::vector<ChmObject>& objects, std::string& strError);
    ChmStatus ReadSystemInfo(int nHandle, ChmSystemInfo& info, std::string& strError);

    bool IsMarkedDamaged(const std::string& strPath) const;
};

// The helper program: next to the running executable, else, for programs of this build
// tree, in the build's bin folder. Empty when there is none.
std::string FindChmHost();

// "/a/./b/../c.htm" -> "/a/c.htm": a path inside a help file, never above its root; a
// backslash counts as a slash. Always starts with "/".
std::string NormaliseChmPath(const std::string& strPath);
