#include "platform/Platform.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "ui/app/CT7HelperDlg.h"
#include "ui/app/ProgramTranslation.h"
#include "ui/mainwindow/CDatabaseProblem.h"
#include "ui/res/Resource.h"

#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test sets up an installation whose database cannot be opened; this puts the paths
// and the language back.
class DatabaseFailureTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        platform::OverrideProgramPath(std::nullopt);
        platform::OverrideCommonDataRoot(std::nullopt);
        InstallProgramTranslation(QLocale(QLocale::English));
    }
};

// Answers the message boxes (keeping their texts) and declines the download offer.
struct Answers
{
    std::vector<QString> messages;
    int offers = 0;
    ModalAnswerer answerer { [this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            messages.push_back(box->text());
            box->accept();
            return;
        }
        ++offers;
        ModalAnswerer::Click(dialog, QString::number(IDCANCEL));
    } };
};

// Runs the window up to the end of its set-up pass; returns what went to stderr.
std::string RunWindow(CT7HelperDlg& dlg)
{
    testing::internal::CaptureStderr();
    dlg.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.IsBusy(); }, 10000));
    return testing::internal::GetCapturedStderr();
}

TEST_F(DatabaseFailureTest, TheWindowSaysWhereItLookedAndWhatTheEngineSaid)
{
    for (const bool present : { true, false }) {
        TempDir dir;
        platform::OverrideProgramPath(dir.Path("Tools/T7Helper"));
        platform::OverrideCommonDataRoot(std::optional<std::string> { dir.Path("common") });
        if (present)
            dir.Write("Tools/DB/TRVT_T7MGR.mdb", "not a database");
        Answers answers;
        std::vector<QString>& messages = answers.messages;
        CT7HelperDlg dlg;
        const std::string err = RunWindow(dlg);
        ASSERT_EQ(messages.size(), 1u) << present;
        const std::string text = messages.front().toStdString();
        // Both folders the database was looked for in, and the engine's report.
        EXPECT_NE(text.find(dir.Path("Tools/DB")), std::string::npos) << text;
        EXPECT_NE(text.find(dir.Path("common/Morvane/T7MGR2_R09-60/DB")), std::string::npos) << text;
        EXPECT_NE(text.find("TRVT_T7MGR.mdb"), std::string::npos) << text;
        std::string report = dlg.Database().GetErrorDescription();
        if (report.empty())
            report = dlg.Database().GetLastErrorString();
        ASSERT_FALSE(report.empty());
        EXPECT_NE(text.find(QString::fromStdString(report).simplified().toStdString()), std::string::npos) << text;
        // The same line on stderr, once.
        EXPECT_NE(err.find("T7Helper: " + text + "\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("T7Helper: "), err.rfind("T7Helper: ")) << err;

        // Then the window without the database's texts: the template's captions, no offer,
        // still open.
        EXPECT_EQ(static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->text().toStdString(), "Cancel");
        EXPECT_EQ(answers.offers, 0);
        EXPECT_TRUE(dlg.isVisible());
        // A later search says nothing more.
        testing::internal::CaptureStderr();
        dlg.OnClickSourceLabel();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.IsTimerArmed(kSetupTimerId) && !dlg.IsBusy(); }, 10000));
        QTest::qWait(50);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("T7Helper: "), std::string::npos);
        EXPECT_EQ(messages.size(), 1u);
    }
}

// Without a database the buttons keep the template's captions, in the desktop's language,
// also where a selection names Copy anew; the title is the template's with the version. The
// download offer, which has no text to show, is not made.
TEST_F(DatabaseFailureTest, TheButtonsShowTheTemplatesCaptionsAndNoOfferIsMade)
{
    const struct
    {
        QLocale locale;
        std::vector<std::string> captions; // Cancel, both Open, Copy, Delete, Copy all
    } cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates),
            { "Cancel", "Open", "Open", "Copy", "Delete", "Copy all" } },
        { QLocale(QLocale::German, QLocale::Germany),
            { "Abbrechen", "\u00d6ffnen", "\u00d6ffnen", "Kopieren", "L\u00f6schen", "Alle kopieren" } },
        { QLocale(QLocale::French, QLocale::France),
            { "Annuler", "Ouvrir", "Ouvrir", "Copier", "Supprimer", "Tout copier" } },
    };
    constexpr int kButtons[] = { IDCANCEL, IDC_OPEN_SOURCE, IDC_OPEN_INSTALLED, IDC_COPY, IDC_DELETE, IDC_COPY_ALL };
    for (const auto& c : cases) {
        const std::string language = c.locale.name().toStdString();
        InstallProgramTranslation(c.locale);
        TempDir dir;
        platform::OverrideProgramPath(dir.Path("Tools/T7Helper"));
        platform::OverrideCommonDataRoot(std::optional<std::string> { dir.Path("common") });
        Answers answers;
        CT7HelperDlg dlg;
        RunWindow(dlg);
        ASSERT_EQ(answers.messages.size(), 1u) << language;
        EXPECT_EQ(answers.offers, 0) << language;
        for (std::size_t i = 0; i < std::size(kButtons); ++i) {
            EXPECT_EQ(static_cast<QPushButton*>(dlg.GetDlgItem(kButtons[i]))->text().toStdString(), c.captions[i])
                << language << " " << kButtons[i];
        }
        EXPECT_EQ(static_cast<QPushButton*>(dlg.GetDlgItem(IDC_BROWSE))->text(), "Browse") << language;
        EXPECT_TRUE(dlg.windowTitle().startsWith("T7Helper ")) << dlg.windowTitle().toStdString();

        // The download list without a database holds entry 0 alone; a file of it names Copy.
        dlg.OnClickLogo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsFilling(); }, 10000));
        auto& tree = *static_cast<QTreeWidget*>(dlg.GetDlgItem(IDC_TREE_SOURCE));
        ASSERT_EQ(tree.topLevelItemCount(), 1) << language;
        ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2) << language;
        tree.setCurrentItem(tree.topLevelItem(0)->child(1));
        EXPECT_TRUE(dlg.GetDlgItem(IDC_COPY)->isEnabled()) << language;
        EXPECT_EQ(static_cast<QPushButton*>(dlg.GetDlgItem(IDC_COPY))->text().toStdString(), c.captions[3]) << language;
    }
}

TEST_F(DatabaseFailureTest, TheMessageComesInTheDesktopsLanguage)
{
    const struct
    {
        QLocale locale;
        bool translated;
        const char* words;
    } cases[] = {
        { QLocale(QLocale::German, QLocale::Germany), true, "Durchsuchte Ordner: /a; /b." },
        { QLocale(QLocale::German, QLocale::Austria), true, "Durchsuchte Ordner: /a; /b." },
        { QLocale(QLocale::French, QLocale::France), true, "Dossiers parcourus : /a; /b." },
        { QLocale(QLocale::French, QLocale::Canada), true, "Dossiers parcourus : /a; /b." },
        { QLocale(QLocale::English, QLocale::UnitedStates), true, "Folders searched: /a; /b." },
        { QLocale(QLocale::Japanese, QLocale::Japan), false, "Folders searched: /a; /b." },
        { QLocale(QLocale::Italian, QLocale::Italy), false, "Folders searched: /a; /b." },
    };
    const CDatabaseProblem problem({ "/a", "/b" }, "Unrecognized database format\n'x'");
    for (const auto& c : cases) {
        EXPECT_EQ(InstallProgramTranslation(c.locale), c.translated) << c.locale.name().toStdString();
        const std::string text = problem.Text().toStdString();
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        // The engine's words as they come, on the one line.
        EXPECT_NE(text.find("Unrecognized database format 'x'"), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
}

TEST_F(DatabaseFailureTest, TheTranslationsAreBuiltIntoTheProgram)
{
    for (const char* language : { "en", "de", "fr" }) {
        QFile file(QStringLiteral(":/i18n/t7helper_%1.qm").arg(QLatin1String(language)));
        EXPECT_TRUE(file.exists()) << language;
        EXPECT_GT(file.size(), 0) << language;
    }
    // An empty engine report still ends the sentence.
    EXPECT_NE(CDatabaseProblem({ "/a" }, "").Text().toStdString().find("reports: no answer"), std::string::npos);
}

} // namespace
