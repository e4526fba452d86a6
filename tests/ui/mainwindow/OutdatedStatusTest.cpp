// The status line of a selected installed help file says when the source holds it in
// another size or newer, in the desktop's language, after the date line it always shows;
// its colour and everything else stay as they are.

#include "core/details/FileTimeText.h"
#include "support/MainWindowDriver.h"
#include "support/SuiteInstallation.h"
#include "ui/app/ProgramTranslation.h"

#include <QLocale>

#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const std::vector<CatalogueEntry> kEntries = { { 5, "Five", "b5" }, { 6, "Six", "b6" }, { 7, "Seven", "b7" } };

void SetTime(const std::string& path, std::time_t seconds)
{
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class OutdatedStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Contents of equal size on both sides ("source b5.chm" and "SOURCE b5.chm").
        const std::string source = m_suite.MakeSource("src", { "b5.chm", "b5_eng.chm", "b6.chm", "b7.chm" });
        m_suite.Remember(source);
        const std::time_t now = std::time(nullptr);
        // b5.chm: the same size, newer in the source.
        SetTime(m_suite.Install("b5.chm", "SOURCE b5.chm"), now - 7200);
        SetTime(source + "/b5.chm", now - 3600);
        // b5_eng.chm: the same size, older in the source: not outdated.
        SetTime(m_suite.Install("b5_eng.chm", "SOURCE b5_eng.chm"), now - 3600);
        SetTime(source + "/b5_eng.chm", now - 7200);
        // b6.chm: another size, older in the source.
        SetTime(m_suite.Install("b6.chm", "other"), now - 3600);
        SetTime(source + "/b6.chm", now - 7200);
        // b6_eng.chm: not in the source: not outdated.
        m_suite.Install("b6_eng.chm", "installed alone");
        // b7.chm: the same size and a time of the same second (a copy onto a file system
        // that keeps no nanoseconds): not outdated.
        const std::string b7 = m_suite.Install("b7.chm", "SOURCE b7.chm");
        const timespec installed[2] = { { now - 60, 0 }, { now - 60, 0 } };
        const timespec sourceTime[2] = { { now - 60, 900000000 }, { now - 60, 900000000 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, b7.c_str(), installed, 0), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, (source + "/b7.chm").c_str(), sourceTime, 0), 0);
        m_window.Start();
    }

    void TearDown() override { InstallProgramTranslation(QLocale(QLocale::English)); }

    std::string StatusOf(int key)
    {
        m_window.Tree(IDC_TREE_INSTALLED).expandAll();
        m_window.Select(IDC_TREE_INSTALLED, key);
        return m_window.Label(IDC_STATUS).GetText();
    }

    SuiteInstallation m_suite { 5, 7, kEntries };
    MainWindowDriver m_window;
};

} // namespace

TEST_F(OutdatedStatusTest, ASelectedInstalledFileSaysWhenTheSourceHoldsItNewerOrInAnotherSize)
{
    const struct
    {
        int key;
        bool outdated;
    } cases[] = { { 500, true }, { 501, false }, { 600, true }, { 601, false }, { 700, false } };
    for (const auto& c : cases) {
        const std::string text = StatusOf(c.key);
        const std::string dateLine
            = "C19011  " + GetFileTimeText(m_window.Dlg().GetHelpKeyPath(c.key, m_suite.Installed()));
        EXPECT_EQ(text, c.outdated ? dateLine + "  newer in the source" : dateLine) << c.key;
        EXPECT_EQ(m_window.Label(IDC_STATUS).GetBackColor(), kColorGreen) << c.key;
    }
    // The source side shows its own file as always.
    m_window.Select(IDC_TREE_SOURCE, 599);
    m_window.Tree(IDC_TREE_SOURCE).expandAll();
    m_window.Select(IDC_TREE_SOURCE, 500);
    EXPECT_EQ(m_window.Label(IDC_STATUS).GetText().find("newer"), std::string::npos);
}

TEST_F(OutdatedStatusTest, TheNoteIsInTheDesktopsLanguage)
{
    const struct
    {
        QLocale locale;
        const char* note;
    } cases[] = {
        { QLocale(QLocale::German, QLocale::Germany), "  neuer in der Quelle" },
        { QLocale(QLocale::French, QLocale::France), "  plus r\u00e9cent dans la source" },
        { QLocale(QLocale::English, QLocale::UnitedKingdom), "  newer in the source" },
        { QLocale(QLocale::Italian, QLocale::Italy), "  newer in the source" },
    };
    for (const auto& c : cases) {
        InstallProgramTranslation(c.locale);
        m_window.Select(IDC_TREE_INSTALLED, 599);
        const std::string text = StatusOf(600);
        const std::string note = c.note;
        ASSERT_GE(text.size(), note.size());
        EXPECT_EQ(text.substr(text.size() - note.size()), note) << c.locale.name().toStdString();
    }
}
