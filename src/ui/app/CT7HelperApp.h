#pragma once

// The application object: runs the main dialog modally and ends the program with it.

class QWidget;

class CT7HelperApp final
{
public:
    // Runs the whole program; returns false, as there is no further message loop.
    bool InitInstance();

    QWidget* m_pMainWnd = nullptr;
};
