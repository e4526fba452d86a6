/*
 * Lays out a fixed-size dialog in dialog units and fills it from an InfoRequest just before it is
 * shown. Call SetRequest before DoModal; the dialog keeps just the pointer, so the request must
 * still exist then.
 */
#include "ui/mainwindow/CDlgInfo.h"

#include "ui/res/DialogTemplate.h"
#include "ui/res/Resource.h"

#include <QPushButton>

CDlgInfo::CDlgInfo(QWidget* pParent)
    : QDialog(pParent)
    , m_message(this)
{
    // Template 131: 311 x 138 units, empty title, OK and Cancel below a framed message.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString());
    setFont(DialogFont());
    // The units are worked out from the dialog's font, so the font has to be set first.
    const DialogUnits units(font());
    setFixedSize(units.Size(311, 138));

    auto* ok = new QPushButton(this);
    // OnInitDialog finds the buttons by these names, so the two places must agree.
    ok->setObjectName(QString::number(IDOK));
    ok->setGeometry(units.Rect(7, 111, 129, 20));
    ok->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QString::number(IDCANCEL));
    cancel->setGeometry(units.Rect(177, 111, 129, 20));
    // Return presses OK even while Cancel has the focus.
    cancel->setAutoDefault(false);
    m_message.setObjectName(QString::number(IDC_INFO_MESSAGE));
    m_message.setGeometry(units.Rect(7, 7, 297, 97));
    m_message.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setTabOrder(ok, cancel);

    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CDlgInfo::~CDlgInfo() = default;

int CDlgInfo::DoModal()
{
    OnInitDialog();
    return exec();
}

void CDlgInfo::reject()
{
    // QDialog sends Escape and the close box here; its own reject would end with 0 instead of
    // IDCANCEL.
    done(IDCANCEL);
}

bool CDlgInfo::OnInitDialog()
{
    if (!m_pRequest)
        return true;
    findChild<QPushButton*>(QString::number(IDOK))->setText(QString::fromStdString(m_pRequest->strOkText));
    findChild<QPushButton*>(QString::number(IDCANCEL))->setText(QString::fromStdString(m_pRequest->strCancelText));
    m_message.setText(QString::fromStdString(m_pRequest->strMessage));
    m_message.SetBackgroundColor(m_pRequest->crBack);
    findChild<QPushButton*>(QString::number(IDOK))->setFocus();
    return true;
}
