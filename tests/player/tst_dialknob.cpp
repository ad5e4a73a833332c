/*
 * Checks the volume knob as geometry and state: mouse points in fractions of the panel give
 * angles, angles become targets, and animate() steps the shown angle to the target while reporting
 * values. Angles run clockwise from the bottom, and a value v sits at 35 + 300 × v, so 0 is 35 and
 * 1 is 335. The knob also depends on the global view size, aspect factor and blend options, so
 * init() sets these before each test gets its fresh knob.
 */
#include "player/dialknob.h"
#include "player/instrumentview.h"

#include "frame/globals.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// The knob 100 × 100 pixels with its top-left corner at pixel (100, 100) of a
// 400 × 400 panel: its centre is (0.375, 0.375) from the panel's top-left.
constexpr double centre = 0.375;

QPointF around(double dx, double dy)
{
    return QPointF(centre + dx, centre + dy);
}

} // namespace

// The volume knob without drawing: angles from the mouse, drags, the steps
// towards the target with their reports, and the blend fades.
class TestDialKnob : public QObject
{
    Q_OBJECT

    DialKnob *knob = nullptr;
    int startBlendType = 0;
    int startBlendSpeed = 0;

    // Ticks until the knob stands exactly on its target, then once more. After 5000 ticks it gives
    // up without failing, so the caller's next comparison has to notice a knob that never arrived.
    void settle()
    {
        for (int i = 0; i < 5000 && knob->angle() != knob->targetAngle(); ++i)
            knob->animate();
        knob->animate();
    }

private slots:
    void initTestCase()
    {
        // Taken before the first init() overwrites the globals; fadeWorksWithTheStartUpValues()
        // puts them back.
        startBlendType = blendType;
        startBlendSpeed = blendSpeed;
    }

    void init()
    {
        setViewSize(400, 400);
        aspectFactor = 1;
        blendType = 1;
        blendSpeed = 2;
        knob = new DialKnob;
        knob->setPixelSize(100, 100);
        knob->setPixelPos(100, 100);
    }

    void cleanup()
    {
        delete knob;
    }

    void angleFromAPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<float>("angle");
        QTest::newRow("above") << around(0, -0.1) << 180.0f;
        QTest::newRow("left") << around(-0.1, 0) << 90.0f;
        QTest::newRow("right") << around(0.1, 0) << 270.0f;
        // Straight down lies in the gap and counts as the upper end. Just left of it the lower end
        // holds: (-0.01, 0.1) is about 5.7 degrees from straight down and is raised to 35.
        QTest::newRow("exactly below") << around(0, 0.1) << 335.0f;
        QTest::newRow("diagonal below-left") << around(-0.1, 0.1) << 45.0f;
        QTest::newRow("steeply below-left") << around(-0.01, 0.1) << 35.0f;
        QTest::newRow("upper right") << around(0.1, -0.1) << 225.0f;
    }

    void angleFromAPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(float, angle);
        const std::optional<float> measured = knob->angleAt(point);
        QVERIFY(measured.has_value());
        QVERIFY2(std::abs(*measured - angle) < 0.001f, qPrintable(QString::number(*measured)));
    }

    // With a factor of 2, -0.05 across is as long on the screen as 0.1 down, which gives 45.
    // Unscaled, the angle would be about 26.6 and end up as 35.
    void angleIsMeasuredOnTheScreen()
    {
        aspectFactor = 2;
        QVERIFY(std::abs(*knob->angleAt(around(-0.05, 0.1)) - 45) < 0.001f);
    }

    void pressSetsTheTarget()
    {
        QVERIFY(knob->press(around(0, -0.1)));
        QCOMPARE(knob->targetAngle(), 180.0f);
        QVERIFY(knob->isDragging());
        QCOMPARE(knob->savedAngle(), 180.0f);
        QVERIFY(std::abs((knob->targetAngle() - 35) / 300 - 0.483f) < 0.001f);
        QVERIFY(knob->press(around(0, 0)));
        QCOMPARE(knob->targetAngle(), 180.0f);
        QVERIFY(!knob->press(QPointF(0.9, 0.9)));
        QVERIFY(!knob->move(QPointF(0.9, 0.9)));
        QVERIFY(!knob->buttonUp(QPointF(0.9, 0.9)));
        QVERIFY(knob->isDragging());
        QVERIFY(knob->buttonUp(around(0.01, 0.01)));
        QVERIFY(!knob->isDragging());
    }

    // Dragging across the gap at the bottom would turn the volume from full
    // to nothing in one step.
    void dragRefusesAJumpAcrossTheGap()
    {
        // The press gives 315. Lower left is 270 degrees away, so that move returns true but
        // leaves the target alone; 270 is only 45 away and is followed.
        QVERIFY(knob->press(around(0.1, 0.1)));   // lower right
        const float start = knob->targetAngle();
        QVERIFY(knob->move(around(-0.1, 0.1)));   // lower left: 45, more than 90 away
        QCOMPARE(knob->targetAngle(), start);
        QVERIFY(knob->move(around(0.1, 0)));      // right: 270, within 90
        QCOMPARE(knob->targetAngle(), 270.0f);
        QCOMPARE(knob->savedAngle(), 270.0f);
        QVERIFY(knob->buttonUp(around(0.1, 0)));
        QVERIFY(knob->move(around(-0.1, 0.1)));   // not dragging: follows
        QCOMPARE(knob->targetAngle(), 45.0f);
    }

    void fullTurnReportsEveryTick()
    {
        QSignalSpy values(knob, &DialKnob::signal_dialValueChanged);
        knob->animate();
        QCOMPARE(values.size(), 0);
        knob->setValue(1);
        int ticks = 0;
        while (knob->angle() != 335.0f && ticks < 5000) {
            knob->animate();
            ++ticks;
        }
        QCOMPARE(ticks, 1026);
        QCOMPARE(values.size(), 1026);
        QCOMPARE(values.last()[0].toFloat(), 1.0f);
        for (const QList<QVariant> &value : values)
            QVERIFY(value[0].toFloat() >= 0 && value[0].toFloat() <= 1);
        knob->animate();
        QCOMPARE(values.size(), 1026);
    }

    // Values beyond the ends are limited: 1.5 would otherwise mean 485 degrees and -0.5 would mean
    // -115. Asking for more than 10 reports keeps the loop from passing on an empty list.
    void reportedValuesStayWithinZeroToOne()
    {
        QSignalSpy values(knob, &DialKnob::signal_dialValueChanged);
        knob->setValue(1.5f);
        settle();
        knob->setValue(-0.5f);
        settle();
        QVERIFY(values.size() > 10);
        for (const QList<QVariant> &value : values)
            QVERIFY(value[0].toFloat() >= 0 && value[0].toFloat() <= 1);
        QCOMPARE(knob->angle(), 35.0f);
    }

    void fades_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("speed");
        QTest::newRow("type 1, speed 2: 1 % of the gap a tick") << 1 << 2;
        QTest::newRow("type 2, speed 2: 0.6 % of the angle a tick") << 2 << 2;
    }

    // A value of 0.8 is 275 degrees. The first fade tick takes off 0.01 × 240 = 2.4 for type 1 and
    // 0.006 × 275 = 1.65 for type 2. The way back starts with 3 % of the gap for both types: 35 +
    // 0.03 × 240 = 42.2. It ends at the angle saved when the fade began.
    void fades()
    {
        QFETCH(int, type);
        QFETCH(int, speed);
        blendType = type;
        blendSpeed = speed;
        knob->setValue(0.8f);
        settle();
        const float start = knob->angle();

        knob->setFadeActive(true);
        QCOMPARE(knob->savedAngle(), start);
        knob->animate();
        const float expected = type == 1 ? start - 0.01f * (start - 35) : start - 0.006f * start;
        QVERIFY2(std::abs(knob->angle() - expected) < 0.001f, qPrintable(QString::number(knob->angle())));
        settle();
        QCOMPARE(knob->angle(), 35.0f);

        knob->setFadeActive(false);
        const float low = knob->angle();
        knob->animate();
        QVERIFY(std::abs(knob->angle() - (low + 0.03f * (start - low))) < 0.001f);
        settle();
        QCOMPARE(knob->angle(), start);

        // The volume set between two blends is the one the second gives back.
        knob->setValue(0.2f);
        settle();
        knob->setFadeActive(true);
        QCOMPARE(knob->savedAngle(), 35 + 0.2f * 300);
    }

    // The blend options hold their defaults from the program's start (and
    // start-up loads the stored ones): the knob fades although the options
    // dialog was never built.
    void fadeWorksWithTheStartUpValues()
    {
        // init() has already set the options, so the start-up values must be put back first. At 1
        // % of the gap a tick, 100 ticks leave about 110 of the 300 degrees, well under the limit
        // below.
        blendType = startBlendType;
        blendSpeed = startBlendSpeed;
        QCOMPARE(blendType, 1);
        QCOMPARE(blendSpeed, 2);
        knob->setValue(1);
        settle();
        knob->setFadeActive(true);
        for (int i = 0; i < 100; ++i)
            knob->animate();
        QVERIFY(knob->angle() < 335 - 100);
    }

    void handTurnedKnobNeverDipsBelowItsTarget_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("blend curve 1") << 1;
        QTest::newRow("blend curve 2") << 2;
    }

    void handTurnedKnobNeverDipsBelowItsTarget()
    {
        QFETCH(int, type);
        blendType = type;
        knob->setValue(1);
        settle();
        // The target goes from 270 over 225 to 180 with no tick between, so the knob still stands
        // at 335 when the descent starts.
        QVERIFY(knob->press(around(0.1, 0)));
        QVERIFY(knob->move(around(0.1, -0.1)));
        QVERIFY(knob->move(around(0, -0.1)));
        const float target = knob->targetAngle();
        QCOMPARE(target, 180.0f);
        for (int i = 0; i < 400; ++i) {
            knob->animate();
            QVERIFY2(knob->angle() >= target, qPrintable(QString::number(knob->angle())));
        }
        QCOMPARE(knob->angle(), target);
    }

    void fadeEndWithoutAStartKeepsTheVolume()
    {
        knob->setValue(0.7f);
        settle();
        knob->setFadeActive(false);
        settle();
        QCOMPARE(knob->angle(), 35 + 0.7f * 300);
    }

    void aspectZeroBeforeTheFirstResize()
    {
        // A factor of 0 removes the horizontal offset, so a point up and to the right reads as
        // straight up.
        aspectFactor = 0;
        QVERIFY(knob->press(around(0.05, -0.1)));
        QCOMPARE(knob->targetAngle(), 180.0f);
        QVERIFY(knob->press(around(0, 0)));
        QCOMPARE(knob->targetAngle(), 180.0f);
    }
};

QTEST_MAIN(TestDialKnob)
#include "tst_dialknob.moc"
