/*
 * Opens the search index and refreshes it inside run(), emitting refreshed once on either way out.
 * The cancel flag is the state shared between threads: Stop sets it, and the refresh gets a
 * pointer to it.
 */
#include "ui/helpview/CIndexRefresher.h"

#include "core/search/CSearchIndex.h"

CIndexRefresher::CIndexRefresher(
    std::string strIndexPath, std::string strHelpFolder, QObject* parent, std::vector<std::string> files)
    : QThread(parent)
    , m_strIndexPath(std::move(strIndexPath))
    , m_strHelpFolder(std::move(strHelpFolder))
    , m_files(std::move(files))
{
}

CIndexRefresher::~CIndexRefresher()
{
    // A QThread must not be destroyed while it runs, and run() uses these members, so the wait
    // comes first.
    Stop();
}

void CIndexRefresher::Stop()
{
    m_bCancel = true;
    wait();
}

void CIndexRefresher::run()
{
    CSearchIndex index;
    std::string strError;
    if (!index.Open(m_strIndexPath, m_strHelpFolder, strError)) {
        emit refreshed(false, 0, 0, QString::fromStdString(strError));
        return;
    }
    const auto report = [this](const RefreshProgress& step) {
        emit progress(step.nFilesDone, step.nFilesToIndex, QString::fromStdString(step.strCurrentFile));
    };
    const RefreshResult result
        = m_files.empty() ? index.Refresh(report, &m_bCancel) : index.RefreshFiles(m_files, report, &m_bCancel);
    // A cancelled refresh is reported as a success.
    emit refreshed(result.bSucceeded || result.bCancelled, result.nFilesIndexed, result.nFilesSkipped,
        QString::fromStdString(result.strError));
}
