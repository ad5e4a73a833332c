/*
 * Builds the settings, the library object and the main window in that order, publishes each
 * through a program-wide pointer, and takes them down in reverse. The files stay in the temporary
 * folder between stop and the next start, so a second start sees what the first one left.
 */
#include "mainwindowfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>

MainWindowFixture::MainWindowFixture()
{
    dataDirectory.clear();
}

MainWindowFixture::~MainWindowFixture()
{
    stop();
}

bool MainWindowFixture::start(const QString &libraryArgument)
{
    appSettings = std::make_unique<QNSettings>(settingsPath(), QSettings::IniFormat);
    settingsFilePath = settingsTarget.isEmpty() ? settingsPath() : settingsTarget;
    library = std::make_unique<DbAccess>();
    dbAccess = library.get();
    corvessa = std::make_unique<Corvessa>();
    mainWindow = corvessa.get();
    if (corvessa->init(libraryArgument.isEmpty() ? libraryPath() : libraryArgument))
        return true;
    // After a failed init the settings and library objects stay alive until stop or the
    // destructor.
    corvessa.reset();
    mainWindow = nullptr;
    return false;
}

void MainWindowFixture::stop()
{
    corvessa.reset();
    mainWindow = nullptr;
    // Runs pending deleteLater calls now, while the library and settings objects still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    library.reset();
    dbAccess = nullptr;
    appSettings.reset();
}

void MainWindowFixture::writeSetting(const QString &key, const QVariant &value)
{
    QSettings file(settingsPath(), QSettings::IniFormat);
    file.setValue(key, value);
}

QByteArray MainWindowFixture::settingsFileBytes() const
{
    QFile file(settingsPath());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void MainWindowFixture::addTrack(const QString &title)
{
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath) VALUES (?, ?)"));
    insert.addBindValue(title);
    insert.addBindValue(QStringLiteral("/music/%1.mp3").arg(title));
    insert.exec();
}
