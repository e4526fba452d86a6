#include "ui/app/CT7HelperDlg.h"

#include "platform/Platform.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "ui/app/CBusyGuard.h"
#include "ui/res/DialogTemplate.h"
#include "ui/res/Resource.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A dialog on a temporary installation: the program sits in <tmp>/Tools, its data
// folder is <tmp>/Tools/DB.
class MainDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.Write("Tools/DB/TRVT_T7MGR.mdb", "not a database");
        platform::OverrideProgramPath(m_dir.Path("Tools/T7Helper"));
        platform::OverrideCommonDataRoot(std::optional<std::string> { m_dir.Path("common") });
    }
    void TearDown() override
    {
        platform::OverrideProgramPath(std::nullopt);
        platform::OverrideCommonDataRoot(std::nullopt);
    }

    // Shows the dialog and waits until its set-up pass has run.
    void ShowAndSetUp(CT7HelperDlg& dlg)
    {
        dlg.show();
        EXPECT_TRUE(dlg.IsBusy());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.IsBusy(); }, 5000));
    }

    TempDir m_dir;
    // The text file is no database: the set-up pass says so, then, without a source, offers
    // the download list; take note and decline.
    ModalAnswerer m_declineOffers { [](QDialog& dialog) {
        if (qobject_cast<QMessageBox*>(&dialog))
            dialog.accept();
        else
            ModalAnswerer::Click(dialog, QString::number(IDCANCEL));
    } };
};

} // namespace

// Temporary files of copies that a crash or a kill cut short go when the window starts;
// one that a copy may still be writing stays.
TEST_F(MainDialogTest, StartUpRemovesLeftoverCopies)
{
    const std::string leftover = m_dir.Write("Tools/DB/CHM/.t7copy-AbC123", "left over");
    const timespec anHourAgo[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), anHourAgo, 0), 0);
    const std::string fresh = m_dir.Write("Tools/DB/CHM/.t7copy-Fresh1", "under way");
    CT7HelperDlg dlg;
    dlg.Create();
    EXPECT_FALSE(platform::PathExists(leftover));
    EXPECT_TRUE(platform::PathExists(fresh));
}

TEST_F(MainDialogTest, InitialisationChoosesDataFolderAndArmsTheSetUpTimer)
{
    CT7HelperDlg dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetDataDir(), m_dir.Path("Tools/DB"));
    EXPECT_EQ(dlg.Ini().m_strFileName, m_dir.Path("Tools/DB/trovent.ini"));
    EXPECT_TRUE(dlg.IsBusy());
    EXPECT_FALSE(dlg.IsDownloadList());
    EXPECT_TRUE(dlg.IsTimerArmed(kSetupTimerId));
    EXPECT_FALSE(dlg.Database().IsOpen()); // a text file is no database; nothing is reported
}

TEST_F(MainDialogTest, LanguageComesFromTheConfigurationFile)
{
    const struct
    {
        const char* ini;
        int language;
    } cases[] = {
        { nullptr, 1 },
        { "[SYSTEM]\n", 1 },
        { "[SYSTEM]\nLANG=\n", 0 },
        { "[SYSTEM]\nLANG=x1\n", 0 },
        { "[SYSTEM]\nLANG=2x\n", 2 },
        { "[system]\r\nlang = 0\r\n", 0 },
    };
    for (const auto& c : cases) {
        TempDir dir;
        platform::OverrideProgramPath(dir.Path("Tools/T7Helper"));
        dir.Write("Tools/DB/TRVT_T7MGR.mdb", "x");
        if (c.ini)
            dir.Write("Tools/DB/trovent.ini", c.ini);
        CT7HelperDlg dlg;
        dlg.Create();
        EXPECT_EQ(dlg.GetLanguage(), c.language) << (c.ini ? c.ini : "(no file)");
    }
}

TEST_F(MainDialogTest, EnterNeverCloses)
{
    CT7HelperDlg dlg;
    ShowAndSetUp(dlg);
    dlg.GetDlgItem(IDC_TREE_SOURCE)->setFocus();
    QTest::keyClick(dlg.GetDlgItem(IDC_TREE_SOURCE), Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Enter);
    EXPECT_TRUE(dlg.isVisible());
    // Not even with the Cancel button focused: no button is the default one.
    dlg.GetDlgItem(IDCANCEL)->setFocus();
    QTest::keyClick(dlg.GetDlgItem(IDCANCEL), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(MainDialogTest, EscapeClosesOnlyWhenNotBusy)
{
    CT7HelperDlg dlg;
    dlg.show();
    ASSERT_TRUE(dlg.IsBusy());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsBusy(); }, 5000));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDCANCEL);
}

TEST_F(MainDialogTest, CancelButtonAndCloseBoxEndTheDialogWhenIdle)
{
    {
        CT7HelperDlg dlg;
        ShowAndSetUp(dlg);
        static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    {
        CT7HelperDlg dlg;
        ShowAndSetUp(dlg);
        dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
}

TEST_F(MainDialogTest, TimersFireOnceAndOnlyTheSetUpTimerRunsThePass)
{
    CT7HelperDlg dlg;
    ShowAndSetUp(dlg);

    dlg.SetTimer(7, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.IsTimerArmed(7); }, 2000));
    EXPECT_FALSE(dlg.IsBusy());

    // Arming the same id again replaces the interval.
    dlg.SetTimer(kSetupTimerId, 60000);
    dlg.SetTimer(kSetupTimerId, 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.IsTimerArmed(kSetupTimerId); }, 2000));
}

TEST_F(MainDialogTest, WindowKeepsTheTemplateProportions)
{
    CT7HelperDlg dlg;
    const QSize size = dlg.size();
    EXPECT_EQ(size, DialogUnits(dlg.font()).Size(550, 358));
    // Controls are where the template puts them relative to each other.
    const QRect source = dlg.GetDlgItem(IDC_TREE_SOURCE)->geometry();
    const QRect installed = dlg.GetDlgItem(IDC_TREE_INSTALLED)->geometry();
    const QRect cancel = dlg.GetDlgItem(IDCANCEL)->geometry();
    EXPECT_EQ(source.top(), installed.top());
    EXPECT_EQ(cancel.left(), source.left());
    EXPECT_EQ(cancel.right(), installed.right());
    EXPECT_LT(cancel.bottom(), size.height());
}

// Every control answers to an object name of its own, the same control its number gives.
TEST_F(MainDialogTest, ControlsCarryObjectNames)
{
    CT7HelperDlg dlg;
    const struct
    {
        int id;
        const char* name;
    } controls[] = {
        { IDCANCEL, "cancel" },
        { IDC_TREE_SOURCE, "sourceTree" },
        { IDC_LABEL_SOURCE, "sourceLabel" },
        { IDC_TREE_INSTALLED, "installedTree" },
        { IDC_LABEL_INSTALLED, "installedLabel" },
        { IDC_COPY, "copy" },
        { IDC_OPEN_SOURCE, "openSource" },
        { IDC_OPEN_INSTALLED, "openInstalled" },
        { IDC_DELETE, "delete" },
        { IDC_STATUS, "status" },
        { IDC_COPY_ALL, "copyAll" },
        { IDC_LOGO_PRODUCT, "productLogo" },
        { IDC_LOGO_COMPANY, "companyLogo" },
        { IDC_BROWSE, "browse" },
    };
    for (const auto& c : controls) {
        const QList<QWidget*> found = dlg.findChildren<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_EQ(found.front(), dlg.GetDlgItem(c.id)) << c.name;
    }
}

// A guard gives the flag back the value it found, so a busy command inside the set-up pass
// leaves the window busy.
TEST(BusyGuard, RestoresTheValueItFound)
{
    bool bBusy = false;
    {
        const CBusyGuard outer(bBusy);
        EXPECT_TRUE(bBusy);
        {
            const CBusyGuard inner(bBusy);
            EXPECT_TRUE(bBusy);
        }
        EXPECT_TRUE(bBusy);
    }
    EXPECT_FALSE(bBusy);
}
