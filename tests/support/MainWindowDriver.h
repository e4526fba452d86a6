#pragma once

// Drives the main window in tests: answers the download offer (any other modal window is a
// failure), records documents handed to the desktop (no help viewer is found unless a test
// names one), picks folders (keeping what the picker was asked), and reads the trees,
// labels and buttons.

#include "support/ModalAnswerer.h"
#include "ui/app/CT7HelperDlg.h"
#include "ui/mainwindow/CDlgInfo.h"
#include "ui/res/Resource.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MainWindowDriver final
{
public:
    enum class Offer { Decline, Accept };

    MainWindowDriver()
    {
        m_dlg.SetDocumentOpener([this](const std::string& path) { m_opened.push_back(path); });
        // No help viewer unless a test gives one: a path that cannot exist.
        m_dlg.SetHelpViewer("/dev/null/t7helpview");
        m_dlg.SetFolderPicker([this](const CT7HelperDlg::FolderQuestion& question) {
            m_folderQuestions.push_back(question);
            return m_nextFolder;
        });
    }

    // Shows the window and waits for the end of its set-up pass and of every fill of a tree.
    void Start(Offer answer = Offer::Decline)
    {
        m_offerAnswer = answer;
        m_dlg.show();
        WaitIdle();
    }
    void WaitIdle()
    {
        QTest::qWait(30);
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !m_dlg.IsBusy() && !m_dlg.IsTimerArmed(kSetupTimerId) && !m_dlg.IsFilling(); }, 10000));
    }
    void SetOfferAnswer(Offer answer) { m_offerAnswer = answer; }

    CT7HelperDlg& Dlg() { return m_dlg; }
    QTreeWidget& Tree(int id) { return *static_cast<QTreeWidget*>(m_dlg.GetDlgItem(id)); }
    QPushButton& Button(int id) { return *static_cast<QPushButton*>(m_dlg.GetDlgItem(id)); }
    CColorStaticST& Label(int id) { return *static_cast<CColorStaticST*>(m_dlg.GetDlgItem(id)); }

    // "name[key]" for every item, children indented by two blanks.
    std::vector<std::string> Items(int treeId)
    {
        std::vector<std::string> items;
        QTreeWidget& tree = Tree(treeId);
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* group = tree.topLevelItem(i);
            items.push_back(Describe(group));
            for (int j = 0; j < group->childCount(); ++j)
                items.push_back("  " + Describe(group->child(j)));
        }
        return items;
    }

    // Selects the item with this key, as a click would.
    void Select(int treeId, int key)
    {
        QTreeWidget& tree = Tree(treeId);
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toInt() == key) {
                tree.setCurrentItem(*it);
                return;
            }
        }
        ADD_FAILURE() << "no item with key " << key;
    }

    std::vector<std::string>& Opened() { return m_opened; }
    void SetNextFolder(const std::string& folder) { m_nextFolder = folder; }
    // What the folder picker was asked, each time.
    const std::vector<CT7HelperDlg::FolderQuestion>& FolderQuestions() const { return m_folderQuestions; }
    int Offers() const { return m_offers; }
    const std::string& LastOfferText() const { return m_lastOfferText; }
    COLORREF LastOfferBack() const { return m_lastOfferBack; }

private:
    static std::string Describe(const QTreeWidgetItem* item)
    {
        return item->text(0).toStdString() + "[" + std::to_string(item->data(0, Qt::UserRole).toInt()) + "]";
    }

    void Answer(QDialog& dialog)
    {
        auto* offer = qobject_cast<CDlgInfo*>(&dialog);
        if (!offer) {
            ADD_FAILURE() << "unexpected window " << dialog.metaObject()->className();
            dialog.reject();
            return;
        }
        ++m_offers;
        m_lastOfferText = offer->Message().GetText();
        m_lastOfferBack = offer->Message().GetBackColor();
        ModalAnswerer::Click(*offer, QString::number(m_offerAnswer == Offer::Accept ? IDOK : IDCANCEL));
    }

    CT7HelperDlg m_dlg;
    ModalAnswerer m_answerer { [this](QDialog& dialog) { Answer(dialog); } };
    Offer m_offerAnswer = Offer::Decline;
    int m_offers = 0;
    std::string m_lastOfferText;
    COLORREF m_lastOfferBack = 0;
    std::vector<std::string> m_opened;
    std::string m_nextFolder;
    std::vector<CT7HelperDlg::FolderQuestion> m_folderQuestions;
};
