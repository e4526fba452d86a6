/*
 * Drives the real dialog against a small installation made on disk and checks its trees, labels,
 * buttons and the files it leaves behind. Each test first builds a SuiteInstallation, then creates
 * a MainWindowDriver and calls Start, which runs the set-up pass to its end. What that pass should
 * find must therefore be in place before Start. Tree items are addressed by key: entry number
 * times 100 plus the variant (0 or 1) for a file, plus 99 for the group above it. File contents
 * tell which side a file came from, since made sources hold "source " and the file name.
 */
#include "core/controls/ColorRef.h"
#include "support/FakeHelpViewer.h"
#include "support/MainWindowDriver.h"
#include "support/SuiteInstallation.h"
#include "support/TempDir.h"
#include "ui/controls/CPopupMenu.h"
#include "ui/controls/CPopupMenuWindow.h"
#include "ui/controls/QtColor.h"

#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;
using Items = std::vector<std::string>;

namespace {

const std::vector<CatalogueEntry> kEntries5To7 = { { 5, "Five", "b5" }, { 6, "Six", "b6" }, { 7, "Seven", "b7" } };

// Reads the colour from the tree's palette rather than from painted pixels, so the check does not
// depend on what the tree shows at the moment.
QColor TreeBackground(QTreeWidget& tree)
{
    return tree.palette().color(QPalette::Base);
}

} // namespace

// Entry 6 has no file on either side, so not even its group appears, and other.chm belongs to no
// entry, so it is not listed either.
TEST(MainWindow, TreesListThePresentVariantsOfTheCatalogue)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    // The second name is in upper case while the catalogue's stem is b7: it must still be matched
    // as key 701.
    const std::string source = suite.MakeSource("src", { "b5.chm", "B7_ENG.CHM", "other.chm" });
    suite.Remember(source);
    suite.Install("b5.chm");
    suite.Install("b7_eng.chm");

    MainWindowDriver window;
    window.Start();

    // For entry 7 the group key is 7 * 100 + 99 = 799 and the _eng file's key is 7 * 100 + 1 =
    // 701. Source and installed folder hold the same variants, so one list serves for both trees.
    const Items expected = { "Five[599]", "  K10100[500]", "Seven[799]", "  K10101[701]" };
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), expected);
    EXPECT_EQ(window.Items(IDC_TREE_INSTALLED), expected);
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19002: " + source);
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetBackColor(), kColorGreen);
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetText(), "C19001: " + suite.DataDir());
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetBackColor(), kColorGreen);
    EXPECT_EQ(TreeBackground(window.Tree(IDC_TREE_INSTALLED)), QColor(0, 255, 0));
    EXPECT_TRUE(window.Button(IDC_COPY_ALL).isEnabled());
    // Copy needs a selection and there is none yet; Copy all works on the folder and needs none.
    EXPECT_FALSE(window.Button(IDC_COPY).isEnabled());
    EXPECT_EQ(window.Offers(), 0);

    // Texts of the database reach the title and the captions.
    EXPECT_TRUE(window.Dlg().windowTitle().startsWith("C19000 "));
    EXPECT_EQ(window.Button(IDCANCEL).text(), "C1003");
    EXPECT_EQ(window.Button(IDC_COPY_ALL).text(), "C19034");
    // Browse keeps this fixed caption while the other two buttons take theirs from the database.
    EXPECT_EQ(window.Button(IDC_BROWSE).text(), "Browse");
}

TEST(MainWindow, EmptyRangeLeavesBothSidesRedAndOffersTheDownloadList)
{
    // The first number is above the last, so the range holds no entry. The files on both sides
    // make sure that the empty trees come from the range and not from empty folders.
    SuiteInstallation suite(7, 5, kEntries5To7);
    suite.Remember(suite.MakeSource("src", { "b5.chm" }));
    suite.Install("b5.chm");

    MainWindowDriver window;
    // The answer is handed to Start because the offer comes up during the set-up pass, before
    // Start returns.
    window.Start(MainWindowDriver::Offer::Decline);

    EXPECT_TRUE(window.Items(IDC_TREE_SOURCE).empty());
    EXPECT_TRUE(window.Items(IDC_TREE_INSTALLED).empty());
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetText(), "C19010");
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetBackColor(), kColorRed);
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetTextColor(), kColorWhite);
    EXPECT_EQ(window.Offers(), 1);
    EXPECT_EQ(window.LastOfferText(), "\nC19300\n\nC19301");
    EXPECT_EQ(window.LastOfferBack(), kColorYellow);
    // The remembered folder exists and holds b5.chm, but with no entry to match it the source side
    // reports the same as when no folder is found.
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19050");
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetBackColor(), kColorRed);
    EXPECT_FALSE(window.Button(IDC_COPY_ALL).isEnabled());
    EXPECT_FALSE(window.Dlg().IsDownloadList());
}

// A range no real catalogue has (a damaged database) is not walked: the window finishes
// its set-up at once with both trees empty, and so does the download list.
TEST(MainWindow, ARangeBeyondTheBoundIsNotWalked)
{
    // The upper end is the largest 32-bit int: a walk from 5 would take more than two billion
    // steps, and a counter stepped past the end would overflow. Entries 5 to 7 lie inside the
    // range and have files, so empty trees show that the range was refused as a whole.
    SuiteInstallation suite(5, 2147483647, kEntries5To7);
    suite.Remember(suite.MakeSource("src", { "b5.chm" }));
    suite.Install("b5.chm");

    MainWindowDriver window;
    // Accepting the offer takes the test on to the download list, which has to respect the same
    // bound.
    window.Start(MainWindowDriver::Offer::Accept);

    EXPECT_TRUE(window.Items(IDC_TREE_INSTALLED).empty());
    EXPECT_TRUE(window.Dlg().IsDownloadList());
    EXPECT_TRUE(window.Items(IDC_TREE_SOURCE).empty());
}

// No source is set up, so the search fails and the offer appears. The list then shows both
// variants of every entry in the range, whether a file exists or not; the range ends at 6, so
// Seven is missing.
TEST(MainWindow, AcceptedOfferShowsTheWholeCatalogueForDownload)
{
    SuiteInstallation suite(5, 6, kEntries5To7);
    MainWindowDriver window;
    window.Start(MainWindowDriver::Offer::Accept);

    EXPECT_TRUE(window.Dlg().IsDownloadList());
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE),
        (Items { "Five[599]", "  K10100[500]", "  K10101[501]", "Six[699]", "  K10100[600]", "  K10101[601]" }));
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19003");
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetBackColor(), kColorYellow);
    EXPECT_FALSE(window.Button(IDC_COPY_ALL).isEnabled());

    // A new search that finds nothing rebuilds the tree empty, offers nothing, and keeps
    // the download mode.
    window.Label(IDC_LABEL_SOURCE).clicked();
    // The click arms a timer and the search runs later from the event loop, so the results can be
    // checked only after this wait.
    window.WaitIdle();
    // The count runs from the creation of the window: the one offer was made at the start, and
    // this search added none.
    EXPECT_EQ(window.Offers(), 1);
    EXPECT_TRUE(window.Items(IDC_TREE_SOURCE).empty());
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19050");
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetBackColor(), kColorRed);
    EXPECT_TRUE(window.Dlg().IsDownloadList());
}

// Walks through selections in an order that matters: in download mode the state of Copy after a
// group depends on whether a file was selected before it.
TEST(MainWindow, SelectionSetsButtonsCaptionAndStatusLine)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    const std::string source = suite.MakeSource("src", { "b5.chm", "b5_eng.chm" });
    suite.Remember(source);
    suite.Install("b5_eng.chm");
    ::utimensat(AT_FDCWD, (source + "/b5.chm").c_str(), nullptr, 0);

    MainWindowDriver window;
    window.Start();
    auto& copy = window.Button(IDC_COPY);
    auto& openSource = window.Button(IDC_OPEN_SOURCE);
    auto& openInstalled = window.Button(IDC_OPEN_INSTALLED);
    auto& remove = window.Button(IDC_DELETE);
    auto& status = window.Label(IDC_STATUS);

    // A group can be copied, since Copy takes the variants below it, but it is no single file that
    // could be opened.
    window.Select(IDC_TREE_SOURCE, 599);
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_FALSE(openSource.isEnabled());
    EXPECT_EQ(status.GetText(), "C19011");
    EXPECT_EQ(status.GetBackColor(), kColorGreen);

    window.Select(IDC_TREE_SOURCE, 500);
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_TRUE(openSource.isEnabled());
    EXPECT_EQ(copy.text(), "C1017");
    const std::string line = status.GetText();
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix. The two spaces after the caption show that details of the file follow, unlike the
    // bare caption of a group.
    EXPECT_EQ(line.rfind("C19011  ", 0), 0u) << line;
    EXPECT_NE(line.find(" [13]"), std::string::npos) << line; // "source b5.chm" is 13 bytes

    window.Select(IDC_TREE_INSTALLED, 599);
    EXPECT_TRUE(remove.isEnabled());
    EXPECT_FALSE(openInstalled.isEnabled());
    // The installed side has the _eng variant, so its key is 501, where the source file selected
    // above was 500.
    window.Select(IDC_TREE_INSTALLED, 501);
    EXPECT_TRUE(remove.isEnabled());
    EXPECT_TRUE(openInstalled.isEnabled());
    EXPECT_NE(status.GetText().find(" [9]"), std::string::npos); // "installed"

    // Download mode: a group selected first leaves Copy disabled; a file enables it with
    // its download caption, and a group after that leaves it so.
    window.Dlg().OnClickLogo();
    EXPECT_TRUE(window.Dlg().IsDownloadList());
    EXPECT_FALSE(copy.isEnabled());
    // Key 699 exists only in the download list: the source folder has no b6 file.
    window.Select(IDC_TREE_SOURCE, 699);
    EXPECT_FALSE(copy.isEnabled());
    window.Select(IDC_TREE_SOURCE, 701);
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_EQ(copy.text(), "C19302");
    window.Select(IDC_TREE_SOURCE, 599);
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_EQ(copy.text(), "C19302");
}

// The single copy respects a target without write permission and Copy all overrides it. The target
// starts with the content "old", so what it holds afterwards tells whether it was replaced.
TEST(MainWindow, CopyDoesNotReplaceAReadOnlyTargetButCopyAllDoes)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    const std::string source = suite.MakeSource("src", { "b5.chm", "other.chm" });
    suite.Remember(source);
    const std::string target = suite.Install("b5.chm", "old");
    ::chmod(target.c_str(), 0444);

    MainWindowDriver window;
    window.Start();
    window.Select(IDC_TREE_SOURCE, 500);
    window.Button(IDC_COPY).click();
    EXPECT_EQ(ReadWholeFile(target), "old");
    // A copy that replaced nothing still finishes like any other: the busy state ends, Copy is
    // disabled and the status line is emptied.
    EXPECT_FALSE(window.Dlg().IsBusy());
    EXPECT_FALSE(window.Button(IDC_COPY).isEnabled());
    EXPECT_EQ(window.Label(IDC_STATUS).GetText(), "");

    window.Button(IDC_COPY_ALL).click();
    EXPECT_EQ(ReadWholeFile(target), "source b5.chm");
    // Files outside the catalogue are copied too, but listed nowhere.
    EXPECT_TRUE(fs::exists(suite.Installed() + "/other.chm"));
    EXPECT_EQ(window.Items(IDC_TREE_INSTALLED), (Items { "Five[599]", "  K10100[500]" }));
}

// The group stands for b7.chm and b7_eng.chm, but the source has the first alone; the missing
// variant is passed over and the copy goes on. The installed folder starts empty, so the green
// label also shows that its side was refreshed after the copy.
TEST(MainWindow, CopyOfAGroupCopiesTheVariantsTheSourceHas)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    suite.Remember(suite.MakeSource("src", { "b7.chm" }));
    MainWindowDriver window;
    window.Start();
    window.Select(IDC_TREE_SOURCE, 799);
    window.Button(IDC_COPY).click();
    EXPECT_EQ(window.Items(IDC_TREE_INSTALLED), (Items { "Seven[799]", "  K10100[700]" }));
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetBackColor(), kColorGreen);
}

// Deleting the last file changes the label's text to that of an empty folder, while the tree's
// background keeps the green it had when the file was there.
TEST(MainWindow, DeleteClearsReadOnlyAndTheTreeStaysGreenWhenEmpty)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    suite.Remember(suite.MakeSource("src", { "b5.chm" }));
    const std::string installed = suite.Install("b5.chm");
    ::chmod(installed.c_str(), 0444);

    MainWindowDriver window;
    window.Start();
    // Deleting by the group key removes the variants that are present; b5_eng.chm was not
    // installed, and that stops nothing.
    window.Select(IDC_TREE_INSTALLED, 599);
    window.Button(IDC_DELETE).click();
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_TRUE(window.Items(IDC_TREE_INSTALLED).empty());
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetText(), "C19010");
    EXPECT_EQ(TreeBackground(window.Tree(IDC_TREE_INSTALLED)), QColor(0, 255, 0));
}

// Opens one file by the button and one by double click, and expects the desktop to get full paths
// in that order.
TEST(MainWindow, OpenHandsTheFileToTheDesktopButNotInDownloadMode)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    const std::string source = suite.MakeSource("src", { "b5.chm" });
    suite.Remember(source);
    suite.Install("b5_eng.chm");
    MainWindowDriver window;
    window.Start();

    window.Select(IDC_TREE_SOURCE, 500);
    window.Button(IDC_OPEN_SOURCE).click();
    window.Select(IDC_TREE_INSTALLED, 501);
    window.Dlg().OnDblClkInstalled();
    window.Select(IDC_TREE_INSTALLED, 599);
    window.Dlg().OnDblClkInstalled(); // a group opens nothing
    EXPECT_EQ(window.Opened(), (Items { source + "/b5.chm", suite.Installed() + "/b5_eng.chm" }));

    window.Dlg().OnClickLogo();
    window.Select(IDC_TREE_SOURCE, 500);
    window.Dlg().OnDblClkSource();
    // Key 500 is valid in the download list too, but there it stands for a catalogue entry and not
    // for a file in a folder, so the count stays at 2.
    EXPECT_EQ(window.Opened().size(), 2u);
}

// A help file (told by its content, names matched ignoring case) goes to the help viewer,
// as its full path; a .chm that is no help file, and any file when there is no viewer, goes
// to the desktop as before.
TEST(MainWindow, OpenStartsTheHelpViewerForHelpFiles)
{
    // The length 8 is needed because the header contains zero bytes: built from the literal alone,
    // the string would end after five characters, at the first zero.
    const std::string help = std::string("ITSF\x03\x00\x00\x00", 8) + "rest of a help file";
    SuiteInstallation suite(5, 7, kEntries5To7);
    const std::string source = suite.MakeSource("src", { "b6.chm" });
    // Written directly because MakeSource fills its files with plain text, as it does for b6.chm,
    // which serves below as the .chm that is no help file.
    suite.Dir().Write("src/b5.chm", help);
    suite.Remember(source);
    // The catalogue would spell this b5_eng.chm. The viewer must be given the name as it stands on
    // disk, since paths on Linux are case-sensitive.
    suite.Install("B5_ENG.CHM", help);
    const FakeHelpViewer viewer(suite.Dir(), "viewer/t7helpview");
    MainWindowDriver window;
    window.Dlg().SetHelpViewer(viewer.Program());
    window.Start();

    window.Select(IDC_TREE_SOURCE, 500);
    window.Button(IDC_OPEN_SOURCE).click();
    // The viewer is a process of its own and records its start some time after the click. Waiting
    // for each start before causing the next keeps the records in the order of the actions.
    std::vector<FakeViewerStart> starts = viewer.WaitForStarts(1);
    window.Select(IDC_TREE_INSTALLED, 501);
    window.Dlg().OnDblClkInstalled();
    starts = viewer.WaitForStarts(2);
    window.Button(IDC_OPEN_INSTALLED).click();
    starts = viewer.WaitForStarts(3);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].args, Items { source + "/b5.chm" });
    EXPECT_EQ(starts[1].args, Items { suite.Installed() + "/B5_ENG.CHM" });
    EXPECT_EQ(starts[2].args, Items { suite.Installed() + "/B5_ENG.CHM" });
    // The viewer gets an empty standard input and does not share that of the program.
    EXPECT_EQ(starts[0].strStdin, "/dev/null");
    EXPECT_TRUE(window.Opened().empty());

    window.Select(IDC_TREE_SOURCE, 600); // "source b6.chm": not a help file
    window.Dlg().OnDblClkSource();
    EXPECT_EQ(window.Opened(), Items { source + "/b6.chm" });

    // No program exists at this path, so the same b5.chm that went to the viewer before must now
    // reach the desktop.
    window.Dlg().SetHelpViewer(suite.Dir().Path("nowhere/t7helpview"));
    window.Select(IDC_TREE_SOURCE, 500);
    window.Button(IDC_OPEN_SOURCE).click();
    EXPECT_EQ(window.Opened(), (Items { source + "/b6.chm", source + "/b5.chm" }));
    EXPECT_EQ(viewer.Starts().size(), 3u);
}

// A folder the user picks is taken as it is, saved in the configuration and ends the download
// list; a cancelled picker leaves everything alone.
TEST(MainWindow, BrowseTakesTheFolderWithoutAMarkerTest)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    MainWindowDriver window;
    window.Start();
    EXPECT_EQ(window.Offers(), 1);

    window.SetNextFolder(""); // cancelled: nothing changes
    window.Button(IDC_BROWSE).click();
    EXPECT_EQ(window.Offers(), 1);
    // HELPSOURCE2 is the key a picked folder is saved under, so its absence shows that cancelling
    // wrote nothing.
    EXPECT_EQ(ReadWholeFile(suite.Ini()).find("HELPSOURCE2"), std::string::npos);

    // The false sets this folder apart from the sources which the search is meant to find in these
    // tests; they are made without that argument.
    const std::string folder = suite.MakeSource("picked/", { "b6.chm" }, false);
    // Enters the download list first, so that the checks below show Browse leaving it.
    window.Dlg().OnClickLogo();
    window.SetNextFolder(folder); // ends in a separator: paths hold "//"
    window.Button(IDC_BROWSE).click();
    EXPECT_FALSE(window.Dlg().IsDownloadList());
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), (Items { "Six[699]", "  K10100[600]" }));
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19002: " + folder);
    EXPECT_NE(ReadWholeFile(suite.Ini()).find("HELPSOURCE2=" + folder), std::string::npos);
    window.Select(IDC_TREE_SOURCE, 600);
    window.Button(IDC_OPEN_SOURCE).click();
    EXPECT_EQ(window.Opened(), Items { folder + "/b6.chm" });
}

// The folder picker is titled as the button the user pressed and opens where the help files
// come from now: the source folder while it is one (the one found, or the one picked last),
// else the data folder.
TEST(MainWindow, BrowseAsksThePickerUnderItsCaptionAtTheSourceFolder)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    const std::string found = suite.MakeSource("found", { "b5.chm" });
    suite.Remember(found);
    const std::string picked = suite.MakeSource("picked", { "b6.chm" }, false);
    MainWindowDriver window;
    window.Start();

    window.SetNextFolder(""); // cancelled
    window.Button(IDC_BROWSE).click();
    window.SetNextFolder(picked);
    window.Button(IDC_BROWSE).click();
    window.WaitIdle();
    window.SetNextFolder("");
    window.Button(IDC_BROWSE).click();
    // With the folder in use gone from the disk, the picker can no longer open there and has to
    // fall back to the data folder.
    fs::remove_all(picked);
    window.Button(IDC_BROWSE).click();

    // One start folder per click. The first two open at the folder found, as the first was
    // cancelled; the third opens at the folder picked by the second; the fourth comes after that
    // folder was removed.
    const std::vector<std::string> expected = { found, found, picked, suite.DataDir() };
    const auto& questions = window.FolderQuestions();
    ASSERT_EQ(questions.size(), expected.size());
    for (std::size_t i = 0; i < questions.size(); ++i) {
        EXPECT_EQ(questions[i].strStartFolder, expected[i]) << i;
        EXPECT_EQ(questions[i].strTitle, window.Button(IDC_BROWSE).text().toStdString()) << i;
        EXPECT_EQ(questions[i].strTitle, "Browse") << i;
    }
}

namespace {

// Chooses the item with this command in the next menu that opens, or dismisses the menu
// with a press outside it when command is 0.
void ChooseInNextMenu(std::uint32_t command)
{
    // Must be called before the menu is opened: opening it returns only once the menu has closed,
    // and this timer fires from the event loop that runs meanwhile.
    QTimer::singleShot(50, [command] {
        CPopupMenuWindow* window = CPopupMenu::OpenMenuWindow();
        // This leaves the lambda and not the test, which records the failure and carries on.
        ASSERT_NE(window, nullptr);
        QWindow* handle = window->windowHandle();
        if (command == 0) {
            // The position is relative to the menu window, so negative values lie outside it.
            QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(-10, -10));
            return;
        }
        for (const MenuItem& item : window->GetMenu()->Model().Items()) {
            if (item.m_nCommand == command) {
                // Taken from the item's own top edge, so it holds wherever the item stands in the
                // menu: a top of 20 gives y = 28.
                const QPoint point(30, item.m_nTop + 8);
                QTest::mouseMove(handle, point);
                QTest::mouseClick(handle, Qt::LeftButton, {}, point);
                return;
            }
        }
        ADD_FAILURE() << "no item with command " << command;
    });
}

} // namespace

// Three kinds of installed file are at work: b5.chm, which the source also has, b7.chm, which it
// has but which is read-only here, and extra.chm, which it does not have. Refresh replaces the
// first two and leaves the third; delete takes all three.
TEST(MainWindow, ContextMenuDeletesOrRefreshesEveryInstalledFile)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    const std::string source = suite.MakeSource("src", { "b5.chm", "b7.chm" });
    suite.Remember(source);
    suite.Install("b5.chm", "old");
    suite.Install("extra.chm", "not in the source");
    const std::string locked = suite.Install("b7.chm", "old");
    ::chmod(locked.c_str(), 0444);

    MainWindowDriver window;
    window.Start();

    ChooseInNextMenu(0); // dismissed: nothing happens
    window.Dlg().OnRClickInstalled();
    EXPECT_EQ(ReadWholeFile(suite.Installed() + "/b5.chm"), "old");

    ChooseInNextMenu(200); // refresh what is installed from the source
    window.Dlg().OnRClickInstalled();
    EXPECT_EQ(ReadWholeFile(suite.Installed() + "/b5.chm"), "source b5.chm");
    EXPECT_EQ(ReadWholeFile(locked), "source b7.chm"); // read-only cleared first
    EXPECT_EQ(ReadWholeFile(suite.Installed() + "/extra.chm"), "not in the source");
    EXPECT_FALSE(fs::exists(suite.Installed() + "/b7_eng.chm"));

    ::chmod(locked.c_str(), 0444);
    ChooseInNextMenu(100); // delete every installed help file
    window.Dlg().OnRClickInstalled();
    // The folder itself is listed here because the tree would not tell: extra.chm is in no
    // catalogue entry and never showed there.
    EXPECT_TRUE(platform::ListMatching(suite.Installed(), "*").empty());
    EXPECT_TRUE(window.Items(IDC_TREE_INSTALLED).empty());
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetText(), "C19010");
    EXPECT_EQ(window.Label(IDC_LABEL_INSTALLED).GetBackColor(), kColorRed);
}

// Folders that bear the names of help files, on both sides, must not be listed, opened as files or
// get in the way of a copy, and a configuration that cannot be written must not stop the window.
TEST(MainWindow, DamagedInstallationStillShowsWhatIsPresent)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    const std::string source = suite.MakeSource("src", { "b7_eng.chm" });
    suite.Dir().MakeDir("src/b5.chm"); // a folder named like a help file
    suite.Dir().MakeDir("Tools/DB/CHM/b6.chm");
    suite.Remember(source);
    ::chmod(suite.Ini().c_str(), 0444); // the configuration cannot be written

    MainWindowDriver window;
    window.Start();
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), (Items { "Seven[799]", "  K10101[701]" }));
    EXPECT_TRUE(window.Items(IDC_TREE_INSTALLED).empty());

    // Forgetting the source fails to write, so the search finds the same folder again.
    const std::string before = ReadWholeFile(suite.Ini());
    window.Label(IDC_LABEL_SOURCE).clicked();
    window.WaitIdle();
    EXPECT_EQ(ReadWholeFile(suite.Ini()), before);
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19002: " + source);

    window.Button(IDC_COPY_ALL).click();
    EXPECT_EQ(window.Items(IDC_TREE_INSTALLED), (Items { "Seven[799]", "  K10101[701]" }));
    // Copy all leaves the folder standing in the installed files as it was.
    EXPECT_TRUE(fs::is_directory(suite.Installed() + "/b6.chm"));
}

// The menu acts on the whole folder, so a right click selects nothing: Open and Delete
// stay as they were.
TEST(MainWindow, RightClickOpensTheMenuWithoutSelecting)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    suite.Remember(suite.MakeSource("src", { "b5.chm" }));
    suite.Install("b5.chm");
    suite.Install("b5_eng.chm");
    MainWindowDriver window;
    window.Start();

    QTreeWidget& tree = window.Tree(IDC_TREE_INSTALLED);
    // An item under a collapsed parent has no rectangle, so the tree is expanded before the
    // position is taken.
    tree.expandAll();
    QTreeWidgetItem* item = tree.topLevelItem(0)->child(1);
    // The click goes to the dialog's window, which finds the widget under the pointer as for a
    // real click. The item's centre, known in the viewport's coordinates, is therefore converted
    // to the dialog's.
    const QPoint point = tree.viewport()->mapTo(&window.Dlg(), tree.visualItemRect(item).center());
    QWindow* handle = window.Dlg().windowHandle();
    ASSERT_NE(handle, nullptr);

    bool menuOpened = false;
    // Queued ahead of the dismissal below with the same delay, so that it looks while the menu is
    // still open.
    QTimer::singleShot(50, [&menuOpened] { menuOpened = CPopupMenu::OpenMenuWindow() != nullptr; });
    ChooseInNextMenu(0);
    QTest::mouseClick(handle, Qt::RightButton, {}, point);
    EXPECT_TRUE(QTest::qWaitFor([] { return CPopupMenu::OpenMenuWindow() == nullptr; }, 2000));
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(tree.currentItem(), nullptr) << (tree.currentItem() ? tree.currentItem()->text(0).toStdString() : "");
    EXPECT_FALSE(window.Button(IDC_OPEN_INSTALLED).isEnabled());
    EXPECT_FALSE(window.Button(IDC_DELETE).isEnabled());

    // A left click still selects.
    QTest::mouseClick(handle, Qt::LeftButton, {}, point);
    // The same point now selects the item, which proves that the right click did land on it and
    // did not just miss.
    EXPECT_EQ(tree.currentItem(), item);
    EXPECT_TRUE(window.Button(IDC_DELETE).isEnabled());
}

// The download list starts with nothing selected, so there is nothing to copy or open,
// whatever the source tree had selected before.
TEST(MainWindow, LogoClickLeavesCopyAndOpenDisabled)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    suite.Remember(suite.MakeSource("src", { "b5.chm" }));
    MainWindowDriver window;
    window.Start();
    // Selecting a file first enables both buttons, so that finding them disabled later shows a
    // change.
    window.Select(IDC_TREE_SOURCE, 500);
    ASSERT_TRUE(window.Button(IDC_COPY).isEnabled());
    ASSERT_TRUE(window.Button(IDC_OPEN_SOURCE).isEnabled());

    // Both logos are clicked in the same window, so the second click comes when the download list
    // is already shown and must leave the same state.
    for (const int logo : { IDC_LOGO_PRODUCT, IDC_LOGO_COMPANY }) {
        QTest::mouseClick(window.Dlg().GetDlgItem(logo), Qt::LeftButton);
        EXPECT_TRUE(window.Dlg().IsDownloadList()) << logo;
        EXPECT_EQ(window.Tree(IDC_TREE_SOURCE).currentItem(), nullptr) << logo;
        EXPECT_FALSE(window.Button(IDC_COPY).isEnabled()) << logo;
        EXPECT_FALSE(window.Button(IDC_OPEN_SOURCE).isEnabled()) << logo;
    }
}

// A new search that finds a folder ends the download list: the tree and Copy both use the
// folder (no download window opens: the driver fails on any window but the offer).
TEST(MainWindow, SourceLabelClickThatFindsAFolderLeavesTheDownloadList)
{
    SuiteInstallation suite(5, 7, kEntries5To7);
    const std::string source = suite.MakeSource("default", { "b5.chm", "b7_eng.chm" });
    // A default source and not a remembered one: the click on the label forgets the remembered
    // folder, and the new search needs another place to find one.
    suite.SetDefaultSource(source);
    MainWindowDriver window;
    window.Start();
    const Items expected = { "Five[599]", "  K10100[500]", "Seven[799]", "  K10101[701]" };
    ASSERT_EQ(window.Items(IDC_TREE_SOURCE), expected);

    window.Dlg().OnClickLogo();
    ASSERT_TRUE(window.Dlg().IsDownloadList());
    window.Label(IDC_LABEL_SOURCE).clicked();
    window.WaitIdle();
    EXPECT_FALSE(window.Dlg().IsDownloadList());
    EXPECT_EQ(window.Items(IDC_TREE_SOURCE), expected);
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetText(), "C19002: " + source);
    EXPECT_EQ(window.Label(IDC_LABEL_SOURCE).GetBackColor(), kColorGreen);
    EXPECT_TRUE(window.Button(IDC_COPY_ALL).isEnabled());

    window.Select(IDC_TREE_SOURCE, 500);
    // This is the caption for copying from a folder; in download mode a selected file would give
    // C19302.
    EXPECT_EQ(window.Button(IDC_COPY).text(), "C1017");
    window.Button(IDC_COPY).click();
    EXPECT_EQ(ReadWholeFile(suite.Installed() + "/b5.chm"), "source b5.chm");
    EXPECT_EQ(window.Offers(), 0);
}
