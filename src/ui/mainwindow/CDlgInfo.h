#pragma once

// A small modal message dialog with a coloured message area and two buttons; the main
// window uses it to offer the download list when no help-file source was found.

#include "ui/controls/CColorStaticST.h"
#include "ui/mainwindow/InfoRequest.h"

#include <QDialog>

class CDlgInfo final : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgInfo(QWidget* pParent = nullptr);
    ~CDlgInfo() override;

    void SetRequest(InfoRequest* pRequest) { m_pRequest = pRequest; }
    // IDOK (1) for OK, IDCANCEL (2) for Cancel, Escape or the close box.
    int DoModal();

    CColorStaticST& Message() { return m_message; }

    void reject() override;

protected:
    bool OnInitDialog();

private:
    CColorStaticST m_message;
    InfoRequest* m_pRequest = nullptr;
};
