/*
 * Walks an MP3 file held in memory and records in an Mp3ScanState which tags, RIFF wrapper and
 * MPEG frames it meets. scanMp3Stream builds a Walk, whose run() looks at the bytes at `position`
 * and hands them to a handler that moves `position` past the item; bytes no handler accepts go to
 * resynchronise(), which looks for a chain of frame headers. With an output, the accepted blocks
 * are also copied through writeOutputBlock, and finishOutput() then settles the file's length and
 * VBR counts. parseMpegFrameHeader must come before layer3SideInfoSize and checkLayer3Crc, which
 * rely on the version and channel flag it stores.
 */
#include "mp3scan.h"

#include <QTextStream>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// kbit/s by bitrate index; 0 (free format) and 15 are refused.
constexpr int bitrates[5][16] = {
    {-1, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},   // MPEG 1 Layer I
    {-1, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},      // MPEG 1 Layer II
    {-1, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},       // MPEG 1 Layer III
    {-1, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},      // MPEG 2 and 2.5 Layer I
    {-1, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},           // MPEG 2 and 2.5 Layer II, III
};

// Hz by sample-rate index; index 3 is refused.
constexpr int sampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

constexpr qint64 id3v1Size = 128;
constexpr qint64 apeHeaderSize = 32;
// So many headers must chain before a place counts as a stream; a chance 0xFF inside garbage or
// audio data rarely passes that.
constexpr int resyncFrames = 6;
constexpr int streamStartFrames = 8;

// A position at or past `end`, such as one computed from a damaged length, yields false before a
// byte is read.
bool startsWith(const uint8_t *bytes, qint64 position, qint64 end, const char *text)
{
    const auto size = qint64(std::strlen(text));
    return position >= 0 && end - position >= size && std::memcmp(bytes + position, text, size_t(size)) == 0;
}

// Tests the eleven set bits that open a frame header. It reads two bytes, so the caller must know
// that both lie in the buffer.
bool isSync(const uint8_t *bytes, qint64 position)
{
    return bytes[position] == 0xFF && bytes[position + 1] >= 0xE0;
}

quint32 bigEndian32(const uint8_t *bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

quint32 littleEndian32(const uint8_t *bytes)
{
    return quint32(bytes[3]) << 24 | quint32(bytes[2]) << 16 | quint32(bytes[1]) << 8 | quint32(bytes[0]);
}

// pwrite may store fewer bytes than asked, so the loop goes on until none are left; a result of 0
// counts as failure, which keeps it from spinning. The explicit position lets writeCount go back
// into a header already written. A length of 0 succeeds without a call.
bool writeAllAt(int fd, const uint8_t *bytes, qint64 length, qint64 position)
{
    while (length > 0) {
        const ssize_t written = pwrite(fd, bytes, size_t(length), off_t(position));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= written;
        position += written;
    }
    return true;
}

// Maps 1, 2 and 25 to 0, 1 and 2, the order shared by sampleRates and the groups of three in
// frameCounters.
int versionIndex(int version)
{
    return version == 1 ? 0 : version == 2 ? 1 : 2;
}

// One walk over the buffer; the rebuild actions run only with an output.
class Walk
{
public:
    // In the initialisers `output` means the parameter, so `report` may depend on it although the
    // member of that name is set last. `state` and `name` are kept as references and must outlive
    // the walk.
    Walk(uint8_t *bytes, qint64 length, Mp3ScanState &state, QTextStream *report, const QString &name,
         Mp3Output *output)
        : bytes(bytes)
        , length(length)
        , end(length)
        , state(state)
        , report(output ? nullptr : report)
        , name(name)
        , output(output)
    {
    }

    int run()
    {
        state = Mp3ScanState();
        readId3v1();
        if (!readId3v2())
            return -1;
        while (position != end) {
            // An item that runs past the end leaves `position` beyond it, and the negative
            // difference is caught here too: with `end` 1000, a 417-byte frame at 800 moves
            // `position` to 1217. One to three leftover bytes end the walk the same way.
            if (end - position < 4) {
                state.truncationPosition = position;
                break;
            }
            if (enterRiff())
                continue;
            if (isSync(bytes, position)) {
                const int frameLength = parseMpegFrameHeader(bytes, position, state);
                if (frameLength > 0) {
                    if (!takeFrame(frameLength))
                        return -1;
                    continue;
                }
            }
            const Step step = startsWith(bytes, position, end, "APET") ? takeApeTag() : Step::Garbage;
            if (step == Step::Failed)
                return -1;
            if (step == Step::Stop || (step == Step::Garbage && !resynchronise()))
                break;
        }
        return output && !finishOutput() ? -1 : 0;
    }

private:
    // Next: the tag was taken and `position` moved on. Garbage: the bytes are no tag. Stop: the
    // tag is cut short by the end. Failed: the output could not be written.
    enum class Step { Next, Garbage, Stop, Failed };

    // Lowering `end` keeps the tag's bytes from being taken for trailing garbage; finishOutput
    // appends them to the output again.
    void readId3v1()
    {
        if (length >= id3v1Size && startsWith(bytes, length - id3v1Size, length, "TAG")) {
            state.id3v1Count = 1;
            end = length - id3v1Size;
        }
    }

    // Looks at offset 0 alone, so an ID3v2 tag further on is treated as garbage. The size may
    // point past the end: write() clips the copy, and the walk's loop then records the truncation.
    bool readId3v2()
    {
        if (length <= 3 || !startsWith(bytes, 0, length, "ID3"))
            return true;
        if (length <= 9) {
            state.truncationPosition = 0;
            return true;
        }
        position = readId3v2TagSize(bytes, 0, state);
        return write(0, position, false);
    }

    // A RIFF WAVE wrapper before any frame: the walk goes on inside its data
    // chunk, which is all a rebuild keeps of it.
    bool enterRiff()
    {
        if (framesSeen || !startsWith(bytes, position, end, "RIFF"))
            return false;
        state.riffPosition = position;
        // `end` goes in by reference and comes back lowered to the end of the data chunk, so
        // chunks behind it are neither walked nor copied.
        const qint64 payload = findRiffDataChunk(bytes, position, end);
        if (payload < 0)
            return false;
        position = payload;
        return true;
    }

    bool takeFrame(int frameLength)
    {
        // Must run before the write below, because a mended CRC is changed in the buffer and
        // reaches the output from there. A frame cut by the end is not checked, as its bytes may
        // be missing.
        if (position + frameLength <= end && state.frameProtected && state.layer == 3)
            checkLayer3Crc(bytes, position, state, output != nullptr);
        // The output offset differs from `position` once garbage or a RIFF head has been skipped,
        // so it is noted before the first frame is written.
        if (!framesSeen)
            firstFrameOutput = output ? output->position : 0;
        if (!write(position, frameLength, true))
            return false;
        if (!framesSeen) {
            state.firstFrameLength = frameLength;
            readVbrHeader();
        }
        framesSeen = true;
        ++acceptedFrames;
        lastFrameStart = position;
        lastFrameLength = frameLength;
        position += frameLength;
        return true;
    }

    // Relies on `position` still pointing at the first frame and on the state still describing
    // that frame's header.
    void readVbrHeader()
    {
        const qint64 xing = position + 4 + layer3SideInfoSize(state);
        if (startsWith(bytes, xing, end, "Xing") || startsWith(bytes, xing, end, "Info"))
            readXingHeader(bytes, xing, end, state);
        else if (startsWith(bytes, position + 36, end, "VBRI"))
            readVbriHeader(bytes, position + 36, end, state);
        // The last 8 skips the four-letter mark and the flags: an MPEG 1 stereo frame at output
        // offset 0 has its counts at 4 + 32 + 8 = 44. For VBRI the value just says that the header
        // is still in the output.
        if (state.vbrHeaderPresent)
            xingCountsAt = firstFrameOutput + 4 + layer3SideInfoSize(state) + 8;
    }

    Step takeApeTag()
    {
        // The size field occupies bytes 12 to 15 of the tag header, so 16 bytes must be there
        // before it is read.
        if (end - position < 16) {
            state.truncationPosition = position;
            return Step::Stop;
        }
        const qint64 size = readApeTagSize(bytes, position, state);
        if (size < 0)
            return Step::Garbage;
        if (size > end - position) {
            state.truncationPosition = position;
            return Step::Stop;
        }
        if (!write(position, size, false))
            return Step::Failed;
        position += size;
        return Step::Next;
    }

    // Garbage at `position`: the stream goes on at the next place where a
    // chain of frames starts, or the walk ends. Before the first frame (at
    // the start, or behind an ID3v2 tag or a RIFF head) a longer chain is
    // asked for, and none means the file holds no MPEG stream.
    bool resynchronise()
    {
        // Comes before the search, which may find a frame inside the last one; if that stayed in
        // the output, its bytes would overlap the new frames.
        takeBackFrame();
        qint64 found;
        if (framesSeen) {
            // The search restarts one byte into the last frame, since that frame may be shorter
            // than its header claims and hide the next good one. `position` can thus move
            // backwards, but the next frame still starts after the last, so the walk makes
            // progress. A last frame at offset 0 is not searched.
            found = findMpegSync(bytes, lastFrameStart > 0 ? lastFrameStart + 1 : position, end, resyncFrames);
            if (found < 0) {
                state.trailingGarbagePosition = position;
                writeMp3Message(report, Mp3MessageKind::Warning, name, QStringLiteral("Garbage at the end of the file"),
                                position);
                ++state.problemCount;
                return false;
            }
            state.errorPosition = position;
            writeMp3Message(report, Mp3MessageKind::Warning, name,
                            QStringLiteral("MPEG stream error, resynchronized successfully"), position);
        } else {
            found = findMpegSync(bytes, position, end, streamStartFrames);
            if (found < 0) {
                state.noStreamPosition = position;
                return false;
            }
            state.leadingGarbagePosition = position;
            writeMp3Message(report, Mp3MessageKind::Warning, name,
                            QStringLiteral("Garbage at the beginning of the file"), position);
        }
        ++state.problemCount;
        position = found;
        return true;
    }

    // Writes a block of the input, clipped to the walk's end.
    bool write(qint64 from, qint64 size, bool isFrame)
    {
        if (!output)
            return true;
        lastWrittenIsFrame = isFrame;
        return writeOutputBlock(*output, bytes, from, size, end) >= 0;
    }

    // A frame written just before garbage or a cut may itself be damaged:
    // it leaves the rebuilt stream. Never a tag.
    void takeBackFrame()
    {
        // A tag written since the last frame clears the flag, so a frame in front of a tag stays.
        if (!output || !lastWrittenIsFrame)
            return;
        lastWrittenIsFrame = false;
        if (writeOutputBlock(*output, bytes, 0, -1, -1) == 0)
            return;
        ++state.droppedFrames;
        // Uses the length from the header, not the count of bytes taken back: a frame clipped at
        // the end was added to mpegByteCount in full.
        state.mpegByteCount -= lastFrameLength;
        droppedBytes += lastFrameLength;
        // The VBR header left with its frame; the frame now in its place
        // must not get its counts.
        if (output->position == firstFrameOutput)
            xingCountsAt = -1;
    }

    bool finishOutput()
    {
        // Has to precede the ID3v1 write, which would otherwise be the last block and be taken
        // back in the frame's place.
        if (state.truncationPosition >= 0)
            takeBackFrame();
        // Calls writeOutputBlock directly with no limit, because write() clips at `end`, and the
        // tag lies behind that.
        if (state.id3v1Count > 0 && writeOutputBlock(*output, bytes, length - id3v1Size, id3v1Size, -1) < 0)
            return false;
        // Taking a block back moves the output position but leaves its bytes in the file; whatever
        // lies past the final position is cut off here.
        if (ftruncate(output->fd, off_t(output->position)) != 0)
            return false;
        if (!rewriteVbrCounts())
            return false;
        state.problemCount = 1;
        return true;
    }

    bool rewriteVbrCounts()
    {
        if (!state.vbrHeaderPresent || xingCountsAt < 0)
            return true;
        // Frames written, not headers counted: a header refused after its
        // kind was counted is garbage that never reaches the output.
        const int walked = acceptedFrames;
        // In the output, VBRI lies 36 bytes into the frame, with its byte count 10 and its frame
        // count 14 bytes further: 46 and 50.
        if (!state.vbrHeaderIsXing) {
            return writeCount(firstFrameOutput + 46, quint32(state.mpegByteCount))
                && writeCount(firstFrameOutput + 50, quint32(walked - state.droppedFrames));
        }
        // A Xing header that left its own frame out of its counts (as lame
        // writes them) keeps doing so.
        const qint64 walkedBytes = state.mpegByteCount + droppedBytes;
        // The comparison uses the totals before frames were dropped, as the old header described
        // those. With 1000 accepted frames, a header saying 999 and one frame dropped, the new
        // count is 1000 - 1 - 1 = 998.
        const int ownFrame = state.vbrFramesPresent && state.vbrFrames == walked - 1 ? 1 : 0;
        const qint64 ownBytes =
            state.vbrBytesPresent && state.vbrBytes == walkedBytes - state.firstFrameLength ? state.firstFrameLength : 0;
        const quint32 frames = quint32(walked - state.droppedFrames - ownFrame);
        const quint32 byteCount = quint32(state.mpegByteCount - ownBytes);
        if (state.vbrFramesPresent && state.vbrBytesPresent)
            return writeCount(xingCountsAt, frames) && writeCount(xingCountsAt + 4, byteCount);
        // A count that stands alone takes the first slot, whichever of the two it is;
        // readXingHeader reads it by the same rule.
        if (state.vbrBytesPresent)
            return writeCount(xingCountsAt, byteCount);
        if (state.vbrFramesPresent)
            return writeCount(xingCountsAt, frames);
        return true;
    }

    bool writeCount(qint64 at, quint32 value)
    {
        const uint8_t bigEndian[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        return writeAllAt(output->fd, bigEndian, 4, at);
    }

    uint8_t *const bytes;
    const qint64 length;
    // Starts as `length` and shrinks when an ID3v1 tag is set aside or a RIFF data chunk is
    // entered.
    qint64 end;
    Mp3ScanState &state;
    QTextStream *const report;
    const QString &name;
    Mp3Output *const output;
    qint64 position = 0;
    bool framesSeen = false;
    int acceptedFrames = 0;
    qint64 lastFrameStart = 0;
    qint64 lastFrameLength = 0;
    // Added back to mpegByteCount to get the byte total of the input's accepted frames.
    qint64 droppedBytes = 0;
    bool lastWrittenIsFrame = false;
    qint64 firstFrameOutput = 0;
    qint64 xingCountsAt = -1;       // in the output; -1 when there are none to rewrite
};

} // namespace

int Mp3ScanState::totalFrames() const
{
    int total = 0;
    for (const int count : frameCounters)
        total += count;
    return total;
}

int Mp3ScanState::frameKinds() const
{
    int kinds = 0;
    for (const int count : frameCounters)
        kinds += count > 0 ? 1 : 0;
    return kinds;
}

// With offset 417 a line begins: WARNING: "a.mp3" (offset 0x1a1): and the message follows. A
// negative offset leaves the bracket out.
int writeMp3Message(QTextStream *report, Mp3MessageKind kind, const QString &name, const QString &message,
                    qint64 offset)
{
    if (!report)
        return -1;
    switch (kind) {
    case Mp3MessageKind::Warning:
        *report << "WARNING";
        break;
    case Mp3MessageKind::Error:
        *report << "ERROR";
        break;
    case Mp3MessageKind::Fixed:
        *report << "FIXED";
        break;
    }
    *report << ": \"" << name << '"';
    if (offset >= 0)
        *report << " (offset 0x" << QString::number(offset, 16) << "): ";
    else
        *report << ": ";
    *report << message << '\n';
    return 0;
}

// Reads four bytes at `position`. For FF FB 90 00 the version bits are 3 (MPEG 1), the layer bits
// 1 (Layer III), the bitrate index 9 (128 kbit/s) and the rate index 0 (44100 Hz), so the length
// is 144000 * 128 / 44100 = 417 bytes, rounded down.
int parseMpegFrameHeader(const uint8_t *bytes, qint64 position, Mp3ScanState &state)
{
    const uint8_t h1 = bytes[position + 1];
    const uint8_t h2 = bytes[position + 2];
    const uint8_t h3 = bytes[position + 3];
    state.frameProtected = (h1 & 0x01) == 0;
    state.anyFrameProtected = state.anyFrameProtected || state.frameProtected;

    const int versionBits = (h1 >> 3) & 0x03;
    const int layerBits = (h1 >> 1) & 0x03;
    // Version bits 1 and layer bits 0 are reserved values; refusing them here also keeps the table
    // and counter indexes in range.
    if (versionBits == 1 || layerBits == 0) {
        state.errorPosition = position;
        return -1;
    }
    const int version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    const int layer = 4 - layerBits;
    // Three counters per version: MPEG 2.5 Layer III lands at 2 * 3 + 3 - 1 = 8, the last one.
    ++state.frameCounters[versionIndex(version) * 3 + layer - 1];

    const int table = version == 1 ? layer - 1 : layer == 1 ? 3 : 4;
    const int bitrate = bitrates[table][h2 >> 4];
    if (bitrate < 0) {
        state.errorPosition = position;
        return -1;
    }
    // The initial -2 keeps the first header from counting as a change.
    if (state.lastBitrate > 0 && state.lastBitrate != bitrate)
        state.bitrateChanged = true;
    state.lastBitrate = bitrate;

    const int rateIndex = (h2 >> 2) & 0x03;
    if (rateIndex == 3) {
        state.errorPosition = position;
        return -1;
    }
    // Stored after the last check, so a refused header leaves the values of the previous accepted
    // one in place.
    state.notMono = h3 < 192;
    state.version = version;
    state.layer = layer;

    const int rate = sampleRates[versionIndex(version)][rateIndex];
    const int padding = (h2 >> 1) & 0x01;
    int frameLength;
    if (layer == 1)
        frameLength = (12000 * bitrate / rate + padding) * 4;
    else if (layer == 2 || version == 1)
        frameLength = 144000 * bitrate / rate + padding;
    else
        frameLength = 72000 * bitrate / rate + padding;
    state.mpegByteCount += frameLength;
    return frameLength;
}

qint64 findMpegSync(const uint8_t *bytes, qint64 from, qint64 end, int count)
{
    // Trial headers are parsed into a scratch state, so candidates that come to nothing do not
    // disturb the caller's counters, byte sum or error position.
    Mp3ScanState scratch;
    qint64 search = qMax<qint64>(from, 0);
    while (search < end - 3) {
        // Stopping three bytes before `end` guarantees that a hit has its whole four-byte header
        // in the buffer.
        const auto *hit = static_cast<const uint8_t *>(std::memchr(bytes + search, 0xFF, size_t(end - 3 - search)));
        if (!hit)
            return -1;
        const qint64 candidate = hit - bytes;
        search = candidate + 1;
        if (bytes[candidate + 1] < 0xE0)
            continue;
        qint64 header = candidate;
        int frameLength = parseMpegFrameHeader(bytes, header, scratch);
        if (frameLength < 0)
            continue;
        const int version = scratch.version;
        const int layer = scratch.layer;
        int chained = 1;
        while (chained < count) {
            header += frameLength;
            // Each link needs its header before `end`, though the last frame's body may be cut.
            // Fewer than `count` frames left before `end` are therefore not accepted as a stream.
            if (header + 4 > end || !isSync(bytes, header))
                break;
            frameLength = parseMpegFrameHeader(bytes, header, scratch);
            if (frameLength < 0 || scratch.version != version || scratch.layer != layer)
                break;
            ++chained;
        }
        if (chained == count)
            return candidate;
    }
    return -1;
}

// Works from the highest bit down. Passing one call's result as the next call's `crc` continues
// over a gap, which checkLayer3Crc uses to step over the stored CRC.
quint16 mpegCrc16(const uint8_t *bytes, qint64 length, quint16 crc)
{
    for (qint64 i = 0; i < length; ++i) {
        crc ^= quint16(bytes[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
    }
    return crc;
}

int layer3SideInfoSize(const Mp3ScanState &state)
{
    if (state.version == 1)
        return state.notMono ? 32 : 17;
    return state.notMono ? 17 : 9;
}

// The sum covers header bytes 2 and 3 and the side information, but not the CRC itself in bytes 4
// and 5. Even the shortest Layer III frame, 24 bytes at 8 kbit/s and 24000 Hz, holds the 6 + 17
// bytes read for its version.
void checkLayer3Crc(uint8_t *bytes, qint64 position, Mp3ScanState &state, bool fix)
{
    uint8_t *frame = bytes + position;
    quint16 crc = mpegCrc16(frame + 2, 2, 0xFFFF);
    crc = mpegCrc16(frame + 6, layer3SideInfoSize(state), crc);
    if (crc == (quint16(frame[4]) << 8 | frame[5]))
        return;
    state.wrongCrcSeen = true;
    ++state.wrongCrcCount;
    if (fix) {
        frame[4] = uint8_t(crc >> 8);
        frame[5] = uint8_t(crc);
    }
}

// Needs ten readable bytes. The size has seven bits per byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257,
// so the tag takes 267 bytes with its header, or 277 when the footer flag 0x10 is set.
qint64 readId3v2TagSize(const uint8_t *bytes, qint64 position, Mp3ScanState &state)
{
    const uint8_t *tag = bytes + position;
    const qint64 size = qint64(tag[6] & 0x7F) << 21 | qint64(tag[7] & 0x7F) << 14 | qint64(tag[8] & 0x7F) << 7
        | qint64(tag[9] & 0x7F);
    ++state.id3v2Count;
    return 10 + size + ((tag[5] & 0x10) ? 10 : 0);
}

qint64 readApeTagSize(const uint8_t *bytes, qint64 position, Mp3ScanState &state)
{
    // The size field leaves the header out: 68 gives 100 bytes. Read as signed, a field of
    // 0x80000000 or more turns negative and is refused, so an accepted size moves the walk on by
    // at least 32 bytes.
    const qint64 size = apeHeaderSize + qint32(littleEndian32(bytes + position + 12));
    if (size < apeHeaderSize)
        return -1;
    ++state.apeCount;
    return size;
}

void readXingHeader(const uint8_t *bytes, qint64 position, qint64 end, Mp3ScanState &state)
{
    // Sixteen bytes hold the mark, the flags and both counts, so the reads below need no further
    // check whichever flags are set.
    if (end - position < 16)
        return;
    const uint8_t *header = bytes + position;
    if (std::memcmp(header, "Xing", 4) != 0 && std::memcmp(header, "Info", 4) != 0)
        return;
    state.vbrHeaderPresent = true;
    state.vbrHeaderIsXing = true;
    // The flags are a big-endian word, so its lowest bits are in byte 7; bit 0 announces the frame
    // count, bit 1 the byte count.
    const int flags = header[7] & 0x03;
    state.vbrFramesPresent = flags & 0x01;
    state.vbrBytesPresent = flags & 0x02;
    if (state.vbrFramesPresent)
        state.vbrFrames = qint32(bigEndian32(header + 8));
    if (state.vbrBytesPresent)
        state.vbrBytes = qint32(bigEndian32(header + (state.vbrFramesPresent ? 12 : 8)));
}

void readVbriHeader(const uint8_t *bytes, qint64 position, qint64 end, Mp3ScanState &state)
{
    // The last field read ends at byte 14 + 4 = 18. Unlike Xing, VBRI has both counts at fixed
    // places, with the bytes before the frames.
    if (end - position < 18 || std::memcmp(bytes + position, "VBRI", 4) != 0)
        return;
    state.vbrHeaderPresent = true;
    state.vbrHeaderIsXing = false;
    state.vbrBytes = qint32(bigEndian32(bytes + position + 10));
    state.vbrFrames = qint32(bigEndian32(bytes + position + 14));
    state.vbrBytesPresent = true;
    state.vbrFramesPresent = true;
}

qint64 findRiffDataChunk(const uint8_t *bytes, qint64 position, qint64 &end)
{
    if (end - position < 12 || !startsWith(bytes, position, end, "RIFF") || !startsWith(bytes, position + 8, end, "WAVE"))
        return -1;
    for (qint64 chunk = position + 12; chunk + 8 <= end;) {
        const qint64 payload = chunk + 8;
        const qint64 size = littleEndian32(bytes + chunk + 4);
        if (std::memcmp(bytes + chunk, "data", 4) == 0) {
            // The chunk may claim more than the buffer holds; `end` is lowered but not raised.
            end = qMin(end, payload + size);
            return payload;
        }
        // The size is unsigned and widened to 64 bits, so each round advances by at least 8 bytes
        // and cannot wrap.
        chunk = payload + size;
    }
    return -1;
}

// Without `rebuild` a given output is ignored; with `rebuild` but no output the walk runs as a
// check and still reports.
int scanMp3Stream(uint8_t *bytes, qint64 length, Mp3ScanState &state, QTextStream *report, const QString &name,
                  bool rebuild, Mp3Output *output)
{
    return Walk(bytes, length, state, report, name, rebuild ? output : nullptr).run();
}

// On a failed write the position and last block stay as they were. Taking back touches just these
// two fields, and clearing lastBlock makes a second attempt return 0.
qint64 writeOutputBlock(Mp3Output &output, const uint8_t *bytes, qint64 from, qint64 length, qint64 limit)
{
    if (length < 0) {
        const qint64 taken = output.lastBlock;
        output.position -= taken;
        output.lastBlock = 0;
        return taken;
    }
    // A block of 417 bytes from 800 with limit 1000 shrinks to 200; one that starts past the limit
    // becomes an empty block.
    if (limit >= 0)
        length = qMax<qint64>(0, qMin(length, limit - from));
    if (!writeAllAt(output.fd, bytes + from, length, output.position))
        return -1;
    output.position += length;
    output.lastBlock = length;
    return length;
}
