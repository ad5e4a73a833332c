#include "tonewav.h"

#include <QByteArray>
#include <QFile>

#include <cmath>

QString writeToneWav(const QString &path, int ms)
{
    const int frames = int(44100LL * ms / 1000);
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    QByteArray header;
    auto put32 = [&header](quint32 v) { header.append(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&header](quint16 v) { header.append(reinterpret_cast<const char *>(&v), 2); };
    header.append("RIFF");
    put32(quint32(36 + pcm.size()));
    header.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    header.append("data");
    put32(quint32(pcm.size()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(header + pcm);
    return path;
}
