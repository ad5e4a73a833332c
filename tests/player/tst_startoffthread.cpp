#include "eveningtick.h"
#include "steppedplayer.h"
#include "tonewav.h"

#include "frame/globals.h"
#include "audio/audiodevices.h"
#include "audio/decoder.h"
#include "player/microplayer.h"
#include "player/player.h"
#include "player/playtabline.h"
#include "player/soundopener.h"
#include "player/viswidget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A list that asks the pre-listen player; it keeps every report.
class ReportingList : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    QList<int> codes;

public slots:
    void notifyStatus(int code) { codes.append(code); }
};

// Opening a track happens off the window's thread on every road: files whose
// length takes the whole file to know start without a long pause of the
// window's thread, in the player and in the pre-listen player; and Stop,
// Next or another track in the line win over a start whose sound is still
// on its way.
class TestStartOffThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startKeepsTheEveningGoing_data();
    void startKeepsTheEveningGoing();
    void startIsNotLateByTheCount_data();
    void startIsNotLateByTheCount();
    void preListenKeepsTheEveningGoing();
    void endedScanKeepsTheEveningGoing_data();
    void endedScanKeepsTheEveningGoing();
    void startOnItsWayTakenBack_data();
    void startOnItsWayTakenBack();
    void fileThatDoesNotOpenIsPassedOver();

private:
    QString damagedOgg();
    QString mp3WithoutLengthHeader(int megabytes = 24);
    void makePlayer();
    bool run(const QString &program, const QStringList &arguments);

    QTemporaryDir files;
    std::unique_ptr<SteppedPlayer> stepped;
    Player *player = nullptr;
};

void TestStartOffThread::initTestCase()
{
    QVERIFY(files.isValid());
}

bool TestStartOffThread::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Ten minutes, one byte in a page in the middle turned over: its length is
// known only once every sample has been decoded.
QString TestStartOffThread::damagedOgg()
{
    const QString path = files.filePath(QStringLiteral("damaged.ogg"));
    if (QFileInfo::exists(path))
        return path;
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                     QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-C"),
                                     QStringLiteral("0"), path, QStringLiteral("synth"), QStringLiteral("600"),
                                     QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                                     QStringLiteral("0.5")}))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return QString();
    const qint64 middle = file.size() / 2;
    file.seek(middle);
    const char byte = char(~file.read(1).at(0));
    file.seek(middle);
    file.write(&byte, 1);
    return path;
}

// 320 kbit/s MPEG audio without a Xing/Info header: its length is known
// only by walking every frame header.
QString TestStartOffThread::mp3WithoutLengthHeader(int megabytes)
{
    const QString path = files.filePath(QStringLiteral("headerless %1 MB.mp3").arg(megabytes));
    if (QFileInfo::exists(path))
        return path;
    const QString wave = writeToneWav(files.filePath(QStringLiteral("five seconds.wav")), 5000);
    const QString piece = files.filePath(QStringLiteral("piece.mp3"));
    if (wave.isEmpty()
        || !run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-t"), QStringLiteral("--cbr"),
                                         QStringLiteral("-b"), QStringLiteral("320"), wave, piece}))
        return QString();
    QFile source(piece);
    QFile target(path);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return QString();
    const QByteArray bytes = source.readAll();
    while (target.size() < qint64(megabytes) * 1000 * 1000)
        target.write(bytes);
    return path;
}

void TestStartOffThread::init()
{
    stepped = std::make_unique<SteppedPlayer>();
    QVERIFY(stepped->libraryIsOpen());
    silenceThreshold = silenceThresholdForLevel(-50);
    speedControlEnabled = false;
}

void TestStartOffThread::cleanup()
{
    player = nullptr;
    stepped.reset();
}

void TestStartOffThread::makePlayer()
{
    player = stepped->make();
    player->calcSkip = 3;
}

void TestStartOffThread::startKeepsTheEveningGoing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a WAV with a silent lead-in of 120 s") << QStringLiteral("wav");
    QTest::newRow("a ten-minute Ogg Vorbis with a damaged byte in the middle") << QStringLiteral("ogg");
    QTest::newRow("an MP3 of 24 MB without a length header") << QStringLiteral("mp3");
}

// Queued into the empty player and played at once.
void TestStartOffThread::startKeepsTheEveningGoing()
{
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    QFETCH(QString, kind);
    const QString track = kind == QLatin1String("ogg")   ? damagedOgg()
                          : kind == QLatin1String("mp3") ? mp3WithoutLengthHeader()
                                                         : writeToneWav(files.filePath(QStringLiteral("intro.wav")),
                                                                        3000, 120000);
    QVERIFY(!track.isEmpty());
    makePlayer();
    EveningTick tick;
    tick.start();
    stepped->queueIntoEmptyPlayer(track);
    player->on_pbPlay_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), int(STATE_PLAYING), 60000);
    tick.stop();

    tick.print(qPrintable(QStringLiteral("start of %1").arg(QString::fromLatin1(QTest::currentDataTag()))));
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
    QCOMPARE(player->twPlay->filePathAt(0), track);
    qInfo("length %lld", player->currentSlot->length());
}

void TestStartOffThread::startIsNotLateByTheCount_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a ten-minute Ogg Vorbis with a damaged byte in the middle") << QStringLiteral("ogg");
    QTest::newRow("an MP3 of 96 MB without a length header") << QStringLiteral("mp3");
}

// The track plays well before a count of its file would have ended; the
// slot and the time display take the exact length once the engine has
// counted it.
void TestStartOffThread::startIsNotLateByTheCount()
{
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    QFETCH(QString, kind);
    const QString track = kind == QLatin1String("ogg") ? damagedOgg() : mp3WithoutLengthHeader(96);
    QVERIFY(!track.isEmpty());
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<Decoder> counted = Decoder::open(track);
    const qint64 countMs = timer.elapsed();
    QVERIFY(counted);
    const qint64 exactMs = std::llround(double(counted->lengthFrames()) * 1000.0 / counted->sampleRate());
    makePlayer();
    stepped->queueIntoEmptyPlayer(track);
    timer.restart();
    player->on_pbPlay_clicked();
    while (player->playbackState() != STATE_PLAYING && timer.elapsed() < 60000)
        QTest::qWait(1);
    const qint64 startMs = timer.elapsed();
    qInfo("start after %lld ms, a count takes %lld ms", startMs, countMs);
    QCOMPARE(player->playbackState(), int(STATE_PLAYING));
    QVERIFY2(startMs * 2 < countMs, "the start waited for the count");

    QTRY_COMPARE_WITH_TIMEOUT(player->currentSlot->length(), exactMs, 60000);
    player->timetick();
    const qint64 remaining = exactMs - player->currentSlot->position();
    const QString remainingText = QString::asprintf("%d:%.2d:%.2d", int(remaining / 60000), int(remaining / 1000 % 60),
                                                    int(remaining % 1000 / 10));
    QCOMPARE(player->findChild<QLabel *>(QStringLiteral("lbRemTime"))->text(), remainingText);
}

void TestStartOffThread::preListenKeepsTheEveningGoing()
{
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    const QString track = damagedOgg();
    QVERIFY(!track.isEmpty());
    ReportingList list;
    microplayer pre(nullptr);
    QVERIFY(pre.setAudioDevice(AudioDevices::defaultDescription()));
    EveningTick tick;
    tick.start();
    pre.playInvisible(track, &list);
    QTRY_VERIFY_WITH_TIMEOUT(pre.hasSound() && !pre.currentSound()->isPaused(), 60000);
    tick.stop();

    tick.print("pre-listen of a ten-minute Ogg Vorbis with a damaged byte in the middle");
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
    QCOMPARE(list.codes, QList<int>{microplayer::StatusPlaying});
    qInfo("length %lld", pre.currentSound()->length());
}

void TestStartOffThread::endedScanKeepsTheEveningGoing_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("the panel's scan stopped by a new load") << QStringLiteral("panel");
    QTest::newRow("a preload ended for the line's scan") << QStringLiteral("preload");
}

// A scan of the ten-minute damaged Ogg that is no longer wanted is ended
// right after it began, and the window's thread waits for its end: it ends
// at once, as opening the file for it no longer reads the file through.
void TestStartOffThread::endedScanKeepsTheEveningGoing()
{
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    QFETCH(QString, by);
    const QString longTrack = damagedOgg();
    const QString shortTrack = writeToneWav(files.filePath(QStringLiteral("short.wav")), 3000);
    QVERIFY(!longTrack.isEmpty() && !shortTrack.isEmpty());
    makePlayer();
    EveningTick tick;
    tick.start();
    if (by == QLatin1String("panel")) {
        player->visWidget->loadTrack(longTrack, player->spareSlot);
        player->visWidget->loadTrack(shortTrack, player->currentSlot);
    } else {
        stepped->queue(longTrack);
        player->preloadNext();
        TrackItem line;
        line.filePath = shortTrack;
        player->twPlay->appendTrack(line);
        player->prescanCurrentTrack();
    }
    QTRY_VERIFY(player->currentSlot->skipStartMs >= 0 || player->visWidget->leadInSemaphore.leadInOf(shortTrack) >= 0);
    tick.stop();

    tick.print(qPrintable(QString::fromLatin1(QTest::currentDataTag())));
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
}

void TestStartOffThread::startOnItsWayTakenBack_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("Stop") << QStringLiteral("stop");
    QTest::newRow("Next") << QStringLiteral("next");
    QTest::newRow("the line's track taken off, another queued") << QStringLiteral("line");
}

// Its sound is still opening while the DJ does something else: the track is
// never started late, and a sound nobody wants any more is let go.
void TestStartOffThread::startOnItsWayTakenBack()
{
    QFETCH(QString, by);
    makePlayer();
    const QString first = writeToneWav(files.filePath(QStringLiteral("first.wav")), 3000);
    const QString second = writeToneWav(files.filePath(QStringLiteral("second.wav")), 3000);
    stepped->queue(first);
    if (by != QLatin1String("line"))
        stepped->queue(second);
    // The opener reports from its own threads: counted on this one, where the
    // player takes the reports too.
    int opened = 0;
    QObject reports;
    connect(player->findChild<SoundOpener *>(), &SoundOpener::signal_opened, &reports, [&opened] { ++opened; },
            Qt::QueuedConnection);
    player->on_pbPlay_clicked();
    QCOMPARE(player->playbackState(), int(STATE_STARTNEXTTRACK));
    QVERIFY(player->isStartOnItsWay());
    QVERIFY(player->isOpeningSound());
    QVERIFY(!player->currentSlot->hasSound());

    if (by == QLatin1String("stop")) {
        player->on_pbStop_clicked();
        QCOMPARE(player->playbackState(), int(STATE_STOPPED));
        // The sound comes and waits in the slot for Play.
        QTRY_VERIFY(player->currentSlot->hasSound());
        const SoundPtr waiting = player->currentSlot->sound();
        player->timetick();
        player->timetick();
        QVERIFY(waiting->isPaused());
        QCOMPARE(player->playbackState(), int(STATE_STOPPED));
        player->on_pbPlay_clicked();
        // The start may still wait for the scan's lead-in.
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
        QCOMPARE(player->currentSlot->sound(), waiting);
        QVERIFY(!waiting->isPaused());
        return;
    }
    if (by == QLatin1String("next")) {
        player->on_pbNext_clicked();
        player->timetick();
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
        QCOMPARE(player->twPlay->filePathAt(0), second);
    } else {
        player->twPlay->removeRow(0);
        stepped->queueIntoEmptyPlayer(second);
        QCOMPARE(player->currentSlot->path, second);
    }
    // Both reports are in: the first track's sound never reached a slot.
    QTRY_COMPARE(opened, by == QLatin1String("next") ? 2 : 1);
    QTest::qWait(50);
    for (const PlayTrack *slot : {player->currentSlot, player->spareSlot})
        QVERIFY(!slot->hasSound() || slot->path != first);
    if (by == QLatin1String("next")) {
        QVERIFY(!player->currentSlot->sound()->isPaused());
        QCOMPARE(player->playbackState(), int(STATE_PLAYING));
    } else {
        QVERIFY(!player->currentSlot->hasSound());
        QCOMPARE(player->playbackState(), int(STATE_STOPPED));
    }
}

// The failure comes with the report: the file is passed over as before.
void TestStartOffThread::fileThatDoesNotOpenIsPassedOver()
{
    makePlayer();
    const QString broken = files.filePath(QStringLiteral("broken.wav"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4000, 'x'));
    file.close();
    const QString good = writeToneWav(files.filePath(QStringLiteral("good.wav")), 3000);
    stepped->queue(broken);
    stepped->queue(good);
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), good);
    QCOMPARE(player->failedStarts, 0);
}

QTEST_MAIN(TestStartOffThread)
#include "tst_startoffthread.moc"
