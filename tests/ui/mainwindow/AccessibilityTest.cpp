/*
 * Checks what assistive technology gets from the main window and the download dialog: roles,
 * names, descriptions and press actions, all read through Qt's accessibility interfaces. Walk
 * copies the accessible children of a window into a map, and the tests compare that copy with
 * tables of expected values, so a test that changes the window has to walk it again. The files a
 * main window reads are put in place before it is created. One test also redirects the program
 * path and the common data root, and resets both at the end of each case.
 */
#include "CJet4Writer.h"
#include "support/MainWindowDriver.h"
#include "support/ModalAnswerer.h"
#include "support/SuiteInstallation.h"
#include "support/TempDir.h"
#include "ui/download/CHttpDownloadDlg.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMessageBox>

#include <map>
#include <string>
#include <vector>

namespace {

// Three entries with the base names of their help files. The sources made in these tests hold
// b5.chm alone, so only entry 5 has its file there.
const std::vector<CatalogueEntry> kEntries = { { 5, "Five", "b5" }, { 6, "Six", "b6" }, { 7, "Seven", "b7" } };

// Plain copies of what an accessible interface answered, so a node stays as it was when the widget
// changes later.
struct Node
{
    QAccessible::Role role;
    std::string name;
    std::string description;
};

// The accessible children of a window, by the object name of their widget.
std::map<std::string, Node> Walk(QWidget& window)
{
    std::map<std::string, Node> nodes;
    // Qt keeps the interface in its own cache; nothing here may delete it.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    // A fatal assertion needs a function that returns void, so a failure is recorded here and the
    // return below hands back an empty map.
    EXPECT_NE(root, nullptr);
    if (!root)
        return nodes;
    // Direct children only: a tree is one node, and its items do not appear.
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // Without an object there is no object name to use as the key.
        if (!child || !child->object())
            continue;
        // A later child with the same object name replaces the earlier one, and unnamed widgets
        // all share the empty key, so only distinct names can be looked up reliably.
        nodes[child->object()->objectName().toStdString()] = Node { child->role(),
            child->text(QAccessible::Name).toStdString(), child->text(QAccessible::Description).toStdString() };
    }
    return nodes;
}

// The controls the main window must offer, by object name. The check walks this table and not the
// window, so a control without an entry here goes unchecked.
const std::map<std::string, QAccessible::Role> kMainRoles = {
    { "cancel", QAccessible::Button },
    { "sourceTree", QAccessible::Tree },
    { "sourceLabel", QAccessible::Button }, // it searches again on a click
    { "installedTree", QAccessible::Tree },
    { "installedLabel", QAccessible::StaticText },
    { "copy", QAccessible::Button },
    { "openSource", QAccessible::Button },
    { "openInstalled", QAccessible::Button },
    { "delete", QAccessible::Button },
    { "status", QAccessible::StaticText },
    { "copyAll", QAccessible::Button },
    { "productLogo", QAccessible::Button },
    { "companyLogo", QAccessible::Button },
    { "browse", QAccessible::Button },
};

// Nodes that are not in the table are ignored; the second argument only tells in a failure message
// which state of the window was read.
void ExpectEveryControlNamed(std::map<std::string, Node> nodes, const char* when)
{
    for (const auto& [objectName, role] : kMainRoles) {
        const auto it = nodes.find(objectName);
        // Ends this helper only. The calling test goes on, and its own nodes.at() throws if the
        // name it asks for is missing.
        ASSERT_NE(it, nodes.end()) << objectName << " " << when;
        EXPECT_EQ(it->second.role, role) << objectName << " " << when;
        EXPECT_FALSE(it->second.name.empty()) << objectName << " " << when;
    }
}

TEST(Accessibility, EveryControlOfTheWindowHasANameAndARole)
{
    SuiteInstallation suite(5, 7, kEntries);
    // Remembered before the window starts, since the source label is expected to show this path
    // below.
    suite.Remember(suite.MakeSource("src", { "b5.chm" }));
    MainWindowDriver window;
    window.Start();
    const std::map<std::string, Node> nodes = Walk(window.Dlg());
    ExpectEveryControlNamed(nodes, "with texts");

    // The database's captions speak where there are any.
    EXPECT_EQ(nodes.at("cancel").name, "C1003");
    EXPECT_EQ(nodes.at("copyAll").name, "C19034");
    // Labels: what they are, then what they say; the colour's meaning in words.
    EXPECT_EQ(nodes.at("sourceLabel").name, "Help-file source: C19002: " + suite.Dir().Path("src"));
    // Only the word is required here; the rest of the description is left open, while the other
    // texts are compared whole.
    EXPECT_NE(nodes.at("sourceLabel").description.find("Good"), std::string::npos);
    EXPECT_EQ(nodes.at("installedLabel").name, "Installed help files: C19010");
    EXPECT_EQ(nodes.at("installedLabel").description, "Not available");
    EXPECT_EQ(nodes.at("sourceTree").name, "Help files of the source");
    EXPECT_EQ(nodes.at("status").name, "Status");
    // The two Open buttons share a caption; their descriptions tell them apart.
    EXPECT_NE(nodes.at("openSource").description, nodes.at("openInstalled").description);

    window.Select(IDC_TREE_SOURCE, 500);
    // Walked again because the first map still holds the description from before the selection.
    EXPECT_EQ(Walk(window.Dlg()).at("status").description, "Good");
}

// A database without the window's texts leaves every caption blank; a blank button is named
// all the same. Without a database the buttons keep the template's captions, which name them.
TEST(Accessibility, BlankCaptionsStillLeaveEveryControlNamed)
{
    const struct
    {
        // True writes a real database whose table has columns but no rows; false puts plain text
        // at the same path.
        bool database;
        const char* cancel; // the caption, then the name
        const char* cancelName;
    } cases[] = {
        { true, "", "Close" },
        { false, "Cancel", "Cancel" },
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.database) {
            std::string error;
            dir.MakeDir("Tools/DB");
            ASSERT_TRUE(jet4::WriteDescription("table T7SYS\ncolumn ID long\ncolumn V1 text 255\ncolumn V2 text 255\n",
                dir.Path("Tools/DB/TRVT_T7MGR.mdb"), error))
                << error;
        } else {
            dir.Write("Tools/DB/TRVT_T7MGR.mdb", "not a database");
        }
        // The database is laid out beside the program: Tools/T7Helper goes with
        // Tools/DB/TRVT_T7MGR.mdb. Both overrides have to be in place before the dialog is
        // created.
        platform::OverrideProgramPath(dir.Path("Tools/T7Helper"));
        platform::OverrideCommonDataRoot(std::optional<std::string> { dir.Path("common") });
        {
            // Set up before the dialog is shown, so that a modal dialog opened during the start is
            // answered instead of holding up the test: message boxes are accepted, others get
            // their Cancel button clicked.
            ModalAnswerer answerer([](QDialog& dialog) {
                if (qobject_cast<QMessageBox*>(&dialog))
                    dialog.accept();
                else
                    ModalAnswerer::Click(dialog, QString::number(IDCANCEL));
            });
            // Destroyed before the answerer, and both are gone when the overrides are reset below.
            CT7HelperDlg dlg;
            dlg.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsBusy(); }, 10000));
            // The button's own text is checked first, to show that the name below does not come
            // from it in the blank case: the caption is "" and the name "Close".
            ASSERT_EQ(static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->text().toStdString(), c.cancel);
            const std::map<std::string, Node> nodes = Walk(dlg);
            ExpectEveryControlNamed(nodes, c.database ? "blank" : "no database");
            EXPECT_EQ(nodes.at("cancel").name, c.cancelName);
            // The same in both cases, unlike the cancel button, whose name is Close when blank and
            // Cancel from the template.
            EXPECT_EQ(nodes.at("delete").name, "Delete");
        }
        // The overrides outlive the dialog, so they are cleared before the next case or test; they
        // point into this case's own folder.
        platform::OverrideProgramPath(std::nullopt);
        platform::OverrideCommonDataRoot(std::nullopt);
    }
}

TEST(Accessibility, TheLogosAndTheSourceLabelCanBePressed)
{
    SuiteInstallation suite(5, 7, kEntries);
    const std::string source = suite.MakeSource("src", { "b5.chm" });
    suite.Remember(source);
    suite.SetDefaultSource(source);
    MainWindowDriver window;
    window.Start();
    for (const int id : { IDC_LOGO_COMPANY, IDC_LOGO_PRODUCT }) {
        // Goes back to the source first. The first logo leaves the download list showing, and
        // without this step the second press would prove nothing.
        window.Dlg().OnClickSourceLabel();
        window.WaitIdle();
        ASSERT_FALSE(window.Dlg().IsDownloadList());
        QAccessibleInterface* logo = QAccessible::queryAccessibleInterface(window.Dlg().GetDlgItem(id));
        ASSERT_NE(logo, nullptr);
        QAccessibleActionInterface* actions = logo->actionInterface();
        ASSERT_NE(actions, nullptr) << id;
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction())) << id;
        // No wait follows, so the press has to switch to the download list before doAction
        // returns.
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(window.Dlg().IsDownloadList()) << id;
    }
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(window.Dlg().GetDlgItem(IDC_LABEL_SOURCE));
    label->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press only arms the timer, so this is checked before the wait, during which the timer
    // can fire.
    EXPECT_TRUE(window.Dlg().IsTimerArmed(kSetupTimerId));
    window.WaitIdle();
    EXPECT_FALSE(window.Dlg().IsDownloadList());

    // A label that does nothing on a click offers nothing to press.
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(window.Dlg().GetDlgItem(IDC_STATUS));
    ASSERT_NE(status, nullptr);
    // Either answer will do: no action interface at all, or one that does not list the press
    // action.
    EXPECT_FALSE(status->actionInterface()
        && status->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST(Accessibility, TheDownloadDialogNamesItsProgressAndTexts)
{
    CHttpDownloadDlg dlg;
    const std::map<std::string, Node> nodes = Walk(dlg);
    const struct
    {
        int id;
        QAccessible::Role role;
        // The bare caption, as long as the figure has no text; with "12 KB/s" set, "Transfer rate"
        // becomes "Transfer rate: 12 KB/s".
        const char* name;
    } expected[] = {
        { IDCANCEL, QAccessible::Button, "Cancel" },
        { IDC_ANIMATION, QAccessible::Animation, "Download animation" },
        { IDC_PROGRESS, QAccessible::ProgressBar, "Download progress" },
        { IDC_STATUS_TEXT, QAccessible::StaticText, "Status" },
        { IDC_FILE_TEXT, QAccessible::StaticText, "File" },
        { IDC_DOWNLOAD_LOGO, QAccessible::Graphic, "Logo" },
        { IDC_TIME_LEFT, QAccessible::StaticText, "Time left" },
        { IDC_RATE, QAccessible::StaticText, "Transfer rate" },
    };
    for (const auto& e : expected) {
        // This dialog's widgets have their control id in decimal as object name, not a word as in
        // the main window.
        const auto it = nodes.find(std::to_string(e.id));
        ASSERT_NE(it, nodes.end()) << e.name;
        EXPECT_EQ(it->second.role, e.role) << e.name;
        EXPECT_EQ(it->second.name, e.name) << e.name;
    }
    // A figure's text follows its caption.
    static_cast<QLabel*>(dlg.GetDlgItem(IDC_RATE))->setText(QStringLiteral("12 KB/s"));
    EXPECT_EQ(Walk(dlg).at(std::to_string(IDC_RATE)).name, "Transfer rate: 12 KB/s");
}

} // namespace
