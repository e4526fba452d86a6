#pragma once

// The program's own popup menu: a borderless top-level window, drawn item by item in
// colours of the program's choosing, that reports the command the user chose. The item
// list, the layout and every rule about the pointer and keys live in CPopupMenuModel;
// this class owns the fonts, pens, brushes and the window, and runs the modal loop.
//
// Use: construct; ApplyColorScheme() if wanted; Create(); AppendItem()/AppendSeparator();
// Track(). A modal Track runs a nested event loop and returns the chosen command, or 0
// when the menu was dismissed; the window is closed when it returns. A Track that is not
// modal returns 0 at once and later posts a CPopupMenuCommandEvent to the owner when a
// command is chosen. With the capture (noCapture false) the window is a Qt popup: it
// receives every press, also over other windows, and no press reaches what lies under it.
//
// Driving a tracked menu from a test: a modal Track blocks, so arm a QTimer::singleShot
// before calling it; in the callback OpenMenuWindow() gives the open menu window (it is
// also the visible top-level widget named "fpmMenuClass"). Send it synthetic events in
// menu-window coordinates through its QWindow, as the window system would, e.g.
//     QWindow* w = CPopupMenu::OpenMenuWindow()->windowHandle();
//     QTest::mouseMove(w, QPoint(30, 30));
//     QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(30, 30));
//     QTest::keyClick(w, 'd');
//     QTest::keyClick(w, Qt::Key_Down); QTest::keyClick(w, Qt::Key_Return);
// A point outside the window (negative or beyond its size) stands for a press elsewhere
// on the screen. Item rows: Model().Items()[i].m_nTop + 1 to m_nTop + 15.

#include "core/controls/CPopupMenuModel.h"
#include "core/controls/ColorRef.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class CPopupMenuWindow;
class QEventLoop;
class QObject;
class QPainter;

class CPopupMenu final
{
public:
    // Colour slots of m_clr.
    enum ColorSlot {
        kClrFrame = 0, // window frame and separator lines
        kClrBack = 1, // background, bar of an item that is not hot
        kClrText = 2, // text of a normal item
        kClrGrayText = 3, // text of a greyed item
        kClrHotText = 4, // text of the hot item
        kClrHotBar = 5, // bar of the hot item
        kClrImageKey = 6, // transparent colour of the image strip
        kClrLight = 7, // light edge of a hot item's image frame
        kClrShadow = 8, // shadow edge of that frame
        kColorSlots = 9
    };

    CPopupMenu();
    ~CPopupMenu();
    CPopupMenu(const CPopupMenu&) = delete;
    CPopupMenu& operator=(const CPopupMenu&) = delete;

    // Yellow frame, white text on blue. Call it before Create, which makes the pens and brushes.
    void ApplyColorScheme();
    // strResourceRoot stands where Windows has the module instance: the image strip is
    // read from "<root>/bitmaps/<nBitmapId>.bmp" (":" for the program's own resources);
    // -1 or a missing file means no strip. Empties the item list and rebuilds the fonts,
    // pens and brushes. Always true.
    bool Create(const QString& strResourceRoot = QStringLiteral(":"), int nBitmapId = -1);
    bool AppendItem(std::uint32_t nFlags, const char* text, std::uint32_t nCommand, std::int32_t nImage);
    bool AppendItem(std::uint32_t nFlags, const std::string& text, std::uint32_t nCommand, std::int32_t nImage);
    void AppendSeparator();
    // (x, y) in screen coordinates, moved to stay inside the work area of the screen
    // there. Returns 0 when Create has not been called.
    std::uint32_t Track(int x, int y, QObject* pOwner, bool bModal, bool bNoCapture);

    const CPopupMenuModel& Model() const { return m_model; }
    COLORREF GetColor(int nSlot) const { return m_clr[nSlot]; }
    // The window while the menu is open, else null.
    CPopupMenuWindow* GetWindow() const;
    // The window of any open popup menu of the program, or null.
    static CPopupMenuWindow* OpenMenuWindow();
    static const char* WindowClassName() { return "fpmMenuClass"; }

private:
    friend class CPopupMenuWindow;

    // What the window hands on.
    void OnPaint(QPainter& painter);
    void OnMouseMove(int x, int y);
    void OnButtonDown(int x, int y);
    void OnButtonUp(MenuButton button, int x, int y);
    void OnChar(char32_t c);
    // Arrows, Return and Escape; false for any other key.
    bool OnKey(int key);
    void OnDestroy();

    void DrawItem(QPainter& painter, int nIndex) const;
    QRect ItemRect(int nIndex) const;
    void DestroyMenuWindow();
    void CloseIf(bool bClose);
    int MeasureText(const std::string& text, bool bBold) const;

    QString m_strResourceRoot;
    int m_nBitmapId = -1;
    CPopupMenuModel m_model;
    std::string m_strFaceName = "MS Sans Serif";
    int m_nPointSize = 8;
    COLORREF m_clr[kColorSlots];
    int m_nTextHeight = 0;
    int m_nBoldTextHeight = 0;
    std::unique_ptr<CPopupMenuWindow> m_pWnd;
    bool m_bWindowOpen = false;
    QPointer<QObject> m_pOwner;
    bool m_bModal = false;
    QEventLoop* m_pLoop = nullptr;

    bool m_bCreated = false;
    QFont m_fontNormal;
    QFont m_fontBold;
    QPen m_penFrame;
    QPen m_penLight;
    QPen m_penShadow;
    QPen m_penBack;
    QBrush m_brBack;
    QBrush m_brHot;
    QImage m_bmpImages;
};
