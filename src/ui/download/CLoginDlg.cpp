/*
 * Builds a fixed-size form that asks for a user name and a password, laid out in dialog units. A
 * caller fills it through SetRequest, runs it, and then reads the two getters. These read the edit
 * fields directly and know nothing of how the dialog ended, so the caller has to check for
 * acceptance first.
 */
#include "ui/download/CLoginDlg.h"

#include "ui/res/DialogTemplate.h"

CLoginDlg::CLoginDlg(QWidget* pParent)
    : QDialog(pParent)
    , m_prompt(QStringLiteral("Please type your user name and password."), this)
    , m_siteLabel(QStringLiteral("Site:"), this)
    , m_site(this)
    , m_realmLabel(QStringLiteral("Realm:"), this)
    , m_realm(this)
    , m_userLabel(QStringLiteral("&User Name"), this)
    , m_editUser(this)
    , m_passwordLabel(QStringLiteral("&Password"), this)
    , m_editPassword(this)
    , m_ok(QStringLiteral("OK"), this)
    , m_cancel(QStringLiteral("Cancel"), this)
{
    setWindowTitle(QStringLiteral("Enter Network Password"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Must come before the units are made: they are computed from font(), and a later font change
    // would leave every rectangle below measured for the old one.
    setFont(DialogFont());

    // A template in dialog units, as the program's other dialogs have.
    const DialogUnits units(font());
    setFixedSize(units.Size(220, 112));
    m_prompt.setGeometry(units.Rect(7, 7, 206, 10));
    m_siteLabel.setGeometry(units.Rect(7, 22, 50, 10));
    m_site.setGeometry(units.Rect(60, 22, 153, 10));
    m_realmLabel.setGeometry(units.Rect(7, 35, 50, 10));
    m_realm.setGeometry(units.Rect(60, 35, 153, 10));
    m_userLabel.setGeometry(units.Rect(7, 52, 50, 10));
    m_editUser.setGeometry(units.Rect(60, 50, 153, 13));
    m_passwordLabel.setGeometry(units.Rect(7, 70, 50, 10));
    m_editPassword.setGeometry(units.Rect(60, 68, 153, 13));
    m_ok.setGeometry(units.Rect(106, 91, 50, 14));
    m_cancel.setGeometry(units.Rect(163, 91, 50, 14));

    // Names from servers are shown as they are, never read as markup.
    m_site.setTextFormat(Qt::PlainText);
    m_realm.setTextFormat(Qt::PlainText);
    // The & in the label marks its mnemonic, and the buddy is what receives the focus: Alt+U leads
    // to the user name, Alt+P to the password.
    m_userLabel.setBuddy(&m_editUser);
    m_passwordLabel.setBuddy(&m_editPassword);
    m_editPassword.setEchoMode(QLineEdit::Password);
    m_ok.setDefault(true);
    setTabOrder(&m_editUser, &m_editPassword);
    setTabOrder(&m_editPassword, &m_ok);
    setTabOrder(&m_ok, &m_cancel);
    connect(&m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_editUser.setFocus();
}

CLoginDlg::~CLoginDlg() = default;

// Empties the password field, so a dialog used for a second request does not offer what was typed
// for the first one.
void CLoginDlg::SetRequest(const LoginRequest& request)
{
    m_siteLabel.setText(request.bProxy ? QStringLiteral("Proxy:") : QStringLiteral("Site:"));
    m_site.setText(QString::fromStdString(request.strSite));
    m_realm.setText(QString::fromStdString(request.strRealm));
    m_editUser.setText(QString::fromStdString(request.strUser));
    m_editPassword.clear();
}

std::string CLoginDlg::GetUser() const
{
    return m_editUser.text().toStdString();
}

std::string CLoginDlg::GetPassword() const
{
    return m_editPassword.text().toStdString();
}
