#include "commandline.h"

#include <QDir>

CommandLine CommandLine::parse(const QStringList &arguments, const QString &startDirectory)
{
    const QDir start(startDirectory);
    const auto absolute = [&start](const QString &path) { return start.absoluteFilePath(path); };

    CommandLine result;
    // A single argument is remembered whatever it is, even a lone switch.
    if (arguments.size() == 2)
        result.fileToPlay = absolute(arguments.at(1));

    // Beside the switches, one file name still asks to be played: "corvessa
    // -s evening.ini song.mp3" plays the song. An unknown switch may own the
    // name, so then nothing plays.
    QStringList others;
    bool unknownSwitch = false;
    for (qsizetype i = 1; i < arguments.size();) {
        const QString &argument = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("-d") && hasValue) {
            result.libraryArgument = absolute(arguments.at(i + 1));
            i += 2;
        } else if (argument == QLatin1String("-s") && hasValue) {
            result.settingsArgument = absolute(arguments.at(i + 1));
            i += 2;
        } else {
            if (argument.startsWith(QLatin1Char('-')))
                unknownSwitch = true;
            else
                others.append(argument);
            ++i;
        }
    }
    if (result.fileToPlay.isEmpty() && others.size() == 1 && !unknownSwitch)
        result.fileToPlay = absolute(others.first());
    return result;
}
