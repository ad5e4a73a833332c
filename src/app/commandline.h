#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: "-d <library>", "-s <settings>", or a
// single file to play. Paths are made absolute against the folder the
// program was started from, before it moves into its own folder.
struct CommandLine
{
    QString fileToPlay;
    QString libraryArgument;
    QString settingsArgument;

    static CommandLine parse(const QStringList &arguments, const QString &startDirectory);
};
