#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: "-d <library>", "-s <settings>", and a
// file to play (a single argument, or the one name beside the switches). Paths are made absolute against the folder the
// program was started from, before it moves into its own folder.
struct CommandLine
{
    QString fileToPlay;
    QString libraryArgument;
    QString settingsArgument;

    static CommandLine parse(const QStringList &arguments, const QString &startDirectory);
};
