#include "ui/res/ProgramIcon.h"

static void InitResources()
{
    // The resources live in a static library, so they must be registered by hand.
    Q_INIT_RESOURCE(t7helper);
}

QIcon ProgramIcon()
{
    static const bool initialised = (InitResources(), true);
    (void)initialised;
    QIcon icon;
    for (int size : { 16, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/t7helper-%1.png").arg(size), QSize(size, size));
    return icon;
}
