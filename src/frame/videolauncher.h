#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Starts the outside video program (`videoApp`) on a file, with the
// parameters of `videoAppParam`. The parameters are split into arguments
// first and every "$FILE" is replaced inside its argument, so a path with
// blanks or quotes stays one argument and a file name never adds arguments
// of its own. Used by every list's icon column. GUI thread only.
class VideoLauncher
{
public:
    // Nothing happens without a video program. A program that does not
    // start is named in the red self-closing box; false then.
    static bool start(const QString &path, QWidget *messageParent);

    static QStringList arguments(const QString &parameters, const QString &path);
};
