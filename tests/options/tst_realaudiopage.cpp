#include "optionsfixture.h"
#include "pulsesinks.h"

#include "options/audioopttab.h"
#include "player/microplayer.h"
#include "player/player.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"

#include <QComboBox>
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

private:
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
    {
        AudioOptTab page;
        const QStringList devices = items(box(page, "cbIfPlayer"));
        QVERIFY2(devices.contains(QStringLiteral("hall")) && devices.contains(QStringLiteral("phones")),
                 qPrintable(devices.join(QLatin1String(", "))));
        QCOMPARE(items(box(page, "cbIfPreListen")), QStringList{QStringLiteral("Unused")} + devices);
        box(page, "cbIfPlayer")->setCurrentText(QStringLiteral("hall"));
        box(page, "cbIfPreListen")->setCurrentText(QStringLiteral("phones"));
        page.apply();
    }
    QCOMPARE(player->deviceDescription, QStringLiteral("hall"));
    QVERIFY(player->hasEngine());
    QCOMPARE(preListen->deviceDescription(), QStringLiteral("phones"));
    QVERIFY(preListen->isDeviceReady());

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

QTEST_MAIN(TestRealAudioPage)
#include "tst_realaudiopage.moc"
