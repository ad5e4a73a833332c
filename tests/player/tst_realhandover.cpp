#include "pulsesinks.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "player/dialknob.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The pause between two tracks as a listener hears it through the program's
// real output path (PortAudio, ALSA's pulse plugin, a PulseAudio null sink,
// recorded from its monitor), on the player's own 100 ms tick: the silence
// between the last sound of one track and the first of the next is the
// pause the DJ set, within 20 ms, plus the silences of the recordings when
// silence skipping is off. The rows cover every codec (MP3 with its encoder
// delay, FLAC, Ogg Vorbis), silence, pause and skipping value at least
// once, not every combination: each row plays in real time.
class TestRealHandOver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void silenceHeardIsThePause_data();
    void silenceHeardIsThePause();

private:
    QString track(const QString &codec, int silenceMs, int hz);
    void queue(const QString &path);
    static double silenceBetweenTones(const Recording &heard, const QList<Recording::Span> &sounds, bool gapless);
    Recording playPair(const QString &first, const QString &second, int silenceMs, int pauseTicks, int calcSkip);

    QTemporaryDir files;
    std::unique_ptr<PulseSinks> sinks;
    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
};

void TestRealHandOver::initTestCase()
{
    QVERIFY(files.isValid());
    sinks = std::make_unique<PulseSinks>(QStringList{QStringLiteral("hall")});
    if (!sinks->isRunning())
        QSKIP(qPrintable(sinks->failure()));
}

void TestRealHandOver::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    silenceThreshold = silenceThresholdForLevel(-50);
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
    appSettings->setValue(QStringLiteral("Player1/deviceinfo"), QStringLiteral("hall"));
}

void TestRealHandOver::cleanup()
{
    delete player;
    player = nullptr;
    library.reset();
}

// A second of a sine at a quarter of full scale between silences of the
// given length, made by sox and the codec's encoder.
QString TestRealHandOver::track(const QString &codec, int silenceMs, int hz)
{
    const QString base = files.filePath(QStringLiteral("%1-%2-%3").arg(codec).arg(silenceMs).arg(hz));
    const QString wave = base + QStringLiteral(".wav");
    const QString target = base + QLatin1Char('.') + codec;
    if (QFileInfo::exists(target))
        return target;
    const QString pad = QString::number(silenceMs / 1000.0, 'f', 3);
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"),
                                                  QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
                                                  QStringLiteral("-b"), QStringLiteral("16"), wave,
                                                  QStringLiteral("synth"), QStringLiteral("1"),
                                                  QStringLiteral("sine"), QString::number(hz), QStringLiteral("vol"),
                                                  QStringLiteral("0.25"), QStringLiteral("pad"), pad, pad})
        != 0)
        return QString();
    QStringList encoder;
    if (codec == QLatin1String("mp3"))
        encoder = {QStringLiteral("lame"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"),
                   wave, target};
    else if (codec == QLatin1String("flac"))
        encoder = {QStringLiteral("flac"), QStringLiteral("--silent"), QStringLiteral("-f"), QStringLiteral("-o"),
                   target, wave};
    else
        encoder = {QStringLiteral("oggenc"), QStringLiteral("-Q"), QStringLiteral("-o"), target, wave};
    const QString program = encoder.takeFirst();
    return QProcess::execute(program, encoder) == 0 ? target : QString();
}

void TestRealHandOver::queue(const QString &path)
{
    QVERIFY(!path.isEmpty());
    TrackItem item;
    item.title = QFileInfo(path).fileName();
    item.filePath = path;
    item.length = QStringLiteral("0:02");
    player->twQueued->appendTrack(item);
}

void TestRealHandOver::silenceHeardIsThePause_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("silenceMs");
    QTest::addColumn<int>("pauseTicks");
    QTest::addColumn<int>("calcSkip");

    QTest::newRow("mp3, 1 s silences, 2.5 s pause, skipping") << QStringLiteral("mp3") << 1000 << 25 << 3;
    QTest::newRow("mp3, 0.35 s silences, 2.5 s pause, no skipping") << QStringLiteral("mp3") << 350 << 25 << 0;
    QTest::newRow("flac, 0.35 s silences, gapless, skipping") << QStringLiteral("flac") << 350 << 0 << 3;
    QTest::newRow("flac, no silences, 0.5 s pause, no skipping") << QStringLiteral("flac") << 0 << 5 << 0;
    QTest::newRow("ogg, 3 s silences, 5 s pause, skipping") << QStringLiteral("ogg") << 3000 << 50 << 3;
    QTest::newRow("ogg, 1 s silences, 0.5 s pause, skipping") << QStringLiteral("ogg") << 1000 << 5 << 3;
}

// A loaded machine may starve the output: a dropout splits a tone in the
// recording, or adds its silence to the pause unseen. A pair whose silence
// is off is played again, up to three times: a fault of the hand-over is
// off every time, a starved output seldom twice.
void TestRealHandOver::silenceHeardIsThePause()
{
    QFETCH(QString, codec);
    QFETCH(int, silenceMs);
    QFETCH(int, pauseTicks);
    QFETCH(int, calcSkip);
    const QString first = track(codec, silenceMs, 440);
    const QString second = track(codec, silenceMs, 660);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const int expectedMs = pauseTicks * 100 + (calcSkip ? 0 : 2 * silenceMs);
    for (int attempt = 1;; ++attempt) {
        const Recording heard = playPair(first, second, silenceMs, pauseTicks, calcSkip);
        QVERIFY(heard.frames() > 0);
        const QList<Recording::Span> sounds = heard.sounds();
        const double heardMs = silenceBetweenTones(heard, sounds, expectedMs == 0);
        const QString what = QStringLiteral("%1 ms heard, %2 ms set: %3")
                                 .arg(heardMs, 0, 'f', 1)
                                 .arg(expectedMs)
                                 .arg(heard.describe(sounds));
        if (qAbs(heardMs - expectedMs) <= 20.0 || attempt == 3) {
            QVERIFY2(qAbs(heardMs - expectedMs) <= 20.0, qPrintable(what));
            qInfo("%s: %.1f ms heard, %d ms set", QTest::currentDataTag(), heardMs, expectedMs);
            return;
        }
        qWarning("once more: %s", qPrintable(what));
    }
}

Recording TestRealHandOver::playPair(const QString &first, const QString &second, int silenceMs, int pauseTicks,
                                     int calcSkip)
{
    delete player;
    player = new Player(nullptr);
    player->init();
    if (!player->hasEngine())
        return Recording();
    for (int step = 0; step < 10000 && player->volumeKnob->angle() != player->volumeKnob->targetAngle(); ++step)
        player->volumeKnob->animate();
    player->calcSkip = calcSkip;
    player->pauseTicks = pauseTicks;
    queue(first);
    queue(second);

    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    if (!hall.isRecording())
        return Recording();
    player->on_pbPlay_clicked();
    // What the once-a-second tick does while a track of minutes plays: the
    // next one is opened and scanned ahead.
    player->preloadNext();
    // The second track's sound, then the sink's latency.
    const bool secondPlayed =
        QTest::qWaitFor([this] { return player->spareSlot->hasSound(); })
        && QTest::qWaitFor(
            [&] { return player->twPlay->filePathAt(0) == second && player->currentSlot->position() > silenceMs + 300; },
            30000);
    QTest::qWait(300);
    player->on_pbStop_clicked();
    if (!secondPlayed)
        qWarning("the second track was not heard in time");
    return hall.stop();
}

// The tracks are told apart by their tones, so a dropout of a loaded
// machine inside a track does not count. Gapless, the two tones are one
// sound (no silence of 5 ms or more): then the first tone must have played
// whole, its second of sound, and the silence heard is none.
double TestRealHandOver::silenceBetweenTones(const Recording &heard, const QList<Recording::Span> &sounds,
                                             bool gapless)
{
    if (gapless) {
        if (sounds.size() != 1)
            return -1000.0;
        const Recording::Span whole = sounds.first();
        const qsizetype tenMs = Recording::rate / 100;
        qsizetype change = whole.first;
        while (change + tenMs <= whole.end && heard.frequency({change, change + tenMs}) < 550.0)
            change += tenMs;
        const double firstToneMs = Recording::milliseconds(change - whole.first);
        return qAbs(firstToneMs - 1000.0) <= 20.0 ? 0.0 : firstToneMs - 1000.0;
    }
    qsizetype firstEnd = -1;
    qsizetype secondStart = -1;
    for (const Recording::Span &span : sounds) {
        if (heard.frequency(span) < 550.0)
            firstEnd = span.end;
        else if (secondStart < 0)
            secondStart = span.first;
    }
    return firstEnd < 0 || secondStart < 0 ? -1000.0 : Recording::milliseconds(secondStart - firstEnd);
}

QTEST_MAIN(TestRealHandOver)
#include "tst_realhandover.moc"
