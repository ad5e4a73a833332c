#pragma once

#include <QMetaType>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// What a scan learnt of a track.
struct WaveScanResult
{
    bool ok = false;
    bool stopped = false;       // a stop request ended it: no failure, skip end unknown
    int skipStartMs = -1;       // end of the silent lead-in
    int skipEndMs = -1;         // start of the silent tail; -1 not scanned to the end
    int lengthMs = 0;           // the scanned audio's own length
    int gainDb = 0;             // automatic gain, -20 … 30
    int blocks = 0;             // 100 ms blocks scanned, a last short one included
    qint16 peak = 0;
    float rms = 0;              // in 16-bit sample units
    // Per block the peak of the left and of the right channel, 0 … 32767.
    std::shared_ptr<const std::vector<qint16>> waveform;
    QString message;            // why it failed
};
Q_DECLARE_METATYPE(WaveScanResult)

// Reads a track once, block by block of 100 ms, for its waveform, the
// silence at its start and end, its loudness and its peak. A block whose
// mean square does not exceed the threshold is silence; how the mean square
// is formed differs by file kind, as every stored evening was scanned. In
// the first and the last block with sound, 1 ms windows against the same
// threshold tell to the millisecond where the sound begins and ends, so the
// pause the DJ sets is the silence heard. Runs on any one thread.
class WaveScan
{
public:
    enum class Kind { Unknown, Mp3, Wav, Flac, Ogg };

    struct BlockStats
    {
        qint16 peakEven = 0;    // largest absolute value at even positions (left)
        qint16 peakOdd = 0;     // the same at odd positions (right)
        quint64 energy = 0;     // sum of the squares of all values
    };

    // -32768 never raises a peak: its absolute value does not fit 16 bits.
    static BlockStats blockPeaksAndEnergy(const qint16 *values, size_t count);
    static Kind kindOfPath(const QString &path);
    // The automatic gain of an RMS: 0 dB for digital silence, within the
    // gain box's -20 … 30 dB.
    static int gainForRms(float rms);

    // `stop` may be null; when it turns true the scan ends without a result.
    WaveScan(const QString &path, quint64 silenceThreshold, const std::atomic<bool> *stop = nullptr);

    // Called after each block with the waveform so far and the number of
    // values the whole track is expected to give (from its length).
    using BlockReport = std::function<void(const std::vector<qint16> &wave, size_t expectedValues)>;

    // `onLeadInKnown` is called (on the scanning thread) as soon as the
    // skip start is known, and at most once.
    WaveScanResult prescanTrack(const std::function<void(int skipStartMs)> &onLeadInKnown = {},
                       const BlockReport &onBlock = {});

    static QString failureMessage(const QString &path);

private:
    quint64 leadInMeanSquare(const BlockStats &block, int values) const;
    quint64 leadOutMeanSquare(const BlockStats &block, int values, int fileChannels) const;
    struct Millisecond
    {
        int ms = 0;         // of the track
        int offset = 0;     // its first frame in the block
        int frames = 0;
    };
    static std::vector<Millisecond> millisecondsOf(qint64 blockStart, int frames, int sampleRate);
    // Of a block's frames (16-bit pairs from frame `blockStart` of the
    // track): the millisecond its sound begins in, and the one after the
    // millisecond it ends in.
    int soundStartMs(const qint16 *values, qint64 blockStart, int frames, int sampleRate) const;
    int soundEndMs(const qint16 *values, qint64 blockStart, int frames, int sampleRate, int fileChannels) const;
    bool stopRequested() const;

    QString path;
    quint64 threshold;
    const std::atomic<bool> *stop;
    Kind kind;
};
