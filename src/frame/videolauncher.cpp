/*
 * Launches the configured video program as a detached process, so it lives on when this program
 * ends, and tells the user when the launch fails.
 */
#include "videolauncher.h"

#include "flashmessagebox.h"
#include "globals.h"

#include <QCoreApplication>
#include <QProcess>

QStringList VideoLauncher::arguments(const QString &parameters, const QString &path)
{
    // With the path /v/a b.mp4, the parameters "-f $FILE" become two arguments, -f and /v/a b.mp4.
    QStringList split = QProcess::splitCommand(parameters);
    for (QString &argument : split)
        argument.replace(QLatin1String("$FILE"), path);
    return split;
}

bool VideoLauncher::start(const QString &path, QWidget *messageParent)
{
    if (videoApp.isEmpty())
        return false;
    if (QProcess::startDetached(videoApp, arguments(videoAppParam, path)))
        return true;
    const QString text = QCoreApplication::translate("VideoLauncher", "The video program %1 could not be started.")
                             .arg(videoApp);
    (new FlashMessageBox(text, messageParent))->show();
    return false;
}
