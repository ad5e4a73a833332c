#pragma once

#include <QString>
#include <functional>

struct CommandLine;

// What deciding the start-up paths needs of the machine; tests fill it with
// folders of their own and their own answers.
struct StartEnvironment
{
    QString programDirectory;
    QString userDataDirectory;   // used when the program folder cannot hold the library
    std::function<bool(const QString &path)> isWritable;
    // "Database does not exist / Create new?", in the language of the
    // settings file the program will use.
    std::function<bool(const QString &settingsFile)> confirmCreateLibrary;

    static StartEnvironment forThisProgram(const QString &programDirectory);
};

// Where the library, the settings file and the data folder live for this run.
struct StartPaths
{
    QString dataDirectory;     // empty with -d: opening the library sets it
    QString settingsFilePath;
    QString libraryPath;
    QString libraryArgument;
    QString playlistsDirectory;

    static StartPaths choose(const CommandLine &commandLine, const StartEnvironment &environment);
};

// Copies a built-in file out of the resources and makes the copy writable.
bool copyResourceFile(const QString &source, const QString &destination);

// The built-in settings file copied on first start.
inline constexpr const char *defaultSettingsResource = ":/images/corvini.ini";
inline constexpr const char *defaultSettingsName = "corvini.ini";
inline constexpr const char *defaultLibraryName = "archive.db3";
