#pragma once

#include <QString>
#include <QStringList>

// Files and folders whose names are not valid in the file-name encoding
// (UTF-8 on Linux) are passed over by Qt's listings, and no path Qt can hold
// opens them: the import can only name such files as files it could not add.

// The audio and video files in `folder` whose names Qt cannot hold, and with
// `recursive` every such file below a folder of `folder` whose name Qt cannot
// hold, at any depth. Folders Qt lists itself are not entered: their caller
// lists them on their own. Hidden entries and links to folders are left out,
// as Qt's listings leave them out. The paths are readable forms only, each
// undecodable byte shown as a replacement character.
QStringList filesWithUndecodableNames(const QString &folder, bool recursive);
