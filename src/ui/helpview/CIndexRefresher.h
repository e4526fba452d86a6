#pragma once

// Keeps the search index current in the background: one refresh of the index of a folder
// of help files (or of some help files alone) on a thread of its own, reporting its progress
// to the window. Stopping it (or destroying it) cancels the refresh and waits for the thread.

#include <QThread>

#include <atomic>
#include <string>
#include <vector>

class CIndexRefresher final : public QThread
{
    Q_OBJECT
public:
    // files given: those help files alone (CSearchIndex::RefreshFiles).
    CIndexRefresher(std::string strIndexPath, std::string strHelpFolder, QObject* parent = nullptr,
        std::vector<std::string> files = {});
    ~CIndexRefresher() override;

    void Stop();

signals:
    void progress(int nDone, int nTotal, const QString& file);
    // bSucceeded false: strMessage says why.
    void refreshed(bool bSucceeded, int nIndexed, int nSkipped, const QString& message);

protected:
    void run() override;

private:
    std::string m_strIndexPath;
    std::string m_strHelpFolder;
    std::vector<std::string> m_files;
    std::atomic<bool> m_bCancel { false };
};
