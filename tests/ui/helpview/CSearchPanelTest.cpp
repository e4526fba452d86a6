// The Search tab on a source that holds every search until the test lets it go: typing
// goes on while a search runs, only the answer to the latest text is shown, and a hit opens
// with the terms the index matched.

#include "ui/helpview/CSearchPanel.h"

#include "support/GatedSearchSource.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kAnswerTimeoutMs = 30000;

class SearchPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pPanel = std::make_unique<CSearchPanel>("", "", [](const std::string& strFile, const std::string& strPath) {
            return QUrl(QStringLiteral("test://") + QString::fromStdString(strFile + strPath));
        });
        m_pPanel->SetSourceFactory([this](std::string&) -> std::unique_ptr<ISearchSource> {
            return std::make_unique<CGatedSearchSource>(m_gate);
        });
        m_pPanel->resize(300, 400);
        m_pPanel->show();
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
