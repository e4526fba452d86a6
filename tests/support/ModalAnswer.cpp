/*
 * Polls from the Qt event loop every 10 ms until a modal widget is active, then hands it to the
 * callback once. The timers also run inside exec(), so the call must come before the window opens.
 */
#include "support/ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

void Poll(std::shared_ptr<std::function<void(QWidget*)>> answer, std::shared_ptr<QElapsedTimer> clock, int timeoutMs)
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        (*answer)(modal);
        return;
    }
    // Checked after the window, so one found late is still answered. After the limit the answer is
    // dropped silently.
    if (clock->elapsed() > timeoutMs)
        return;
    QTimer::singleShot(10, [answer, clock, timeoutMs] { Poll(answer, clock, timeoutMs); });
}

} // namespace

void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs)
{
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(answer));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QTimer::singleShot(0, [shared, clock, timeoutMs] { Poll(shared, clock, timeoutMs); });
}

void ClickInNextModal(const char* buttonText, int timeoutMs)
{
    const QString text = QString::fromUtf8(buttonText);
    AnswerNextModal([text](QWidget* modal) {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            // The match is exact, including any "&" in the text; without one nothing is clicked.
            if (button->text() == text) {
                button->click();
                return;
            }
        }
    }, timeoutMs);
}
