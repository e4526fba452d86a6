/*
 * Plays a range of clip frames by working out the current frame from elapsed time. Open loads the
 * frames, Play sets the range and starts clock and timer, and each tick lets Advance choose the
 * frame that paintEvent draws.
 */
#include "ui/download/CAnimateCtrl.h"

#include "ui/download/DownloadClip.h"
#include "ui/res/Resource.h"

#include <QPainter>

CAnimateCtrl::CAnimateCtrl(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
    // Frames are placed by the elapsed time, so the rate holds even when ticks come late.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CAnimateCtrl::Advance);
}

CAnimateCtrl::~CAnimateCtrl() = default;

bool CAnimateCtrl::Open(int nID)
{
    // Closing first means that an unknown number leaves the control empty.
    Close();
    if (nID != IDR_DOWNLOAD_AVI)
        return false;
    m_frames = DownloadClipFrames();
    m_nFramesPerSecond = kClipFramesPerSecond;
    update();
    return true;
}

void CAnimateCtrl::Close()
{
    Stop();
    m_frames.clear();
    m_nFrame = 0;
    update();
}

bool CAnimateCtrl::Play(int nFrom, int nTo, int nRep)
{
    const int last = GetFrameCount() - 1;
    if (last < 0)
        return false;
    if (nTo < 0 || nTo > last)
        nTo = last;
    if (nFrom < 0 || nFrom > nTo)
        return false;
    m_nFrom = nFrom;
    m_nTo = nTo;
    m_nRep = nRep;
    m_nFrame = nFrom;
    m_clock.start();
    // Half a frame's time between ticks, so no frame is skipped or shown twice as long.
    m_timer.start(500 / m_nFramesPerSecond);
    update();
    return true;
}

void CAnimateCtrl::Stop()
{
    m_timer.stop();
}

void CAnimateCtrl::Advance()
{
    // At 15 frames per second, 400 ms give 6 frames shown so far.
    const qint64 shown = m_clock.elapsed() * m_nFramesPerSecond / 1000;
    const qint64 span = m_nTo - m_nFrom + 1;
    // Frames 0 to 9 played twice end at 20 frames shown, and the last frame stays visible. A
    // negative count skips this test, and the remainder below wraps round the range.
    if (m_nRep >= 0 && shown >= span * m_nRep) {
        m_nFrame = m_nTo;
        Stop();
    } else {
        m_nFrame = m_nFrom + static_cast<int>(shown % span);
    }
    update();
}

void CAnimateCtrl::paintEvent(QPaintEvent*)
{
    if (m_frames.empty())
        return;
    const QImage& frame = m_frames[static_cast<std::size_t>(m_nFrame)];
    QPainter painter(this);
    painter.drawImage(QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
}
