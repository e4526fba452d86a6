#pragma once

// Find in page: a bar under the page with the text to find, next and previous, and how many
// matches there are. Escape closes it.

#include <QWidget>

class QLabel;
class QLineEdit;
class QWebEnginePage;

class CFindBar final : public QWidget
{
    Q_OBJECT
public:
    explicit CFindBar(QWidget* parent = nullptr);

    void SetPage(QWebEnginePage* page) { m_pPage = page; }
    void Open();
    void Close();
    void FindNext(bool bBackward);
    QLineEdit* Text() const { return m_pText; }
    QLabel* Result() const { return m_pResult; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWebEnginePage* m_pPage = nullptr;
    QLineEdit* m_pText;
    QLabel* m_pResult;
};
