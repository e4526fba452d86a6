#pragma once

// Records, while it lives, the steps that every file placement of the process takes (the test
// seam of CFilePlacement), and makes the renames onto chosen targets fail. Each step is one
// line: "file" (one file's data flushed), "filesystem" (a file system flushed), "rename
// <target>" and "folder <folder>" (a folder's renames made to last).

#include "platform/CFilePlacement.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RecordingPlacementProbe final : public CFilePlacement::IProbe
{
public:
    RecordingPlacementProbe() { CFilePlacement::SetProbe(this); }
    ~RecordingPlacementProbe() override { CFilePlacement::SetProbe(nullptr); }
    RecordingPlacementProbe(const RecordingPlacementProbe&) = delete;
    RecordingPlacementProbe& operator=(const RecordingPlacementProbe&) = delete;

    // The rename onto target fails with error (0: it no longer does).
    void FailRenameTo(const std::string& target, int error)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_faults[target] = error;
    }

    std::vector<std::string> Steps() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_steps;
    }

    std::size_t Count(const std::string& step) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::size_t>(std::count(m_steps.begin(), m_steps.end(), step));
    }

    void Clear()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.clear();
    }

    void Flushed(bool fileSystem, const std::string&) override { Add(fileSystem ? "filesystem" : "file"); }

    int BeforeRename(const std::string&, const std::string& target) override
    {
        Add("rename " + target);
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto fault = m_faults.find(target);
        return fault == m_faults.end() ? 0 : fault->second;
    }

    void FolderFlushed(const std::string& folder) override { Add("folder " + folder); }

private:
    void Add(std::string step)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back(std::move(step));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_steps;
    std::map<std::string, int> m_faults;
};
