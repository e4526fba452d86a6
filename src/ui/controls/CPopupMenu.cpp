/*
 * Shows a self-drawn popup menu and delivers the chosen command. Create builds the fonts, pens and
 * images and empties the model, so colours are set before it, items are appended after it, and
 * Track comes last. The model keeps the items, their layout and the result, while this code
 * measures text, places the window and paints. Input handlers ask the model whether the menu is
 * finished and then hide the window; that leads to OnDestroy, which ends a modal wait or posts the
 * command to the owner.
 */
#include "ui/controls/CPopupMenu.h"

#include "ui/controls/CPopupMenuCommandEvent.h"
#include "ui/controls/CPopupMenuWindow.h"
#include "ui/controls/QtColor.h"
#include "ui/res/DialogTemplate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>

namespace {

// A COLORREF holds blue, green and red from the high to the low byte, so 0x0000FFFF is green plus
// red, and 0x00C80000 is blue alone.
constexpr COLORREF kSchemeFrame = 0x0000FFFFu; // yellow
constexpr COLORREF kSchemeBack = 0x00C80000u; // blue 200
constexpr COLORREF kSchemeText = 0x00FFFFFFu; // white
constexpr COLORREF kImageKey = 0x00FF00FFu; // magenta

constexpr int kImageCellWidth = 16;
constexpr int kImageCellHeight = 15;

QPen SolidPen(COLORREF c)
{
    QPen pen(ToQColor(c));
    pen.setWidth(1);
    pen.setCosmetic(true);
    return pen;
}

COLORREF SystemColor(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    return ToColorRef(QApplication::palette().color(group, role));
}

} // namespace

CPopupMenu::CPopupMenu()
{
    // The desktop's menu colours, read once.
    m_clr[kClrFrame] = SystemColor(QPalette::Active, QPalette::WindowText);
    m_clr[kClrBack] = SystemColor(QPalette::Active, QPalette::Window);
    m_clr[kClrText] = SystemColor(QPalette::Active, QPalette::WindowText);
    m_clr[kClrGrayText] = SystemColor(QPalette::Disabled, QPalette::WindowText);
    m_clr[kClrHotText] = SystemColor(QPalette::Active, QPalette::HighlightedText);
    m_clr[kClrHotBar] = SystemColor(QPalette::Active, QPalette::Highlight);
    m_clr[kClrImageKey] = kImageKey;
    m_clr[kClrLight] = SystemColor(QPalette::Active, QPalette::Light);
    m_clr[kClrShadow] = SystemColor(QPalette::Active, QPalette::Dark);
}

CPopupMenu::~CPopupMenu()
{
    // The window is hidden while the menu is still whole, so that OnDestroy can use the model and
    // stop a waiting loop.
    DestroyMenuWindow();
    if (m_pWnd)
        m_pWnd->Detach();
}

void CPopupMenu::ApplyColorScheme()
{
    // Hot and greyed items keep the desktop's colours. After Create this call would change only
    // the item text, which reads m_clr while painting; the pens and brushes are already made.
    m_clr[kClrFrame] = kSchemeFrame;
    m_clr[kClrText] = kSchemeText;
    m_clr[kClrBack] = kSchemeBack;
}

bool CPopupMenu::Create(const QString& strResourceRoot, int nBitmapId)
{
    m_strResourceRoot = strResourceRoot;
    m_nBitmapId = nBitmapId;
    m_model.Clear();

    // "MS Sans Serif" is the dialog font of this desktop; another face is taken by name.
    QFont base
        = m_strFaceName == "MS Sans Serif" ? DialogFont() : QFont(QString::fromStdString(m_strFaceName.substr(0, 31)));
    base.setPointSize(m_nPointSize);
    m_fontNormal = base;
    m_fontNormal.setWeight(QFont::Normal);
    m_fontBold = base;
    m_fontBold.setWeight(QFont::Bold);
    m_nTextHeight = QFontMetrics(m_fontNormal).height();
    m_nBoldTextHeight = QFontMetrics(m_fontBold).height();

    m_penFrame = SolidPen(m_clr[kClrFrame]);
    m_penLight = SolidPen(m_clr[kClrLight]);
    m_penShadow = SolidPen(m_clr[kClrShadow]);
    m_penBack = SolidPen(m_clr[kClrBack]);
    m_brBack = QBrush(ToQColor(m_clr[kClrBack]));
    m_brHot = QBrush(ToQColor(m_clr[kClrHotBar]));

    m_bmpImages = QImage();
    if (m_nBitmapId != -1) {
        // A root of ":" and number 12 give ":/bitmaps/12.bmp". A missing file loads as a null
        // image, and the menu then goes without pictures.
        const QImage strip(QStringLiteral("%1/bitmaps/%2.bmp").arg(m_strResourceRoot).arg(m_nBitmapId));
        if (!strip.isNull()) {
            // Pixels of the key colour stay untouched when a cell is copied.
            m_bmpImages = strip.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = ToQColor(m_clr[kClrImageKey]).rgb();
            for (int y = 0; y < m_bmpImages.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(m_bmpImages.scanLine(y));
                for (int x = 0; x < m_bmpImages.width(); ++x) {
                    // The key from QColor::rgb() is opaque, so the pixel's alpha is forced to 255
                    // for the comparison. A match becomes 0, fully transparent.
                    if ((line[x] | 0xFF000000u) == key)
                        line[x] = 0;
                }
            }
        }
    }
    m_bCreated = true;
    return true;
}

bool CPopupMenu::AppendItem(std::uint32_t nFlags, const char* text, std::uint32_t nCommand, std::int32_t nImage)
{
    return m_model.AppendItem(nFlags, text, nCommand, nImage);
}

bool CPopupMenu::AppendItem(std::uint32_t nFlags, const std::string& text, std::uint32_t nCommand, std::int32_t nImage)
{
    return m_model.AppendItem(nFlags, text.c_str(), nCommand, nImage);
}

void CPopupMenu::AppendSeparator()
{
    m_model.AppendSeparator();
}

int CPopupMenu::MeasureText(const std::string& text, bool bBold) const
{
    return QFontMetrics(bBold ? m_fontBold : m_fontNormal).horizontalAdvance(QString::fromStdString(text));
}

std::uint32_t CPopupMenu::Track(int x, int y, QObject* pOwner, bool bModal, bool bNoCapture)
{
    // Without Create there are no fonts to measure with; the caller gets 0, as when nothing is
    // chosen.
    if (!m_bCreated)
        return 0;
    // A window still open from an earlier Track closes first.
    DestroyMenuWindow();
    if (m_pWnd) {
        m_pWnd->Detach();
        m_pWnd.reset();
    }

    // The layout has to come first: placing and sizing the window both use the width and height it
    // works out.
    m_model.Layout([this](const std::string& text, bool bBold) { return MeasureText(text, bBold); });

    const QPoint requested(x, y);
    // No screen is found for a point outside all of them; the primary one then serves, and without
    // any screen the point is used unchanged.
    QScreen* screen = QGuiApplication::screenAt(requested);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    MenuPoint placed { x, y };
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The area's right and bottom edges are one past the last pixel: x 0 and width 1920 give
        // 1920, where QRect::right() would give 1919.
        placed = CPopupMenuModel::Place({ x, y }, m_model.GetWidth(), m_model.GetHeight(),
            MenuRect { area.x(), area.y(), area.x() + area.width(), area.y() + area.height() });
    }

    // A popup takes the pointer (and the keyboard) while it is open; without the capture
    // the menu is an undecorated tool window that sees only what happens over it.
    const Qt::WindowFlags flags = bNoCapture
        ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint
        : Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    m_pWnd = std::make_unique<CPopupMenuWindow>(this, flags);
    m_pWnd->setGeometry(placed.x, placed.y, m_model.GetWidth(), m_model.GetHeight());
    // Set before show(), because the input handlers and OnDestroy ignore whatever arrives while
    // the flag is false.
    m_bWindowOpen = true;
    m_pWnd->show();
    m_pWnd->activateWindow();
    m_pWnd->setFocus(Qt::PopupFocusReason);

    // The click that opened the menu may still be held down, so the model is told which buttons
    // are pressed at the start.
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    m_model.Open(bNoCapture, buttons.testFlag(Qt::LeftButton), buttons.testFlag(Qt::RightButton));
    m_bModal = bModal;
    m_pOwner = pOwner;
    // A non-modal call returns at once, and 0 says nothing about the choice. The command reaches
    // pOwner later as an event; with a null owner it goes nowhere.
    if (!bModal)
        return 0;

    // Every window of the program keeps working while the menu waits; the loop ends when
    // the window goes, or when the application quits (the window then stays open).
    if (m_bWindowOpen) {
        // Entered only while the window is open: if it had already closed, no OnDestroy would come
        // to end the loop. The loop lives on the stack, so m_pLoop is cleared as soon as exec()
        // returns.
        QEventLoop loop;
        m_pLoop = &loop;
        loop.exec();
        m_pLoop = nullptr;
    }
    return m_model.GetResult();
}

CPopupMenuWindow* CPopupMenu::GetWindow() const
{
    // The window object stays after closing, until the next Track or the destructor, so the flag
    // and not the pointer tells whether the menu is open.
    return m_bWindowOpen ? m_pWnd.get() : nullptr;
}

CPopupMenuWindow* CPopupMenu::OpenMenuWindow()
{
    // Looks through the program's top-level windows rather than at m_pWnd, so it also finds a menu
    // opened by another CPopupMenu.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* window = qobject_cast<CPopupMenuWindow*>(widget);
        if (window && window->isVisible() && window->GetMenu())
            return window;
    }
    return nullptr;
}

void CPopupMenu::DestroyMenuWindow()
{
    // Hiding the window runs OnDestroy through its hide event.
    if (m_bWindowOpen && m_pWnd)
        m_pWnd->hide();
    // Normally OnDestroy has cleared this already. A window that was not visible gets no hide
    // event, and then the flag is cleared here.
    m_bWindowOpen = false;
}

void CPopupMenu::CloseIf(bool bClose)
{
    if (bClose)
        DestroyMenuWindow();
}

void CPopupMenu::OnDestroy()
{
    // Makes closing a one-time step: a second hide event neither posts the command again nor
    // touches the loop.
    if (!m_bWindowOpen)
        return;
    // A popup gives the pointer back as it hides.
    m_bWindowOpen = false;
    m_model.Closed();
    // A modal caller gets the command as Track's return value, so only a non-modal choice is
    // posted. The event is queued, so the owner handles it after the closing is over; Qt deletes
    // it.
    if (!m_bModal && m_model.GetResult() != 0 && m_pOwner)
        QCoreApplication::postEvent(m_pOwner, new CPopupMenuCommandEvent(m_model.GetResult()));
    if (m_pLoop)
        m_pLoop->quit();
}

void CPopupMenu::OnMouseMove(int x, int y)
{
    if (!m_bWindowOpen)
        return;
    // The model answers with the indices to redraw, and only those rows are painted.
    for (const int index : m_model.OnMouseMove(x, y))
        m_pWnd->repaint(ItemRect(index));
}

void CPopupMenu::OnButtonDown(int x, int y)
{
    if (m_bWindowOpen)
        CloseIf(m_model.OnButtonDown(x, y));
}

void CPopupMenu::OnButtonUp(MenuButton button, int x, int y)
{
    if (m_bWindowOpen)
        CloseIf(m_model.OnButtonUp(button, x, y));
}

void CPopupMenu::OnChar(char32_t c)
{
    if (m_bWindowOpen)
        CloseIf(m_model.OnChar(c));
}

bool CPopupMenu::OnKey(int key)
{
    // True means the menu used the key, even if nothing changed on screen; false leaves the key to
    // the caller.
    if (!m_bWindowOpen)
        return false;
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        for (const int index : m_model.MoveHot(key == Qt::Key_Down ? 1 : -1))
            m_pWnd->repaint(ItemRect(index));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CloseIf(m_model.ChooseHot());
        return true;
    case Qt::Key_Escape:
        CloseIf(m_model.Cancel());
        return true;
    default:
        return false;
    }
}

QRect CPopupMenu::ItemRect(int nIndex) const
{
    // The index is not checked here, so it must name an existing item.
    const MenuItem& item = m_model.Items()[static_cast<std::size_t>(nIndex)];
    return QRect(0, item.m_nTop, m_model.GetWidth(), item.m_nHeight);
}

void CPopupMenu::OnPaint(QPainter& painter)
{
    const int width = m_model.GetWidth();
    const int height = m_model.GetHeight();
    painter.fillRect(QRect(0, 0, width, height), m_brBack);
    painter.setPen(m_penFrame);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one column and one row more than its rectangle: for a width of
    // 100, a rectangle of 99 reaches columns 0 to 99.
    painter.drawRect(QRect(0, 0, width - 1, height - 1));
    for (int i = 0; i < static_cast<int>(m_model.Items().size()); ++i)
        DrawItem(painter, i);
}

void CPopupMenu::DrawItem(QPainter& painter, int nIndex) const
{
    const MenuItem& item = m_model.Items()[static_cast<std::size_t>(nIndex)];
    const bool bHot = nIndex == m_model.GetHot();
    const int width = m_model.GetWidth();
    const int top = item.m_nTop;

    if (item.m_nFlags & PMF_SEPARATOR) {
        // The line runs the full width and so meets the frame on both sides.
        painter.setPen(m_penFrame);
        painter.drawLine(0, top + 2, width - 1, top + 2);
        return;
    }

    int left = 3;
    // Without a strip an image index draws nothing; a cell beyond the strip leaves its
    // box empty.
    if (item.m_nImage != -1 && !m_bmpImages.isNull()) {
        // The box spans columns 3 to 20 and 17 rows, just round the 16 by 15 cell. Light edges
        // above and left with dark ones below and right make the hot item look raised; otherwise
        // the back colour wipes the box out.
        painter.setPen(bHot ? m_penLight : m_penBack);
        painter.drawLine(3, top, 20, top);
        painter.drawLine(3, top, 3, top + 16);
        painter.setPen(bHot ? m_penShadow : m_penBack);
        painter.drawLine(20, top, 20, top + 16);
        painter.drawLine(3, top + 16, 20, top + 16);
        // Cells lie side by side: index 2 takes columns 32 to 47, so a strip 48 pixels wide serves
        // indices 0 to 2.
        const QRect cell(kImageCellWidth * item.m_nImage, 0, kImageCellWidth, kImageCellHeight);
        if (item.m_nImage >= 0 && m_bmpImages.rect().contains(cell))
            painter.drawImage(QPoint(4, top + 1), m_bmpImages, cell);
        left = 21;
    }

    // The bar ends at column width - 4 wherever it starts. With a width of 100 and left 3 it is 94
    // wide and covers columns 3 to 96, clear of the frame.
    painter.fillRect(QRect(left, top, width - 4 - left + 1, 17), bHot ? m_brHot : m_brBack);

    const bool bBold = (item.m_nFlags & PMF_BOLD) != 0;
    const int textHeight = bBold ? m_nBoldTextHeight : m_nTextHeight;
    // Hot is tested first, so it wins over greyed when both apply.
    const COLORREF color = bHot        ? m_clr[kClrHotText]
        : (item.m_nFlags & PMF_GRAYED) ? m_clr[kClrGrayText]
                                       : m_clr[kClrText];
    painter.setFont(bBold ? m_fontBold : m_fontNormal);
    painter.setPen(ToQColor(color));
    // Centres the text in the 17-pixel row: a height of 13 starts 2 pixels down. A font taller
    // than the row starts above it and is not clipped.
    const int y = top + (17 - textHeight) / 2;
    // Text starts at column 23 with or without a picture, so that captions line up.
    painter.drawText(QRect(23, y, width, textHeight),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextDontClip,
        QString::fromStdString(item.m_strText));
}
