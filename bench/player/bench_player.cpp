// The player's evening against bare engine calls, in the same run:
// - the gap at 20 hand-overs (pause 0, real-time null output): the player
//   playing 21 short files through its own 100 ms timer, against a bare loop
//   that opens and unpauses the same files from a 100 ms timer once the sound
//   before has finished; the mean of two runs each (the limit: 1.2). The
//   files' lengths fall at every point between two ticks, as real tracks' do:
//   a length of whole tenths would end each file just after a tick that the
//   player restarts at the file's start, and the gap would measure that alone;
// - one tick of a playing track with 2,000 queued rows against an empty
//   queue, the best of many short runs (the limit: 2), and the tick that
//   hands over to the next track with the same queues.
//
//   bench_player [hand-overs, default 20]
#include "benchcorpus.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using BenchCorpus::Best;
using BenchCorpus::peakMemoryKiB;
using BenchCorpus::timed;

constexpr int baseFileMs = 1500;
constexpr int queuedRows = 2000;
constexpr int gapRounds = 2;
constexpr int ticksPerRun = 200;
constexpr int tickRuns = 50;
constexpr int rounds = 5;

TrackItem fileRow(const QString &path)
{
    TrackItem track;
    track.title = path.section(QLatin1Char('/'), -1);
    track.filePath = path;
    track.length = QStringLiteral("0");
    return track;
}

std::shared_ptr<SoundEngine> realTimeEngine()
{
    return SoundEngine::create(std::make_unique<NullOutput>(NullOutput::Clock::RealTime));
}

// The files' own length, as the engine reads it.
qint64 totalLengthMs(const QStringList &files)
{
    const auto engine = realTimeEngine();
    qint64 total = 0;
    for (const QString &path : files)
        total += engine->openSound(path, true)->length();
    return total;
}

// Milliseconds from the first start to the last end beyond what the files
// last themselves.
double playerGapMs(const QStringList &files, qint64 lengthMs)
{
    Player::engineFactory = [](const QString &) { return realTimeEngine(); };
    Player player(nullptr);
    player.init();
    for (const QString &path : files)
        player.twQueued->appendTrack(fileRow(path));
    QEventLoop loop;
    QTimer watch;
    QElapsedTimer clock;
    double endedMs = 0;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const int state = player.playbackState();
        const bool lastEnded = player.twQueued->isEmpty() && (state == STATE_FINISHED || state == STATE_EMPTY);
        if (lastEnded && endedMs == 0)
            endedMs = clock.nsecsElapsed() / 1e6;
        if (state == STATE_EMPTY && player.twPlay->isEmpty())
            loop.quit();
    });
    clock.start();
    player.on_pbPlay_clicked();
    watch.start(1);
    loop.exec();
    return endedMs - double(lengthMs);
}

double bareGapMs(const QStringList &files, qint64 lengthMs)
{
    const auto engine = realTimeEngine();
    int next = 0;
    SoundPtr sound;
    const auto startNext = [&] {
        sound = engine->openSound(files[next++], true);
        sound->setPaused(false);
    };
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(100);
    QElapsedTimer clock;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!sound->isFinished())
            return;
        if (next == files.size()) {
            loop.quit();
            return;
        }
        startNext();
    });
    QTimer watch;
    double endedMs = 0;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (next == files.size() && sound->isFinished() && endedMs == 0)
            endedMs = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    startNext();
    tick.start();
    watch.start(1);
    loop.exec();
    return endedMs - double(lengthMs);
}

// A player on a stepped output, playing `playing` with `rows` more queued.
struct SteppedPlayer
{
    SteppedPlayer(const QString &playing, int rows)
    {
        Player::engineFactory = [this](const QString &) {
            auto made = std::make_unique<NullOutput>(NullOutput::Clock::Stepped);
            output = made.get();
            return SoundEngine::create(std::move(made));
        };
        player.init();
        player.playTimer->stop();
        player.twQueued->appendTrack(fileRow(playing));
        for (int i = 0; i < rows; ++i)
            player.twQueued->appendTrack(fileRow(playing));
        player.on_pbPlay_clicked();
    }

    // Ticks until the next queued track has opened ahead, as it has in an
    // evening long before the hand-over.
    void preload()
    {
        while (!player.spareSlot->hasSound()) {
            player.timetick();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }

    // Plays the current sound past its end and waits for its stop event.
    void playToEnd()
    {
        const SoundPtr sound = player.currentSlot->sound();
        output->step(int((sound->length() - sound->position()) * 44100 / 1000) + 4410);
        while (player.playbackState() != STATE_FINISHED)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

    Player player{nullptr};
    NullOutput *output = nullptr;
};

// Microseconds per tick of a playing track, over a short run of ticks.
double steadyTickUs(SteppedPlayer &stepped)
{
    return timed([&] {
               for (int i = 0; i < ticksPerRun; ++i)
                   stepped.player.timetick();
           })
           / 1e3 / ticksPerRun;
}

// Milliseconds of the tick that hands over to the next queued track, with at
// least `rows` rows left queued after it.
double handOverTickMs(const QString &playing, int rows)
{
    SteppedPlayer stepped(playing, rows + rounds);
    Best best;
    for (int round = 0; round < rounds; ++round) {
        stepped.preload();
        stepped.playToEnd();
        best.take(timed([&] { stepped.player.timetick(); }));
    }
    return best.ms();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int handOvers = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    TestLibrary library;
    if (!library.open())
        return 1;
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
    QTemporaryDir folder;
    QStringList files;
    for (int i = 0; i <= handOvers; ++i) {
        files << folder.filePath(QStringLiteral("track %1.wav").arg(i));
        // 37 and 100 share no factor: the lengths' places between two ticks
        // are spread over the whole tick.
        if (writeToneWav(files.last(), baseFileMs + 37 * i % 100).isEmpty())
            return 1;
    }
    const qint64 lengthMs = totalLengthMs(files);

    double bare = 0;
    double ours = 0;
    for (int round = 0; round < gapRounds; ++round) {
        bare += bareGapMs(files, lengthMs) / (handOvers * gapRounds);
        ours += playerGapMs(files, lengthMs) / (handOvers * gapRounds);
    }
    std::printf("hand_overs: %d hand-overs, %d runs each\n", handOvers, gapRounds);
    std::printf("hand_over_gap_bare: %.1f ms\n", bare);
    std::printf("hand_over_gap_player: %.1f ms\n", ours);
    std::printf("hand_over_gap_vs_bare: %.2f x\n", ours / bare);

    const QString &playing = files.first();
    // The best of many short runs: other work on the machine only ever adds.
    SteppedPlayer emptyQueue(playing, 0);
    SteppedPlayer longQueue(playing, queuedRows);
    double empty = 1e9;
    double full = 1e9;
    for (int run = 0; run < tickRuns; ++run) {
        empty = std::min(empty, steadyTickUs(emptyQueue));
        full = std::min(full, steadyTickUs(longQueue));
    }
    std::printf("tick_empty_queue: %.2f us\n", empty);
    std::printf("tick_%d_queued: %.2f us\n", queuedRows, full);
    std::printf("tick_queued_vs_empty: %.2f x\n", full / empty);
    const double handOverEmpty = handOverTickMs(playing, 0);
    const double handOverFull = handOverTickMs(playing, queuedRows);
    std::printf("hand_over_tick_%d_queued: %.2f ms\n", rounds, handOverEmpty);
    std::printf("hand_over_tick_%d_queued: %.2f ms\n", queuedRows + rounds, handOverFull);
    std::printf("hand_over_tick_long_vs_short_queue: %.2f x\n", handOverFull / handOverEmpty);
    std::printf("peak_memory: %.1f MiB\n", peakMemoryKiB() / 1024.0);
    return 0;
}
