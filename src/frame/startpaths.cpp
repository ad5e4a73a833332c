#include "startpaths.h"

#include "commandline.h"
#include "settingskeys.h"
#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString inFolder(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// A missing settings file is created from the built-in default; when that
// fails every reader falls back to its own default.
QString settingsFileCreatedWhenMissing(const QString &path)
{
    if (!QFileInfo::exists(path))
        copyResourceFile(QLatin1String(defaultSettingsResource), path);
    return QFileInfo(path).absoluteFilePath();
}

// "-d" naming a missing library: on Yes its folder is made; a folder that
// cannot be made moves the library into the program folder.
QString libraryArgumentAfterQuestion(const QString &argument, const QString &settingsFile,
                                    const StartEnvironment &environment)
{
    if (QFileInfo::exists(argument))
        return argument;
    if (!environment.confirmCreateLibrary || !environment.confirmCreateLibrary(settingsFile))
        return argument;
    const QFileInfo library(argument);
    if (QDir().mkpath(library.absolutePath()))
        return argument;
    return environment.programDirectory + QLatin1Char('/') + library.fileName();
}

bool programFolderHoldsLibrary(const StartEnvironment &environment)
{
    const QString library = inFolder(environment.programDirectory, defaultLibraryName);
    if (!environment.isWritable(environment.programDirectory))
        return false;
    return !QFileInfo::exists(library) || environment.isWritable(library);
}

// "-s" always wins. Otherwise the settings file lies beside the program, or,
// when the program folder cannot be used, in the user's data folder unless
// the program folder already has one.
QString chooseSettingsFile(const CommandLine &commandLine, const StartEnvironment &environment,
                           bool useProgramFolder)
{
    if (!commandLine.settingsArgument.isEmpty())
        return commandLine.settingsArgument;
    const QString programSettings = inFolder(environment.programDirectory, defaultSettingsName);
    if (useProgramFolder)
        return settingsFileCreatedWhenMissing(programSettings);
    const QString userSettings = inFolder(environment.userDataDirectory, defaultSettingsName);
    if (!QFileInfo::exists(userSettings) && QFileInfo::exists(programSettings))
        return programSettings;
    QDir().mkpath(environment.userDataDirectory);
    return settingsFileCreatedWhenMissing(userSettings);
}

// The program folder cannot hold the library (an installed program, or a
// library made read-only): it is kept in the user's own data folder, never
// in the shared temporary folder, which is emptied at reboot.
QString libraryInUserDataFolder(const StartEnvironment &environment)
{
    QDir().mkpath(environment.userDataDirectory);
    const QString library = inFolder(environment.userDataDirectory, defaultLibraryName);
    const QString programLibrary = inFolder(environment.programDirectory, defaultLibraryName);
    if (!QFileInfo::exists(library) && QFileInfo::exists(programLibrary))
        copyResourceFile(programLibrary, library);
    return library;
}

// The playlists lie beside the program like the library; an installed
// program keeps them in the user's data folder.
QString choosePlaylistsDirectory(const StartEnvironment &environment)
{
    const bool besideProgram = environment.isWritable(environment.programDirectory);
    return inFolder(besideProgram ? environment.programDirectory : environment.userDataDirectory, "playlists");
}

} // namespace

StartEnvironment StartEnvironment::forThisProgram(const QString &programDirectory)
{
    StartEnvironment environment;
    environment.programDirectory = programDirectory;
    environment.userDataDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    environment.isWritable = [](const QString &path) { return QFileInfo(path).isWritable(); };
    environment.confirmCreateLibrary = [](const QString &settingsFile) {
        const QSettings settings(settingsFile, QSettings::IniFormat);
        Translations::installAtStart(settings.value(SettingsKeys::locale, Translations::english).toString());
        return QMessageBox::question(nullptr, QObject::tr("Database"),
                                     QObject::tr("Database does not exist\nCreate new?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            == QMessageBox::Yes;
    };
    return environment;
}

StartPaths StartPaths::choose(const CommandLine &commandLine, const StartEnvironment &environment)
{
    if (!commandLine.settingsArgument.isEmpty())
        settingsFileCreatedWhenMissing(commandLine.settingsArgument);

    StartPaths paths;
    paths.playlistsDirectory = choosePlaylistsDirectory(environment);
    if (!commandLine.libraryArgument.isEmpty()) {
        // The settings come first: the question about the library speaks
        // their language.
        paths.settingsFilePath = chooseSettingsFile(
            commandLine, environment, environment.isWritable(environment.programDirectory));
        paths.libraryArgument =
            libraryArgumentAfterQuestion(commandLine.libraryArgument, paths.settingsFilePath, environment);
        paths.libraryPath = paths.libraryArgument;
        return paths;
    }

    if (programFolderHoldsLibrary(environment)) {
        paths.dataDirectory = environment.programDirectory;
        paths.libraryPath = inFolder(paths.dataDirectory, defaultLibraryName);
        paths.settingsFilePath = chooseSettingsFile(commandLine, environment, true);
    } else {
        paths.dataDirectory = environment.userDataDirectory;
        paths.libraryPath = libraryInUserDataFolder(environment);
        paths.settingsFilePath = chooseSettingsFile(commandLine, environment, false);
    }
    return paths;
}

bool copyResourceFile(const QString &source, const QString &destination)
{
    if (!QFile::copy(source, destination))
        return false;
    return QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}
