/*
 * Runs one index refresh on its own thread with an index object local to run, and passes progress
 * and outcome on as signals.
 */
#include "ui/helpview/CIndexRefresher.h"

#include "core/search/CSearchIndex.h"

CIndexRefresher::CIndexRefresher(std::string strIndexPath, std::string strHelpFolder, QObject* parent)
    : QThread(parent)
    , m_strIndexPath(std::move(strIndexPath))
    , m_strHelpFolder(std::move(strHelpFolder))
{
}

CIndexRefresher::~CIndexRefresher()
{
    // The thread must have ended before the members go, since run uses the paths and the flag.
    Stop();
}

void CIndexRefresher::Stop()
{
    // The flag is not reset, so the object serves one refresh.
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
    const RefreshResult result = index.Refresh(
        [this](const RefreshProgress& step) {
            emit progress(step.nFilesDone, step.nFilesToIndex, QString::fromStdString(step.strCurrentFile));
        },
        &m_bCancel);
    // A cancelled refresh is reported as succeeded, so that stopping shows no error.
    emit refreshed(result.bSucceeded || result.bCancelled, result.nFilesIndexed, result.nFilesSkipped,
        QString::fromStdString(result.strError));
}
