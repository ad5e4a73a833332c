#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Bytes of MP3 files built frame by frame for the MP3 check's tests, and
// real encoder files to alter.
namespace Mp3TestFiles {

// One MPEG audio frame: a header as asked for and a body of zeros. A
// protected Layer III frame carries its right CRC unless `wrongCrc`.
struct Frame
{
    int version = 1;            // 1, 2 or 25
    int layer = 3;
    int bitrateIndex = 9;       // 128 kbit/s for MPEG 1 Layer III
    int rateIndex = 0;          // 44.1 kHz for MPEG 1
    bool padding = false;
    bool crc = false;
    bool wrongCrc = false;
    bool mono = false;
};

// The frame's length by the standard's formula.
int frameLength(const Frame &frame);
QByteArray frame(const Frame &frame);
QByteArray frames(const Frame &frame, int count);

// The first frame of a stream with a Xing ("Xing" or "Info") header holding
// the counts whose flags are set (-1: absent), or with a VBRI header.
QByteArray xingFrame(const Frame &frame, const char *name, qint32 frameCount, qint32 byteCount);
QByteArray vbriFrame(const Frame &frame, qint32 frameCount, qint32 byteCount);

// An ID3v2 tag of `size` bytes in all whose size field says `declared`
// (its own size when -1), an ID3v1 tag, an APEv2 tag with `items` bytes of
// items and the size field `sizeField` (the right one when -1).
QByteArray id3v2Tag(int size, qint64 declared = -1);
QByteArray id3v1Tag();
QByteArray apeTag(int items, qint64 sizeField = -1);

// A RIFF WAVE file: a format chunk, then `data` in the "data" chunk whose
// size field says `declared` (its own size when -1), then a "LIST" chunk.
QByteArray riffWave(const QByteArray &data, qint64 declared = -1);

// A tone encoded by lame with the given options (sox makes the tone);
// empty when a tool is missing or failed.
QByteArray lameMp3(const QString &folder, const QStringList &lameOptions, int seconds = 3);

bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace Mp3TestFiles
