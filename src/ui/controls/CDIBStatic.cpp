/*
 * Reads a bitmap from a file or stream, keeps it both as read and as a decoded image, and paints
 * it centred or fitted over grey. LoadFile opens the file and hands it to Load, which decodes it
 * and repaints at once. The Refresh overloads and ClearArea set m_bPaintShow for one immediate
 * repaint; paintEvent passes it to PaintArea, which places the picture and calls Draw. Mouse and
 * keyboard clicks leave through the same signal.
 */
#include "ui/controls/CDIBStatic.h"

#include "core/controls/DibLayout.h"
#include "platform/Platform.h"
#include "ui/controls/ControlsAccessibility.h"
#include "ui/controls/FocusFrame.h"

#include <QByteArray>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <bit>
#include <cstdlib>
#include <fstream>

CDIBStatic::CDIBStatic(QWidget* parent)
    : QFrame(parent)
{
    InstallControlsAccessibility();
}

CDIBStatic::~CDIBStatic() = default;

bool CDIBStatic::LoadFile(const std::string& path)
{
    const std::string resolved = platform::ResolvePath(path);
    // A folder opens on this system but not as a file: it counts as missing.
    if (!platform::FileCanBeOpened(resolved))
        return false;
    std::ifstream file(resolved, std::ios::binary);
    if (!file)
        return false;
    return Load(file);
}

bool CDIBStatic::Load(std::istream& file)
{
    // The result tells only whether the bitmap was read: pixels that cannot be decoded leave
    // m_image null, and this still returns true.
    const bool bRead = m_dib.Read(file) != 0;
    m_image = bRead ? DecodeDib(m_dib) : QImage();
    RealizeDibPalette(false);
    Refresh();
    return bRead;
}

void CDIBStatic::Refresh()
{
    Refresh(m_dib.IsLoaded());
}

void CDIBStatic::Refresh(bool bShow)
{
    PaintNow(bShow, rect());
}

void CDIBStatic::ClearArea()
{
    PaintNow(false, InnerArea());
}

// Widgets paint only inside their paint event: say what it shows, then run it at once.
void CDIBStatic::PaintNow(bool bShow, const QRect& area)
{
    // repaint() runs paintEvent before it returns, so the flag holds for this one paint and later
    // paints show the picture again. On a hidden widget repaint() does nothing and the request is
    // lost.
    m_bPaintShow = bShow;
    repaint(area);
    m_bPaintShow = true;
}

bool CDIBStatic::RealizeDibPalette(bool)
{
    return !m_dib.IsLoaded();
}

QRect CDIBStatic::InnerArea() const
{
    return contentsRect().adjusted(1, 1, -1, -1);
}

namespace {

// Qt widens a colour channel of n < 8 bits by shifting (31 of 5 bits gives 248); a bitmap
// means the full range (31 gives 255). Maps Qt's values to the rounded full-range ones.
std::array<std::uint8_t, 256> ChannelTable(std::uint32_t mask)
{
    std::array<std::uint8_t, 256> table {};
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    if (mask == 0)
        return table;
    const int shift = std::countr_zero(mask);
    const std::uint32_t levels = (mask >> shift) + 1;
    const int bits = std::popcount(mask);
    // A mask with gaps, such as binary 101, gives 6 here, no power of two, and keeps Qt's values.
    // Channels of 8 bits or more need no widening.
    if (!std::has_single_bit(levels) || bits >= 8)
        return table;
    const std::uint32_t top = levels - 1;
    for (std::uint32_t q = 0; q < 256; ++q) {
        // The shift recovers the stored value. With 5 bits, 128 gives v = 16 and (16 * 255 + 15) /
        // 31 = 132; 248 gives v = 31 and 255. Adding top / 2 rounds to nearest.
        const std::uint32_t v = q >> (8 - bits);
        table[q] = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    }
    return table;
}

void WidenChannels(QImage& image, const CDib& dib)
{
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    if (!dib.GetColorMasks(red, green, blue))
        return;
    const auto r = ChannelTable(red);
    const auto g = ChannelTable(green);
    const auto b = ChannelTable(blue);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgb(r[static_cast<std::size_t>(qRed(p))], g[static_cast<std::size_t>(qGreen(p))],
                b[static_cast<std::size_t>(qBlue(p))]);
        }
    }
}

} // namespace

QImage CDIBStatic::DecodeDib(const CDib& dib)
{
    // Checked on the header alone: the decoder would allocate the whole picture first.
    if (IsPictureTooLarge(static_cast<std::uint32_t>(dib.GetWidth()),
            static_cast<std::uint32_t>(std::abs(static_cast<long long>(dib.GetHeight())))))
        return {};
    const std::vector<std::uint8_t> bytes = dib.FileImage();
    if (bytes.empty())
        return {};
    // fromRawData does not copy, so bytes must stay alive until the decoder has finished.
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QImage image = QImage::fromData(data, "BMP");
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_RGB32);
    WidenChannels(image, dib);
    return image;
}

int CDIBStatic::Draw(QPainter& dc, const QRect& dest, const QRect& src) const
{
    if (!m_dib.IsLoaded() || m_image.isNull() || dest.isEmpty() || src.isEmpty())
        return 0;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Source mode overwrites the target pixels instead of blending with them.
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    int rows = 0;
    if (dest.size() == src.size()) {
        dc.drawImage(dest.topLeft(), m_image, src);
        rows = src.height();
    } else {
        dc.drawImage(dest, m_image, src);
        rows = dest.height();
    }
    dc.restore();
    return rows;
}

void CDIBStatic::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    {
        // The inner block ends this painter before the focus frame is drawn, as a widget takes
        // only one active painter at a time.
        QPainter painter(this);
        PaintArea(painter, m_bPaintShow && m_dib.IsLoaded());
    }
    DrawFocusFrame(*this);
}

void CDIBStatic::SetKeyboardClickable(bool clickable)
{
    // Tab only: a click acts at once and leaves no focus frame behind.
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
}

void CDIBStatic::keyPressEvent(QKeyEvent* event)
{
    if (IsClickKey(*this, *event)) {
        emit clicked();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CDIBStatic::PaintArea(QPainter& painter, bool bShow) const
{
    const QRect inner = InnerArea();
    // The whole inner area is filled first, so the margins round a small or fitted picture are
    // grey too.
    painter.fillRect(inner, QColor(192, 192, 192));
    if (!bShow || inner.isEmpty())
        return;

    // Top-down pictures (negative height) are laid out by their real height.
    const std::uint32_t width = static_cast<std::uint32_t>(m_dib.GetWidth());
    // Widened before abs, because the smallest int has no positive counterpart in an int.
    const std::uint32_t height = static_cast<std::uint32_t>(std::abs(static_cast<long long>(m_dib.GetHeight())));
    // The right and bottom edges are one past the last pixel: left 1 and width 98 give 99, where
    // QRect::right() would give 98.
    const DibRect dest = FitDibToArea(width, height,
        DibRect { inner.left(), inner.top(), inner.left() + inner.width(), inner.top() + inner.height() });
    Draw(painter, QRect(dest.left, dest.top, dest.Width(), dest.Height()),
        QRect(0, 0, static_cast<int>(width), static_cast<int>(height)));
}

void CDIBStatic::mousePressEvent(QMouseEvent* event)
{
    // The click counts on press, not on release. Directly connected slots run before the base
    // handler, so they must not delete this widget.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(event);
}
