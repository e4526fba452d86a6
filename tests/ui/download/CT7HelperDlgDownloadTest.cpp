#include "ui/app/CT7HelperDlg.h"

#include "CJet4Writer.h"
#include "LoopbackServer.h"
#include "platform/Platform.h"
#include "support/TempDir.h"
#include "ui/catalogue/CDlgInfo.h"
#include "ui/res/Resource.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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
        {"http://a/b\nrest\n", fallback},               // 10 characters
        {"http://a/bc\nrest\n", "http://a/bc"},         // 11 characters
        {"http://host/help/\r\n", "http://host/help/"}, // the slash stays: "//" at the seam
        {"", fallback},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg.ReadDownloadBase(dir.Write("index.txt", c.content)), c.base) << c.content;
    EXPECT_EQ(dlg.ReadDownloadBase(dir.Path("missing.txt")), fallback);
}

namespace {

// A suite installation without any help-file source, whose database points the download
// list at a server on 127.0.0.1; entry 6 has a base name that would leave the folder.
class DownloadInstallation final
{
public:
    explicit DownloadInstallation(const LoopbackServer& server)
    {
        std::string d = "table CommonSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 memo\ncolumn L1 memo\n"
                        "column L2 memo\n";
        for (int number : {1013, 19003, 19020, 19050, 19300, 19301, 19302})
            d += "row " + std::to_string(number) + ", \"\", \"\", \"C" + std::to_string(number) + "\", \"\"\n";
        d += "table constSTR\ncolumn ID long\ncolumn Name text 64\ncolumn L0 text 255\ncolumn L1 text 255\n"
             "column L2 text 255\n";
        for (int number : {10100, 10101, 35100, 35101})
            d += "row " + std::to_string(number) + ", \"\", \"\", \"K" + std::to_string(number) + "\", \"\"\n";
        d += "table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n"
             "row 90001, \"5\", \"\"\nrow 90002, \"6\", \"\"\n"
             "row 90005, \"Entry five\", \"b5\"\nrow 90006, \"Entry six\", \"../evil\"\n";
        d += "row 8000, \"" + server.Url("/t7help/index.txt") + "\", \"\"\n";
        d += "row 8001, \"T7HELP.IDX\", \"\"\n";
        d += "row 8002, \"" + server.Url("/fallback") + "\", \"\"\n";
        std::string error;
        m_dir.MakeDir("Tools/DB/CHM");
        EXPECT_TRUE(jet4::WriteDescription(d, m_dir.Path("Tools/DB/TRVT_T7MGR.mdb"), error)) << error;
        m_dir.Write("Tools/DB/trovent.ini", "[SYSTEM]\r\nLANG=1\r\n");
        platform::OverrideProgramPath(m_dir.Path("Tools/T7Helper"));
        platform::OverrideCommonDataRoot(std::optional<std::string>{m_dir.Path("common")});
        platform::OverrideMountTable(m_dir.Write("mountinfo", ""));
    }
    ~DownloadInstallation()
    {
        platform::OverrideProgramPath(std::nullopt);
        platform::OverrideCommonDataRoot(std::nullopt);
        platform::OverrideMountTable("");
    }
    std::string Path(const std::string& relative) const { return m_dir.Path(relative); }

private:
    TempDir m_dir;
};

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

TEST(CT7HelperDlgDownloadTest, CopyInTheDownloadListFetchesTheIndexThenTheFile)
{
    LoopbackServer server;
    server.Http().Get("/t7help/index.txt", [&server](const httplib::Request&, httplib::Response& r) {
        r.set_content(server.Url("/t7help/files") + "\r\nsecond line\r\n", "text/plain");
    });
    server.Http().Get("/t7help/files/b5_eng.chm", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("downloaded b5", "application/octet-stream");
    });
    server.Start();
    const DownloadInstallation installation(server);

    // No source: the offer of the download list is accepted; no other window may open.
    int messages = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&messages] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* offer = qobject_cast<CDlgInfo*>(modal)) {
            offer->findChild<QPushButton*>(QString::number(IDOK))->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++messages;
            box->button(QMessageBox::Ok)->click();
        }
    });
    watch.start(10);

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
    EXPECT_EQ(ReadWholeFile(installation.Path("Tools/DB/CHM/b5_eng.chm")), "downloaded b5");
    EXPECT_EQ(ReadWholeFile(installation.Path("Tools/DB/CHM/T7HELP.IDX")).substr(0, 7), "http://");
    EXPECT_EQ(installed.topLevelItemCount(), 1);
    EXPECT_FALSE(dlg.IsBusy());

    // A base name that leads out of the installed folder is never a download target.
    Select(source, 601);
    const int before = server.AllRequests();
    copy.click();
    EXPECT_EQ(server.AllRequests(), before + 1); // the index file only
    EXPECT_FALSE(fs::exists(installation.Path("Tools/DB/evil_eng.chm")));
    EXPECT_EQ(server.Requests("/t7help/files/../evil_eng.chm"), 0);
    EXPECT_EQ(messages, 0);
}
