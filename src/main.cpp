#include "platform/Platform.h"
#include "ui/app/CT7HelperApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (argc > 0)
        platform::SetProgramArgument(argv[0]);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("T7Helper"));
    QApplication::setDesktopFileName(QStringLiteral("t7helper"));

    CT7HelperApp theApp;
    theApp.InitInstance();
    return 0;
}
