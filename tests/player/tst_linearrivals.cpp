#include "steppedengines.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/trackitem.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QFileInfo>
#include <QMimeData>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>

// A track that reaches the play line by any road plays as itself: where its
// own sound begins and ends, at its own gain, and a gain edit goes into its
// own library row, whatever track stood in the line before. The player
// plays on a stepped null output with the compressor, the automatic gain
// and silence skipping on.
class TestLineArrivals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void arrivals_data();
    void arrivals();

private:
    void makePlayer();
    static int addTrack(const QString &path);
    static int storedGain(int id);
    static TrackItem track(const QString &path, int id);
    static QByteArray payloadOf(const TrackItem &item);
    static QMimeData *payloadMime(const TrackItem &item);
    void dropOnTheLine(QMimeData *mime);
    void stepTo(qint64 positionMs);

    QTemporaryDir files;
    QString quietA;
    QString loudB;
    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
    NullOutput *output = nullptr;
};

// A: 3 s of silence, 1.9 s of a quiet tone, 1.1 s of silence; its sound
// begins at 3,000 and ends at 4,900, to the millisecond.
// B: 8 s of a loud tone; its sound begins at 0 and ends at 8,000.
constexpr int leadInOfA = 3000;
constexpr int tailOfA = 4900;
constexpr int tailOfB = 8000;
// The automatic gains the scan finds for the two.
constexpr int gainOfA = 17;
constexpr int gainOfB = -11;

void TestLineArrivals::initTestCase()
{
    QVERIFY(files.isValid());
    quietA = writeToneWav(files.filePath(QStringLiteral("quiet A.wav")), 1900, leadInOfA, 1100, 2000);
    loudB = writeToneWav(files.filePath(QStringLiteral("loud B.wav")), 8000, 0, 0, 30000);
    QVERIFY(!quietA.isEmpty() && !loudB.isEmpty());
}

void TestLineArrivals::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    silenceThreshold = silenceThresholdForLevel(-50);
    speedControlEnabled = false;
    Player::engineFactory = steppedEngines(output);
    appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
    appSettings->setValue(QStringLiteral("Player1/continous"), true);
    appSettings->setValue(QStringLiteral("main/compressor/enabled"), true);
    appSettings->setValue(CompressorKeys::agc, true);
    appSettings->setValue(CompressorKeys::storeAgc, true);
    appSettings->setValue(CompressorKeys::gain, 0);
}

void TestLineArrivals::makePlayer()
{
    player = new Player(nullptr);
    player->init();
    player->playTimer->stop();
    player->calcSkip = 3;
    QVERIFY(player->compressorOn && player->agcOn && player->storeAgc);
}

void TestLineArrivals::cleanup()
{
    delete player;
    player = nullptr;
    output = nullptr;
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    library.reset();
}

int TestLineArrivals::addTrack(const QString &path)
{
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, playcount, songlen, filepath, replaygain) "
                                    "VALUES (?, 0, 8, ?, 0)"),
                     {QFileInfo(path).completeBaseName(), path});
    return TestLibrary::scalar(QStringLiteral("SELECT max(id) FROM tracks")).toInt();
}

int TestLineArrivals::storedGain(int id)
{
    return TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {id}).toInt();
}

TrackItem TestLineArrivals::track(const QString &path, int id)
{
    TrackItem item;
    item.title = QFileInfo(path).completeBaseName();
    item.filePath = path;
    item.length = QStringLiteral("8");
    item.trackId = id;
    return item;
}

QByteArray TestLineArrivals::payloadOf(const TrackItem &item)
{
    MusicInfoPayload payload;
    payload.append(item);
    return payload.toBytes();
}

QMimeData *TestLineArrivals::payloadMime(const TrackItem &item)
{
    auto *mime = new QMimeData;
    mime->setData(MusicInfoPayload::mimeType, payloadOf(item));
    return mime;
}

void TestLineArrivals::dropOnTheLine(QMimeData *mime)
{
    QVERIFY(mime);
    const QPoint pos(20, 5);
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    player->twPlay->handleDrop(&drop, pos);
    QVERIFY(drop.isAccepted());
    delete mime;
}

void TestLineArrivals::stepTo(qint64 positionMs)
{
    stepSoundTo(output, player->currentSlot->sound(), positionMs);
}

void TestLineArrivals::arrivals_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("inLibrary");
    // A is stopped in the line; B, the next queue row, is dragged onto it.
    QTest::newRow("queue row on the stopped line") << QStringLiteral("queue row") << true;
    // A is stopped, deleted from the line with the Delete key, and B
    // dragged from a list into the empty line.
    QTest::newRow("delete, then drop") << QStringLiteral("delete") << true;
    // A played to its end and left the line; B comes from a list.
    QTest::newRow("list track on the emptied line") << QStringLiteral("emptied") << true;
    // A is stopped and dragged to the waste bin; B's file comes from a file
    // manager.
    QTest::newRow("file on the line emptied by the waste bin") << QStringLiteral("file") << false;
}

void TestLineArrivals::arrivals()
{
    QFETCH(QString, road);
    QFETCH(bool, inLibrary);
    makePlayer();
    const int idA = addTrack(quietA);
    const int idB = addTrack(loudB);
    TrackItem itemA = track(quietA, idA);
    itemA.gain = 6;
    const TrackItem itemB = track(loudB, idB);
    player->queueTrack(payloadOf(itemA));
    if (road == QLatin1String("queue row"))
        player->twQueued->appendTrack(itemB);
    QTRY_COMPARE(player->currentSlot->skipEndMs, tailOfA);
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->currentSlot->sound()->position(), qint64(leadInOfA));
    QCOMPARE(player->currentSlot->gainDb, gainOfA);
    const int storedForA = storedGain(idA);

    if (road == QLatin1String("emptied")) {
        stepTo(tailOfA);
        player->timetick();
        QVERIFY(player->twPlay->isEmpty());
        QTRY_COMPARE(player->playbackState(), int(STATE_EMPTY));
    } else {
        player->on_pbStop_clicked();
        QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
    }
    if (road == QLatin1String("queue row")) {
        auto *mime = new QMimeData;
        QByteArray rows;
        QString label;
        QString longest;
        QCOMPARE(player->twQueued->encodeRows({0}, rows, label, longest), 1);
        mime->setData(MusicInfoPayload::mimeType, rows);
        dropOnTheLine(mime);
        QVERIFY(player->twQueued->isEmpty());
    } else if (road == QLatin1String("file")) {
        player->twPlay->deleteSelectedItems(player->twPlay);
        QVERIFY(player->twPlay->isEmpty());
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(loudB)});
        dropOnTheLine(mime);
    } else {
        if (road == QLatin1String("delete")) {
            QTest::keyClick(player->twPlay, Qt::Key_Delete);
            QVERIFY(player->twPlay->isEmpty());
        }
        dropOnTheLine(payloadMime(itemB));
    }
    QCOMPARE(player->twPlay->filePathAt(0), loudB);
    QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
    // B is scanned for itself before Play.
    QTRY_COMPARE(player->currentSlot->skipEndMs, tailOfB);

    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->currentSlot->path, loudB);
    QCOMPARE(player->currentSlot->id, inLibrary ? idB : -1);
    QCOMPARE(player->currentSlot->sound()->position(), qint64(0));
    QCOMPARE(player->currentSlot->skipStartMs, 0);
    QCOMPARE_LE(std::abs(player->currentSlot->gainFactor - std::pow(10.0, gainOfB / 20.0)), 1e-6);
    QCOMPARE(player->currentSlot->gainDb, gainOfB);
    QCOMPARE(player->compressorGain, float(gainOfB));
    QVERIFY(player->currentSlot->waveform());
    QCOMPARE(int(player->currentSlot->waveform()->size()), 2 * 80);

    // Where A's tail began, B plays on.
    stepTo(tailOfA + 300);
    player->timetick();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), loudB);

    // The DJ's gain edit reaches B's library row, never A's.
    player->currentGainBox->setValue(-5);
    QCOMPARE(storedGain(idA), storedForA);
    QCOMPARE(storedGain(idB), inLibrary ? -5 : 0);
}

QTEST_MAIN(TestLineArrivals)
#include "tst_linearrivals.moc"
