#include "platform/Platform.h"
#include "ui/app/CT7HelperApp.h"
#include "ui/app/ProgramTranslation.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstring>

namespace {

// --version and --help answer on stdout before Qt starts, so that they work without a display.
// Anything else on the line is left alone: the window takes no options.
bool AnswerWithoutWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("T7Helper " T7_VERSION "\n", stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("Usage: T7Helper [--version | --help]\n"
                       "Installs, opens and removes the help files of the T7 engineering suite in a window.\n"
                       "The same work from a terminal: t7helper-cli --help. Manual: man T7Helper.\n",
                stdout);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (AnswerWithoutWindow(argc, argv))
        return std::fflush(stdout) == 0 ? 0 : 1;
    if (argc > 0)
        platform::SetProgramArgument(argv[0]);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("T7Helper"));
    QApplication::setDesktopFileName(QStringLiteral("t7helper"));
    InstallProgramTranslation(QLocale());

    CT7HelperApp theApp;
    theApp.InitInstance();
    return 0;
}
