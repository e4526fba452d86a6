#include "ui/app/CT7HelperDlg.h"

#include "LoopbackServer.h"
#include "support/ChmFixture.h"
#include "support/ModalAnswerer.h"
#include "support/SuiteInstallation.h"
#include "support/TempDir.h"
#include "ui/mainwindow/CDlgInfo.h"
#include "ui/res/Resource.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(CT7HelperDlgDownloadTest, IndexLineCountsOnlyWhenLongerThanTenCharacters)
{
    TempDir dir;
    CT7HelperDlg dlg;
    const std::string fallback = dlg.GetSystemText(8002, 1);
    const struct
    {
        const char* content;
        std::string base;
    } cases[] = {
        { "http://a/b\nrest\n", fallback }, // 10 characters
        { "http://a/bc\nrest\n", "http://a/bc" }, // 11 characters
        { "http://host/help/\r\n", "http://host/help/" }, // the slash stays: "//" at the seam
        { "", fallback },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg.ReadDownloadBase(dir.Write("index.txt", c.content)), c.base) << c.content;
    EXPECT_EQ(dlg.ReadDownloadBase(dir.Path("missing.txt")), fallback);
}

namespace {

// A suite installation without any help-file source, whose database points the download
// list at a server on 127.0.0.1; entry 6 has a base name that would leave the folder.
SuiteInstallation DownloadInstallation(const LoopbackServer& server)
{
    return SuiteInstallation(5, 6, { { 5, "Entry five", "b5" }, { 6, "Entry six", "../evil" } },
        { { 8000, server.Url("/t7help/index.txt") }, { 8001, "T7HELP.IDX" }, { 8002, server.Url("/fallback") } });
}

void Select(QTreeWidget& tree, int key)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == key) {
            tree.setCurrentItem(*it);
            return;
        }
    }
    ADD_FAILURE() << "no item with key " << key;
}

} // namespace

// The server's folder has no list of checksums (a 404): no message says so.
TEST(CT7HelperDlgDownloadTest, CopyInTheDownloadListFetchesTheIndexThenTheFile)
{
    const TempDir files;
    const std::string help = ReadWholeFile(BuildChm(files, SimpleChmRecipe()));
    ASSERT_FALSE(help.empty());
    LoopbackServer server;
    server.Http().Get("/t7help/index.txt", [&server](const httplib::Request&, httplib::Response& r) {
        r.set_content(server.Url("/t7help/files") + "\r\nsecond line\r\n", "text/plain");
    });
    server.Http().Get("/t7help/files/b5_eng.chm",
        [&help](const httplib::Request&, httplib::Response& r) { r.set_content(help, "application/octet-stream"); });
    server.Start();
    const SuiteInstallation installation = DownloadInstallation(server);

    // No source: the offer of the download list is accepted; no other window may open.
    int messages = 0;
    const ModalAnswerer answerer([&messages](QDialog& dialog) {
        if (qobject_cast<CDlgInfo*>(&dialog)) {
            ModalAnswerer::Click(dialog, QString::number(IDOK));
        } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            ++messages;
            box->button(QMessageBox::Ok)->click();
        }
    });

    CT7HelperDlg dlg;
    dlg.show();
    QTest::qWait(30);
    ASSERT_TRUE(QTest::qWaitFor([&dlg] { return !dlg.IsBusy() && !dlg.IsTimerArmed(kSetupTimerId); }, 10000));
    ASSERT_TRUE(dlg.IsDownloadList());
    auto& source = *static_cast<QTreeWidget*>(dlg.GetDlgItem(IDC_TREE_SOURCE));
    auto& installed = *static_cast<QTreeWidget*>(dlg.GetDlgItem(IDC_TREE_INSTALLED));
    auto& copy = *static_cast<QPushButton*>(dlg.GetDlgItem(IDC_COPY));

    Select(source, 501);
    copy.click();
    EXPECT_EQ(ReadWholeFile(installation.Dir().Path("Tools/DB/CHM/b5_eng.chm")), help);
    EXPECT_EQ(server.Requests("/t7help/files/SHA256SUMS"), 1);
    EXPECT_EQ(ReadWholeFile(installation.Dir().Path("Tools/DB/CHM/T7HELP.IDX")).substr(0, 7), "http://");
    EXPECT_EQ(installed.topLevelItemCount(), 1);
    EXPECT_FALSE(dlg.IsBusy());

    // A base name that leads out of the installed folder is never a download target.
    Select(source, 601);
    const int before = server.AllRequests();
    copy.click();
    EXPECT_EQ(server.AllRequests(), before + 1); // the index file only
    EXPECT_FALSE(fs::exists(installation.Dir().Path("Tools/DB/evil_eng.chm")));
    EXPECT_EQ(server.Requests("/t7help/files/../evil_eng.chm"), 0);
    EXPECT_EQ(messages, 0);
}

// A captive portal's page in place of the help file: the download dialog says why it was not
// taken, as for any failed transfer, and the installed file stays as it was.
TEST(CT7HelperDlgDownloadTest, APageInPlaceOfTheHelpFileIsRefusedWithItsReason)
{
    LoopbackServer server;
    server.Http().Get("/t7help/index.txt", [&server](const httplib::Request&, httplib::Response& r) {
        r.set_content(server.Url("/t7help/files") + "\r\n", "text/plain");
    });
    server.Http().Get("/t7help/files/b5_eng.chm", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("<html><body>Please sign in to use this network.</body></html>", "text/html; charset=utf-8");
    });
    server.Start();
    const SuiteInstallation installation = DownloadInstallation(server);
    const std::string installed = installation.Dir().Write("Tools/DB/CHM/b5_eng.chm", "installed before");

    std::vector<std::string> messages;
    const ModalAnswerer answerer([&messages](QDialog& dialog) {
        if (qobject_cast<CDlgInfo*>(&dialog)) {
            ModalAnswerer::Click(dialog, QString::number(IDOK));
        } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            messages.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        }
    });
    CT7HelperDlg dlg;
    dlg.show();
    QTest::qWait(30);
    ASSERT_TRUE(QTest::qWaitFor([&dlg] { return !dlg.IsBusy() && !dlg.IsTimerArmed(kSetupTimerId); }, 10000));
    auto& source = *static_cast<QTreeWidget*>(dlg.GetDlgItem(IDC_TREE_SOURCE));
    Select(source, 501);
    static_cast<QPushButton*>(dlg.GetDlgItem(IDC_COPY))->click();

    EXPECT_EQ(messages, std::vector<std::string> { "not a help file: the server sent text/html" });
    EXPECT_EQ(ReadWholeFile(installed), "installed before");
    EXPECT_FALSE(fs::exists(installed + ".part"));
}
