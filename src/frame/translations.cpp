/*
 * Loads translation files by locale and installs them through two global translators.
 * installAtStart has to run before switchProgramLanguage, which reuses the program translator made
 * there.
 */
#include "translations.h"

#include "filedialogcolumns.h"
#include "globals.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

bool loadAndInstall(QTranslator &translator, const QString &fileName)
{
    return translator.load(fileName, Translations::folder) && QCoreApplication::installTranslator(&translator);
}

} // namespace

void Translations::installAtStart(const QString &locale)
{
    // On a repeated call the previous translators are destroyed here, and a QTranslator removes
    // itself from the application when destroyed.
    qtTranslator = std::make_unique<QTranslator>();
    appTranslator = std::make_unique<QTranslator>();
    loadAndInstall(*qtTranslator, QStringLiteral("qt_") + locale);
    loadAndInstall(*appTranslator, QStringLiteral("corvessa_") + locale);
    // Dates, month names and numbers in Qt's own dialogs follow the
    // interface's language, not the system's.
    QLocale::setDefault(QLocale(locale));
    FileDialogColumns::install();
}

bool Translations::switchProgramLanguage(const QString &locale)
{
    // Removed first, so that English needs no file and a failed load leaves the source texts
    // showing.
    QCoreApplication::removeTranslator(appTranslator.get());
    if (locale == english)
        return true;
    return loadAndInstall(*appTranslator, QStringLiteral("corvessa_") + locale);
}
