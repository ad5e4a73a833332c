#pragma once

#include "app/corvessa.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class DbAccess;

// A main window on a library and a settings file of its own in a temporary
// folder, built the way main() builds it. Several can run one after the
// other on the same files, as a restart of the program does.
class MainWindowFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();

    QString settingsPath() const { return folder.filePath(QStringLiteral("c.ini")); }
    QString libraryPath() const { return folder.filePath(QStringLiteral("l.db3")); }

    // Opens the settings and the library and runs the window's init; the
    // window is null when init failed.
    bool start(const QString &libraryArgument = QString());
    // Deletes the window, the library object and the settings object.
    void stop();

    Corvessa *window() const { return corvessa.get(); }

    // Where start-up decided the settings belong, when that is not the file
    // the settings object was opened on.
    QString settingsTarget;

    void writeSetting(const QString &key, const QVariant &value);
    QByteArray settingsFileBytes() const;
    void addTrack(const QString &title);

private:
    QTemporaryDir folder;
    std::unique_ptr<DbAccess> library;
    std::unique_ptr<Corvessa> corvessa;
};
