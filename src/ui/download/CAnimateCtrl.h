#pragma once

// An animation control: opens the program's clip by its resource number and plays a
// range of its frames at the clip's own rate, centred in the control and drawn over the
// parent's background (the control paints no background of its own).

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <vector>

class CAnimateCtrl final : public QWidget
{
    Q_OBJECT

public:
    explicit CAnimateCtrl(QWidget* parent = nullptr);
    ~CAnimateCtrl() override;

    // Loads clip nID; false (and nothing loaded) for a clip the program does not have.
    bool Open(int nID);
    void Close();
    // Plays frames nFrom to nTo (-1: the last) nRep times (-1: without end) from nFrom.
    bool Play(int nFrom, int nTo, int nRep);
    void Stop();

    bool IsOpen() const { return !m_frames.empty(); }
    bool IsPlaying() const { return m_timer.isActive(); }
    int GetCurrentFrame() const { return m_nFrame; }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Advance();

    std::vector<QImage> m_frames;
    int m_nFramesPerSecond = 15;
    int m_nFrom = 0;
    int m_nTo = 0;
    int m_nRep = 0;
    int m_nFrame = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
