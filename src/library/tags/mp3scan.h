#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

class QTextStream;

// The MP3 stream scan: one walk over the bytes of a file that recognises
// tags and MPEG audio frames, resynchronises after garbage and fills a
// `Mp3ScanState`. In rebuild mode the same walk writes the clean stream into
// an output file. Plain functions over a byte buffer with no state of their
// own: every call brings its buffer, state and output, so scans may run on
// any thread at once. Positions are byte offsets into the buffer; buffers
// are shorter than 2 GiB.

// The result of one walk.
struct Mp3ScanState
{
    // Frames seen per kind: MPEG 1 Layer I, II, III; MPEG 2 Layer I, II,
    // III; MPEG 2.5 Layer I, II, III. A header is counted as soon as its
    // version and layer are known, also when a later field rejects it.
    int frameCounters[9] = {};
    int id3v1Count = 0;
    int id3v2Count = 0;
    int apeCount = 0;
    bool vbrHeaderPresent = false;      // a Xing, Info or VBRI header in the first frame
    bool vbrHeaderIsXing = true;        // Xing or Info; false for VBRI
    bool vbrBytesPresent = false;
    qint32 vbrBytes = -1;
    bool vbrFramesPresent = false;
    qint32 vbrFrames = -1;
    qint64 firstFrameLength = 0;
    qint64 riffPosition = -1;           // a RIFF WAVE header was walked over here
    qint64 noStreamPosition = -1;       // no MPEG stream found from here (unknown format)
    qint64 truncationPosition = -1;     // the data ended before a further item fitted
    qint64 errorPosition = -1;          // last header that failed, or the resynchronisation
    qint64 leadingGarbagePosition = -1;
    qint64 trailingGarbagePosition = -1;
    bool notMono = false;               // of the last header
    bool frameProtected = false;        // the last header announced a CRC
    bool anyFrameProtected = false;
    bool wrongCrcSeen = false;
    int lastBitrate = -2;               // kbit/s of the previous header
    int layer = 0;                      // of the last header: 1, 2 or 3
    int version = 0;                    // of the last header: 1, 2 or 25 (MPEG 2.5)
    bool bitrateChanged = false;
    qint64 mpegByteCount = 0;           // sum of the lengths of the accepted frames
    int problemCount = 0;
    int droppedFrames = 0;              // taken out of the rebuilt stream
    int wrongCrcCount = 0;

    int totalFrames() const;
    int frameKinds() const;             // counters above 0
};

// Where a rebuild walk writes the clean stream: an open file, written at
// `position`. The last block written can be taken back once.
struct Mp3Output
{
    int fd = -1;
    qint64 position = 0;
    qint64 lastBlock = 0;
};

enum class Mp3MessageKind { Warning, Error, Fixed };

// One report line: kind, the quoted name, " (offset 0x…)" when `offset` is
// 0 or more, the message. -1 without writing when there is no report.
int writeMp3Message(QTextStream *report, Mp3MessageKind kind, const QString &name, const QString &message,
                    qint64 offset);

// The length of the frame whose header (already seen to start with 0xFF and
// a byte of at least 0xE0) lies at `position`, or -1 when it is no
// acceptable header. Records version, layer, bitrate, CRC and channel flags.
int parseMpegFrameHeader(const uint8_t *bytes, qint64 position, Mp3ScanState &state);

// The first offset at or after `from` where `count` acceptable frame headers
// of one version and layer follow each other before `end`, or -1.
qint64 findMpegSync(const uint8_t *bytes, qint64 from, qint64 end, int count);

// The CRC-16 of the MPEG audio standard, continued from `crc`.
quint16 mpegCrc16(const uint8_t *bytes, qint64 length, quint16 crc);

// The side information's size of the last parsed header (17/32 MPEG 1,
// 9/17 MPEG 2 and 2.5, mono/not mono).
int layer3SideInfoSize(const Mp3ScanState &state);

// Checks the CRC of the protected Layer III frame at `position` (which lies
// wholly in the buffer); with `fix` a wrong one is replaced in the buffer.
void checkLayer3Crc(uint8_t *bytes, qint64 position, Mp3ScanState &state, bool fix);

// The tag and container readers. Each reads only before `end`.
qint64 readId3v2TagSize(const uint8_t *bytes, qint64 position, Mp3ScanState &state);
// The APEv2 tag's length with its header, or -1 when its size field is
// below the header's own size (the tag is then no tag).
qint64 readApeTagSize(const uint8_t *bytes, qint64 position, Mp3ScanState &state);
void readXingHeader(const uint8_t *bytes, qint64 position, qint64 end, Mp3ScanState &state);
void readVbriHeader(const uint8_t *bytes, qint64 position, qint64 end, Mp3ScanState &state);
// The start of the payload of the RIFF WAVE file's "data" chunk, with `end`
// moved to the payload's end; -1 when there is none.
qint64 findRiffDataChunk(const uint8_t *bytes, qint64 position, qint64 &end);

// Walks `length` bytes. Check mode reports the walk's findings (garbage,
// resynchronisation) into `report` when given. Rebuild mode writes the
// clean stream into `output` and reports nothing; CRCs are mended in
// `bytes`. Returns 0, or -1 when writing the output failed.
int scanMp3Stream(uint8_t *bytes, qint64 length, Mp3ScanState &state, QTextStream *report, const QString &name,
                  bool rebuild, Mp3Output *output);

// Writes `length` bytes from `from` (only up to `limit` when that is 0 or
// more) and returns their count, or -1 when a write failed. A negative
// length takes the last block back and returns its length (0 when none).
qint64 writeOutputBlock(Mp3Output &output, const uint8_t *bytes, qint64 from, qint64 length, qint64 limit);
