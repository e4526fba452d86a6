#pragma once

// Answers the modal dialogs that open while it lives, as a user would: the answer runs
// for each one once its own loop has started, so that a click ends it as a real click
// does. The one way the window tests answer message boxes and the download offer.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

class ModalAnswerer final : public QObject
{
public:
    using Answer = std::function<void(QDialog& dialog)>;

    explicit ModalAnswerer(Answer answer)
        : m_answer(std::move(answer))
    {
        qApp->installEventFilter(this);
    }
    ~ModalAnswerer() override { qApp->removeEventFilter(this); }
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // Clicks the dialog's button with this object name.
    static void Click(QDialog& dialog, const QString& objectName)
    {
        auto* button = dialog.findChild<QPushButton*>(objectName);
        ASSERT_NE(button, nullptr) << objectName.toStdString();
        button->click();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isModal())
            return false;
        const QPointer<QDialog> shown(dialog);
        QTimer::singleShot(0, dialog, [this, shown] {
            if (shown && shown->isVisible())
                m_answer(*shown);
        });
        return false;
    }

private:
    Answer m_answer;
};
