/*
 * Builds a real Compressordlg over the fixture's main window and checks it from three sides: the
 * widgets, appSettings and the player's fields. Settings are written before the page is built,
 * because its widgets are read straight after construction; the player is compared after apply().
 * The key list is the index for all tables, so a value's place in a row decides which setting it
 * fills. Each row starts from a new fixture with those keys removed, and the global
 * speedControlEnabled is put back afterwards.
 */
#include "optionsfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "options/compressordlg.h"
#include "player/player.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using Values = QList<QVariant>;

// The Compressor page on the running main window: what it shows for the
// stored values, and that apply stores and hands them to the player only
// when something changed.
class TestCompressordlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedValuesShown_data();
    void storedValuesShown();
    void unchangedApplyTouchesNothing_data();
    void unchangedApplyTouchesNothing();
    void changedApplyStoresAllAndReachesThePlayer_data();
    void changedApplyStoresAllAndReachesThePlayer();
    void speedControlTogglesThePlayersSlider();

private:
    // The name and the widget class must both match a descendant of the page, otherwise findChild
    // gives null.
    template <typename Box>
    static Box *child(const Compressordlg &page, const char *name)
    {
        return page.findChild<Box *>(QLatin1String(name));
    }
    // Writes each valid value under the key at the same index. A list shorter than keys leaves the
    // later ones absent and an invalid QVariant leaves a gap, so {6, QVariant(), 200} sets gain
    // and release but no attack. A list must not be longer than keys.
    static void store(const Values &values)
    {
        for (int index = 0; index < values.size(); ++index)
            if (values.at(index).isValid())
                appSettings->setValue(keys.at(index), values.at(index));
    }

    // In the order of the page's rows.
    static inline const QStringList keys{
        QStringLiteral("main/compressor/gain"),      QStringLiteral("main/compressor/attack"),
        QStringLiteral("main/compressor/release"),   QStringLiteral("main/compressor/threshold"),
        QStringLiteral("main/compressor/ratio"),     QStringLiteral("main/compressor/predelay"),
        QStringLiteral("main/compressor/AGC"),       QStringLiteral("main/compressor/storeAGC"),
        QStringLiteral("main/speedctrl")};

    std::unique_ptr<OptionsFixture> fixture;
};

void TestCompressordlg::init()
{
    fixture = std::make_unique<OptionsFixture>();
    QVERIFY(fixture->window());
    // Done once the fixture stands, so a row begins with none of the nine keys present, whatever
    // the fixture's settings hold.
    for (const QString &key : keys)
        appSettings->remove(key);
}

void TestCompressordlg::cleanup()
{
    // A page opened with speed control stored sets this global, and it would otherwise carry over
    // into the next row.
    speedControlEnabled = false;
    fixture.reset();
}

void TestCompressordlg::storedValuesShown_data()
{
    QTest::addColumn<Values>("stored");
    QTest::addColumn<QList<int>>("shown");   // gain, release, threshold, ratio, predelay
    QTest::addColumn<double>("attack");
    QTest::addColumn<bool>("speed");

    QTest::newRow("nothing stored") << Values{} << QList<int>{0, 200, -20, 3, 4} << 10.0 << false;
    QTest::newRow("default settings file")
        << Values{0, 10, 200, -10, 10, 0} << QList<int>{0, 200, -10, 10, 0} << 10.0 << false;
    // Gain 80 is held at 60, release 5000 at 3000 and ratio 0 at 1, while threshold -10.7 becomes
    // -10 and predelay 99.9 becomes 99. The attack is not cut to a whole number: 0.05 shows as
    // 0.1.
    QTest::newRow("cut toward zero, held in range")
        << Values{80, 0.05, 5000, -10.7, 0, 99.9} << QList<int>{60, 3000, -10, 1, 99} << 0.1 << false;
    QTest::newRow("below the ranges") << Values{-80.5, -3, 10, -99, -1, -4} << QList<int>{-60, 100, -60, 1, 0} << 0.0
                                      << false;
    // Each of these must give the same page as no stored value at all. That includes 1e300, which
    // is a finite number but far too large for a predelay: it falls back to 4 and is not held at
    // the upper end.
    QTest::newRow("text and nan as missing")
        << Values{"loud", "nan", "x", "inf", "", "1e300"} << QList<int>{0, 200, -20, 3, 4} << 10.0 << false;
    QTest::newRow("speed control") << Values{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                             QVariant(), QVariant(), true}
                                   << QList<int>{0, 200, -20, 3, 4} << 10.0 << true;
}

void TestCompressordlg::storedValuesShown()
{
    QFETCH(Values, stored);
    QFETCH(QList<int>, shown);
    QFETCH(double, attack);
    QFETCH(bool, speed);
    store(stored);
    Compressordlg page;
    const QList<QSpinBox *> boxes{child<QSpinBox>(page, "sbGain"), child<QSpinBox>(page, "sbRelease"),
                                  child<QSpinBox>(page, "sbThreshold"), child<QSpinBox>(page, "sbRatio"),
                                  child<QSpinBox>(page, "sbPredelay")};
    QList<int> values;
    for (const QSpinBox *box : boxes)
        values << box->value();
    QCOMPARE(values, shown);
    QCOMPARE(child<QDoubleSpinBox>(page, "sbAttack")->value(), attack);
    // No row gives the AGC key a value, so this is the box's default.
    QVERIFY(!child<QCheckBox>(page, "cbAGC")->isChecked());
    QCOMPARE(child<QRadioButton>(page, "rbSpeed")->isChecked(), speed);
    QCOMPARE(child<QRadioButton>(page, "rbCompressor")->isChecked(), !speed);
    QCOMPARE(child<QGroupBox>(page, "groupBox")->isEnabled(), !speed);
    QCOMPARE(speedControlEnabled, speed);
}

// Nothing changed: no key is written and the player is not touched, so a
// track slowed with the speed control keeps its speed. An attack of 0.1,
// which no float holds, is no change.
void TestCompressordlg::unchangedApplyTouchesNothing_data()
{
    QTest::addColumn<Values>("stored");
    QTest::newRow("nothing stored") << Values{};
    QTest::newRow("attack 0.1") << Values{0, 0.1, 200, -20, 3, 4, false, QVariant(), true};
    QTest::newRow("attack 12.3, AGC") << Values{6, 12.3, 500, -30, 8, 2, true, QVariant(), true};
}

void TestCompressordlg::unchangedApplyTouchesNothing()
{
    QFETCH(Values, stored);
    store(stored);
    Player *player = fixture->player();
    Compressordlg page;
    // Marks set after the page is built, with values that no row stores: an apply that reached the
    // player would overwrite them.
    player->compressorAttack = 77.0f;
    player->speed = 0.91f;
    page.apply();
    QVERIFY(!page.isChanged());
    // No row stores main/compressor/storeAGC. As a real apply writes all nine keys, its absence
    // shows that nothing was written.
    QVERIFY(!appSettings->contains(keys.at(7)));
    QCOMPARE(player->compressorAttack, 77.0f);
    QCOMPARE(player->speed, 0.91f);
}

void TestCompressordlg::changedApplyStoresAllAndReachesThePlayer_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("gain") << "sbGain";
    QTest::newRow("attack") << "sbAttack";
    QTest::newRow("ratio") << "sbRatio";
    QTest::newRow("AGC only") << "cbAGC";
}

// One change stores all nine keys, gives the player every value (the gain
// also as its base gain) and puts them on the playing track.
void TestCompressordlg::changedApplyStoresAllAndReachesThePlayer()
{
    QFETCH(QString, control);
    Player *player = fixture->player();
    // The compressor is on and a track is playing before the page opens, so there is a current
    // slot whose gain the new one is added to.
    player->on_pbCompressor_clicked(true);
    fixture->startPlaying();
    Compressordlg page;
    QWidget *changed = page.findChild<QWidget *>(control);
    // A check box has to be clicked; the spin boxes take one step up from the keyboard, whichever
    // number type they hold.
    if (auto *check = qobject_cast<QCheckBox *>(changed))
        check->click();
    else
        QTest::keyClick(changed, Qt::Key_Up);
    page.apply();
    QVERIFY(!page.isChanged());
    for (const QString &key : keys)
        QVERIFY2(appSettings->contains(key), qPrintable(key));
    const float gain = appSettings->value(keys.at(0)).toFloat();
    QCOMPARE(player->baseGain, gain);
    // The track's own gain stays part of the sum: a slot at -3 with a stored gain of 1 must give
    // -2, while baseGain is 1.
    QCOMPARE(player->compressorGain, float(player->currentSlot->gainDb) + gain);
    QCOMPARE(player->compressorAttack, appSettings->value(keys.at(1)).toFloat());
    QCOMPARE(player->compressorRatio, appSettings->value(keys.at(4)).toFloat());
    QCOMPARE(player->agcOn, appSettings->value(keys.at(6)).toBool());
    // Comparing player and setting would also pass if both were wrong in the same way. This ties
    // the flag to the row: AGC is on only where its box was clicked.
    QCOMPARE(player->agcOn, control == QStringLiteral("cbAGC"));
    QVERIFY(player->currentGainBox->isVisibleTo(player));
}

// Speed Control greys the compressor values at once; apply shows the
// player's speed slider and switches its compressor buttons off, and back.
void TestCompressordlg::speedControlTogglesThePlayersSlider()
{
    Player *player = fixture->player();
    auto *slider = player->findChild<QSlider *>(QStringLiteral("hsSpeedCtrl"));
    auto *compressorButton = player->findChild<QPushButton *>(QStringLiteral("pbCompressor"));
    // isVisibleTo() asks whether the slider would show if the player did, so the check does not
    // depend on the window being on screen.
    QVERIFY(!slider->isVisibleTo(player));
    Compressordlg page;
    child<QRadioButton>(page, "rbSpeed")->click();
    QVERIFY(!child<QGroupBox>(page, "groupBox")->isEnabled());
    page.apply();
    QVERIFY(speedControlEnabled);
    QVERIFY(appSettings->value(keys.at(8)).toBool());
    QVERIFY(slider->isVisibleTo(player));
    QVERIFY(!compressorButton->isEnabled());

    // The same page goes back to the choice it was opened with. The second apply must still see a
    // change, so it has to compare with what the first one stored and not with the state at
    // opening.
    child<QRadioButton>(page, "rbCompressor")->click();
    QVERIFY(child<QGroupBox>(page, "groupBox")->isEnabled());
    page.apply();
    QVERIFY(!speedControlEnabled);
    QVERIFY(!slider->isVisibleTo(player));
    QVERIFY(compressorButton->isEnabled());
}

QTEST_MAIN(TestCompressordlg)
#include "tst_compressordlg.moc"
