#include "ui/controls/CDIBStatic.h"

#include "core/controls/DibLayout.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>
#include <fstream>

CDIBStatic::CDIBStatic(QWidget* parent)
    : QFrame(parent)
{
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

QImage CDIBStatic::DecodeDib(const CDib& dib)
{
    const std::vector<std::uint8_t> bytes = dib.FileImage();
    if (bytes.empty())
        return {};
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
        static_cast<qsizetype>(bytes.size()));
    QImage image = QImage::fromData(data, "BMP");
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

int CDIBStatic::Draw(QPainter& dc, const QRect& dest, const QRect& src) const
{
    if (!m_dib.IsLoaded() || m_image.isNull() || dest.isEmpty() || src.isEmpty())
        return 0;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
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
    QPainter painter(this);
    PaintArea(painter, m_bPaintShow && m_dib.IsLoaded());
}

void CDIBStatic::PaintArea(QPainter& painter, bool bShow) const
{
    const QRect inner = InnerArea();
    painter.fillRect(inner, QColor(192, 192, 192));
    if (!bShow || inner.isEmpty())
        return;

    // Top-down pictures (negative height) are laid out by their real height.
    const std::uint32_t width = static_cast<std::uint32_t>(m_dib.GetWidth());
    const std::uint32_t height = static_cast<std::uint32_t>(std::abs(static_cast<long long>(m_dib.GetHeight())));
    const DibRect dest = FitDibToArea(width, height,
        DibRect {inner.left(), inner.top(), inner.left() + inner.width(), inner.top() + inner.height()});
    Draw(painter, QRect(dest.left, dest.top, dest.Width(), dest.Height()),
        QRect(0, 0, static_cast<int>(width), static_cast<int>(height)));
}

void CDIBStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(event);
}
