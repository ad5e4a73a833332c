// The waveform scan without drawing (silences, waveform, loudness) of a
// 10-minute track in each kind the player scans, against a bare decode of
// the same file with its own library in the same run (mpg123, libFLAC,
// libvorbisfile, libsndfile, each to 16-bit samples that are thrown away).
// Best of five, taken in turns, in wall-clock and in processor time. The
// target: the scan keeps at least 0.85 x of the bare decode's throughput.
// Peak memory is the process's peak resident size after each kind's scans
// (the bare decodes come first, so a rise is the scan's).
//
//   bench_wavescan [minutes, default 10]
#include "benchcorpus.h"

#include "player/wavescan.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Waits without a time limit, so a long encode is never cut off. A program that cannot be started,
// crashes or exits with a code other than 0 gives false, which stops the chain of steps in main.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Music-like enough for the encoders: a tone that changes pitch and level,
// between silences at the start and the end.
bool makeSource(const QString &wav, int minutes, int bits)
{
    // The pad effect adds 2 s of silence at each end, so the tone is 4 s shorter than the track:
    // 10 minutes gives 596 s of tone and 600 s in all.
    const QString seconds = QString::number(minutes * 60 - 4);
    return run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                       QString::number(bits), wav, QStringLiteral("synth"), seconds,
                                       QStringLiteral("sine"), QStringLiteral("200-2000"), QStringLiteral("tremolo"),
                                       QStringLiteral("3"), QStringLiteral("60"), QStringLiteral("pad"),
                                       QStringLiteral("2"), QStringLiteral("2")});
}

// Returns the decoded bytes, or 0 when the file does not open. The handle is deleted on both
// paths, but closed only after a successful open.
qint64 bareMp3(const QString &path)
{
    mpg123_init();
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    qint64 bytes = 0;
    if (mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK) {
        std::vector<unsigned char> buffer(1 << 16);
        size_t done = 0;
        int result = MPG123_OK;
        // mpg123 reports MPG123_NEW_FORMAT when the output format becomes known, which happens
        // before the first samples. It has to count as success, or the loop would stop with
        // nothing decoded.
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
            // Added before the result is tested again, because the call that ends the track can
            // still deliver samples.
            bytes += qint64(done);
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return bytes;
}

// The frame's first two channels as interleaved 16-bit values, any depth
// shifted to 16 bits.
FLAC__StreamDecoderWriteStatus flacFrame(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                         const FLAC__int32 *const channels[], void *data)
{
    auto *pcm = static_cast<std::vector<qint16> *>(data);
    const unsigned frames = frame->header.blocksize;
    // A 24-bit file gives a shift of 8, so 0x123456 becomes 0x1234. A 16-bit file gives 0 and
    // keeps its values, and a shallower one gives a negative shift and is moved up instead.
    const int shift = int(frame->header.bits_per_sample) - 16;
    const FLAC__int32 *left = channels[0];
    // A mono frame has only channels[0], so its one channel fills both sides.
    const FLAC__int32 *right = channels[frame->header.channels > 1 ? 1 : 0];
    // Each block overwrites the one before it, so the vector stays one block long and the whole
    // track is never held in memory.
    pcm->resize(size_t(frames) * 2);
    for (unsigned i = 0; i < frames; ++i) {
        (*pcm)[2 * i] = qint16(shift > 0 ? left[i] >> shift : left[i] << -shift);
        (*pcm)[2 * i + 1] = qint16(shift > 0 ? right[i] >> shift : right[i] << -shift);
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC refuses to initialise a decoder without an error callback, so this empty one has to be
// passed.
void flacError(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *)
{
}

qint64 bareFlac(const QString &path)
{
    std::vector<qint16> pcm;
    FLAC__StreamDecoder *decoder = FLAC__stream_decoder_new();
    // Must come before the init call, since libFLAC accepts settings only on an uninitialised
    // decoder. Without the checksum the figure holds decoding alone.
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    if (FLAC__stream_decoder_init_file(decoder, QFile::encodeName(path).constData(), flacFrame, nullptr, flacError,
                                       &pcm)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
    // Two values make one frame, so this is the length of the last block decoded and not of the
    // track. It is 0 if the decoder could not be initialised.
    const qint64 lastFrames = qint64(pcm.size() / 2);
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    return lastFrames;
}

qint64 bareOgg(const QString &path)
{
    OggVorbis_File file;
    if (ov_fopen(QFile::encodeName(path).constData(), &file) != 0)
        return 0;
    std::vector<char> buffer(1 << 16);
    qint64 bytes = 0;
    int section = 0;
    long got = 0;
    // The arguments after the size ask for little-endian, 2-byte, signed samples. ov_read returns
    // 0 at the end and a negative number on an error, and either ends the loop.
    while ((got = ov_read(&file, buffer.data(), int(buffer.size()), 0, 2, 1, &section)) > 0)
        bytes += got;
    ov_clear(&file);
    return bytes;
}

qint64 bareWav(const QString &path)
{
    // libsndfile wants the format field zeroed before a file is opened for reading; sf_open then
    // fills in the rest.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return 0;
    // sf_readf_short counts in frames, so the buffer needs 4096 values for each channel: 8192 for
    // stereo.
    std::vector<short> buffer(size_t(4096) * size_t(info.channels));
    qint64 frames = 0;
    sf_count_t got = 0;
    while ((got = sf_readf_short(file, buffer.data(), 4096)) > 0)
        frames += got;
    sf_close(file);
    return frames;
}

struct Kind
{
    QString name;
    QString path;
    // The results differ in unit: bytes for mp3 and ogg, frames for wav, the last block's frames
    // for flac. They cannot be compared between kinds, and main ignores them.
    std::function<qint64(const QString &)> bareDecode;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1 minute, which keeps the tone's
    // length positive at 56 s.
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir folder;
    const QString wav16 = folder.filePath(QStringLiteral("track.wav"));
    const QString wav24 = folder.filePath(QStringLiteral("track24.wav"));
    const QString mp3 = folder.filePath(QStringLiteral("track.mp3"));
    const QString flac16 = folder.filePath(QStringLiteral("track.flac"));
    const QString flac24 = folder.filePath(QStringLiteral("track24.flac"));
    const QString ogg = folder.filePath(QStringLiteral("track.ogg"));
    // Both WAV files come first because the encoders read them. The chain stops at the first step
    // that fails.
    const bool made = makeSource(wav16, minutes, 16) && makeSource(wav24, minutes, 24)
                      && run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                                      QStringLiteral("192"), wav16, mp3})
                      && run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-o"), flac16, wav16})
                      && run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-o"), flac24, wav24})
                      && run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), ogg, wav16});
    if (!made) {
        std::printf("could not make the files (sox, lame, flac, oggenc)\n");
        return 1;
    }
    const QList<Kind> kinds = {{QStringLiteral("mp3"), mp3, bareMp3},
                               {QStringLiteral("flac16"), flac16, bareFlac},
                               {QStringLiteral("flac24"), flac24, bareFlac},
                               {QStringLiteral("ogg"), ogg, bareOgg},
                               {QStringLiteral("wav"), wav16, bareWav}};
    const quint64 threshold = quint64(316) * 316 / 2;
    for (const Kind &kind : kinds) {
        BenchCorpus::BestTimes bare;
        BenchCorpus::BestTimes scan;
        WaveScanResult result;
        for (int i = 0; i < 5; ++i) {
            bare.take([&] { kind.bareDecode(kind.path); });
            // A new WaveScan is built for each round, inside the timed part. The result kept for
            // the checks and figures below is that of the last round.
            scan.take([&] { result = WaveScan(kind.path, threshold).prescanTrack(); });
        }
        if (!result.ok) {
            std::printf("scan_%s: failed\n", qPrintable(kind.name));
            // A failed kind prints no figures, the other kinds are still measured, and the exit
            // code stays 0.
            continue;
        }
        // The scan's own length serves both speed figures: a 600 s track handled in 300 ms prints
        // as 2000 x real time.
        const double seconds = double(result.lengthMs) / 1000.0;
        std::printf("bare_decode_%s_%dmin: %.1f ms (%.0f x real time)\n", qPrintable(kind.name), minutes,
                    bare.wall.ms(), seconds * 1000.0 / bare.wall.ms());
        std::printf("scan_%s_%dmin: %.1f ms (%.0f x real time; skip start %d ms, skip end %d ms, gain %d dB)\n",
                    qPrintable(kind.name), minutes, scan.wall.ms(), seconds * 1000.0 / scan.wall.ms(),
                    result.skipStartMs, result.skipEndMs, result.gainDb);
        // Throughput is the inverse of time, so the bare time goes on top: 85 ms bare against 100
        // ms scanned gives 0.85.
        std::printf("scan_throughput_ratio_%s: %.2f x of the bare decode (target >= 0.85)\n", qPrintable(kind.name),
                    bare.wall.ms() / scan.wall.ms());
        std::printf("scan_processor_time_%s: %.1f ms, bare %.1f ms: %.2f x of the bare decode's throughput\n",
                    qPrintable(kind.name), scan.processor.ms(), bare.processor.ms(),
                    bare.processor.ms() / scan.processor.ms());
        // A peak never falls, so each kind's figure is at least as high as the one printed before
        // it.
        std::printf("peak_memory_after_%s: %ld KiB\n", qPrintable(kind.name), BenchCorpus::peakMemoryKiB());
    }
    return 0;
}
