#pragma once

// The top-level window of an open popup menu. It owns no state: like a window procedure
// that finds its object through the window's user data, it hands every event to its
// CPopupMenu, which paints it and decides. Hiding it in any way closes the menu.

#include <QWidget>

class CPopupMenu;

class CPopupMenuWindow final : public QWidget
{
    Q_OBJECT

public:
    CPopupMenuWindow(CPopupMenu* pMenu, Qt::WindowFlags flags);
    ~CPopupMenuWindow() override;

    CPopupMenu* GetMenu() const { return m_pMenu; }
    // The menu object goes: events that still arrive are dropped.
    void Detach() { m_pMenu = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CPopupMenu* m_pMenu;
};
