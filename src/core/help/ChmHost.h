#pragma once

// Help files (.chm) read through the helper program t7chmhost. chmlib trusts the file it
// reads (0.40 has known out-of-bounds reads), so it runs only in that child process, with
// limits on its memory and CPU time, confined to reading the files the program opens and
// passes to it (core/ipc/Confinement.h); the program talks to it over a socket pair with framed
// messages of bounded size, and each request waits a bounded time. One helper serves many
// open files at once. A helper that dies, hangs or answers nonsense fails the request
// (ChmStatus::Failed) and is replaced at the next one; open handles stay valid across the
// replacement. A help file on which the helper ended twice is marked damaged until the
// file changes (size, time or inode): every request on it answers ChmStatus::Damaged.

#include "core/data/FileIdentity.h"
#include "core/ipc/CHelperProcess.h"
#include "platform/Platform.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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
    std::string strHomeTopic; // the Home button's topic, from the default window; may be empty
    std::string strContentsFile; // "/toc.hhc", may be empty
    std::string strIndexFile; // "/index.hhk", may be empty
};

// One object serves one thread at a time.
class CChmHost final
{
public:
    static constexpr const char* kHostName = "t7chmhost";
    // A help file is refused after the helper ended this many times on it.
    static constexpr int kFileFailureLimit = 2;

    struct Options
    {
        std::string strHostPath; // empty: FindChmHost()
        int nAnswerTimeoutMs = 5000;
        std::vector<std::string> arguments; // given to the helper after the socket argument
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
    // Many objects of one file, in order. Several requests go out before the first answer
    // is read, so the helper reads the next objects while onObject handles one. onObject gets
    // each object's index in objects, its status (Ok, NotFound, or what the helper said) and
    // its bytes (or, when not Ok, the error text); it must not use this host, and returning
    // false stops the reading. The result is Ok when every object was handed over or
    // onObject stopped; otherwise it fails as ReadObject does, and no further object comes.
    using ObjectHandler = std::function<bool(std::size_t nIndex, ChmStatus status, std::string& bytes)>;
    ChmStatus ReadObjects(
        int nHandle, const std::vector<std::string>& objects, const ObjectHandler& onObject, std::string& strError);
    // Every file object (not folders, not the internal "::" and "#"/"$" records).
    ChmStatus ListObjects(int nHandle, std::vector<ChmObject>& objects, std::string& strError);
    ChmStatus ReadSystemInfo(int nHandle, ChmSystemInfo& info, std::string& strError);

    bool IsMarkedDamaged(const std::string& strPath) const;

    // How often a helper ended or was stopped while it had a request, how many were
    // started, and the running one (-1 when none). For tests and benchmarks.
    int GetHelperFailures() const { return m_nHelperFailures; }
    int GetHelperStarts() const { return m_nHelperStarts; }
    pid_t GetHelperProcessId() const { return m_helper.ProcessId(); }

private:
    struct OpenFile
    {
        std::string strPath; // as the caller named it, for messages
        std::string strFullPath; // what the helper opens and failures are kept under
        std::uint32_t dwHeaderLcid = 0;
        std::uint32_t nHelperHandle = 0;
        int nHelperGeneration = -1; // the helper that has it open; -1: none
    };
    struct Failures
    {
        FileIdentity identity; // the file as it was when it ended a helper
        int nCount = 0;
    };

    ChmStatus StartHelper(std::string& strError);
    void StopHelper();
    // Sends a request and waits for the answer (whole, or split after the answer's head).
    // On failure the helper is stopped, the failure counted against the file, and strError
    // says what happened while doing what.
    ChmStatus Exchange(const OpenFile& file, const std::string& request, const std::string& strDoing,
        std::string* pHead, std::string& answer, std::string& strError);
    // A failed exchange (strFailure as CHelperProcess words it), counted against the file.
    ChmStatus HelperFailed(const OpenFile& file, const std::string& strFailure, std::string& strError);
    // Stops a helper whose answer could not be read, counting it against the file.
    ChmStatus BadAnswer(const OpenFile& file, const std::string& strDoing, std::string& strError);
    void CountFailure(const std::string& strFullPath);
    bool IsDamaged(const std::string& strFullPath) const;
    // The same, with the message that says so.
    bool IsDamaged(const OpenFile& file, std::string& strError) const;
    // The helper running and the file open in it; with a status other than Ok when not.
    ChmStatus Prepare(int nHandle, OpenFile*& pFile, std::string& strError);
    // Sends the open file (opened here when handle is not) to the running (or a new) helper.
    ChmStatus OpenInHelper(OpenFile& file, platform::FileHandle handle, std::string& strError);

    Options m_options;
    CHelperProcess m_helper;
    int m_nGeneration = 0; // counts helpers started, so that files know when to reopen
    int m_nHelperFailures = 0;
    int m_nHelperStarts = 0;
    int m_nLastHandle = 0;
    std::map<int, OpenFile> m_files;
    std::map<std::string, Failures> m_failures;
};

// The helper program (FindHelperProgram). Empty when there is none.
std::string FindChmHost();

// "/a/./b/../c.htm" -> "/a/c.htm": a path inside a help file, never above its root; a
// backslash counts as a slash. Always starts with "/".
std::string NormaliseChmPath(const std::string& strPath);
