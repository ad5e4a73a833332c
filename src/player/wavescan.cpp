/*
 * Measures a track in one pass of 100 ms blocks: where its sound starts and ends, its peak, RMS
 * and gain, and a waveform of two peaks a block. The path's suffix picks the decoder, and
 * BlockSource hides the choice behind one call that delivers 16-bit pairs. prescanTrack compares
 * the mean square of each block with the silence threshold, then narrows the first and the last
 * sounding block down to the millisecond. Its callbacks run on the calling thread during the scan,
 * and the stop flag is looked at between blocks.
 */
#include "wavescan.h"

#include "flacscanreader.h"
#include "mp3loader.h"
#include "scanreader.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <variant>

namespace {

constexpr int blockMs = 100;
constexpr int blocksPerSecond = 1000 / blockMs;
constexpr float agcReference = 23170.0f;
constexpr int agcOffsetDb = 12;
constexpr int lowestGainDb = -20;
constexpr int highestGainDb = 30;
// Room reserved up front for the waveform, at most a day of blocks: a
// length that a damaged header makes absurd only costs growth later.
constexpr qint64 reservedBlocksLimit = 24 * 3600 * blocksPerSecond;

// A track's audio as 16-bit stereo pairs, block by block, through its kind's
// reader: MP3 through the MP3 loader, FLAC through the FLAC reader by frame
// number, WAV and Ogg Vorbis straight from the engine's decoders.
class BlockSource
{
public:
    // A reader that cannot open its file leaves the format fields at 0, which prescanTrack takes
    // as a failed scan.
    BlockSource(WaveScan::Kind kind, const QString &path)
    {
        switch (kind) {
        case WaveScan::Kind::Mp3: {
            auto &mp3 = reader.emplace<mp3loader::CMyFileFactory>(path);
            mp3loader::CMyFileFactory::Format format;
            if (mp3.getFormat(format))
                setFormat(format.channels, format.sampleRate, format.frameCount);
            break;
        }
        case WaveScan::Kind::Flac: {
            auto &flac = reader.emplace<FlacScanReader>(path);
            const FLAC__StreamMetadata_StreamInfo &info = flac.streamInfo();
            if (flac.status() == FLAC__STREAM_DECODER_INIT_STATUS_OK)
                setFormat(int(info.channels), int(info.sample_rate), qint64(info.total_samples));
            break;
        }
        case WaveScan::Kind::Wav:
        case WaveScan::Kind::Ogg: {
            auto &plain = reader.emplace<ScanReader>(path);
            if (plain.isOpen())
                setFormat(plain.channels(), plain.sampleRate(), plain.lengthFrames());
            break;
        }
        case WaveScan::Kind::Unknown:
            break;
        }
    }

    int channels = 0;
    int sampleRate = 0;
    qint64 lengthFrames = 0;

    // Up to `frames` frames as pairs into `values`: the values delivered, 0
    // at the end of the audio, -1 when the reader fails.
    int readBlock(qint16 *values, int frames)
    {
        // The MP3 reader counts frames, hence the doubling; a negative result stays negative. With
        // no reader the 0 reads as the end of the audio.
        int delivered = 0;
        if (auto *mp3 = std::get_if<mp3loader::CMyFileFactory>(&reader))
            delivered = 2 * mp3->readFrames(values, frames);
        else if (auto *flac = std::get_if<FlacScanReader>(&reader))
            delivered = flac->readSamples(values, nextFrame, 2 * frames);
        else if (auto *plain = std::get_if<ScanReader>(&reader))
            delivered = plain->readPairs(values, frames);
        if (delivered > 0)
            nextFrame += delivered / 2;
        return delivered;
    }

private:
    void setFormat(int channelCount, int rate, qint64 frames)
    {
        channels = channelCount;
        sampleRate = rate;
        lengthFrames = frames;
    }

    std::variant<std::monostate, mp3loader::CMyFileFactory, FlacScanReader, ScanReader> reader;
    qint64 nextFrame = 0;
};

} // namespace

namespace {

// -32768 has no 16-bit magnitude: it counts as none.
int magnitude(int value)
{
    const int absolute = value < 0 ? -value : value;
    return absolute > 32767 ? 0 : absolute;
}

} // namespace

// Branch-free over whole pairs, so the compiler can turn it into vector code.
WaveScan::BlockStats WaveScan::blockPeaksAndEnergy(const qint16 *values, size_t count)
{
    int peakEven = 0;
    int peakOdd = 0;
    quint64 energy = 0;
    const size_t pairs = count / 2;
    for (size_t i = 0; i < pairs; ++i) {
        const int even = values[2 * i];
        const int odd = values[2 * i + 1];
        // A single square is at most 2^30 and fits an int; only the sum needs 64 bits.
        energy += quint64(even * even) + quint64(odd * odd);
        peakEven = std::max(peakEven, magnitude(even));
        peakOdd = std::max(peakOdd, magnitude(odd));
    }
    // A value without a partner counts as even: 3, -4, -5 gives peaks 5 and 4 and energy 50.
    if (count % 2) {
        const int last = values[count - 1];
        energy += quint64(last * last);
        peakEven = std::max(peakEven, magnitude(last));
    }
    return {qint16(peakEven), qint16(peakOdd), energy};
}

// The names mp3, wav and flac match anywhere in the suffix, the Ogg names only as a whole: "mp3x"
// is read as MP3, while "oggx" is unknown.
WaveScan::Kind WaveScan::kindOfPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.contains(QLatin1String("mp3")))
        return Kind::Mp3;
    if (suffix.contains(QLatin1String("wav")))
        return Kind::Wav;
    if (suffix.contains(QLatin1String("flac")) || suffix == QLatin1String("fla"))
        return Kind::Flac;
    if (suffix == QLatin1String("ogg") || suffix == QLatin1String("oga"))
        return Kind::Ogg;
    return Kind::Unknown;
}

int WaveScan::gainForRms(float rms)
{
    // Written this way round so that NaN gives 0 as well as silence.
    if (!(rms > 0))
        return 0;
    // An RMS of 1000 gives 27.3 - 12 = 15.3 and thus 15 dB; 100 gives 35.3 and is held at 30.
    const float gain = -20.0f * std::log10(rms / agcReference) - agcOffsetDb;
    return std::clamp(int(std::trunc(gain)), lowestGainDb, highestGainDb);
}

QString WaveScan::failureMessage(const QString &path)
{
    return QCoreApplication::translate("VisWidget", "The file:\n") + path
         + QCoreApplication::translate("VisWidget", "\ncould not be read.")
         + QCoreApplication::translate("VisWidget", "Check if corrupt!");
}

WaveScan::WaveScan(const QString &path, quint64 silenceThreshold, const std::atomic<bool> *stop)
    : path(path), threshold(silenceThreshold), stop(stop), kind(kindOfPath(path))
{
}

bool WaveScan::stopRequested() const
{
    return stop && stop->load();
}

// MP3 divides by frames, the others by values, and the WAV tail by the
// file's channel count: each kind keeps the rule its stored scans used.
quint64 WaveScan::leadInMeanSquare(const BlockStats &block, int values) const
{
    // 4410 pairs of value 100 hold an energy of 88,200,000: MP3 yields 10000, the others 5000, so
    // they need twice the energy to pass the same threshold. MP3 needs at least 2 values, or it
    // divides by zero.
    if (kind == Kind::Mp3)
        return block.energy / quint64(values / 2) / 2;
    return block.energy / quint64(values) / 2;
}

quint64 WaveScan::leadOutMeanSquare(const BlockStats &block, int values, int fileChannels) const
{
    // The same block yields 10000 for a mono file and 5000 for a stereo one. prescanTrack refuses
    // files without channels, so the divisor is not 0.
    if (kind == Kind::Wav)
        return block.energy / quint64(values) / quint64(fileChannels);
    return leadInMeanSquare(block, values);
}

// The block's frames in whole milliseconds of the track, each compared
// against the same threshold as the blocks: the scan tells where the music
// begins and ends to the millisecond.
std::vector<WaveScan::Millisecond> WaveScan::millisecondsOf(qint64 blockStart, int frames, int sampleRate)
{
    std::vector<Millisecond> windows;
    // Rounds up to the first frame at or after ms: at 44100 Hz millisecond 1 starts at frame 45
    // and 2 at frame 89, so neighbouring windows neither overlap nor leave a gap.
    const auto firstFrameOf = [sampleRate](qint64 ms) { return (ms * sampleRate + 999) / 1000; };
    for (qint64 ms = blockStart * 1000 / sampleRate;; ++ms) {
        // A block can start inside a millisecond: at 11025 Hz the second one starts at frame 1102,
        // so window 99 is cut to that single frame.
        const qint64 first = std::max(firstFrameOf(ms), blockStart);
        const qint64 end = std::min(firstFrameOf(ms + 1), blockStart + frames);
        if (first >= blockStart + frames)
            break;
        // Below 1000 Hz some milliseconds hold no frame; they are left out, since the mean squares
        // divide by the window's size.
        if (end > first)
            windows.push_back({int(ms), int(first - blockStart), int(end - first)});
    }
    return windows;
}

int WaveScan::soundStartMs(const qint16 *values, qint64 blockStart, int frames, int sampleRate) const
{
    const std::vector<Millisecond> windows = millisecondsOf(blockStart, frames, sampleRate);
    for (const Millisecond &window : windows) {
        const BlockStats stats = blockPeaksAndEnergy(values + 2 * window.offset, size_t(2 * window.frames));
        if (leadInMeanSquare(stats, 2 * window.frames) > threshold)
            return window.ms;
    }
    // A block of whole pairs above the threshold has a window above it too, as a mean cannot
    // exceed all its parts. Otherwise the block's first millisecond stands in.
    return windows.empty() ? 0 : windows.front().ms;
}

int WaveScan::soundEndMs(const qint16 *values, qint64 blockStart, int frames, int sampleRate, int fileChannels) const
{
    const std::vector<Millisecond> windows = millisecondsOf(blockStart, frames, sampleRate);
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        const BlockStats stats = blockPeaksAndEnergy(values + 2 * window->offset, size_t(2 * window->frames));
        // The end is the first millisecond after the sound: a last loud window 249 gives 250.
        if (leadOutMeanSquare(stats, 2 * window->frames, fileChannels) > threshold)
            return window->ms + 1;
    }
    return windows.empty() ? 0 : windows.back().ms + 1;
}

WaveScanResult WaveScan::prescanTrack(const std::function<void(int)> &onLeadInKnown, const BlockReport &onBlock)
{
    WaveScanResult result;
    // Fields already filled stay in the result; skipEndMs -1 and the message mark the failure.
    auto fail = [&] {
        result.ok = false;
        result.skipEndMs = -1;
        result.message = failureMessage(path);
        return result;
    };
    BlockSource source(kind, path);
    const int channels = source.channels;
    const int rate = source.sampleRate;
    const int framesPerBlock = rate / blocksPerSecond;
    // A file shorter than one block is refused, and so is a rate under 10 Hz, whose blocks would
    // hold no frame.
    if (channels <= 0 || framesPerBlock <= 0 || source.lengthFrames < framesPerBlock)
        return fail();
    // The promised length; a stopped scan returns it, a finished one replaces it.
    result.lengthMs = int(source.lengthFrames * 1000 / rate);
    const auto msBefore = [rate](qint64 frame) { return int(frame * 1000 / rate); };

    auto wave = std::make_shared<std::vector<qint16>>();
    // Rounds up for a partial last block: 10000 frames at 4410 a block make 3.
    const qint64 expectedBlocks = (source.lengthFrames + framesPerBlock - 1) / framesPerBlock;
    wave->reserve(size_t(std::min(expectedBlocks, reservedBlocksLimit)) * 2);
    // Sized from the stream: a hi-res or multichannel block fits as well.
    std::vector<qint16> block(size_t(framesPerBlock) * 2);
    // The last block with sound, kept for where exactly its sound ends.
    std::vector<qint16> lastSounding(block.size());
    int lastSoundingFrames = 0;
    qint64 lastSoundingStart = -1;
    qint64 blockStart = 0;
    int lead = 0;
    quint64 total = 0;
    quint64 valuesScanned = 0;
    for (;;) {
        if (stopRequested()) {
            // A stopped scan counts as ok and keeps its partial waveform; blocks, RMS and gain are
            // not set.
            result.ok = true;
            result.stopped = true;
            result.skipStartMs = std::max(result.skipStartMs, 0);
            result.waveform = std::move(wave);
            return result;
        }
        const int values = source.readBlock(block.data(), framesPerBlock);
        if (values < 0)
            return fail();
        if (values == 0)
            break;
        const int frames = values / 2;
        const BlockStats stats = blockPeaksAndEnergy(block.data(), size_t(values));
        if (result.skipStartMs < 0) {
            if (leadInMeanSquare(stats, values) > threshold) {
                result.skipStartMs = soundStartMs(block.data(), blockStart, frames, rate);
                if (onLeadInKnown)
                    onLeadInKnown(result.skipStartMs);
            } else {
                ++lead;
            }
        }
        total += stats.energy;
        valuesScanned += quint64(values);
        wave->push_back(stats.peakEven);
        wave->push_back(stats.peakOdd);
        result.peak = std::max({result.peak, stats.peakEven, stats.peakOdd});
        if (leadOutMeanSquare(stats, values, channels) > threshold) {
            // Swapping spares a copy, and the next read overwrites the older buffer. It must come
            // after the last use of this block's values.
            std::swap(block, lastSounding);
            lastSoundingFrames = frames;
            lastSoundingStart = blockStart;
        }
        blockStart += frames;
        if (onBlock)
            onBlock(*wave, size_t(expectedBlocks) * 2);
    }
    // A decoder that opens but yields nothing is a failure; the check also keeps the RMS from a
    // division by zero.
    if (valuesScanned == 0)
        return fail();
    // What was read, not what the header promised: a file cut short ends
    // where its audio ends.
    result.lengthMs = msBefore(blockStart);
    result.blocks = int(wave->size() / 2);
    if (result.skipStartMs < 0) {
        // All blocks were silent: 26 of them in a 2550 ms track make 2600, cut to 2550.
        result.skipStartMs = std::min(lead * blockMs, result.lengthMs);
        if (onLeadInKnown)
            onLeadInKnown(result.skipStartMs);
    }
    // Gives 0 when no block sounded. The cap matters because the length rounds down: 4500 frames
    // at 44100 Hz are 102 ms, yet sound in the last frame ends at 103.
    result.skipEndMs = lastSoundingStart < 0
                           ? 0
                           : std::min(result.lengthMs, soundEndMs(lastSounding.data(), lastSoundingStart,
                                                                  lastSoundingFrames, rate, channels));
    result.rms = float(std::sqrt(double(total) / double(valuesScanned)));
    result.gainDb = gainForRms(result.rms);
    result.waveform = std::move(wave);
    result.ok = true;
    return result;
}
