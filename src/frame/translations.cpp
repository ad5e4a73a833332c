#include "translations.h"

#include "globals.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

bool loadAndInstall(QTranslator &translator, const QString &fileName)
{
    return translator.load(fileName, Translations::folder) && QCoreApplication::installTranslator(&translator);
}

} // namespace

void Translations::installAtStart(const QString &locale)
{
    qtTranslator = std::make_unique<QTranslator>();
    appTranslator = std::make_unique<QTranslator>();
    loadAndInstall(*qtTranslator, QStringLiteral("qt_") + locale);
    loadAndInstall(*appTranslator, QStringLiteral("corvessa_") + locale);
}

bool Translations::switchProgramLanguage(const QString &locale)
{
    QCoreApplication::removeTranslator(appTranslator.get());
    if (locale == english)
        return true;
    return loadAndInstall(*appTranslator, QStringLiteral("corvessa_") + locale);
}
