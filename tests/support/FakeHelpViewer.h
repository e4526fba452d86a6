#pragma once

// A stand-in for the help viewer t7helpview in tests: a shell script that records each start
// in a folder beside it (one file per process id: what its standard input is, then its
// arguments, NUL-separated), then ends. Held, it waits until released, so that a test can
// look at the running process.

#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

struct FakeViewerStart
{
    pid_t pid = -1;
    std::string strStdin; // where its descriptor 0 leads: "/dev/null"
    std::vector<std::string> args;
};

class FakeHelpViewer final
{
public:
    // The script as dir/relative ("bin/t7helpview").
    FakeHelpViewer(const TempDir& dir, const std::string& relative)
        : m_strProgram(dir.Path(relative))
        , m_strRecords(m_strProgram + ".starts")
        , m_strHold(m_strProgram + ".hold")
    {
        std::filesystem::create_directories(m_strRecords);
        dir.Write(relative,
            "#!/bin/sh\n"
            "d=\"$0.starts\"\n"
            "{ readlink /proc/$$/fd/0; printf '\\000'; printf '%s\\000' \"$@\"; } > \"$d/.tmp.$$\"\n"
            "mv \"$d/.tmp.$$\" \"$d/$$\"\n"
            "while [ -e \"$0.hold\" ]; do sleep 0.05; done\n");
        ::chmod(m_strProgram.c_str(), 0755);
    }
    ~FakeHelpViewer() { Release(); }
    FakeHelpViewer(const FakeHelpViewer&) = delete;
    FakeHelpViewer& operator=(const FakeHelpViewer&) = delete;

    const std::string& Program() const { return m_strProgram; }

    // Starts from now on wait in the script until Release.
    void Hold() const { TempDirWrite(m_strHold); }
    void Release() const
    {
        std::error_code error;
        std::filesystem::remove(m_strHold, error);
    }

    // The starts recorded so far, oldest first.
    std::vector<FakeViewerStart> Starts() const
    {
        std::vector<std::pair<std::filesystem::file_time_type, FakeViewerStart>> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_strRecords, error)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            FakeViewerStart start;
            start.pid = static_cast<pid_t>(std::stol(name));
            const std::string record = ReadWholeFile(entry.path().string());
            std::vector<std::string> fields;
            std::size_t begin = 0;
            for (std::size_t end; (end = record.find('\0', begin)) != std::string::npos; begin = end + 1)
                fields.push_back(record.substr(begin, end - begin));
            if (!fields.empty()) {
                // readlink's own line end comes before the first NUL.
                start.strStdin = fields[0];
                while (!start.strStdin.empty() && start.strStdin.back() == '\n')
                    start.strStdin.pop_back();
                start.args.assign(fields.begin() + 1, fields.end());
            }
            found.emplace_back(std::filesystem::last_write_time(entry.path(), error), start);
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<FakeViewerStart> starts;
        for (auto& item : found)
            starts.push_back(std::move(item.second));
        return starts;
    }

    // Waits up to ten seconds for count starts in all; the starts then recorded.
    std::vector<FakeViewerStart> WaitForStarts(std::size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<FakeViewerStart> starts = Starts();
        while (starts.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            starts = Starts();
        }
        return starts;
    }

private:
    static void TempDirWrite(const std::string& path) { std::ofstream(path) << "hold"; }

    std::string m_strProgram;
    std::string m_strRecords;
    std::string m_strHold;
};
