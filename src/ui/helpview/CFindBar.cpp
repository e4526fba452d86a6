/*
 * Searches the page given by SetPage and shows the match count. Typing, Enter and the two
 * arrow-like buttons all end in FindNext, which starts the search; the count arrives later in a
 * callback. Without a page FindNext does nothing.
 */
#include "ui/helpview/CFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

CFindBar::CFindBar(QWidget* parent)
    : QWidget(parent)
    , m_pText(new QLineEdit(this))
    , m_pResult(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(tr("Find:"), this);
    label->setBuddy(m_pText);
    auto* previous = new QToolButton(this);
    auto* next = new QToolButton(this);
    auto* close = new QToolButton(this);
    previous->setText(tr("Previous"));
    next->setText(tr("Next"));
    close->setText(tr("Close"));
    previous->setToolTip(tr("Previous match (Shift+F3)"));
    next->setToolTip(tr("Next match (F3)"));
    close->setAccessibleName(tr("Close the find bar"));
    m_pText->setAccessibleName(tr("Find in page"));
    m_pText->setClearButtonEnabled(true);
    layout->addWidget(label);
    layout->addWidget(m_pText, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_pResult);
    layout->addWidget(close);
    // Searches on each change of the text, so emptying the field also comes through here and takes
    // FindNext's path for empty text.
    connect(m_pText, &QLineEdit::textChanged, this, [this] { FindNext(false); });
    connect(m_pText, &QLineEdit::returnPressed, this, [this] { FindNext(false); });
    connect(previous, &QToolButton::clicked, this, [this] { FindNext(true); });
    connect(next, &QToolButton::clicked, this, [this] { FindNext(false); });
    connect(close, &QToolButton::clicked, this, &CFindBar::Close);
    setVisible(false);
}

// The earlier text stays but is selected, so typing replaces it. No search starts until the text
// changes or the user asks for one.
void CFindBar::Open()
{
    setVisible(true);
    m_pText->setFocus();
    m_pText->selectAll();
}

void CFindBar::Close()
{
    // Searching for an empty string ends the search and removes the highlighting from the page.
    if (m_pPage)
        m_pPage->findText(QString());
    m_pResult->clear();
    setVisible(false);
}

void CFindBar::FindNext(bool bBackward)
{
    if (!m_pPage)
        return;
    const QString text = m_pText->text();
    if (text.isEmpty()) {
        m_pPage->findText(QString());
        m_pResult->clear();
        return;
    }
    // The callback runs after this method has returned, possibly when the bar is already
    // destroyed. The QPointer becomes null with the label, and the callback captures nothing else
    // of the bar.
    QPointer<QLabel> result = m_pResult;
    m_pPage->findText(text, bBackward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
        [result](const QWebEngineFindTextResult& found) {
            if (!result)
                return;
            // The third of seven matches reads "3 of 7".
            result->setText(found.numberOfMatches() == 0
                    ? CFindBar::tr("No matches")
                    : CFindBar::tr("%1 of %2").arg(found.activeMatch()).arg(found.numberOfMatches()));
        });
}

void CFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}
