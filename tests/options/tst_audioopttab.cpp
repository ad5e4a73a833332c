#include "optionsfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "options/audioopttab.h"
#include "player/microplayer.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

// The Audio page on the running main window: what the device boxes offer and
// select, and what apply hands to the player and the pre-listen player. The
// page's list of devices is set by each test; the players open only the
// null output's "default device".
class TestAudioOptTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boxesSelectTheDevicesInUse_data();
    void boxesSelectTheDevicesInUse();
    void checkBoxLeavesThePlayingSoundAlone();
    void chosenPlayerDeviceIsOpened();
    void unusedHidesPreListenColumnsInAnyLanguage();
    void stopAfterEachTrackOverTwoApplies();

private:
    static QComboBox *box(const AudioOptTab &page, const char *name)
    {
        return page.findChild<QComboBox *>(QLatin1String(name));
    }
    static QCheckBox *check(const AudioOptTab &page, const char *name)
    {
        return page.findChild<QCheckBox *>(QLatin1String(name));
    }
    static QStringList items(const QComboBox *box)
    {
        QStringList texts;
        for (int index = 0; index < box->count(); ++index)
            texts << box->itemText(index);
        return texts;
    }
    static void offer(const QStringList &descriptions)
    {
        AudioOptTab::deviceList = [descriptions] {
            QList<AudioDevice> devices;
            for (const QString &description : descriptions)
                devices.append({QStringLiteral("id ") + description, description});
            return devices;
        };
    }

    std::unique_ptr<OptionsFixture> fixture;
};

void TestAudioOptTab::init()
{
    fixture = std::make_unique<OptionsFixture>();
    QVERIFY(fixture->window());
}

void TestAudioOptTab::cleanup()
{
    AudioOptTab::deviceList = &AudioDevices::list;
    fixture.reset();
}

void TestAudioOptTab::boxesSelectTheDevicesInUse_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("playerDevice");
    QTest::addColumn<QString>("preListenDevice");
    QTest::addColumn<int>("playerIndex");
    QTest::addColumn<int>("preListenIndex");

    const QString odd = QStringLiteral("USB \"Mixer\" [2] (ALSA) Süd");
    const QStringList two{QStringLiteral("default device"), odd};
    QTest::newRow("both on the default") << two << "default device" << "default device" << 0 << 1;
    QTest::newRow("odd name") << two << odd << odd << 1 << 2;
    QTest::newRow("pre-listen unused") << two << "default device" << "Unused" << 0 << 0;
    // A file written in German stored the translated text.
    QTest::newRow("pre-listen unused, stored in German") << two << "default device" << "Nicht benutzt" << 0 << 0;
    QTest::newRow("devices gone") << two << "Unplugged" << "Unplugged" << 0 << 0;
    QTest::newRow("twice the same name") << QStringList{"A", "B", "B"} << "B" << "B" << 2 << 3;
    QTest::newRow("no device") << QStringList() << "default device" << "default device" << -1 << 0;
}

void TestAudioOptTab::boxesSelectTheDevicesInUse()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, playerDevice);
    QFETCH(QString, preListenDevice);
    QFETCH(int, playerIndex);
    QFETCH(int, preListenIndex);
    offer(devices);
    fixture->player()->deviceDescription = playerDevice;
    fixture->window()->preListenPlayer->setAudioDevice(preListenDevice);
    AudioOptTab page;
    QCOMPARE(items(box(page, "cbIfPlayer")), devices);
    QCOMPARE(items(box(page, "cbIfPreListen")), QStringList{QStringLiteral("Unused")} + devices);
    QCOMPARE(box(page, "cbIfPlayer")->currentIndex(), playerIndex);
    QCOMPARE(box(page, "cbIfPreListen")->currentIndex(), preListenIndex);
    // Filling the boxes is no change: apply stores nothing.
    QVERIFY(!page.isChanged());
    page.apply();
    QVERIFY(!appSettings->contains(QStringLiteral("microplayer/largeif")));
}

// The player's device missing from the list: the box shows another one, and
// a check box ticked on the page must not move the output and stop the
// music.
void TestAudioOptTab::checkBoxLeavesThePlayingSoundAlone()
{
    fixture->startPlaying();
    const SoundPtr playing = fixture->player()->currentSlot->sound();
    offer({QStringLiteral("Card A"), QStringLiteral("Card B")});
    AudioOptTab page;
    QCOMPARE(box(page, "cbIfPlayer")->currentText(), QStringLiteral("Card A"));
    check(page, "cbLargeInterface")->click();
    QVERIFY(page.isChanged());
    page.apply();
    QCOMPARE(fixture->player()->deviceDescription, QStringLiteral("default device"));
    QVERIFY(fixture->player()->hasEngine());
    QCOMPARE(fixture->player()->currentSlot->sound(), playing);
    QVERIFY(fixture->player()->isPlaying());
    QVERIFY(appSettings->value(QStringLiteral("microplayer/largeif")).toBool());
    QCOMPARE(fixture->window()->preListenPlayer->minimumWidth(), 9 * preListenLargeButtonSize + 100);
}

// A device the DJ chooses is opened at once: the old output closes (the
// track stops); a device gone meanwhile leaves the player without output,
// and choosing the default again brings it back.
void TestAudioOptTab::chosenPlayerDeviceIsOpened()
{
    fixture->startPlaying();
    offer({QStringLiteral("default device"), QStringLiteral("Card B")});
    AudioOptTab page;
    box(page, "cbIfPlayer")->setCurrentIndex(1);
    page.apply();
    QCOMPARE(fixture->player()->deviceDescription, QStringLiteral("Card B"));
    QVERIFY(!fixture->player()->hasEngine());
    QVERIFY(!fixture->player()->currentSlot->sound());
    QVERIFY(!fixture->player()->isPlaying());

    box(page, "cbIfPlayer")->setCurrentIndex(0);
    page.apply();
    QVERIFY(fixture->player()->hasEngine());
    QCOMPARE(fixture->player()->deviceDescription, QStringLiteral("default device"));
    QVERIFY(!page.isChanged());
}

// "Unused" hides the pre-listen column of every list and is kept as the
// source text, so it still reads as unused after the language changed.
void TestAudioOptTab::unusedHidesPreListenColumnsInAnyLanguage()
{
    offer({QStringLiteral("default device")});
    microplayer *preListen = fixture->window()->preListenPlayer;
    QueryTableWidget *archive = fixture->window()->archiveView->table();
    QVERIFY(preListen->isDeviceReady());
    QVERIFY(!archive->isColumnHidden(0));
    QVERIFY(fixture->installGerman());
    AudioOptTab page;
    QTRY_COMPARE(box(page, "cbIfPreListen")->itemText(0), QStringLiteral("Nicht benutzt"));
    box(page, "cbIfPreListen")->setCurrentIndex(0);
    page.apply();
    QVERIFY(!preListenEnabled);
    QVERIFY(!preListen->isDeviceReady());
    QCOMPARE(preListen->deviceDescription(), QStringLiteral("Unused"));
    QCOMPARE(appSettings->value(QStringLiteral("microplayer/deviceinfo")).toString(), QStringLiteral("Unused"));
    QVERIFY(archive->isColumnHidden(0));
    QVERIFY(fixture->window()->queryView1->table()->isColumnHidden(0));

    fixture->removeGerman();
    AudioOptTab english;
    QCOMPARE(box(english, "cbIfPreListen")->currentIndex(), 0);
    QCOMPARE(box(english, "cbIfPreListen")->currentText(), QStringLiteral("Unused"));
    box(english, "cbIfPreListen")->setCurrentIndex(1);
    english.apply();
    QVERIFY(preListenEnabled);
    QVERIFY(preListen->isDeviceReady());
    QVERIFY(!archive->isColumnHidden(0));
}

void TestAudioOptTab::stopAfterEachTrackOverTwoApplies()
{
    AudioOptTab page;
    QCheckBox *stop = check(page, "cb_stopPl");
    stop->click();
    page.apply();
    QVERIFY(preListenStopAtEnd);
    QVERIFY(appSettings->value(QStringLiteral("microplayer/stoppl")).toBool());
    stop->click();
    QVERIFY(page.isChanged());
    page.apply();
    QVERIFY(!preListenStopAtEnd);
    QVERIFY(!appSettings->value(QStringLiteral("microplayer/stoppl")).toBool());
    // Unticked and ticked again before apply: still a change.
    stop->click();
    stop->click();
    QVERIFY(page.isChanged());
}

QTEST_MAIN(TestAudioOptTab)
#include "tst_audioopttab.moc"
