/*
 * Checks the frames of the download clip as images, then plays the clip in the animation control.
 * Frames advance only while the event loop runs, so the playing test waits with qWait and gives up
 * after five seconds. It goes through the states in order: nothing open, opened, playing, stopped,
 * and a limited run.
 */
#include "ui/download/CAnimateCtrl.h"

#include "ui/download/DownloadClip.h"
#include "ui/res/Resource.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

TEST(CAnimateCtrlTest, ClipHasThirtyOneDistinctFramesOnATransparentGround)
{
    const std::vector<QImage>& frames = DownloadClipFrames();
    ASSERT_EQ(frames.size(), 31u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].size(), QSize(272, 60)) << i;
        EXPECT_EQ(qAlpha(frames[i].pixel(0, 0)), 0) << i;
        EXPECT_EQ(qAlpha(frames[i].pixel(271, 59)), 0) << i;
        // Neighbouring frames are compared, so a clip that stands still anywhere fails at that
        // frame's number.
        if (i > 0) {
            EXPECT_NE(frames[i], frames[i - 1]) << i;
        }
    }
    // The dialog's animation area is lower than the clip: nothing is drawn in the rows it cuts.
    for (const QImage& frame : frames) {
        for (int x = 0; x < frame.width(); ++x) {
            // Rows 0 to 5 and 55 to 59 must be empty, which leaves rows 6 to 54 for the picture.
            for (int y : { 0, 1, 2, 3, 4, 5, 55, 56, 57, 58, 59 })
                ASSERT_EQ(qAlpha(frame.pixel(x, y)), 0) << x << "," << y;
        }
    }
}

TEST(CAnimateCtrlTest, PlaysTheOpenedClipUntilStopped)
{
    CAnimateCtrl animation;
    EXPECT_FALSE(animation.Play(0, -1, -1)); // nothing open
    EXPECT_FALSE(animation.Open(999));
    ASSERT_TRUE(animation.Open(IDR_DOWNLOAD_AVI));
    EXPECT_EQ(animation.GetFrameCount(), 31);
    EXPECT_FALSE(animation.IsPlaying());

    ASSERT_TRUE(animation.Play(0, -1, -1));
    EXPECT_TRUE(animation.IsPlaying());
    QElapsedTimer clock;
    clock.start();
    while (animation.GetCurrentFrame() == 0 && clock.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_GT(animation.GetCurrentFrame(), 0);

    animation.Stop();
    EXPECT_FALSE(animation.IsPlaying());
    const int stopped = animation.GetCurrentFrame();
    // Long enough for a timer that was still running to show another frame.
    QTest::qWait(200);
    EXPECT_EQ(animation.GetCurrentFrame(), stopped);

    // A limited number of rounds ends on the last frame.
    ASSERT_TRUE(animation.Play(28, 30, 1));
    clock.restart();
    while (animation.IsPlaying() && clock.elapsed() < 5000)
        QTest::qWait(10);
    // Frames 28, 29 and 30 are played once; the control stops by itself and stays on 30.
    EXPECT_EQ(animation.GetCurrentFrame(), 30);
}
