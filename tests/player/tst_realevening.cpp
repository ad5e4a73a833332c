#include "pulsesinks.h"
#include "sinkplayer.h"

#include "player/player.h"

#include <QTest>

#include <memory>

// An evening of short tracks through the real output path, in real time:
// every track is heard whole and in its place, with no gap, drop-out or
// drift over 20 ms between what was queued and what the sink received.
class TestRealEvening : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eightMinutesOfShortTracks();

private:
    std::unique_ptr<PulseSinks> sinks;
};

void TestRealEvening::initTestCase()
{
    sinks = std::make_unique<PulseSinks>(QStringList{QStringLiteral("hall")});
    if (!sinks->isRunning())
        QSKIP(qPrintable(sinks->failure()));
}

void TestRealEvening::eightMinutesOfShortTracks()
{
    struct Track
    {
        QString path;
        int ms;
        int hz;
    };
    // Neighbours differ in pitch, so a track that ran into the next shows.
    QList<Track> kinds;
    for (const auto &[ms, hz] : {std::pair{11000, 440}, {17000, 660}, {13000, 550}, {19000, 770}}) {
        const QString path = sinks->toneMp3(QStringLiteral("t%1-%2.mp3").arg(ms).arg(hz), ms, hz);
        QVERIFY(!path.isEmpty());
        kinds.append({path, ms, hz});
    }
    SinkPlayer player(QStringLiteral("hall"), 5);
    QVERIFY(player.get());
    QList<Track> evening;
    int queuedMs = 0;
    while (queuedMs < 8 * 60 * 1000) {
        const Track &track = kinds[evening.size() % kinds.size()];
        evening.append(track);
        player.queue(track.path);
        queuedMs += track.ms + 500;
    }
    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    QVERIFY(hall.isRecording());
    QVERIFY(player.playQueueToItsEnd(queuedMs + 120000));
    const Recording heard = hall.stop();
    const QList<Recording::Span> sounds = heard.sounds();
    QVERIFY2(sounds.size() == evening.size(), qPrintable(heard.describe(sounds)));
    double worst = 0;
    for (int i = 0; i < evening.size(); ++i) {
        const double error = Recording::seconds(sounds[i]) * 1000.0 - evening[i].ms;
        worst = qMax(worst, qAbs(error));
        QVERIFY2(qAbs(error) <= 20.0, qPrintable(QStringLiteral("track %1: ").arg(i) + heard.describe({sounds[i]})));
        QVERIFY2(qAbs(heard.frequency(sounds[i]) - evening[i].hz) < 1.0, qPrintable(heard.describe({sounds[i]})));
    }
    qInfo("%lld tracks, %.1f min heard, largest length error %.1f ms", qlonglong(evening.size()),
          heard.seconds() / 60.0, worst);
}

QTEST_MAIN(TestRealEvening)
#include "tst_realevening.moc"
