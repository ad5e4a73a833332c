#include "optionsfixture.h"
#include "pulsesinks.h"

#include "modalanswer.h"

#include "frame/flashmessagebox.h"
#include "frame/trackitem.h"
#include "options/audioopttab.h"
#include "player/microplayer.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

// The Audio page and both players on real devices: two PulseAudio null sinks
// reached through PortAudio, each recorded from its monitor.
class TestRealAudioPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachPlayerOnTheSinkChosenOnThePage();
    void preListenDeviceGoneWhileTheEveningPlays_data();
    void preListenDeviceGoneWhileTheEveningPlays();
    void sinkWithoutAnAlsaNameByItsDescription();

private:
    // "hall" for the evening, "phones" for pre-listening, chosen on the
    // page; both players have their engines.
    void chooseHallAndPhones();

    static QComboBox *box(const AudioOptTab &page, const char *name)
    {
        return page.findChild<QComboBox *>(QLatin1String(name));
    }
    static QStringList items(const QComboBox *box)
    {
        QStringList texts;
        for (int index = 0; index < box->count(); ++index)
            texts << box->itemText(index);
        return texts;
    }

    std::unique_ptr<PulseSinks> sinks;
    std::unique_ptr<OptionsFixture> fixture;
};

void TestRealAudioPage::initTestCase()
{
    sinks = std::make_unique<PulseSinks>(QStringList{QStringLiteral("hall"), QStringLiteral("phones")});
    if (!sinks->isRunning())
        QSKIP(qPrintable(sinks->failure()));
}

void TestRealAudioPage::init()
{
    fixture = std::make_unique<OptionsFixture>();
    QVERIFY(fixture->window());
}

void TestRealAudioPage::cleanup()
{
    fixture.reset();
    QVERIFY(sinks->restoreSinks());
}

void TestRealAudioPage::chooseHallAndPhones()
{
    AudioOptTab page;
    const QStringList devices = items(box(page, "cbIfPlayer"));
    QVERIFY2(devices.contains(QStringLiteral("hall")) && devices.contains(QStringLiteral("phones")),
             qPrintable(devices.join(QLatin1String(", "))));
    QCOMPARE(items(box(page, "cbIfPreListen")), QStringList{QStringLiteral("Unused")} + devices);
    box(page, "cbIfPlayer")->setCurrentText(QStringLiteral("hall"));
    box(page, "cbIfPreListen")->setCurrentText(QStringLiteral("phones"));
    page.apply();
    QCOMPARE(fixture->player()->deviceDescription, QStringLiteral("hall"));
    QVERIFY(fixture->player()->hasEngine());
    QCOMPARE(fixture->window()->preListenPlayer->deviceDescription(), QStringLiteral("phones"));
    QVERIFY(fixture->window()->preListenPlayer->isDeviceReady());
}

// The DJ picks "hall" for the evening and "phones" for pre-listening on the
// page; then each sink carries its own track and nothing of the other's.
void TestRealAudioPage::eachPlayerOnTheSinkChosenOnThePage()
{
    const QString evening = sinks->toneMp3(QStringLiteral("evening.mp3"), 4000, 440);
    const QString audition = sinks->toneMp3(QStringLiteral("audition.mp3"), 4000, 660);
    QVERIFY(!evening.isEmpty() && !audition.isEmpty());
    Player *player = fixture->player();
    microplayer *preListen = fixture->window()->preListenPlayer;
    chooseHallAndPhones();
    if (QTest::currentTestFailed())
        return;

    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    SinkRecorder phones = sinks->record(QStringLiteral("phones"));
    QVERIFY(hall.isRecording() && phones.isRecording());
    fixture->window()->openFile(evening);
    QTRY_VERIFY(player->isPlaying());
    preListen->playInvisible(audition, fixture->window()->archiveView->table());
    QTRY_VERIFY(preListen->hasSound() && !preListen->currentSound()->isPaused());
    QTest::qWait(2500);
    const Recording hallHeard = hall.stop();
    const Recording phonesHeard = phones.stop();

    for (const auto &[heard, own, other] : {std::tuple{&hallHeard, 440.0, 660.0}, {&phonesHeard, 660.0, 440.0}}) {
        const QList<Recording::Span> sounds = heard->sounds();
        QVERIFY(!sounds.isEmpty());
        const Recording::Span &longest =
            *std::max_element(sounds.cbegin(), sounds.cend(), [](const auto &a, const auto &b) {
                return a.end - a.first < b.end - b.first;
            });
        QVERIFY(Recording::seconds(longest) > 1.5);
        QVERIFY2(qAbs(heard->frequency(longest) - own) < 1.0, qPrintable(QString::number(heard->frequency(longest))));
        QVERIFY(heard->level(longest, own) > 0.02);
        QVERIFY2(heard->level(longest, other) < heard->level(longest, own) / 100,
                 qPrintable(QStringLiteral("%1 Hz at %2").arg(other).arg(heard->level(longest, other))));
    }
}

void TestRealAudioPage::preListenDeviceGoneWhileTheEveningPlays_data()
{
    QTest::addColumn<bool>("unplugged");
    QTest::newRow("its streams ended with it") << true;
    QTest::newRow("the sink unloaded") << false;
}

// The headphones go away while the DJ pre-listens a queued track and the
// evening plays on "hall": the pre-listen player says so, closes, and the
// row shows its play icon again; the evening plays on without a break and
// without the pre-listened track. Once the headphones are back, the row's
// icon pre-listens again. A sink that is only unloaded is what the sound
// server sees of a USB headset pulled out: it would move the pre-listen
// stream onto "hall", where the dancers would hear it.
void TestRealAudioPage::preListenDeviceGoneWhileTheEveningPlays()
{
    QFETCH(bool, unplugged);
    const QString evening = sinks->toneMp3(QStringLiteral("long evening.mp3"), 12000, 440);
    const QString audition = sinks->toneMp3(QStringLiteral("long audition.mp3"), 8000, 660);
    QVERIFY(!evening.isEmpty() && !audition.isEmpty());
    Player *player = fixture->player();
    microplayer *preListen = fixture->window()->preListenPlayer;
    chooseHallAndPhones();
    if (QTest::currentTestFailed())
        return;

    SinkRecorder hall = sinks->record(QStringLiteral("hall"));
    QVERIFY(hall.isRecording());
    fixture->window()->openFile(evening);
    QTRY_VERIFY(player->isPlaying());
    NTableWidget *queue = player->twQueued;
    TrackItem track;
    track.title = QStringLiteral("Audition");
    track.filePath = audition;
    track.length = QStringLiteral("8");
    queue->appendTrack(track);
    QTableWidgetItem *icon = queue->item(queue->rowCount() - 1, NTableWidget::IconColumn);
    const QPoint onIcon = queue->visualItemRect(icon).center();
    const auto preListenPlays = [&] {
        return preListen->hasSound() && !preListen->currentSound()->isPaused() &&
               icon->icon().cacheKey() == queue->stopIcon().cacheKey();
    };
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, Qt::NoModifier, onIcon);
    QTRY_VERIFY(preListenPlays());
    QTest::qWait(1000);

    if (unplugged)
        QVERIFY(sinks->unplugSink(QStringLiteral("phones")));
    else
        QVERIFY(sinks->unloadSink(QStringLiteral("phones")));
    QTRY_VERIFY_WITH_TIMEOUT(!preListen->isDeviceReady(), 5000);
    QVERIFY(!preListen->hasSound());
    QVERIFY(!preListen->isVisible());
    QCOMPARE(icon->icon().cacheKey(), queue->playIcon().cacheKey());
    QStringList told;
    for (const FlashMessageBox *flash : fixture->window()->findChildren<FlashMessageBox *>())
        told << flash->findChild<QLabel *>(QStringLiteral("label"))->text();
    QVERIFY2(told.size() == 1 && told[0].contains(QLatin1String("\"phones\"")), qPrintable(told.join(QLatin1Char('|'))));
    QTRY_VERIFY(player->isPlaying());

    QTest::qWait(500);
    QVERIFY(sinks->loadSink(QStringLiteral("phones")));
    SinkRecorder phones = sinks->record(QStringLiteral("phones"));
    QVERIFY(phones.isRecording());
    {
        // Were the headphones not opened again, a box would ask for a device.
        const ModalAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(queue->viewport(), Qt::LeftButton, Qt::NoModifier, onIcon);
        QVERIFY(answer.text.isEmpty());
    }
    QTRY_VERIFY(preListenPlays());
    QVERIFY(preListen->isDeviceReady());
    QTest::qWait(1500);
    QTRY_VERIFY(player->isPlaying());
    const Recording hallHeard = hall.stop();
    const Recording phonesHeard = phones.stop();

    const QList<Recording::Span> evenings = hallHeard.sounds();
    QVERIFY2(evenings.size() == 1 && Recording::seconds(evenings[0]) > 3.5, qPrintable(hallHeard.describe(evenings)));
    QVERIFY(qAbs(hallHeard.frequency(evenings[0]) - 440.0) < 1.0);
    QVERIFY2(hallHeard.level(evenings[0], 660) < hallHeard.level(evenings[0], 440) / 100,
             qPrintable(QString::number(hallHeard.level(evenings[0], 660))));
    const QList<Recording::Span> auditions = phonesHeard.sounds();
    QVERIFY2(!auditions.isEmpty() && Recording::seconds(auditions.last()) > 1.0,
             qPrintable(phonesHeard.describe(auditions)));
    QVERIFY(qAbs(phonesHeard.frequency(auditions.last()) - 660.0) < 1.0);
}

// A sink that no ALSA pcm names (a USB headset the sound server found by
// itself) is listed by the description the server gives it, and the player
// chosen on it plays there. "hall" and "phones" keep the names their ALSA
// pcms give them, which the settings stored before, and are listed once.
void TestRealAudioPage::sinkWithoutAnAlsaNameByItsDescription()
{
    const std::optional<QByteArray> module =
        sinks->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=stage"), QStringLiteral("sink_properties=device.description=Stage")});
    QVERIFY(module);
    const auto unload = qScopeGuard(
        [&] { sinks->pactl({QStringLiteral("unload-module"), QString::fromUtf8(module->trimmed())}); });
    const QString tune = sinks->toneMp3(QStringLiteral("stage.mp3"), 3000, 440);
    QVERIFY(!tune.isEmpty());

    AudioOptTab page;
    const QStringList devices = items(box(page, "cbIfPlayer"));
    for (const QString &name : {QStringLiteral("hall"), QStringLiteral("phones"), QStringLiteral("Stage")})
        QVERIFY2(devices.count(name) == 1, qPrintable(devices.join(QLatin1String(", "))));
    // The server's own description of "hall" and "phones".
    QVERIFY2(devices.filter(QStringLiteral("Null Output")).isEmpty(), qPrintable(devices.join(QLatin1String(", "))));
    box(page, "cbIfPlayer")->setCurrentText(QStringLiteral("Stage"));
    page.apply();
    Player *player = fixture->player();
    QCOMPARE(player->deviceDescription, QStringLiteral("Stage"));
    QVERIFY(player->hasEngine());

    SinkRecorder stage = sinks->record(QStringLiteral("stage"));
    QVERIFY(stage.isRecording());
    fixture->window()->openFile(tune);
    QTRY_VERIFY(player->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(stage.soFar().seconds() > 1.5 && !stage.soFar().sounds().isEmpty()
                                 && Recording::seconds(stage.soFar().sounds().first()) > 1.0,
                             10000);
    const Recording heard = stage.stop();
    QVERIFY2(qAbs(heard.frequency(heard.sounds().first()) - 440.0) < 1.0, qPrintable(heard.describe(heard.sounds())));
    player->on_pbStop_clicked();
}

QTEST_MAIN(TestRealAudioPage)
#include "tst_realaudiopage.moc"
