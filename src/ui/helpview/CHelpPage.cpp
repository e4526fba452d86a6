/*
 * Decides which navigations the help page may follow. Web and mail links are refused here and, if
 * clicked in the main frame, handed on by signal; other addresses are left to the interceptor's
 * rule. Links that want a new window are sent back into the same page through a short-lived
 * catcher.
 */
#include "ui/helpview/CHelpPage.h"

#include "ui/helpview/CHelpRequestInterceptor.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace {

// A page that only catches the address a new-window link wanted and hands it back.
class CNewWindowCatcher final : public QWebEnginePage
{
public:
    CNewWindowCatcher(QWebEngineProfile* profile, QWebEnginePage* target)
        : QWebEnginePage(profile, target)
        , m_target(target)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        QPointer<QWebEnginePage> target = m_target;
        // Loads the address only after this call has returned. The lambda holds its own copies,
        // since the catcher may be gone by then.
        QTimer::singleShot(0, target, [target, url] {
            if (target)
                target->setUrl(url);
        });
        deleteLater();
        return false;
    }

private:
    QWebEnginePage* m_target;
};

} // namespace

bool CHelpPage::IsExternalLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

bool CHelpPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (IsExternalLink(url)) {
        // Emitting from inside this call has crashed Qt WebEngine: queue it.
        if (type == NavigationTypeLinkClicked && isMainFrame)
            QMetaObject::invokeMethod(
                this, [this, url] { emit externalLinkClicked(url); }, Qt::QueuedConnection);
        return false;
    }
    return CHelpRequestInterceptor::IsAllowed(url);
}

QWebEnginePage* CHelpPage::createWindow(WebWindowType)
{
    // The catcher deletes itself on its first navigation; as a child of this page it goes with the
    // page if none comes.
    return new CNewWindowCatcher(profile(), this);
}
