/*
 * Builds MP3 streams from chosen header fields, with damage only where a test asks for it: a wrong
 * CRC or a size field that contradicts the bytes. frame() is the basis; xingFrame() and
 * vbriFrame() write over its zeroed body, so the frame has to be long enough for them. Tags and
 * RIFF chunks are separate byte strings to be joined to frames. Table indexes are not checked:
 * bitrateIndex must lie in 0 to 15 and rateIndex in 0 to 3.
 */
#include "mp3testfiles.h"

#include "library/tags/mp3scan.h"

#include <QFile>
#include <QProcess>

namespace Mp3TestFiles {

namespace {

constexpr int bitrateTable[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr int rateTable[3][4] = {{44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};

int versionRow(int version)
{
    return version == 1 ? 0 : version == 2 ? 1 : 2;
}

// The size in bytes of Layer III side information, which follows the header and the CRC, if there
// is one.
int sideInfoSize(const Frame &frame)
{
    if (frame.version == 1)
        return frame.mono ? 17 : 32;
    return frame.mono ? 9 : 17;
}

void putBigEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

void putLittleEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

QByteArray chunk(const char *name, const QByteArray &payload, qint64 declared)
{
    QByteArray bytes(name, 4);
    bytes += QByteArray(4, '\0');
    // Only the size field follows `declared`; the payload is appended whole either way.
    putLittleEndian(bytes, 4, quint32(declared < 0 ? payload.size() : declared));
    return bytes + payload;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int frameLength(const Frame &frame)
{
    const int table = frame.version == 1 ? frame.layer - 1 : frame.layer == 1 ? 3 : 4;
    const int bitrate = bitrateTable[table][frame.bitrateIndex];
    const int rate = rateTable[versionRow(frame.version)][frame.rateIndex];
    // Without a bitrate or sample rate the formula has no result (and would divide by zero), so
    // the frame is its bare four-byte header.
    if (bitrate == 0 || rate == 0)
        return 4;
    const int padding = frame.padding ? 1 : 0;
    if (frame.layer == 1)
        return (12000 * bitrate / rate + padding) * 4;
    // At 128 kbit/s and 44100 Hz this is 144000 * 128 / 44100 = 417 after rounding down, or 418
    // with padding.
    if (frame.layer == 2 || frame.version == 1)
        return 144000 * bitrate / rate + padding;
    // Layer III of the lower versions carries 576 samples a frame instead of 1152, hence half the
    // factor.
    return 72000 * bitrate / rate + padding;
}

QByteArray frame(const Frame &frame)
{
    QByteArray bytes(frameLength(frame), '\0');
    const int versionBits = frame.version == 1 ? 3 : frame.version == 2 ? 2 : 0;
    bytes[0] = char(0xFF);
    // The last bit is set when there is no CRC. The default frame gives 0xE0, 0x18, 0x02 and 1,
    // together 0xFB, and its next byte is 0x90.
    bytes[1] = char(0xE0 | versionBits << 3 | (4 - frame.layer) << 1 | (frame.crc ? 0 : 1));
    bytes[2] = char(frame.bitrateIndex << 4 | frame.rateIndex << 2 | (frame.padding ? 2 : 0));
    bytes[3] = char(frame.mono ? 0xC0 : 0x00);
    // The size test keeps the CRC from reading past a frame too short for its side information.
    if (frame.crc && frame.layer == 3 && bytes.size() >= 6 + sideInfoSize(frame)) {
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        // The CRC covers header bytes 2 and 3 and the side information, but not its own two bytes
        // at 4 and 5.
        quint16 crc = mpegCrc16(data + 2, 2, 0xFFFF);
        crc = mpegCrc16(data + 6, sideInfoSize(frame), crc);
        if (frame.wrongCrc)
            crc ^= 0x5a5a;
        bytes[4] = char(crc >> 8);
        bytes[5] = char(crc);
    }
    return bytes;
}

QByteArray frames(const Frame &header, int count)
{
    return frame(header).repeated(count);
}

QByteArray xingFrame(const Frame &header, const char *name, qint32 frameCount, qint32 byteCount)
{
    QByteArray bytes = frame(header);
    // In a default stereo frame the name starts at byte 4 + 32 = 36; in MPEG 1 mono at 21.
    const int at = 4 + sideInfoSize(header);
    bytes.replace(at, 4, name, 4);
    // Both counts give flags 3. An absent count takes no room, so a byte count alone moves up to
    // the first field.
    const int flags = (frameCount >= 0 ? 1 : 0) | (byteCount >= 0 ? 2 : 0);
    putBigEndian(bytes, at + 4, quint32(flags));
    int field = at + 8;
    if (frameCount >= 0) {
        putBigEndian(bytes, field, quint32(frameCount));
        field += 4;
    }
    if (byteCount >= 0)
        putBigEndian(bytes, field, quint32(byteCount));
    return bytes;
}

QByteArray vbriFrame(const Frame &header, qint32 frameCount, qint32 byteCount)
{
    QByteArray bytes = frame(header);
    // This header stands at byte 36 whatever the version or channel mode, and has no flags: both
    // counts are always written.
    bytes.replace(36, 4, "VBRI", 4);
    putBigEndian(bytes, 36 + 10, quint32(byteCount));
    putBigEndian(bytes, 36 + 14, quint32(frameCount));
    return bytes;
}

QByteArray id3v2Tag(int size, qint64 declared)
{
    QByteArray bytes("ID3\x03\x00\x00", 6);
    // The size leaves out the ten-byte header and is stored seven bits to a byte: a tag of 300
    // bytes stores 290 as 0, 0, 2, 34. `size` must be at least 10.
    const quint32 field = quint32(declared < 0 ? size - 10 : declared);
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes += char((field >> shift) & 0x7F);
    return bytes + QByteArray(size - 10, '\0');
}

QByteArray id3v1Tag()
{
    QByteArray bytes("TAG");
    return bytes + QByteArray(125, ' ');
}

QByteArray apeTag(int items, qint64 sizeField)
{
    QByteArray header("APETAGEX", 8);
    header += QByteArray(24, '\0');
    putLittleEndian(header, 8, 2000);
    // The size counts the items and the 32-byte footer but not the header: 100 bytes of items give
    // 132 in a tag of 164.
    putLittleEndian(header, 12, quint32(sizeField < 0 ? items + 32 : sizeField));
    QByteArray footer = header;
    return header + QByteArray(items, 'i') + footer;
}

QByteArray riffWave(const QByteArray &data, qint64 declared)
{
    const QByteArray format = chunk("fmt ", QByteArray(16, '\x01'), -1);
    const QByteArray body = QByteArray("WAVE") + format + chunk("data", data, declared)
        + chunk("LIST", QByteArray(24, 'L'), -1);
    // The outer size is right even when the "data" chunk's is not.
    return chunk("RIFF", body, -1);
}

QByteArray lameMp3(const QString &folder, const QStringList &lameOptions, int seconds)
{
    const QString wave = folder + QStringLiteral("/tone.wav");
    const QString mp3 = folder + QStringLiteral("/tone.mp3");
    const bool made = run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                   QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                                   QStringLiteral("16"), wave, QStringLiteral("synth"),
                                                   QString::number(seconds), QStringLiteral("sine"),
                                                   QStringLiteral("300-3000")})
        && run(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wave, mp3});
    const QByteArray bytes = made ? readFile(mp3) : QByteArray();
    // Both files go even after a failure, so a later call cannot read an old result.
    QFile::remove(wave);
    QFile::remove(mp3);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace Mp3TestFiles
