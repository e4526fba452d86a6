#pragma once

// The small login dialog of a download that a server (401) or proxy (407) answered with
// a request for credentials: where the request comes from, then user name and password,
// OK and Cancel. The password is typed blind and never shown.

#include "core/download/IDownloadDisplay.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

class CLoginDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit CLoginDlg(QWidget* pParent = nullptr);
    ~CLoginDlg() override;

    // Shows the site and realm of request and puts its user name in the field.
    void SetRequest(const LoginRequest& request);
    std::string GetUser() const;
    std::string GetPassword() const;

private:
    QLabel m_prompt;
    QLabel m_siteLabel;
    QLabel m_site;
    QLabel m_realmLabel;
    QLabel m_realm;
    QLabel m_userLabel;
    QLineEdit m_editUser;
    QLabel m_passwordLabel;
    QLineEdit m_editPassword;
    QPushButton m_ok;
    QPushButton m_cancel;
};
