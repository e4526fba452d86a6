// The viewer's search on real help files: hits name their help file by its title, the help
// file shown is searched alone even when it is not installed, the search over the installed
// ones stays theirs, and without an installed folder the help files opened are searched.

#include "support/ChmFixture.h"
#include "support/TempDir.h"
#include "ui/helpview/CHelpViewerWindow.h"
#include "ui/helpview/CIndexRefresher.h"
#include "ui/helpview/CSearchPanel.h"
#include "ui/helpview/WebViewWait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

ChmRecipe Recipe(const std::string& strTitle, const std::string& strPage, const std::string& strText)
{
    ChmRecipe recipe;
    recipe.strTitle = strTitle;
    recipe.strDefaultTopic = "a.htm";
    recipe.pages = { { "a.htm",
        "<html><head><title>" + strPage + "</title></head><body><p>" + strText + "</p></body></html>" } };
    return recipe;
}

class HelpViewerSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strInstalled = m_dir.MakeDir("CHM");
        m_dir.MakeDir("elsewhere");
        ASSERT_FALSE(
            BuildChm(m_dir, Recipe("Rohrleitungen", "Flansche", "Der Flansch dichtet."), "CHM/Rohr.chm").empty());
        m_strOther = BuildChm(m_dir, Recipe("Dichtungen", "Dichtringe", "Ein Flansch braucht einen Dichtring."),
            "elsewhere/Dichtung.chm");
        ASSERT_FALSE(m_strOther.empty());
    }

    std::unique_ptr<CHelpViewerWindow> MakeWindow(const std::string& strFolder)
    {
        CHelpViewerWindow::Options options;
        options.strHelpFolder = strFolder;
        options.strIndexPath = m_dir.Path("index.db");
        auto window = std::make_unique<CHelpViewerWindow>(options);
        window->Search()->SetOpenedIndexPath(m_dir.Path("opened.db"));
        window->resize(900, 600);
        window->show();
        // The refresh may end before a spy could see it: its thread's end is what counts.
        if (window->Refresher()) {
            EXPECT_TRUE(window->Refresher()->wait(kLoadTimeoutMs));
        }
        QCoreApplication::processEvents();
        return window;
    }

    // Opens the help file and waits until the search has it.
    static void Open(CHelpViewerWindow& window, const std::string& strPath, const QString& title)
    {
        QString error;
        ASSERT_TRUE(window.OpenTarget(QString::fromStdString(strPath), &error)) << error.toStdString();
        ASSERT_TRUE(WaitForTitle(window.View(), title));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Search()->IsIndexingOpenedFiles(); }, kLoadTimeoutMs));
    }

    static QStringList Results(CHelpViewerWindow& window)
    {
        CSearchPanel* panel = window.Search();
        if (panel->IsSearching()) {
            QSignalSpy finished(panel, &CSearchPanel::searchFinished);
            EXPECT_TRUE(finished.wait(kLoadTimeoutMs));
        }
        QStringList results;
        for (int i = 0; i < panel->Results()->count(); ++i)
            results << panel->Results()->item(i)->data(Qt::AccessibleTextRole).toString();
        return results;
    }

    static void ChooseScope(CHelpViewerWindow& window, CSearchPanel::Scope scope)
    {
        QComboBox* box = window.Search()->ScopeBox();
        box->setCurrentIndex(box->findData(static_cast<int>(scope)));
    }

    TempDir m_dir;
    std::string m_strInstalled;
    std::string m_strOther;
};

} // namespace

TEST_F(HelpViewerSearchTest, TheHelpFileShownIsSearchedAloneEvenWhenItIsNotInstalled)
{
    auto window = MakeWindow(m_strInstalled);
    window->ShowSearch(QStringLiteral("flansch"));
    EXPECT_EQ(Results(*window), QStringList { QStringLiteral("Flansche — Rohrleitungen") });

    Open(*window, m_strOther, QStringLiteral("Dichtringe"));
    ChooseScope(*window, CSearchPanel::Scope::CurrentFile);
    EXPECT_EQ(Results(*window), QStringList { QStringLiteral("Dichtringe — Dichtungen") });
    EXPECT_EQ(window->Search()->Results()->item(0)->data(Qt::ToolTipRole).toString(),
        QString::fromStdString(std::filesystem::canonical(m_strOther).string()));

    // The hit opens its page, with the word highlighted in the search's colour.
    QListWidget* results = window->Search()->Results();
    emit results->itemActivated(results->item(0));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Dichtringe")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return RunScript(window->View()->page(), "document.querySelectorAll('mark.t7help-hit').length").toInt()
                == 1;
        },
        kLoadTimeoutMs));
    EXPECT_EQ(
        RunScript(window->View()->page(), "getComputedStyle(document.querySelector('mark.t7help-hit')).backgroundColor")
            .toString(),
        QStringLiteral("rgb(196, 225, 255)"));

    // The search over the installed help files is as it was: the file from elsewhere is not
    // among them; the installed file shown is searched alone as well.
    ChooseScope(*window, CSearchPanel::Scope::AllFiles);
    EXPECT_EQ(Results(*window), QStringList { QStringLiteral("Flansche — Rohrleitungen") });
    Open(*window, m_strInstalled + "/Rohr.chm", QStringLiteral("Flansche"));
    ChooseScope(*window, CSearchPanel::Scope::CurrentFile);
    EXPECT_EQ(Results(*window), QStringList { QStringLiteral("Flansche — Rohrleitungen") });
    window->Search()->Search(QStringLiteral("dichtring"));
    EXPECT_TRUE(Results(*window).isEmpty());
}

TEST_F(HelpViewerSearchTest, WithoutAnInstalledFolderTheHelpFilesOpenedAreSearched)
{
    auto window = MakeWindow(m_dir.Path("no-suite/CHM"));
    Open(*window, m_strOther, QStringLiteral("Dichtringe"));
    Open(*window, m_strInstalled + "/Rohr.chm", QStringLiteral("Flansche"));
    window->ShowSearch(QStringLiteral("flansch"));
    EXPECT_EQ(window->Search()->ScopeBox()->currentText(), QStringLiteral("All opened help files"));
    QStringList results = Results(*window);
    results.sort();
    EXPECT_EQ(results,
        (QStringList { QStringLiteral("Dichtringe — Dichtungen"), QStringLiteral("Flansche — Rohrleitungen") }));
    // No word of an index that could not be brought up to date: nothing is installed.
    EXPECT_EQ(window->Search()->Status()->text(), QStringLiteral("2 topics found."));
}
