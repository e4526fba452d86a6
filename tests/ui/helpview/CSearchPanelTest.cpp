// The Search tab on a source that holds every search until the test lets it go: typing
// goes on while a search runs, the text is searched as it is typed, only the answer to the
// latest text is shown, the scope chooses the help files, and a hit names its help file by
// its title and opens with the terms the index matched.

#include "ui/helpview/CSearchPanel.h"

#include "support/GatedSearchSource.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kAnswerTimeoutMs = 30000;

class SearchPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { MakePanel(""); }

    // A panel on the installed folder strFolder ("": none), whose source answers hits in
    // strFile.
    void MakePanel(
        const std::string& strFolder, const std::string& strFile = "a.chm", const std::string& strFileTitle = {})
    {
        m_pPanel.reset();
        m_pPanel = std::make_unique<CSearchPanel>(
            "", strFolder, [](const std::string& strHitFile, const std::string& strPath) {
                return QUrl(QStringLiteral("test://") + QString::fromStdString(strHitFile + strPath));
            });
        m_pPanel->SetOpenedIndexPath(m_dir.Path("cache/opened.db"));
        m_pPanel->SetSourceFactory([this, strFile, strFileTitle](std::string&) -> std::unique_ptr<ISearchSource> {
            return std::make_unique<CGatedSearchSource>(m_gate, strFile, strFileTitle);
        });
        m_pPanel->resize(300, 400);
        m_pPanel->show();
    }

    // Lets every search go and waits for the answer to the latest text.
    bool WaitForAnswer()
    {
        m_gate.Open(100);
        QSignalSpy finished(m_pPanel.get(), &CSearchPanel::searchFinished);
        return !m_pPanel->IsSearching() || finished.wait(kAnswerTimeoutMs);
    }

    bool IsEnabled(CSearchPanel::Scope scope) const
    {
        QComboBox* box = m_pPanel->ScopeBox();
        const auto* model = qobject_cast<QStandardItemModel*>(box->model());
        return model && model->item(box->findData(static_cast<int>(scope)))->isEnabled();
    }

    void TearDown() override
    {
        EXPECT_FALSE(m_gate.GaveUp()) << "the panel waited for a search";
        m_gate.Open(100);
        m_pPanel.reset();
    }

    // Types the text into the search box as a user does, then Return.
    void Type(const QString& text)
    {
        QLineEdit* query = m_pPanel->Query();
        query->clear();
        QTest::keyClicks(query, text);
        QTest::keyClick(query, Qt::Key_Return);
    }

    QStringList Titles() const
    {
        QStringList titles;
        for (int i = 0; i < m_pPanel->Results()->count(); ++i)
            titles << m_pPanel->Results()->item(i)->data(Qt::AccessibleTextRole).toString();
        return titles;
    }

    TempDir m_dir;
    CSearchGate m_gate { false };
    std::unique_ptr<CSearchPanel> m_pPanel;
};

} // namespace

TEST_F(SearchPanelTest, TypingGoesOnWhileASearchRunsAndOnlyTheLastTextIsAnswered)
{
    QSignalSpy finished(m_pPanel.get(), &CSearchPanel::searchFinished);
    Type(QStringLiteral("p"));
    // The source holds the first search; the user types on meanwhile.
    EXPECT_EQ(m_gate.WaitForAsked(1), std::vector<std::string> { "p" });
    for (const char* text : { "pu", "pum", "pump" }) {
        Type(QString::fromLatin1(text));
        EXPECT_TRUE(m_pPanel->IsSearching());
        EXPECT_EQ(m_pPanel->Status()->text(), QStringLiteral("Searching…"));
        EXPECT_EQ(m_pPanel->Results()->count(), 0);
    }
    EXPECT_EQ(m_pPanel->Query()->text(), QStringLiteral("pump"));
    // The held search is told to stop; let go, its answer is not shown, and the texts typed
    // over are never searched.
    m_gate.WaitForCancelsSeen(1);
    m_gate.Open();
    EXPECT_EQ(m_gate.WaitForAsked(2), (std::vector<std::string> { "p", "pump" }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pPanel->Results()->count(), 0);
    EXPECT_TRUE(finished.isEmpty());
    m_gate.Open();
    ASSERT_TRUE(finished.wait(kAnswerTimeoutMs));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toString(), QStringLiteral("pump"));
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("pump — a.chm") });
    EXPECT_FALSE(m_pPanel->IsSearching());
    EXPECT_EQ(m_pPanel->Status()->text(), QStringLiteral("1 topic found."));
}

TEST_F(SearchPanelTest, AnAnswerOvertakenOnItsWayIsDropped)
{
    QSignalSpy finished(m_pPanel.get(), &CSearchPanel::searchFinished);
    m_pPanel->Search(QStringLiteral("first"));
    m_gate.WaitForAsked(1);
    m_gate.Open();
    // The worker has answered "first" once it asks the source about "second"; that answer
    // waits in the event queue, behind the newer question.
    m_pPanel->Search(QStringLiteral("second"));
    m_gate.WaitForAsked(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(m_pPanel->Results()->count(), 0);
    EXPECT_TRUE(m_pPanel->IsSearching());
    m_gate.Open();
    ASSERT_TRUE(finished.wait(kAnswerTimeoutMs));
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("second — a.chm") });
}

TEST_F(SearchPanelTest, ClearingTheTextForgetsTheSearch)
{
    QSignalSpy finished(m_pPanel.get(), &CSearchPanel::searchFinished);
    m_pPanel->Search(QStringLiteral("held"));
    m_gate.WaitForAsked(1);
    m_pPanel->Search(QString());
    EXPECT_FALSE(m_pPanel->IsSearching());
    EXPECT_TRUE(m_pPanel->Status()->text().isEmpty());
    m_gate.Open();
    // The next search shows its own answer and nothing of the forgotten one.
    m_pPanel->Search(QStringLiteral("next"));
    m_gate.Open();
    ASSERT_TRUE(finished.wait(kAnswerTimeoutMs));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("next — a.chm") });
}

TEST_F(SearchPanelTest, AHitShowsItsPartsAndOpensWithTheMatchedTerms)
{
    QSignalSpy finished(m_pPanel.get(), &CSearchPanel::searchFinished);
    m_gate.Open();
    m_pPanel->Search(QStringLiteral("<b>&"));
    ASSERT_TRUE(finished.wait(kAnswerTimeoutMs));
    ASSERT_EQ(m_pPanel->Results()->count(), 1);
    // Page text is text, never markup.
    EXPECT_EQ(m_pPanel->Results()->item(0)->data(CSearchPanel::kItemHtmlRole).toString(),
        QStringLiteral("<b>&lt;b&gt;&amp;</b> <small>— a.chm</small><br>about <b>&lt;b&gt;&amp;</b>"));

    QSignalSpy activated(m_pPanel.get(), &CSearchPanel::hitActivated);
    emit m_pPanel->Results()->itemActivated(m_pPanel->Results()->item(0));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().at(0).toUrl(), QUrl(QStringLiteral("test://a.chm/a.htm")));
    const auto terms = activated.first().at(1).value<std::vector<MatchedTerm>>();
    EXPECT_EQ(terms, (std::vector<MatchedTerm> { { "<b>&", { "<b>&" }, false, false } }));
}

TEST_F(SearchPanelTest, AnIndexThatCannotBeOpenedIsNamed)
{
    m_pPanel->SetSourceFactory([](std::string& strError) -> std::unique_ptr<ISearchSource> {
        strError = "no index here";
        return nullptr;
    });
    QSignalSpy finished(m_pPanel.get(), &CSearchPanel::searchFinished);
    m_pPanel->Search(QStringLiteral("pump"));
    ASSERT_TRUE(finished.wait(kAnswerTimeoutMs));
    EXPECT_EQ(m_pPanel->Status()->text(), QStringLiteral("The search index cannot be opened: no index here"));
    EXPECT_EQ(m_pPanel->Results()->count(), 0);
}

TEST_F(SearchPanelTest, TheTextIsSearchedOnceTypingPausesAndReturnDoesNotWait)
{
    QSignalSpy finished(m_pPanel.get(), &CSearchPanel::searchFinished);
    // Keys typed one after another, with no pause between them: nothing is asked yet.
    QTest::keyClicks(m_pPanel->Query(), QStringLiteral("pump"));
    EXPECT_FALSE(m_pPanel->IsSearching());
    EXPECT_TRUE(m_gate.Asked().empty());
    // The pause: the text as it stands is asked, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_gate.Asked().empty(); }, kAnswerTimeoutMs));
    EXPECT_EQ(m_gate.Asked(), std::vector<std::string> { "pump" });
    EXPECT_TRUE(m_pPanel->IsSearching());

    // Typing on while that search is held: the held one is told to stop at the first key,
    // before any pause, and its answer is never shown; the new text is asked after the next
    // pause, and the answer shown is the one to the latest text.
    QTest::keyClicks(m_pPanel->Query(), QStringLiteral(" curve"));
    // Waited for without running the event loop, where the pause would end.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    while (m_gate.CancelsSeen() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(m_gate.CancelsSeen(), 1);
    EXPECT_EQ(m_gate.Asked().size(), 1U);
    m_gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gate.Asked().size() == 2; }, kAnswerTimeoutMs));
    EXPECT_EQ(m_gate.Asked(), (std::vector<std::string> { "pump", "pump curve" }));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(m_pPanel->Results()->count(), 0);
    EXPECT_EQ(m_pPanel->Status()->text(), QStringLiteral("Searching…"));
    m_gate.Open();
    ASSERT_TRUE(finished.wait(kAnswerTimeoutMs));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toString(), QStringLiteral("pump curve"));
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("pump curve — a.chm") });

    // Return asks at once, before any pause; erasing the text forgets the search at once.
    QTest::keyClicks(m_pPanel->Query(), QStringLiteral("s"));
    QTest::keyClick(m_pPanel->Query(), Qt::Key_Return);
    EXPECT_EQ(m_gate.WaitForAsked(3).back(), "pump curves");
    m_pPanel->Query()->selectAll();
    QTest::keyClick(m_pPanel->Query(), Qt::Key_Backspace);
    EXPECT_FALSE(m_pPanel->IsSearching());
    EXPECT_EQ(m_pPanel->Results()->count(), 0);
    EXPECT_TRUE(m_pPanel->Status()->text().isEmpty());
}

TEST_F(SearchPanelTest, TheScopeChoosesTheHelpFilesSearched)
{
    const std::string installed = m_dir.MakeDir("CHM");
    MakePanel(installed);
    QComboBox* scope = m_pPanel->ScopeBox();
    EXPECT_EQ(scope->currentText(), QStringLiteral("All installed help files"));
    // No help file shown: there is none to search alone.
    EXPECT_FALSE(IsEnabled(CSearchPanel::Scope::CurrentFile));
    m_pPanel->Search(QStringLiteral("pump"));
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(m_gate.Scopes().back(), SearchScope::Every());

    // An installed help file shown: searched alone in its scope, not indexed again.
    const std::string shown = installed + "/pumps.chm";
    m_pPanel->SetCurrentFile(QString::fromStdString(shown), QStringLiteral("Pumps"));
    EXPECT_TRUE(IsEnabled(CSearchPanel::Scope::CurrentFile));
    EXPECT_FALSE(m_pPanel->IsIndexingOpenedFiles());
    scope->setCurrentIndex(scope->findData(static_cast<int>(CSearchPanel::Scope::CurrentFile)));
    EXPECT_EQ(scope->currentText(), QStringLiteral("This help file"));
    EXPECT_EQ(scope->itemData(scope->currentIndex(), Qt::ToolTipRole).toString(), QStringLiteral("Pumps"));
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(m_gate.Scopes().back(), SearchScope::Files({ shown }));

    // Another tab, with a help file from elsewhere: the search follows it, and the file is
    // indexed in the background.
    const std::string other = m_dir.Path("Downloads/seals.chm");
    QSignalSpy indexed(m_pPanel.get(), &CSearchPanel::openedFileIndexed);
    m_pPanel->SetCurrentFile(QString::fromStdString(other));
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(m_gate.Scopes().back(), SearchScope::Files({ other }));
    ASSERT_TRUE(indexed.count() > 0 || indexed.wait(kAnswerTimeoutMs));
    EXPECT_EQ(indexed.first().first().toString(), QString::fromStdString(other));

    // Back to every installed help file; and with no help file shown, that is the scope.
    scope->setCurrentIndex(scope->findData(static_cast<int>(CSearchPanel::Scope::AllFiles)));
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(m_gate.Scopes().back(), SearchScope::Every());
    scope->setCurrentIndex(scope->findData(static_cast<int>(CSearchPanel::Scope::CurrentFile)));
    ASSERT_TRUE(WaitForAnswer());
    m_pPanel->SetCurrentFile(QString());
    EXPECT_EQ(m_pPanel->CurrentScope(), CSearchPanel::Scope::AllFiles);
    EXPECT_FALSE(IsEnabled(CSearchPanel::Scope::CurrentFile));
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(m_gate.Scopes().back(), SearchScope::Every());
}

TEST_F(SearchPanelTest, WithoutAnInstalledFolderTheHelpFilesOpenedAreSearched)
{
    MakePanel(m_dir.Path("no-such-folder"));
    EXPECT_EQ(m_pPanel->ScopeBox()->currentText(), QStringLiteral("All opened help files"));
    const std::string one = m_dir.Path("a/one.chm");
    const std::string two = m_dir.Path("b/two.chm");
    m_pPanel->SetCurrentFile(QString::fromStdString(one));
    m_pPanel->SetCurrentFile(QString::fromStdString(two));
    m_pPanel->SetCurrentFile(QString::fromStdString(one));
    EXPECT_EQ(m_pPanel->SearchScopeNow(), SearchScope::Files({ one, two }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_pPanel->IsIndexingOpenedFiles(); }, kAnswerTimeoutMs));
    m_pPanel->Search(QStringLiteral("valve"));
    ASSERT_TRUE(WaitForAnswer());
    EXPECT_EQ(m_gate.Scopes().back(), SearchScope::Files({ one, two }));
    // An index that cannot be brought up to date is no news here: nothing is installed.
    m_pPanel->ShowRefreshDone(false, QStringLiteral("the help folder is not there"));
    EXPECT_EQ(m_pPanel->Status()->text(), QStringLiteral("1 topic found."));
}

TEST_F(SearchPanelTest, AHitNamesItsHelpFileByItsTitleWithTheFileAtHand)
{
    const struct
    {
        std::string file;
        std::string title;
        QString shown;
    } cases[] = {
        { "pumps.chm", "Pumps and Valves", QStringLiteral("pump — Pumps and Valves") },
        { "pumps.chm", "", QStringLiteral("pump — pumps.chm") },
        { "/home/u/Downloads/seals.chm", "", QStringLiteral("pump — seals.chm") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.title);
        MakePanel("", c.file, c.title);
        m_pPanel->Search(QStringLiteral("pump"));
        ASSERT_TRUE(WaitForAnswer());
        ASSERT_EQ(m_pPanel->Results()->count(), 1);
        EXPECT_EQ(Titles(), QStringList { c.shown });
        EXPECT_EQ(m_pPanel->Results()->item(0)->data(Qt::ToolTipRole).toString(), QString::fromStdString(c.file));
    }
}
