// The sound engine against the plain libraries, on the same files in the
// same run:
// - decoding and mixing throughput per format, as a multiple of real time,
//   the engine on a null output running flat out against a bare libmpg123 /
//   libFLAC / libvorbisfile / libsndfile decode loop (the limit);
// - the same for MP3 with the compressor on;
// - the CPU of one track playing in real time with the compressor on;
// - the time from open to a paused sound, and on to its exact length (the
//   engine counts a file without a Xing header after the open), for a
//   10-minute MP3 with and without a Xing header, against bare libmpg123.
//
//   bench_soundengine [minutes, default 10]
#include "audio/effectcontrol.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Succeeds only if the program ended normally with exit code 0. Any other outcome prints what it
// wrote to its error channel and returns false, which stops the chain in makeCorpus at that step.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The -1 lifts QProcess's default limit of 30 seconds, which encoding a long file could
    // exceed. A program that can't be started makes the wait return false, so it is reported as
    // well.
    if (process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    return false;
}

struct Corpus
{
    // Full paths inside the directory given to makeCorpus. The four compressed files are all
    // encoded from the one WAV, so every format carries the same material.
    QString wav, flac, ogg, mp3, mp3WithoutXing;
};

// Music-like material: two tones drifting in level over pink noise.
bool makeCorpus(const QDir &dir, int minutes, Corpus &corpus)
{
    corpus = {dir.filePath("long.wav"), dir.filePath("long.flac"), dir.filePath("long.ogg"),
              dir.filePath("long.mp3"), dir.filePath("bare.mp3")};
    const QString seconds = QString::number(minutes * 60);
    // sox has to run first because the encoders read its WAV; each && skips the rest after a
    // failure. With 10 minutes it makes 600 seconds of 16-bit stereo. The -t in the last lame call
    // leaves out the Xing header, and with -V 2 the bit rate varies, so the exact length then
    // takes a pass over the frames.
    return run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", corpus.wav, "synth", seconds, "pinknoise",
                       "sine", "220", "sine", "330", "tremolo", "0.3", "60", "vol", "0.4"})
           && run("flac", {"--silent", "-f", "-o", corpus.flac, corpus.wav})
           && run("oggenc", {"-Q", "-q", "5", "-o", corpus.ogg, corpus.wav})
           && run("lame", {"--quiet", "-V", "2", corpus.wav, corpus.mp3})
           && run("lame", {"--quiet", "-t", "-V", "2", corpus.wav, corpus.mp3WithoutXing});
}

// Processor time of the whole process, summed over its threads, so work done on threads other than
// the caller's is counted too.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Keeps the shortest round, the one least disturbed by other load. One failed round abandons the
// measurement and returns 0.0, which printThroughput reads as failure.
template<typename Work>
double bestSeconds(int rounds, Work work)
{
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        if (!work())
            return 0.0;
        best = std::min(best, double(clock.nsecsElapsed()) / 1e9);
    }
    return best;
}

// The bare loops: open, decode every frame to float, close.
bool decodeMp3(const QString &path)
{
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    // Forced float output matches the samples the other bare loops produce, whatever the default
    // encoding of the libmpg123 build.
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
    bool ok = mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK;
    std::vector<unsigned char> buffer(65536);
    size_t done = 0;
    int result = MPG123_OK;
    // MPG123_NEW_FORMAT announces the stream's format and is not an end, so reading goes on.
    // MPG123_DONE or an error leaves the loop.
    while (ok && (result == MPG123_OK || result == MPG123_NEW_FORMAT))
        result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
    mpg123_close(handle);
    mpg123_delete(handle);
    return ok;
}

bool decodeFlac(const QString &path)
{
    // Static so that the lambda below can use it without capturing: only a captureless lambda
    // converts to the function pointer libFLAC expects. It also keeps its capacity from one block
    // to the next.
    static std::vector<float> out;
    FLAC__StreamDecoder *decoder = FLAC__stream_decoder_new();
    auto write = [](const FLAC__StreamDecoder *, const FLAC__Frame *frame, const FLAC__int32 *const buffer[],
                    void *) {
        // libFLAC hands over one array per channel; the loops interleave them. In stereo, channel
        // 1 of sample 3 lands at index 3 * 2 + 1 = 7. Dividing by 32768 fits the corpus's 16-bit
        // samples: -32768 becomes -1.0 and 16384 becomes 0.5.
        out.resize(size_t(frame->header.blocksize) * frame->header.channels);
        for (unsigned i = 0; i < frame->header.blocksize; ++i)
            for (unsigned c = 0; c < frame->header.channels; ++c)
                out[i * frame->header.channels + c] = float(buffer[c][i]) / 32768.0f;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    // libFLAC refuses to initialise without an error callback, so an empty one is passed. The
    // metadata callback may be null.
    auto error = [](const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *) {};
    const bool ok = FLAC__stream_decoder_init_file(decoder, QFile::encodeName(path).constData(), write, nullptr,
                                                   error, nullptr)
                        == FLAC__STREAM_DECODER_INIT_STATUS_OK
                    && FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    return ok;
}

bool decodeVorbis(const QString &path)
{
    OggVorbis_File file;
    if (ov_fopen(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    float **planes = nullptr;
    int section = 0;
    // Each call decodes up to 4096 samples per channel into libvorbisfile's own buffers and points
    // planes at them, so the body has nothing to copy. Zero is the end of the stream, a negative
    // value an error.
    while (ov_read_float(&file, &planes, 4096, &section) > 0) {
    }
    ov_clear(&file);
    return true;
}

bool decodeWav(const QString &path)
{
    // libsndfile wants the format field zero before opening for reading, then fills in the
    // structure.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return false;
    // sf_readf_float counts frames, not single values, so the buffer holds 4096 times the channel
    // count: 8192 floats for stereo.
    std::vector<float> buffer(4096 * size_t(info.channels));
    while (sf_readf_float(file, buffer.data(), 4096) > 0) {
    }
    sf_close(file);
    return true;
}

bool openMp3Bare(const QString &path, bool scan)
{
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Opening alone decodes nothing; asking for the format makes libmpg123 read up to the first
    // frame. The scan walks the whole file for an exact length, so it is done only on request.
    bool ok = mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK
              && mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK
              && (!scan || mpg123_scan(handle) == MPG123_OK) && mpg123_length(handle) > 0;
    mpg123_close(handle);
    mpg123_delete(handle);
    return ok;
}

// Plays the whole file on a null output that runs as fast as the engine can.
bool playThrough(const QString &path, bool compressor)
{
    // A new engine for every call, so the time printThroughput takes includes creating and
    // destroying it.
    const std::shared_ptr<SoundEngine> engine =
        SoundEngine::create(std::make_unique<NullOutput>(NullOutput::Clock::Fast));
    const SoundPtr sound = engine->openSound(path, compressor);
    if (!sound)
        return false;
    if (compressor)
        sound->effects()->enableCompressor(0.0f, 10.0f, 200.0f, -20.0f, 3.0f, 4.0f);
    std::atomic<bool> ended{false};
    // The receiver is set before the sound is unpaused; on the fast output a short track could
    // otherwise end unnoticed and the loop below would never finish. The flag is atomic because it
    // may be set from another thread.
    sound->setStopReceiver([&ended] { ended = true; });
    sound->setPaused(false);
    // Polling every 500 microseconds adds little to a run while leaving the processor to the
    // engine.
    while (!ended)
        QThread::usleep(500);
    return true;
}

double lengthSeconds(const QString &path)
{
    const std::shared_ptr<SoundEngine> engine =
        SoundEngine::create(std::make_unique<NullOutput>(NullOutput::Clock::Fast));
    const SoundPtr sound = engine->openSound(path, false);
    // The engine's length is in milliseconds; 0.0 stands for a file that can't be opened.
    return sound ? double(sound->length()) / 1000.0 : 0.0;
}

void printThroughput(const char *name, const QString &path, const std::function<bool(const QString &)> &bare,
                     bool compressor = false)
{
    // Read once, outside the timed rounds, and used for both speeds.
    const double length = lengthSeconds(path);
    const double bareSeconds = bestSeconds(3, [&] { return bare(path); });
    const double engineSeconds = bestSeconds(3, [&] { return playThrough(path, compressor); });
    if (bareSeconds <= 0.0 || engineSeconds <= 0.0) {
        std::printf("%s: failed\n", name);
        return;
    }
    // A 600-second track decoded in 2 seconds prints as 300 x real time.
    std::printf("%s_bare_decode: %.1f x real time\n", name, length / bareSeconds);
    std::printf("%s_engine: %.1f x real time\n", name, length / engineSeconds);
    // The share of the bare loop's speed the engine reaches: 2 seconds bare against 2.5 in the
    // engine gives 0.80, and 1.00 would be the limit.
    std::printf("%s_engine_vs_bare: %.2f ratio\n", name, bareSeconds / engineSeconds);
}

double realTimeCpuPercent(const QString &path, int seconds)
{
    const std::shared_ptr<SoundEngine> engine = SoundEngine::create(std::make_unique<NullOutput>());
    const SoundPtr sound = engine->openSound(path, true);
    if (!sound)
        return -1.0;
    sound->effects()->enableCompressor(0.0f, 10.0f, 200.0f, -20.0f, 3.0f, 4.0f);
    sound->setPaused(false);
    // Half a second of playing passes before the first reading, which keeps the cost of opening
    // and starting out of the figure.
    QThread::msleep(500);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(seconds);
    // Divides by the measured time, since a sleep may last longer than asked. 0.05 processor
    // seconds over 10 seconds gives 0.5, and work on several threads could exceed 100.
    return 100.0 * (cpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
}

void printOpenTime(const char *name, const QString &path, bool bareScan)
{
    // One engine serves all the rounds, so its creation is not part of the open times.
    const std::shared_ptr<SoundEngine> engine =
        SoundEngine::create(std::make_unique<NullOutput>(NullOutput::Clock::Fast));
    const double engineSeconds = bestSeconds(5, [&] { return engine->openSound(path, true) != nullptr; });
    const double exactSeconds = bestSeconds(5, [&] {
        const SoundPtr sound = engine->openSound(path, true);
        // Returns at once when the length is already exact after the open; otherwise it polls
        // every 100 microseconds, which limits how finely the time is resolved.
        while (sound && sound->isLengthEstimated())
            QThread::usleep(100);
        return sound != nullptr;
    });
    const double bareSeconds = bestSeconds(5, [&] { return openMp3Bare(path, bareScan); });
    std::printf("%s_open_engine: %.2f ms\n", name, engineSeconds * 1000.0);
    std::printf("%s_open_to_exact_length: %.2f ms\n", name, exactSeconds * 1000.0);
    std::printf("%s_open_bare_mpg123: %.2f ms\n", name, bareSeconds * 1000.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is no number gives 0 and is raised to 1. At least a minute of material also keeps
    // the track playing through the 10-second processor measurement.
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir dir;
    Corpus corpus;
    if (!dir.isValid() || !makeCorpus(QDir(dir.path()), minutes, corpus))
        return 1;
    // Comes before the first bare MP3 loop, as libmpg123 releases that need it require it ahead of
    // mpg123_new.
    mpg123_init();

    printThroughput("mp3", corpus.mp3, decodeMp3);
    printThroughput("flac", corpus.flac, decodeFlac);
    printThroughput("ogg", corpus.ogg, decodeVorbis);
    printThroughput("wav", corpus.wav, decodeWav);
    printThroughput("mp3_compressor", corpus.mp3, decodeMp3, true);
    std::printf("mp3_compressor_realtime_cpu: %.2f %% of one core\n", realTimeCpuPercent(corpus.mp3, 10));
    // With a Xing header the bare side gets its length without a scan; the file without one needs
    // the scan to compare with the engine's exact length.
    printOpenTime("mp3_xing", corpus.mp3, false);
    printOpenTime("mp3_no_xing", corpus.mp3WithoutXing, true);
    return 0;
}
