// The viewer's window on real help files: pages through the viewer's scheme with their style
// sheets and scripts, links between help files, contents, index, search, and nothing that
// leaves the help files.

#include "ui/helpview/CHelpViewerWindow.h"
#include "support/ChmFixture.h"
#include "support/TempDir.h"
#include "ui/helpview/CContentsPanel.h"
#include "ui/helpview/CFindBar.h"
#include "ui/helpview/CIndexPanel.h"
#include "ui/helpview/CIndexRefresher.h"
#include "ui/helpview/CSearchPanel.h"
#include "ui/helpview/WebViewWait.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A German help file in cp1252 with a style sheet, a script that hides a section, links to a
// second help file, and an index keyword with two topics.
ChmRecipe GermanRecipe()
{
    ChmRecipe recipe;
    // No page below names a charset, so this language is what leads to cp1252, where the byte \xFC
    // is ü.
    recipe.dwLcid = 0x0407;
    recipe.strTitle = "Handbuch f\xFCr Rohrleitungen";
    recipe.strDefaultTopic = "start.htm";
    // Some literals are split because a hex escape takes in all hex digits that follow: "\xDFe"
    // would be read as one number, so the "e" starts a new literal. The two links to the second
    // file differ in form and in case, second.chm and ms-its:SECOND.CHM, and must lead to the same
    // page.
    recipe.pages = {
        { "start.htm",
            "<html><head><title>Einf\xFChrung</title><link rel=\"stylesheet\" href=\"css/help.css\">"
            "<script src=\"hide.js\"></script></head><body>"
            "<p class=\"note\" id=\"note\">Gr\xFC\xDF"
            "e aus der Rohrleitungsplanung.</p>"
            "<div id=\"secret\">Nur f\xFCr Kenner</div>"
            "<a id=\"other\" href=\"second.chm::/b.htm\">Zweite Datei</a> "
            "<a id=\"its\" href=\"ms-its:SECOND.CHM::/b.htm#anker\">Zweite Datei (its)</a> "
            "<a id=\"next\" href=\"sub/weiter.htm\">Weiter</a></body></html>" },
        { "sub/weiter.htm",
            "<html><head><title>Weiter</title></head><body><p>Die Flanschverbindung h\xE4lt dicht.</p>"
            "<a id=\"up\" href=\"../start.htm\">Zur\xFC"
            "ck</a></body></html>" },
    };
    // The script sits in the head and runs before the body exists, so it waits for
    // DOMContentLoaded. Without that, getElementById('secret') would find nothing to hide.
    recipe.extraFiles = {
        { "css/help.css", ".note { color: rgb(1, 2, 3); }\n" },
        { "hide.js",
            "document.addEventListener('DOMContentLoaded', function () {"
            " document.getElementById('secret').style.display = 'none'; });\n" },
    };
    // Weiter lies below Einführung, so following the link to it has to select a child item.
    recipe.strContents = "<html><body><ul>\r\n"
                         "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Einf\xFChrung\">"
                         "<param name=\"Local\" value=\"start.htm\"></object>\r\n"
                         "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Weiter\">"
                         "<param name=\"Local\" value=\"sub/weiter.htm\"></object></ul>\r\n"
                         "</ul></body></html>\r\n";
    // With several Name params the first is the keyword and each later one titles the Local after
    // it: Dichtung leads to Einführung and Weiter. Flansch has a single Name and Local, and so one
    // topic.
    recipe.strIndex = "<html><body><ul>\r\n"
                      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Dichtung\">"
                      "<param name=\"Name\" value=\"Einf\xFChrung\"><param name=\"Local\" value=\"start.htm\">"
                      "<param name=\"Name\" value=\"Weiter\"><param name=\"Local\" value=\"sub/weiter.htm\">"
                      "</object>\r\n"
                      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Flansch\">"
                      "<param name=\"Local\" value=\"sub/weiter.htm\"></object>\r\n"
                      "</ul></body></html>\r\n";
    return recipe;
}

// The target of the links from the German file, and the place of the word "Bee", which the German
// file does not contain. It has neither contents nor index.
ChmRecipe SecondRecipe()
{
    ChmRecipe recipe;
    recipe.strTitle = "Second";
    recipe.strDefaultTopic = "b.htm";
    recipe.pages
        = { { "b.htm", "<html><head><title>Page B</title></head><body><p id=\"anker\">Bee.</p></body></html>" } };
    return recipe;
}

// A Japanese page in cp932 that declares no charset: the file's language gives it.
ChmRecipe JapaneseRecipe()
{
    ChmRecipe recipe;
    recipe.dwLcid = 0x0411;
    recipe.strTitle = "\x83\x77\x83\x8B\x83\x76"; // ヘルプ
    recipe.strDefaultTopic = "ja.htm";
    recipe.pages = { { "ja.htm",
        "<html><head><title>\x93\xFA\x96\x7B</title></head><body><p id=\"t\">\x94\x7A\x8A\xC7\x90\xDD\x8C\x76</p>"
        "</body></html>" } }; // 日本 / 配管設計
    return recipe;
}

// Waits for the search panel's answer to its latest question.
bool WaitForAnswer(CSearchPanel* panel)
{
    // The spy is set up before the state is read. If the answer is already there, waiting would
    // only run into the timeout, since no further signal would come. False means that no answer
    // came in time.
    QSignalSpy finished(panel, &CSearchPanel::searchFinished);
    return !panel->IsSearching() || finished.wait(kLoadTimeoutMs);
}

// Each test starts with the German file and its link target side by side in one help folder. Tests
// that need other files build them into the same folder.
class HelpViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strFolder = m_dir.MakeDir("CHM");
        ASSERT_FALSE(BuildChm(m_dir, GermanRecipe(), "CHM/Rohr.chm").empty());
        ASSERT_FALSE(BuildChm(m_dir, SecondRecipe(), "CHM/Second.chm").empty());
    }

    // The refresh is off unless a test asks for it, so just the search test pays for building the
    // index. The index lies in the test's own directory.
    std::unique_ptr<CHelpViewerWindow> MakeWindow(bool bRefresh = false)
    {
        CHelpViewerWindow::Options options;
        options.strHelpFolder = m_strFolder;
        options.strIndexPath = m_dir.Path("index.db");
        options.bRefreshIndex = bRefresh;
        auto window = std::make_unique<CHelpViewerWindow>(options);
        window->resize(900, 600);
        window->show();
        return window;
    }

    TempDir m_dir;
    std::string m_strFolder;
};

TEST_F(HelpViewerTest, ShowsThePageWithItsStyleSheetAndScriptAndTheContents)
{
    auto window = MakeWindow();
    QString error;
    // The file on disk is Rohr.chm, so this also shows that the case of the name does not matter.
    ASSERT_TRUE(window->OpenTarget(QString::fromStdString(m_strFolder + "/rohr.CHM"), &error)) << error.toStdString();
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Einführung")));

    QWebEnginePage* page = window->View()->page();
    // Decoded from cp1252; the style sheet served as text/css took effect; the script ran.
    EXPECT_EQ(RunScript(page, "document.getElementById('note').textContent").toString(),
        QStringLiteral("Grüße aus der Rohrleitungsplanung."));
    // The computed colour comes from css/help.css and nowhere else, so it proves that the sheet
    // was fetched from the help file and applied.
    EXPECT_EQ(RunScript(page, "getComputedStyle(document.getElementById('note')).color").toString(),
        QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(RunScript(page, "getComputedStyle(document.getElementById('secret')).display").toString(),
        QStringLiteral("none"));
    // The title of the page comes first, then the title of the help file, both decoded from
    // cp1252.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Einführung — Handbuch für Rohrleitungen"));

    // The contents tree, and it follows the page shown.
    CContentsPanel* contents = window->Contents();
    ASSERT_EQ(contents->topLevelItemCount(), 1);
    EXPECT_EQ(contents->topLevelItem(0)->text(0), QStringLiteral("Einführung"));
    EXPECT_EQ(contents->currentItem(), contents->topLevelItem(0));
    // A click inside the page takes the route of a user's link and does not pass through
    // OpenTarget, yet the contents tree has to follow.
    RunScript(page, "document.getElementById('next').click()");
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Weiter")));
    ASSERT_NE(contents->currentItem(), nullptr);
    EXPECT_EQ(contents->currentItem()->text(0), QStringLiteral("Weiter"));

    // Back and forth through the history; Home goes to the file's first page.
    ASSERT_TRUE(window->BackAction()->isEnabled());
    window->BackAction()->trigger();
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Einführung")));
    ASSERT_TRUE(window->ForwardAction()->isEnabled());
    window->ForwardAction()->trigger();
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Weiter")));
}

TEST_F(HelpViewerTest, LinksIntoAnotherHelpFileOpenInTheViewer)
{
    for (const char* link : { "other", "its" }) {
        SCOPED_TRACE(link);
        // A fresh window for each form of link, so the second form cannot profit from a page the
        // first one opened.
        auto window = MakeWindow();
        ASSERT_TRUE(window->OpenTarget(QString::fromStdString(m_strFolder + "/Rohr.chm::/start.htm"), nullptr));
        ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Einführung")));
        RunScript(window->View()->page(), QStringLiteral("document.getElementById('%1').click()").arg(link));
        ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Page B")));
        // Both spellings in the links end up as the same lower-case host.
        EXPECT_EQ(window->View()->url().host(), QStringLiteral("second.chm"));
        // The path is the same for both links: the fragment "anker" of the second is kept apart
        // from it in the address.
        EXPECT_EQ(window->View()->url().path(), QStringLiteral("/b.htm"));
    }
}

TEST_F(HelpViewerTest, AnIndexKeywordWithSeveralTopicsOffersThem)
{
    auto window = MakeWindow();
    ASSERT_TRUE(window->OpenTarget(QString::fromStdString(m_strFolder + "/Rohr.chm"), nullptr));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Einführung")));
    CIndexPanel* index = window->Index();
    ASSERT_EQ(index->Keywords()->count(), 2);

    // Typing moves to the keyword; it has two topics, and the second one is chosen.
    QStringList offered;
    // Takes the place of the question to the user and answers with a position in the list. 1 picks
    // Weiter, so opening the first topic regardless would be noticed.
    index->m_chooseTopic = [&](const QStringList& titles) {
        offered = titles;
        return 1;
    };
    index->Filter()->setText(QStringLiteral("dich"));
    // setText() does not raise textEdited, which Qt keeps for changes made by the user, so it is
    // raised here by hand.
    emit index->Filter()->textEdited(index->Filter()->text());
    ASSERT_NE(index->Keywords()->currentItem(), nullptr);
    emit index->Filter()->returnPressed();
    // The titles are offered in the order in which the index file lists them.
    EXPECT_EQ(offered, (QStringList { QStringLiteral("Einführung"), QStringLiteral("Weiter") }));
    EXPECT_TRUE(WaitForTitle(window->View(), QStringLiteral("Weiter")));
}

TEST_F(HelpViewerTest, PagesReachNoNetworkAndNoLocalFile)
{
    // Atomic because the handler counts on the server's threads while the test reads from its own.
    std::atomic<int> requests { 0 };
    httplib::Server server;
    // The pattern takes any path, so whatever the page manages to ask for is counted.
    server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("x", "text/plain");
    });
    // The system picks a free port. Binding comes before the thread starts, because the page below
    // needs the number in its addresses.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // The file really exists, so a read that fails cannot be put down to a missing file.
    const std::string secret = m_dir.Write("secret.txt", "secret");

    ChmRecipe recipe;
    recipe.strDefaultTopic = "leak.htm";
    const std::string web = "http://127.0.0.1:" + std::to_string(port);
    // Five ways out to the server, a.css, b.js, c.png, d.htm and e, and two to the local file, as
    // a picture and by XMLHttpRequest. The catch handlers keep a refused request from ending the
    // script early.
    recipe.pages = { { "leak.htm",
        "<html><head><title>Leak</title><link rel=\"stylesheet\" href=\"" + web
            + "/a.css\">"
              "<script src=\""
            + web + "/b.js\"></script></head><body><img src=\"" + web
            + "/c.png\">"
              "<iframe src=\""
            + web + "/d.htm\"></iframe><img id=\"local\" src=\"file://" + secret
            + "\">"
              "<script>fetch('"
            + web
            + "/e').catch(function () {});"
              "var x = new XMLHttpRequest(); try { x.open('GET', 'file://"
            + secret
            + "'); x.send(); } catch (e) {}"
              "</script></body></html>" } };
    ASSERT_FALSE(BuildChm(m_dir, recipe, "CHM/leak.chm").empty());

    auto window = MakeWindow();
    ASSERT_TRUE(window->OpenTarget(QString::fromStdString(m_strFolder + "/leak.chm"), nullptr));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Leak")));
    // The local picture did not load either.
    EXPECT_EQ(RunScript(window->View()->page(), "document.getElementById('local').naturalWidth").toInt(), 0);
    QSignalSpy settle(window->View(), &QWebEngineView::titleChanged);
    // Nothing is expected from this signal. Waiting on it runs the event loop for up to half a
    // second, so that a late request would still reach the server and be counted.
    settle.wait(500);
    server.stop();
    // listen_after_bind() returns once the server is stopped, so stop() must come first. The
    // thread has to be joined before it is destroyed, or the program would end.
    serving.join();
    EXPECT_EQ(requests.load(), 0);
}

TEST_F(HelpViewerTest, APageWithoutCharsetIsReadInTheFilesCodePage)
{
    ASSERT_FALSE(BuildChm(m_dir, JapaneseRecipe(), "CHM/ja.chm").empty());
    auto window = MakeWindow();
    ASSERT_TRUE(window->OpenTarget(QString::fromStdString(m_strFolder + "/ja.chm"), nullptr));
    // The title is two bytes for each character in cp932. Read in another code page it would never
    // match, and the wait would time out.
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("日本")));
    EXPECT_EQ(RunScript(window->View()->page(), "document.getElementById('t').textContent").toString(),
        QStringLiteral("配管設計"));
}

TEST_F(HelpViewerTest, DamagedAndMissingFilesGiveAClearMessage)
{
    const std::string good = m_strFolder + "/Rohr.chm";
    // One window takes all the damaged files in turn, so a bad file must also leave it fit to open
    // the next.
    auto window = MakeWindow();
    QString error;
    EXPECT_FALSE(window->OpenTarget(QString::fromStdString(m_strFolder + "/none.chm"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("none.chm"))) << error.toStdString();
    for (const ChmDamage damage : AllChmDamages()) {
        SCOPED_TRACE(ChmDamageName(damage));
        const std::string name = std::string("damaged-") + ChmDamageName(damage) + ".chm";
        const std::string path = MakeDamagedChm(m_dir, good, damage, name);
        ASSERT_FALSE(path.empty());
        // A message left from the file before would otherwise pass for this one's.
        error.clear();
        // Damage may show at opening or later, and either is accepted: a refusal must give a
        // message, and a file that opens must show some text.
        if (!window->OpenTarget(QString::fromStdString(path), &error)) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        // Opened, but its pages cannot be read: an error page, not an empty window.
        QSignalSpy loaded(window->View(), &QWebEngineView::loadFinished);
        // Waits for the load and not for a title, since the title depends on the kind of damage.
        // The load's success flag is not looked at.
        ASSERT_TRUE(loaded.wait(kLoadTimeoutMs));
        // A document without a body gives an empty text here instead of a script error, and then
        // fails the check below.
        const QString text
            = RunScript(window->View()->page(), "document.body ? document.body.innerText : ''").toString();
        EXPECT_FALSE(text.trimmed().isEmpty())
            << window->View()->url().toString().toStdString() << " "
            << RunScript(window->View()->page(), "document.documentElement.outerHTML").toString().toStdString();
    }
}

TEST_F(HelpViewerTest, TheLastTopicOfAFileIsRemembered)
{
    {
        auto window = MakeWindow();
        ASSERT_TRUE(window->OpenTarget(QString::fromStdString(m_strFolder + "/Rohr.chm::/sub/weiter.htm"), nullptr));
        ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Weiter")));
        window->close();
    }
    auto window = MakeWindow();
    // No topic is given and the file's default is start.htm, so Weiter can come only from what the
    // first window stored.
    ASSERT_TRUE(window->OpenTarget(QString::fromStdString(m_strFolder + "/Rohr.chm"), nullptr));
    EXPECT_TRUE(WaitForTitle(window->View(), QStringLiteral("Weiter")));
}

TEST_F(HelpViewerTest, SearchFindsTopicsInEveryHelpFileAndHighlightsTheWords)
{
    auto window = MakeWindow(true);
    ASSERT_NE(window->Refresher(), nullptr);
    // The refresh may end before a spy could see it: its thread's end is what counts.
    ASSERT_TRUE(window->Refresher()->wait(kLoadTimeoutMs));
    // The refresher's signals are queued from its thread to this one. They are delivered here,
    // before the first search.
    QCoreApplication::processEvents();

    // The star is needed: the page has the word "Flanschverbindung", of which "flansch" is just
    // the beginning.
    window->ShowSearch(QStringLiteral("flansch*"));
    EXPECT_EQ(window->SidePanel()->currentWidget(), window->Search());
    ASSERT_TRUE(WaitForAnswer(window->Search()));
    QListWidget* results = window->Search()->Results();
    ASSERT_EQ(results->count(), 1);
    results->setCurrentRow(0);
    emit results->itemActivated(results->item(0));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Weiter")));
    int nMarks = 0;
    // The words are marked some time after the title is there, so this asks again up to 100 times
    // with pauses of up to 50 ms. The spy in the loop serves just to keep events running.
    for (int i = 0; i < 100 && nMarks == 0; ++i) {
        nMarks = RunScript(window->View()->page(), "document.querySelectorAll('mark.t7help-hit').length").toInt();
        QSignalSpy(window->View(), &QWebEngineView::titleChanged).wait(50);
    }
    EXPECT_EQ(nMarks, 1);

    // Words of both files; a word in none gives no hits.
    window->ShowSearch(QStringLiteral("bee"));
    ASSERT_TRUE(WaitForAnswer(window->Search()));
    // The same list is filled anew for each search: the one hit is the page in Second.chm, and the
    // hit for "flansch*" is gone.
    EXPECT_EQ(results->count(), 1);
    window->ShowSearch(QStringLiteral("nirgendwo"));
    ASSERT_TRUE(WaitForAnswer(window->Search()));
    EXPECT_EQ(results->count(), 0);
}

TEST_F(HelpViewerTest, FindInPageCountsTheMatches)
{
    auto window = MakeWindow();
    ASSERT_TRUE(window->OpenTarget(QString::fromStdString(m_strFolder + "/Rohr.chm::/sub/weiter.htm"), nullptr));
    ASSERT_TRUE(WaitForTitle(window->View(), QStringLiteral("Weiter")));
    window->FindBar()->Open();
    window->FindBar()->Text()->setText(QStringLiteral("dicht"));
    // The count arrives after the search in the page has finished, so the loop runs events until
    // the label has text, for at most 100 turns of up to 50 ms.
    for (int i = 0; i < 100 && window->FindBar()->Result()->text().isEmpty(); ++i)
        QSignalSpy(window->View(), &QWebEngineView::titleChanged).wait(50);
    // The page's sentence ends in "hält dicht", the one place where the text occurs, so the first
    // match is also the last.
    EXPECT_EQ(window->FindBar()->Result()->text(), QStringLiteral("1 of 1"));
}

} // namespace
