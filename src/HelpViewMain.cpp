// t7helpwindow: the help viewer's window, which shows the suite's help files and searches
// all of them; started by t7helpview (HelpViewLauncherMain.cpp) when no viewer runs in the
// session, it then serves the session's help host, so one viewer takes every call.
// The browser engine runs in a process of its own, so a page that misbehaves costs the viewer, never
// T7Helper's window.

#include "core/helpview/HelpViewerRequest.h"
#include "core/installation/CInstallation.h"
#include "platform/Platform.h"
#include "ui/helphost/CHelpHostServer.h"
#include "ui/helphost/HelpViewerHandOver.h"
#include "ui/helpview/CHelpViewerHost.h"
#include "ui/helpview/CHelpViewerWindow.h"
#include "ui/helpview/HelpSchemes.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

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
    HelpViewerArguments args;
    if (const std::optional<int> code = ReadHelpViewerArguments(argc, argv, T7_VERSION, args))
        return *code;
    const HelpRequest& request = args.request;
    int nExitCode = 0;
    if (request.kind == HelpRequestKind::CloseAll)
        return 0;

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
    CHelpViewerHost host(window);
    // From here on this is the session's viewer; one that started at the same moment wins.
    CHelpHostServer server(host);
    if (!args.bNewWindow && !args.bQuitAfterFirstPage) {
        QString serverMessage;
        switch (server.Start(serverMessage)) {
        case CHelpHostServer::StartResult::Serving:
            break;
        case CHelpHostServer::StartResult::AnotherViewer:
            if (HandOverRequest(request, {}, nExitCode))
                return nExitCode;
            break;
        case CHelpHostServer::StartResult::Failed:
            // The viewer still shows what was asked; later calls start viewers of their own.
            std::fprintf(stderr, "t7helpview: %s\n", serverMessage.toLocal8Bit().constData());
            break;
        }
    }

    // Without a file the tabs of the last session come back.
    if (request.strFile.empty() && !window.RestoreSession())
        window.ShowStartPage();
    for (const HelpHostCall& call : HelpHostCallsFor(request)) {
        QString message;
        if (DispatchHelpHostCall(host, call, message))
            continue;
        std::fprintf(stderr, "t7helpview: %s\n", message.toLocal8Bit().constData());
        // A file that cannot be opened leaves nothing to show.
        if (window.CurrentHost().empty()) {
            QMessageBox::critical(nullptr, QObject::tr("Help"), message);
            return 1;
        }
        nExitCode = 1;
        break;
    }
    window.show();
    if (args.bQuitAfterFirstPage) {
        QObject::connect(&window, &CHelpViewerWindow::pageLoaded, &window, [](QWebEngineView* view, bool bOk) {
            // Drawing it once is part of the measure.
            view->grab();
            QApplication::exit(bOk ? 0 : 1);
        });
    }
    if (args.bReportPages) {
        QObject::connect(&window, &CHelpViewerWindow::pageLoaded, &window, [](QWebEngineView* view, bool) {
            view->grab();
            timespec now {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%lld %s\n", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                view->url().toString().toUtf8().constData());
            std::fflush(stdout);
        });
    }
    const int nAppCode = QApplication::exec();
    return nAppCode != 0 ? nAppCode : nExitCode;
}
