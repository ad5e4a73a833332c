// Queueing a list into the player: queueTrack of 2,000 records into a queue
// of 2,000 rows (read from the payload, appended, the stored queue written,
// one undo entry) against the same appendTrack calls and one saveQueue made
// as plain calls on an equal player, in the same run, best of five taken in
// turns, in wall-clock and in processor time. The limit: 1.2 x. The same
// calls inside one undo group show what keeping the group's members costs;
// the payload's decoding is timed alone.
//
//   bench_queuetrack [records, default 2000]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/musicinfopayload.h"
#include "player/ntablewidget.h"
#include "player/player.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

TrackItem trackNumber(int i)
{
    TrackItem track;
    track.title = QStringLiteral("Title %1").arg(i);
    track.artist = QStringLiteral("Orquesta %1").arg(i % 40);
    track.filePath = QStringLiteral("/music/%1/track %2.mp3").arg(i % 40).arg(i);
    track.length = QString::number(120 + i % 100);
    track.genre = i % 3 ? QStringLiteral("Tango") : QStringLiteral("Vals");
    track.trackId = i + 1;
    return track;
}

// A player whose queue holds `rows` tracks behind a track in the play line.
std::unique_ptr<Player> playerWithQueue(int rows)
{
    auto player = std::make_unique<Player>(nullptr);
    player->init();
    player->playTimer->stop();
    MusicInfoPayload payload;
    for (int i = 0; i <= rows; ++i)
        payload.append(trackNumber(i));
    player->queueTrack(payload.toBytes());
    return player;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("CORVESSA_AUDIO_OUTPUT"))
        qputenv("CORVESSA_AUDIO_OUTPUT", "null");
    QApplication application(argc, argv);
    const int records = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
    TestLibrary library;
    if (!library.open()) {
        std::printf("no library\n");
        return 1;
    }
    MusicInfoPayload payload;
    QList<TrackItem> tracks;
    for (int i = 0; i < records; ++i) {
        tracks.append(trackNumber(records + 1 + i));
        payload.append(tracks.last());
    }
    const QByteArray bytes = payload.toBytes();

    // Taken in turns, so a busy machine weighs on both alike.
    BenchCorpus::BestTimes queued;
    BenchCorpus::BestTimes plain;
    BenchCorpus::BestTimes grouped;
    const auto queueing = [&] {
        const auto player = playerWithQueue(records);
        queued.take([&] { player->queueTrack(bytes); });
    };
    // The same calls, inside one undo group or not.
    const auto plainCalls = [&](BenchCorpus::BestTimes &figures, bool inOneGroup) {
        const auto player = playerWithQueue(records);
        NTableWidget *queue = player->twQueued;
        figures.take([&] {
            if (inOneGroup)
                queue->beginUndoGroup();
            for (const TrackItem &track : std::as_const(tracks))
                queue->appendTrack(track);
            if (inOneGroup)
                queue->addUndoEntry(UndoItem::OutsideDrop, queue->rowCount(), records);
            queue->saveQueue();
        });
    };
    for (int i = 0; i < 5; ++i) {
        queueing();
        plainCalls(plain, false);
        plainCalls(grouped, true);
    }
    std::printf("queuetrack_%d_into_%d: %.1f ms (processor %.1f ms)\n", records, records, queued.wall.ms(),
                queued.processor.ms());
    std::printf("appendtrack_%d_and_savequeue: %.1f ms (processor %.1f ms)\n", records, plain.wall.ms(),
                plain.processor.ms());
    std::printf("appendtrack_%d_in_one_undo_group_and_savequeue: %.1f ms (processor %.1f ms)\n", records,
                grouped.wall.ms(), grouped.processor.ms());
    std::printf("queuetrack_ratio: %.2f x, in processor time %.2f x (limit 1.2)\n", queued.wall.ms() / plain.wall.ms(),
                queued.processor.ms() / plain.processor.ms());
    std::printf("queuetrack_ratio_to_grouped_calls: %.2f x, in processor time %.2f x\n",
                queued.wall.ms() / grouped.wall.ms(), queued.processor.ms() / grouped.processor.ms());
    BenchCorpus::Best decode;
    for (int i = 0; i < 3; ++i)
        decode.take(BenchCorpus::timed([&] { MusicInfoPayload::fromBytes(bytes); }));
    std::printf("payload_decode_%d: %.1f ms\n", records, decode.ms());
    return 0;
}
