/*
 * Keeps one static translator, as Qt holds only a pointer to it, and removes it before loading so
 * that a failure leaves English.
 */
#include "ui/app/ProgramTranslation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

bool InstallProgramTranslation(const QLocale& locale)
{
    static QTranslator translator;
    QCoreApplication::removeTranslator(&translator);
    if (!translator.load(locale, QStringLiteral("t7helper"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}
