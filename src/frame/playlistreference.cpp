/*
 * Carries a path as one QDataStream string; bytes behind it are ignored.
 */
#include "playlistreference.h"

#include <QDataStream>
#include <QIODevice>

const QString PlaylistReference::mimeType = QStringLiteral("application/x-playlistreference");

QByteArray PlaylistReference::toBytes(const QString &path)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << path;
    return bytes;
}

QString PlaylistReference::fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    QString path;
    in >> path;
    // A failed read gives an empty path, not a partial one.
    return in.status() == QDataStream::Ok ? path : QString();
}
