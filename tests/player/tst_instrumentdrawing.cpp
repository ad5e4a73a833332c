/*
 * Draws the player's instruments on one shared canvas and compares single pixels of the result. A
 * test sets up an item on the stack, steps its animation by hand until it rests, hands a drawing
 * function to the canvas and gets the picture from render(). That function refers to the test's
 * local items, so it is cleared after each test. Textures need a GL context, which exists only
 * once the canvas has been shown.
 */
#include "glcanvas.h"

#include "player/dialknob.h"
#include "player/gradient.h"
#include "player/instrumentview.h"
#include "player/pictitem.h"
#include "player/rectbaritem.h"
#include "player/remclock.h"

#include <QTest>

#include <cmath>
#include <numbers>

namespace {

int textureNamesMade = 0;
// Takes the place of the driver call behind NGLWidget: counts the names asked for and passes the
// call on, so the textures made are real.
void countGenTextures(GLsizei count, GLuint *names)
{
    textureNamesMade += count;
    glGenTextures(count, names);
}

QImage filled(QSize size, const QColor &colour)
{
    // The format has an alpha channel, which the transparent pictures below need.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Nothing animates an item unless the test calls animate(), so the steps are taken here, with
// plenty to spare for a full fade.
void fadeFullyIn(PictItem &item)
{
    item.startFade(true);
    for (int i = 0; i < 2000; ++i)
        item.animate();
}

// A point at a distance from the centre (100, 100) of the canvas, in the
// direction an angle gives: degrees clockwise from straight down for the
// knob (from 12 o'clock for the clock, which is the knob's angle + 180).
QPoint atAngle(float degrees, float distance)
{
    const double radians = degrees * std::numbers::pi / 180;
    // At 90 degrees the sine is 1 and the point lies to the left of the centre; at 315 degrees and
    // distance 30 it is (121, 121), to the lower right.
    return QPoint(qRound(100 - distance * std::sin(radians)), qRound(100 + distance * std::cos(radians)));
}

// Drops the alpha value, since QColor compares it too and the expected colours are opaque.
QColor rgb(const QImage &image, int x, int y)
{
    const QColor colour = image.pixelColor(x, y);
    return QColor(colour.red(), colour.green(), colour.blue());
}

} // namespace

// The instruments drawn into a real GL context (Mesa's software renderer
// under Xvfb), read back pixel by pixel. The canvas is 200 × 200 pixels, so
// a unit is 200 pixels and pixel row 0 is the top.
class TestInstrumentDrawing : public QObject
{
    Q_OBJECT

    QWidget *window = nullptr;
    GlCanvas *canvas = nullptr;

    // The context is made when the widget is first shown, so the tests must wait for that.
    bool showCanvas(QWidget *host)
    {
        host->show();
        return QTest::qWaitForWindowExposed(host);
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first GL widget, as contexts take the default format when they
        // are made.
        NGLWidget::setDefaultSurfaceFormat();
        // A skip in initTestCase() skips the whole class; the window is then still null, and
        // deleting it does nothing.
        if (!GlCanvas::contextAvailable())
            QSKIP("no OpenGL context can be made on this display");
        window = new QWidget;
        window->resize(200, 200);
        canvas = new GlCanvas(window);
        canvas->setGeometry(0, 0, 200, 200);
        QVERIFY(showCanvas(window));
    }

    void cleanupTestCase()
    {
        delete window;
    }

    void init()
    {
        // A global that the border test changes.
        itemBorderColor = QColor(64, 64, 64);
    }

    // The test's items are gone.
    void cleanup()
    {
        // Without this, a later repaint would call a function that refers to items already
        // destroyed.
        canvas->paint = nullptr;
    }

    // Runs first: the canvas is the program's first GL widget.
    void instancesAreNumberedFromOne()
    {
        // Qt Test runs the slots in the order of their declaration, so no other test has made a GL
        // widget yet.
        QCOMPARE(canvas->instanceId(), 1);
        NGLWidget second(nullptr);
        QCOMPARE(second.instanceId(), 2);
    }

    void nullImageMakesNoTexture()
    {
        // The hook is shared by all NGLWidgets, so the driver's function is kept and put back at
        // the end.
        const NGLWidget::GenTexturesCall driverCall = NGLWidget::genTexturesCall;
        NGLWidget::genTexturesCall = countGenTextures;
        textureNamesMade = 0;
        QCOMPARE(canvas->bindTexture(QImage()), GLuint(0));
        QCOMPARE(textureNamesMade, 0);
        // Shows that the counter works; the zero above would mean little without it.
        const GLuint name = canvas->bindTexture(filled(QSize(4, 4), Qt::red));
        QVERIFY(name != 0);
        QCOMPARE(textureNamesMade, 1);
        canvas->deleteTexture(name);
        NGLWidget::genTexturesCall = driverCall;
    }

    void noContextBeforeTheFirstShow()
    {
        // Never shown, so it has no context, and even a good image gets no texture name.
        GlCanvas hidden;
        QCOMPARE(hidden.bindTexture(filled(QSize(4, 4), Qt::red)), GLuint(0));
    }

    void pictureIsDrawnAtItsGivenSize()
    {
        PictItem item;
        // The image has 300 pixels a side but is drawn at 100. From position 50 it covers pixels
        // 50 to 149, so 49 and 150 must stay black on both axes.
        item.setImage(filled(QSize(300, 300), Qt::red), canvas, QSize(100, 100));
        item.setPixelPos(50, 50);
        fadeFullyIn(item);
        canvas->paint = [&] { item.draw(); };
        const QImage frame = canvas->render();
        QCOMPARE(rgb(frame, 50, 50), QColor(Qt::red));
        QCOMPARE(rgb(frame, 149, 149), QColor(Qt::red));
        QCOMPARE(rgb(frame, 100, 100), QColor(Qt::red));
        for (const QPoint outside : {QPoint(49, 100), QPoint(150, 100), QPoint(100, 49), QPoint(100, 150)})
            QCOMPARE(rgb(frame, outside.x(), outside.y()), QColor(Qt::black));
    }

    void unreadablePictureDrawsNothing()
    {
        PictItem item;
        // The border is switched on to show that a missing picture suppresses the border as well.
        item.hasBorder = true;
        item.loadImage(QStringLiteral("/nonexistent/cover.png"), canvas, QSize(100, 100));
        item.setPixelPos(50, 50);
        fadeFullyIn(item);
        QVERIFY(!item.hasTexture());
        canvas->paint = [&] { item.draw(); };
        const QImage frame = canvas->render();
        QCOMPARE(rgb(frame, 50, 100), QColor(Qt::black));
        QCOMPARE(rgb(frame, 100, 100), QColor(Qt::black));
    }

    void borderOfColour160HasADarkLowerRightEdge_data()
    {
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("lowerRight");
        QTest::newRow("160") << QColor(160, 160, 160) << QColor(64, 64, 64);
        QTest::newRow("any other colour") << QColor(200, 30, 30) << QColor(200, 30, 30);
    }

    void borderOfColour160HasADarkLowerRightEdge()
    {
        QFETCH(QColor, border);
        QFETCH(QColor, lowerRight);
        itemBorderColor = border;
        PictItem item;
        item.hasBorder = true;
        // A black picture leaves the border as the only colour in the frame.
        item.setImage(filled(QSize(8, 8), Qt::black), canvas, QSize(100, 100));
        // Positions are in units of 200 pixels, with y counted from the bottom: x = 0.2525 and y =
        // 0.7475. The half pixel puts the lines through pixel centres, so they fall on pixels 50
        // and 150.
        item.setPos(50.5f / 200, 1 - 50.5f / 200);
        fadeFullyIn(item);
        canvas->paint = [&] { item.draw(); };
        const QImage frame = canvas->render();
        // Left and top edge first, then right and bottom, where the colour 160 turns dark.
        QCOMPARE(rgb(frame, 50, 100), border);
        QCOMPARE(rgb(frame, 100, 50), border);
        QCOMPARE(rgb(frame, 150, 100), lowerRight);
        QCOMPARE(rgb(frame, 100, 150), lowerRight);
    }

    // A level meter: the fill grows from the top over the gradient.
    void barFilledHalfFromTheTop()
    {
        RectBarItem bar;
        // Both stops have the same green, so the expected colour does not depend on the height of
        // the sampled pixel.
        bar.setBackground(gradientImage(QStringLiteral(
                              "qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0, 200, 0, 255), "
                              "stop:1 rgba(0, 200, 0, 255))")),
                          canvas, QSize(100, 100));
        bar.setFillImage(colorImage(QColor(0, 0, 255)), canvas);
        bar.setDirection(RectBarItem::FromTop);
        bar.setPixelPos(50, 50);
        bar.riseSpeed = 0.5f;
        bar.setTarget(0.5f);
        for (int i = 0; i < 100; ++i)
            bar.animate();
        // The value must land on the target itself and not swing around it; 0.5 has an exact float
        // form, so equality holds.
        QCOMPARE(bar.value(), 0.5f);
        canvas->paint = [&] { bar.draw(); };
        const QImage frame = canvas->render();
        // The bar covers rows 50 to 149, and half of it ends at row 100: 60 and 95 are filled, 105
        // and 140 show the background.
        QCOMPARE(rgb(frame, 100, 60), QColor(0, 0, 255));
        QCOMPARE(rgb(frame, 100, 95), QColor(0, 0, 255));
        QCOMPARE(rgb(frame, 100, 105), QColor(0, 200, 0));
        QCOMPARE(rgb(frame, 100, 140), QColor(0, 200, 0));
        QCOMPARE(rgb(frame, 100, 40), QColor(Qt::black));
    }

    // The glow disc and, beyond it, the sector from the lowest angle up to
    // the knob's angle; a knob image that does not load is a white quad.
    void knobShowsItsValue()
    {
        // Transparent pictures let the glow behind them show through.
        const QImage clear = filled(QSize(8, 8), Qt::transparent);
        DialKnob knob;
        knob.setGlowColor(QColor(0, 255, 0));
        knob.setImage(clear, canvas, QSize(100, 100));
        knob.setKnobImage(clear, canvas, QSize(100, 100));
        knob.setPixelPos(50, 50);
        knob.setValue(0.5f);
        // Ends only because the animation sets the angle to exactly the target on its last step.
        while (knob.angle() != knob.targetAngle())
            knob.animate();
        canvas->paint = [&] { knob.draw(); };
        QImage frame = canvas->render();
        const QColor green(0, 255, 0);
        QCOMPARE(rgb(frame, 100, 100), green);
        // At distance 30 the disc is lit in any direction, even at 315 degrees, where the sector
        // is dark. The points at distance 44 lie outside the disc and see the sector alone.
        QCOMPARE(rgb(frame, atAngle(315, 30).x(), atAngle(315, 30).y()), green);
        // At half value the sector reaches past 175 degrees but not to 200.
        for (float inside : {45.0f, 90.0f, 135.0f, 175.0f})
            QCOMPARE(rgb(frame, atAngle(inside, 44).x(), atAngle(inside, 44).y()), green);
        for (float outside : {0.0f, 200.0f, 270.0f, 315.0f})
            QCOMPARE(rgb(frame, atAngle(outside, 44).x(), atAngle(outside, 44).y()), QColor(Qt::black));

        knob.setKnobImage(QImage(QStringLiteral("/nonexistent/knob.png")), canvas, QSize(100, 100));
        frame = canvas->render();
        // The white quad now covers the glow that was seen at the centre before.
        QCOMPARE(rgb(frame, 100, 100), QColor(Qt::white));
    }

    // 10:20 with ten minutes left: the sector runs from the minute hand at
    // the 20 clockwise to the 30; more than an hour adds the red dot.
    void clockShowsTheTimeLeft()
    {
        const QImage clear = filled(QSize(8, 8), Qt::transparent);
        RemClock clock;
        clock.setImage(clear, canvas, QSize(100, 100));
        clock.setRedFace(clear, canvas);
        clock.setHandImage(clear, canvas, false);
        clock.setFanColor(QColor(255, 200, 0));
        clock.setPixelPos(50, 50);
        // A fixed time keeps the hands still, so the angles can be worked out beforehand.
        clock.setTimeSource([] { return QTime(10, 20, 0); });
        clock.setSeconds(600);
        for (int i = 0; i < 300; ++i)
            clock.animate();
        canvas->paint = [&] { clock.draw(); };
        QImage frame = canvas->render();
        const QColor fan(255, 200, 0);
        // A minute is 6 degrees: the hand at 20 stands at 120, and ten minutes more end at 180.
        // The points at 115 and 190 lie just outside. Adding 180 turns clock angles into those of
        // atAngle().
        for (float inside : {125.0f, 150.0f, 175.0f}) {
            const QPoint point = atAngle(inside + 180, 22);
            QCOMPARE(rgb(frame, point.x(), point.y()), fan);
        }
        for (float outside : {60.0f, 115.0f, 190.0f, 300.0f}) {
            const QPoint point = atAngle(outside + 180, 22);
            QCOMPARE(rgb(frame, point.x(), point.y()), QColor(Qt::black));
        }

        // 5400 seconds are 90 minutes, more than the hour that the sector can show.
        clock.setSeconds(5400);
        for (int i = 0; i < 300; ++i)
            clock.animate();
        frame = canvas->render();
        // At 10:20 the hour hand stands at 10 × 30 + 20 × 0.5 = 310 degrees; the dot sits 45
        // degrees further, near the rim.
        const QPoint dot = atAngle(310 + 45 + 180, 49);
        const QColor red = rgb(frame, dot.x(), dot.y());
        // A range instead of an exact colour, as the pixel may be blended at the dot's edge. The
        // red face is transparent here and cannot supply the red.
        QVERIFY2(red.red() > 200 && red.green() < 60 && red.blue() < 60, qPrintable(red.name()));
    }

    // A floated dock moves the widget into another window: it keeps its
    // context and its textures, and draws the picture there at once.
    void pictureIsDrawnAgainAfterAReparent()
    {
        PictItem item;
        item.setImage(filled(QSize(300, 300), Qt::red), canvas, QSize(100, 100));
        item.setPixelPos(50, 50);
        fadeFullyIn(item);
        canvas->paint = [&] { item.draw(); };
        QCOMPARE(rgb(canvas->render(), 100, 100), QColor(Qt::red));
        const quint64 generation = canvas->contextGeneration();

        QWidget floating;
        floating.resize(200, 200);
        canvas->setParent(&floating);
        // setParent() hides a widget, so it has to be shown again after each move.
        canvas->show();
        QVERIFY(showCanvas(&floating));
        QCOMPARE(rgb(canvas->render(), 100, 100), QColor(Qt::red));
        // An unchanged generation means the same context, so the texture made before the move is
        // still valid.
        QCOMPARE(canvas->contextGeneration(), generation);
        // Moved back before the floating window goes out of scope, which would delete the canvas
        // as its child.
        canvas->setParent(window);
        canvas->show();
    }
};

QTEST_MAIN(TestInstrumentDrawing)
#include "tst_instrumentdrawing.moc"
