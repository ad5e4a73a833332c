/*
 * Builds a whole WAV file in memory, samples first and then the 44-byte header whose sizes depend
 * on them, and writes both in one go.
 */
#include "tonewav.h"

#include <QByteArray>
#include <QFile>

#include <cmath>

QString writeToneWav(const QString &path, int ms, int leadingSilenceMs, int trailingSilenceMs, int amplitude, int rate)
{
    // Widened to 64 bits before multiplying: a minute at 44100 Hz gives 44100 * 60000, which is
    // more than an int holds.
    const qsizetype lead = qsizetype(qint64(rate) * leadingSilenceMs / 1000);
    const qsizetype tone = qsizetype(qint64(rate) * ms / 1000);
    const qsizetype frames = lead + tone + qsizetype(qint64(rate) * trailingSilenceMs / 1000);
    // Four bytes make a frame, two channels of 16 bits. Zero is silence, so just the tone has to
    // be filled in.
    QByteArray pcm(frames * 4, '\0');
    auto *samples = reinterpret_cast<qint16 *>(pcm.data()) + 2 * lead;
    for (qsizetype i = 0; i < tone; ++i)
        samples[2 * i] = samples[2 * i + 1] = qint16(amplitude * std::sin(2 * M_PI * 440 * double(i) / rate));
    QByteArray header;
    auto put32 = [&header](quint32 v) { header.append(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&header](quint16 v) { header.append(reinterpret_cast<const char *>(&v), 2); };
    header.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
    // samples.
    put32(quint32(36 + pcm.size()));
    header.append("WAVEfmt ");
    put32(16);
    // Format 1 is plain PCM, followed by channels, frames per second, bytes per second (44100 * 4
    // = 176400), bytes per frame and bits per sample.
    put16(1);
    put16(2);
    put32(quint32(rate));
    put32(quint32(rate) * 4);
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
