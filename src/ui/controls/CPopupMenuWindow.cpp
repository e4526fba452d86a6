/*
 * Turns Qt's window events into calls on the owning CPopupMenu, with positions in window
 * coordinates. Each handler first tests the menu pointer, which Detach clears, so an event that
 * comes later has no effect on the menu. Mouse and key events are accepted here whether or not the
 * menu acted on them.
 */
#include "ui/controls/CPopupMenuWindow.h"

#include "ui/controls/CPopupMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CPopupMenuWindow::CPopupMenuWindow(CPopupMenu* pMenu, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
    , m_pMenu(pMenu)
{
    setObjectName(QString::fromLatin1(CPopupMenu::WindowClassName()));
    setAttribute(Qt::WA_NoMouseReplay);
    // Qt does not clear the window before a paint, so OnPaint has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

CPopupMenuWindow::~CPopupMenuWindow() = default;

void CPopupMenuWindow::paintEvent(QPaintEvent*)
{
    if (!m_pMenu)
        return;
    QPainter painter(this);
    m_pMenu->OnPaint(painter);
}

void CPopupMenuWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pMenu) {
        const QPoint pos = event->position().toPoint();
        m_pMenu->OnMouseMove(pos.x(), pos.y());
    }
    event->accept();
}

void CPopupMenuWindow::mousePressEvent(QMouseEvent* event)
{
    // Not the base class: a Qt popup would close itself on a press outside by its own rules.
    if (m_pMenu && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        const QPoint pos = event->position().toPoint();
        m_pMenu->OnButtonDown(pos.x(), pos.y());
    }
    event->accept();
}

void CPopupMenuWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pMenu && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        const QPoint pos = event->position().toPoint();
        m_pMenu->OnButtonUp(event->button() == Qt::LeftButton ? MenuButton::Left : MenuButton::Right, pos.x(), pos.y());
    }
    event->accept();
}

void CPopupMenuWindow::keyPressEvent(QKeyEvent* event)
{
    // Not the base class either: a Qt popup would close on Escape by its own rules.
    if (m_pMenu && m_pMenu->OnKey(event->key())) {
        event->accept();
        return;
    }
    const QString text = event->text();
    if (m_pMenu && !text.isEmpty()) {
        // UCS-4 gives one value per character, even where QString needs a surrogate pair.
        const QList<uint> characters = text.toUcs4();
        for (const uint c : characters) {
            // Tested again for each character, since Detach may be called while an earlier one is
            // handled.
            if (!m_pMenu)
                break;
            m_pMenu->OnChar(static_cast<char32_t>(c));
        }
    }
    event->accept();
}

void CPopupMenuWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_pMenu)
        m_pMenu->OnDestroy();
}
