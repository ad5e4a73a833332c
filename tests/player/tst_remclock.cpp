/*
 * Drives a remaining-time clock tick by tick and checks the angles and pulse value it reports.
 * Each test gets a fresh clock, set to 10:20 by a fixed time source, gives it the seconds left or
 * switches blinking on, and then calls animate() directly, so results depend on the number of
 * ticks and not on elapsed time. New settings show up gradually over those ticks, which is why
 * long runs precede the checks of end values.
 */
#include "player/instrumentview.h"
#include "player/remclock.h"

#include <QTest>

// The remaining-time clock without drawing: hands from a set time, the
// sector over the time left, the red dot beyond an hour, and the pulse.
class TestRemClock : public QObject
{
    Q_OBJECT

    RemClock *clock = nullptr;

    void follow(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            clock->animate();
    }

private slots:
    void init()
    {
        clock = new RemClock;
        // The tick counts in the pulse test follow from these two speeds, so changing either means
        // working out its bounds again.
        clock->riseSpeed = 0.01f;
        clock->fallSpeed = 0.007f;
        clock->setTimeSource([] { return QTime(10, 20, 0); });
    }

    void cleanup()
    {
        delete clock;
    }

    // The sector starts at the minute hand and sweeps clockwise over the
    // minutes left: at 10:20 with ten minutes left, from the 20 to the 30.
    void sectorFromTheMinuteHand()
    {
        // The minute hand stands at 20 * 6 = 120 degrees, the hour hand at 10 * 30 + 20 * 0.5 =
        // 310.
        const RemClock::Hands hands = clock->hands();
        QCOMPARE(hands.minuteAngle, 120.0f);
        QCOMPARE(hands.hourAngle, 310.0f);
        clock->setSeconds(600);
        follow(300);
        QCOMPARE(clock->sectorAngle(), 60.0f);
        QCOMPARE(clock->overflowAngle(), 0.0f);
    }

    void sectorTarget_data()
    {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<float>("target");
        QTest::newRow("ten minutes") << 600.0f << 60.0f;
        QTest::newRow("just under an hour") << 3599.0f << 359.9f;
        // Ten seconds make one degree, but from 3600 s on the target is a fixed 370, past the full
        // 360.
        QTest::newRow("an hour closes the circle") << 3600.0f << 370.0f;
        QTest::newRow("more than an hour") << 5400.0f << 370.0f;
        QTest::newRow("none left") << 0.0f << 0.0f;
        QTest::newRow("negative: no sector") << -30.0f << 0.0f;
    }

    void sectorTarget()
    {
        QFETCH(float, seconds);
        QFETCH(float, target);
        clock->setSeconds(seconds);
        clock->animate();
        QCOMPARE(clock->sectorTarget(), target);
        follow(400);
        QVERIFY(clock->sectorAngle() >= 0);
    }

    // 90 minutes left: the dot stands 45 degrees ahead of the hour hand,
    // reached in steps of 5 % of the gap.
    void dotBeyondAnHour()
    {
        clock->setSeconds(5400);
        clock->animate();
        // The dot goes half a degree per minute left, negative being ahead: 90 minutes give -45,
        // and the first tick covers 5 % of that.
        QCOMPARE(clock->overflowAngle(), -2.25f);
        clock->animate();
        QVERIFY(std::abs(clock->overflowAngle() - (-2.25f - 0.05f * 42.75f)) < 0.0001f);
        follow(300);
        QCOMPARE(clock->overflowAngle(), -45.0f);
    }

    void fromMoreThanAnHourToLess()
    {
        clock->setSeconds(4000);
        follow(400);
        QCOMPARE(clock->sectorAngle(), 370.0f);
        QVERIFY(clock->overflowAngle() < -30);
        clock->setSeconds(1000);
        clock->animate();
        // The dot vanishes in a single tick, while the sector eases back from 370: first to 356.5,
        // then to 343.675.
        QCOMPARE(clock->overflowAngle(), 0.0f);
        const float target = 100;
        QVERIFY(std::abs(clock->sectorAngle() - (370 - 0.05f * (370 - target))) < 0.001f);
        clock->animate();
        QVERIFY(std::abs(clock->sectorAngle() - (370 - 0.05f * 270 - 0.05f * (370 - 0.05f * 270 - target))) < 0.001f);
    }

    void pulseSwingsBetweenOneAndAFifth()
    {
        clock->setBlinking(true);
        int ticks = 0;
        while (clock->value() <= 1) {
            clock->animate();
            ++ticks;
        }
        // A hundred steps of 0.01 add up to about 1, and float rounding decides whether one more
        // is needed to pass it.
        QVERIFY(ticks == 100 || ticks == 101);
        int down = 0;
        while (clock->value() >= 0.2f) {
            clock->animate();
            ++down;
        }
        int up = 0;
        while (clock->value() <= 1) {
            clock->animate();
            ++up;
        }
        // Falling 0.8 at 0.007 a tick takes about 115 ticks, rising it again at 0.01 about 80.
        QVERIFY2(down >= 114 && down <= 117, qPrintable(QString::number(down)));
        QVERIFY2(up >= 79 && up <= 82, qPrintable(QString::number(up)));

        clock->setBlinking(false);
        follow(100);
        QCOMPARE(clock->value(), 0.0f);
    }

    void blinkingTwiceDoesNotRestartThePulse()
    {
        clock->setBlinking(true);
        // About 100 ticks up and 50 down leave the pulse in mid-fall, where a restart would show
        // as a rise.
        follow(150);
        const float before = clock->value();
        clock->animate();
        const bool falling = clock->value() < before;
        QVERIFY(falling);
        clock->setBlinking(true);
        const float now = clock->value();
        clock->animate();
        QVERIFY(clock->value() < now);
    }
};

QTEST_MAIN(TestRemClock)
#include "tst_remclock.moc"
