#pragma once

#include <QByteArray>
#include <QString>

// The drag format of a playlist (MIME type "application/x-playlistreference"):
// one string, the playlist file's absolute path.
class PlaylistReference
{
public:
    static const QString mimeType;

    static QByteArray toBytes(const QString &path);
    // The first path the bytes hold; empty when they hold none.
    static QString fromBytes(const QByteArray &bytes);
};
