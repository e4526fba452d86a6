#pragma once

// The download dialog's animation (clip 133): a sheet of paper flying from a turning
// globe into a folder, 31 frames of 272 x 60 pixels at 15 frames per second, drawn by the
// program on a transparent background so that the dialog's face shows around it.

#include <QImage>

#include <vector>

inline constexpr int kClipFrameCount = 31;
inline constexpr int kClipWidth = 272;
inline constexpr int kClipHeight = 60;
inline constexpr int kClipFramesPerSecond = 15;

// All frames, drawn once and kept.
const std::vector<QImage>& DownloadClipFrames();
