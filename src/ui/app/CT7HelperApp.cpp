#include "ui/app/CT7HelperApp.h"

#include "ui/app/CT7HelperDlg.h"

bool CT7HelperApp::InitInstance()
{
    CT7HelperDlg dlg;
    m_pMainWnd = &dlg;
    dlg.exec(); // the result is not used
    m_pMainWnd = nullptr;
    return false;
}
