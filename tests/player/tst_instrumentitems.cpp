/*
 * Calls the position, animation and viewport functions of the player's items directly and compares
 * the numbers they give with values worked out by hand, so nothing has to be painted. The items
 * convert pixels to fractions of the view through the global view size and margin, so a test that
 * needs another size sets it before it places or sets up an item. Pixel positions count down from
 * the top while normalised y counts up, hence the expected values of the form 1 minus pixel over
 * height. Most animation checks step an item by hand, without a timer.
 */
#include "player/fan.h"
#include "player/instrumentview.h"
#include "player/nglwidget.h"
#include "player/pictitem.h"
#include "player/rectbaritem.h"
#include "player/wavebaritem.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

// Stands in for the driver's call during the viewport test: the arguments are dropped and only the
// number of calls is kept, so each phase of that test sets it to 0 first.
int viewportCalls = 0;
void countViewport(GLint, GLint, GLsizei, GLsizei)
{
    ++viewportCalls;
}

// Keeps the value of every step in call order, so a test can check the path of an animation and
// not only its end.
QList<float> steps(const std::function<float()> &step, int count)
{
    QList<float> values;
    for (int i = 0; i < count; ++i)
        values.append(step());
    return values;
}

// The tolerance is absolute, not relative, so it also works around 0. A NaN compares false and
// fails the check.
bool near(double actual, double expected, double tolerance = 1e-4)
{
    return std::abs(actual - expected) <= tolerance;
}

} // namespace

// The instruments' geometry and animation, without drawing: sector rim
// points, fades and bar steps, the waveform's points and the viewport rule.
class TestInstrumentItems : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Both are globals that tests overwrite. Qt Test runs init() before each test function and
        // each data row, so no row inherits the size or margin of the one before.
        setViewSize(1280, 480);
        viewMargin = 0;
    }

    void fanRimRunsClockwiseFromTheStartAngle_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("arc");
        QTest::addColumn<int>("count");
        QTest::newRow("knob sector") << -55.0f << 300.0f << 40;
        QTest::newRow("clock sector from 12 o'clock") << 90.0f << 60.0f << 40;
        // The arc may pass a full turn: the rim runs from 210 to 580 degrees, and its last 10
        // degrees cover the first ones again.
        QTest::newRow("full circle") << 210.0f << 370.0f << 40;
        // With no arc, all 40 points fall on the same spot of the rim.
        QTest::newRow("arc 0") << 30.0f << 0.0f << 40;
    }

    void fanRimRunsClockwiseFromTheStartAngle()
    {
        QFETCH(float, start);
        QFETCH(float, arc);
        QFETCH(int, count);
        const float cx = 0.5f;
        const float cy = 0.25f;
        const float radius = 0.2f;
        const QList<QPointF> rim = Fan::rimPoints(cx, cy, radius, start, arc, count);
        QCOMPARE(rim.size(), count);
        for (int i = 0; i < count; ++i) {
            // Dividing by count - 1 puts the last point exactly on the end angle: the knob sector
            // goes from -55 to 245 degrees in 39 steps. The formula needs a count of at least 2.
            const double angle = (start + arc * i / (count - 1)) * std::numbers::pi / 180;
            QVERIFY2(near(rim[i].x(), cx - radius * std::cos(angle)) && near(rim[i].y(), cy + radius * std::sin(angle)),
                     qPrintable(QStringLiteral("point %1").arg(i)));
        }
    }

    void fanRimPointsOnTheScreen()
    {
        const QList<QPointF> rim = Fan::rimPoints(0, 0, 1, 0, 180, 3);
        QVERIFY(near(rim[0].x(), -1) && near(rim[0].y(), 0));  // left
        QVERIFY(near(rim[1].x(), 0) && near(rim[1].y(), 1));   // up
        QVERIFY(near(rim[2].x(), 1) && near(rim[2].y(), 0));   // right
    }

    void fanFollowsAndSnaps()
    {
        Fan fan;
        fan.target = 60;
        // Each call covers the given share of the remaining distance: 0.05 * 60 = 3, then 3 + 0.05
        // * 57 = 5.85.
        QCOMPARE(fan.follow(0.05f), 3.0f);
        QCOMPARE(fan.follow(0.05f), 5.85f);
        // A plain step from here would give only 59.962, so the result of 60 shows that a small
        // remainder is closed at once.
        fan.current = 59.96f;
        QCOMPARE(fan.follow(0.05f), 60.0f);
    }

    void projectionKeepsCirclesRound()
    {
        // An aspect ratio of 0 must give the same bounds as 1.
        const ProjectionBounds square = projectionBounds(0);
        const ProjectionBounds one = projectionBounds(1);
        QCOMPARE(square.left, one.left);
        QCOMPARE(square.right, one.right);
        QCOMPARE(square.bottom, one.bottom);
        QCOMPARE(square.top, one.top);
        viewMargin = 0.1f;
        // At ratio 2 the view is 2 units wide around 0.5, from -0.5 to 1.5. The margin is
        // multiplied by the ratio sideways, 0.1 * 2 = 0.2, so the bounds measure 2.4 by 1.2 and
        // keep the ratio.
        const ProjectionBounds wide = projectionBounds(2);
        QVERIFY(near(wide.left, -0.5 - 0.2) && near(wide.right, 1.5 + 0.2));
        QVERIFY(near(wide.bottom, -0.1) && near(wide.top, 1.1));
    }

    void pixelPositions()
    {
        PictItem item;
        item.setPos(0.5f, 0.5f);
        // A coordinate of -1 leaves that axis where it was, and pixelPos() reports the -1 back.
        item.setPixelPos(5, -1);
        QVERIFY(near(item.pos().x(), 5 / 1280.0) && item.pos().y() == 0.5);
        QCOMPARE(item.pixelPos(), QPoint(5, -1));
        // Pixel row 0 is the top of the view, which is 1.0 in normalised y.
        item.setPixelPos(-1, 0);
        QCOMPARE(item.pos().y(), 1.0);
        item.setPixelSize(128, 48);
        item.setPixelPos(640, 240);
        const QRectF rect = item.normRect();
        QVERIFY(near(rect.x(), 0.5) && near(rect.y(), 0.5) && near(rect.width(), 0.1) && near(rect.height(), 0.1));
    }

    void pictureFades()
    {
        PictItem item;
        item.startFade(true);
        // Each step adds 3.5% of what is missing: 0.035, then 0.035 + 0.965 * 0.035 = 0.068775.
        const QList<float> rising = steps([&] { return item.animate(); }, 3);
        QVERIFY(near(rising[0], 0.035) && near(rising[1], 0.068775) && near(rising[2], 0.101368));
        for (int i = 0; i < 2000; ++i)
            item.animate();
        QCOMPARE(item.value(), 1.0f);
        // Fading out is not gradual: the first step is already at 0, and further steps stay there.
        item.startFade(false);
        QCOMPARE(item.animate(), 0.0f);
        QCOMPARE(item.animate(), 0.0f);
    }

    void barStepsTowardsItsTarget()
    {
        RectBarItem bar;
        bar.riseSpeed = 0.1f;
        bar.fallSpeed = 0.5f;
        bar.setTarget(1);
        const QList<float> rising = steps([&] { return bar.animate(); }, 3);
        QVERIFY(near(rising[0], 0.1) && near(rising[1], 0.19) && near(rising[2], 0.271));
        // Starts at 3 for the steps already taken above. The limit of 1000 ends the loop if the
        // bar never reaches 1 exactly.
        int ticks = 3;
        while (bar.value() != 1.0f && ticks < 1000) {
            bar.animate();
            ++ticks;
        }
        QCOMPARE(bar.value(), 1.0f);
        // Steps of a tenth alone would still leave about 0.002 after 59 ticks, so the bar has to
        // close the last gap itself.
        QVERIFY(ticks < 60);
        // Halving the distance to -0.5 would lead from 1 to 0.25 and then to -0.125. The value
        // must stop at 0 instead.
        bar.setTarget(-0.5f);
        for (int i = 0; i < 100; ++i)
            QVERIFY(bar.animate() >= 0);
        QCOMPARE(bar.value(), 0.0f);
    }

    void waveBarHasTwoPointsAPixel_data()
    {
        QTest::addColumn<float>("pixels");
        QTest::addColumn<int>("count");
        QTest::newRow("1000 pixels") << 1000.0f << 2001;
        QTest::newRow("10,000 pixels") << 10000.0f << 20001;
        // A width of 0 counts as one pixel: 2 * 1 + 1 = 3 points.
        QTest::newRow("a panel 0 pixels wide") << 0.0f << 3;
    }

    void waveBarHasTwoPointsAPixel()
    {
        QFETCH(float, pixels);
        QFETCH(int, count);
        setViewSize(pixels, 0);
        WaveBarItem bar;
        bar.setup(1.0f, 0.2f);
        QCOMPARE(bar.pointCount(), count);
        // One spare point behind the counted ones can be read; the index after it yields a null
        // point.
        const QPointF spare = bar.point(count);
        QVERIFY(std::isfinite(spare.x()) && std::isfinite(spare.y()));
        QCOMPARE(bar.point(count + 1), QPointF());
        QVERIFY(std::isfinite(bar.normRect().width()) && std::isfinite(bar.normRect().height()));
    }

    void wavePointsSpanTheBarHeight()
    {
        setViewSize(1000, 500);
        WaveBarItem bar;
        bar.setPixelPos(0, 100);
        bar.setup(1.0f, 0.2f);
        QVERIFY(bar.isFlat());
        // The top edge is at 1 - 100 / 500 = 0.8, and the centre line lies half the bar height of
        // 0.2 below it.
        const double centre = 0.8 - 0.1;
        QVERIFY(near(bar.point(7).y(), centre));
        bar.setWavePoint(7, 32767, 0);
        bar.setWavePoint(8, -32767, 0);
        // A height of 0 means the bar's own. With 0.4 the top edge stays at 0.8 and the centre
        // moves down to 0.6, so full scale reaches 0.6 + 0.198 = 0.798.
        bar.setWavePoint(9, 32767, 0.4f);
        QVERIFY(!bar.isFlat());
        QVERIFY(near(bar.point(7).y(), centre + 0.495 * 0.2));
        QVERIFY(near(bar.point(8).y(), centre - 0.495 * 0.2));
        QVERIFY(near(bar.point(9).y(), (0.8 - 0.2) + 0.495 * 0.4));

        // Indexes before the first point and behind the spare one are ignored.
        bar.setWavePoint(-1, 32767, 0);
        bar.setWavePoint(bar.pointCount() + 1, 32767, 0);
        QVERIFY(near(bar.point(0).y(), centre));

        // The spare point can be written too, but clearWave() leaves it alone and isFlat() does
        // not count it, as the checks below show.
        bar.setWavePoint(bar.pointCount(), 32767, 0);
        bar.setTarget(0.5f);
        bar.animate();
        bar.clearWave();
        QVERIFY(bar.isFlat());
        QCOMPARE(bar.value(), 0.0f);
        QCOMPARE(bar.target(), 0.0f);
        QVERIFY(near(bar.point(7).y(), centre));
        QVERIFY(near(bar.point(bar.pointCount() - 1).y(), centre));
        QVERIFY(near(bar.point(bar.pointCount()).y(), centre + 0.495 * 0.2));
    }

    void relayoutKeepsTheWaveformsShape()
    {
        setViewSize(400, 140);
        WaveBarItem bar;
        bar.setPixelPos(5, 108);
        bar.setup(0.96f, 0.2f);
        const int count = bar.pointCount();
        // Seven different levels from -30000 to 30000, all within 16 bits, so a shifted or
        // mirrored point would show.
        for (int i = 0; i < count; ++i)
            bar.setWavePoint(i, (i % 7 - 3) * 10000, 0);
        QList<double> offsets;
        // Taken from the centre line because the bar itself moves: its top goes from 32 / 140 to
        // 92 / 200.
        for (int i = 0; i < count; ++i)
            offsets.append(bar.point(i).y() - (bar.pos().y() - 0.1));

        setViewSize(800, 200);
        bar.relayout(0.96f, 0.2f);
        // The wider view does not add points; the existing ones are spread over the new width.
        QCOMPARE(bar.pointCount(), count);
        QVERIFY(near(bar.pos().x(), 5 / 800.0) && near(bar.pos().y(), (200 - 108) / 200.0));
        // The width is the view's 800 pixels less 5 on either side, not 0.96 * 800 = 768. The
        // height is 0.2 * 200.
        QCOMPARE(bar.pixelSize(), QSizeF(790, 40));
        const double centre = bar.pos().y() - 0.1;
        for (int i = 0; i < count; ++i)
            QVERIFY2(near(bar.point(i).y() - centre, offsets[i]), qPrintable(QString::number(i)));
        QVERIFY(near(bar.point(0).x(), 5 / 800.0));
        // Points are spaced by width / count, so the last one ends one spacing short of the right
        // edge.
        QVERIFY(near(bar.point(count - 1).x(), 5 / 800.0 + (790 / 800.0) * (count - 1) / count));
    }

    void pressAsksForAPosition()
    {
        setViewSize(1000, 100);
        WaveBarItem bar;
        bar.setPixelPos(100, 50);
        bar.setup(0.5f, 0.2f);
        QSignalSpy positions(&bar, &WaveBarItem::signal_wbPosChanged);
        // The left edge belongs to the bar and asks for position 0. The next press lies at (0.35 -
        // 0.1) / 0.5 = 0.5 of its width, which also becomes the target.
        QVERIFY(bar.press(QPointF(bar.normRect().left(), 0.55)));
        QVERIFY(bar.press(QPointF(0.35, 0.6)));
        QCOMPARE(positions.size(), 2);
        QCOMPARE(positions[0][0].toFloat(), 0.0f);
        QVERIFY(near(positions[1][0].toFloat(), 0.5));
        QVERIFY(near(bar.target(), 0.5));
        // One press misses to the left of 0.1, the other misses in height. Both return false and
        // emit nothing.
        QVERIFY(!bar.press(QPointF(0.05, 0.55)));
        QVERIFY(!bar.press(QPointF(0.3, 0.9)));
        QCOMPARE(positions.size(), 2);
    }

    // Two widgets that paint in turn each set their viewport; one widget
    // painting again does not, unless its viewport is not the whole widget
    // (Qt sets the whole one before every paint) or it was resized.
    void viewportIsSetOnlyWhenNeeded()
    {
        // The hook is static and shared by all widgets, so the real call is kept here and put back
        // at the end.
        const NGLWidget::ViewportCall driverCall = NGLWidget::viewportCall;
        NGLWidget::viewportCall = countViewport;
        NGLWidget first(nullptr);
        NGLWidget second(nullptr);
        QCOMPARE(second.instanceId(), first.instanceId() + 1);
        for (NGLWidget *widget : {&first, &second}) {
            widget->resize(200, 100);
            widget->setViewportRect(0, 0, 200, 100);
        }

        viewportCalls = 0;
        // The viewport's last user changes with every call here, so all three set it. The next
        // phase starts with first as that last user.
        first.applyViewport(false);
        second.applyViewport(false);
        first.applyViewport(false);
        QCOMPARE(viewportCalls, 3);

        viewportCalls = 0;
        first.applyViewport(false);
        first.applyViewport(false);
        QCOMPARE(viewportCalls, 0);
        first.applyViewport(true);
        QCOMPARE(viewportCalls, 1);

        viewportCalls = 0;
        // Half of the 200 pixels is not the whole widget, so both paints set it although no other
        // widget came between.
        first.setViewportRect(0, 0, 100, 100);
        first.applyViewport(false);
        first.applyViewport(false);
        QCOMPARE(viewportCalls, 2);
        NGLWidget::viewportCall = driverCall;
    }
};

QTEST_MAIN(TestInstrumentItems)
#include "tst_instrumentitems.moc"
