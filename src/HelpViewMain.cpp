// t7helpview: shows the suite's help files and searches all of them.
//   t7helpview FILE.chm               the file's first page (or the last one read)
//   t7helpview FILE.chm::/topic.htm   one topic, optionally with #anchor
//   t7helpview --search "words"       the search over every installed help file
// The browser engine runs in a process of its own, so a page that misbehaves costs the viewer, never
// T7Helper's window.

#include "core/app/CInstallation.h"
#include "platform/Platform.h"
#include "ui/helpview/CHelpViewerWindow.h"
#include "ui/helpview/HelpSchemes.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char kUsage[] = "Usage: t7helpview [--folder DIR] FILE.chm[::/topic.htm[#anchor]]\n"
                      "       t7helpview [--folder DIR] --search \"words\"\n"
                      "       t7helpview --version | --help\n"
                      "       t7helpview --quit-after-first-page ...   (ends once the first page is drawn)\n"
                      "Shows help files; the search covers every help file of the installed folder\n"
                      "(DIR, else the CHM folder of the suite's data folder).\n";

struct Arguments
{
    std::string strTarget;
    std::string strFolder;
    std::string strQuery;
    bool bSearch = false;
    bool bQuitAfterFirstPage = false; // for measuring the start
};

// 0: go on; otherwise the exit code (after --help, --version or a usage error).
int ParseArguments(int argc, char* argv[], Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        }
        if (arg == "--version") {
            std::printf("t7helpview %s\n", T7_VERSION);
            return -1;
        }
        if (arg == "--quit-after-first-page") {
            args.bQuitAfterFirstPage = true;
        } else if ((arg == "--folder" || arg == "--search") && i + 1 < argc) {
            (arg == "--folder" ? args.strFolder : args.strQuery) = argv[++i];
            args.bSearch = args.bSearch || arg == "--search";
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "t7helpview: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (args.strTarget.empty()) {
            args.strTarget = arg;
        } else {
            std::fprintf(stderr, "t7helpview: one help file at a time\n%s", kUsage);
            return 2;
        }
    }
    return 0;
}

void AppendChromiumFlag(const char* flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + flag);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 0)
        platform::SetProgramArgument(argv[0]);
    Arguments args;
    if (const int code = ParseArguments(argc, argv, args))
        return code < 0 ? 0 : code;

    // Chromium refuses to start its sandbox as root.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterHelpSchemes();
    QApplication::setOrganizationName(QStringLiteral("t7helper"));
    QApplication::setApplicationName(QStringLiteral("t7helpview"));
    QApplication::setApplicationVersion(QStringLiteral(T7_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("t7helpview"));
    // The engine's start-up report is for its developers, not for our users.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    // The engine reads its flags when the first page is made: a dark desktop gets dark pages.
    if (CHelpViewerWindow::IsDarkPalette(QApplication::palette()))
        AppendChromiumFlag("--blink-settings=forceDarkModeEnabled=true");

    CHelpViewerWindow::Options options;
    if (args.strFolder.empty()) {
        // The viewer reads no database: the data folder alone names the installed folder.
        CInstallation installation;
        installation.FindDataFolder();
        options.strHelpFolder = installation.GetInstalledFolder();
    } else {
        options.strHelpFolder = args.strFolder;
    }
    CHelpViewerWindow window(options);
    if (!args.strTarget.empty()) {
        QString error;
        if (!window.OpenTarget(QString::fromStdString(args.strTarget), &error)) {
            std::fprintf(stderr, "t7helpview: %s\n", error.toLocal8Bit().constData());
            QMessageBox::critical(nullptr, QObject::tr("Help"), error);
            return 1;
        }
    } else {
        window.ShowStartPage();
    }
    if (args.bSearch || args.strTarget.empty())
        window.ShowSearch(QString::fromStdString(args.strQuery));
    window.show();
    if (args.bQuitAfterFirstPage) {
        QObject::connect(window.View(), &QWebEngineView::loadFinished, &window, [&window](bool bOk) {
            // Drawing it once is part of the measure.
            window.View()->grab();
            QApplication::exit(bOk ? 0 : 1);
        });
    }
    return QApplication::exec();
}
