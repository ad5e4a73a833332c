/*
 * Checks two colour widgets by what they put out: painted pixels for the label, color() and the
 * colorChanged signal for the triangle. The drag tests size the triangle first, because ringPoint
 * and trianglePoint give positions within the widget, then set a start colour and attach the spy
 * after it, so that only the drag is counted. dragTo plays the mouse events and hands back the
 * colour picked last.
 */
#include "options/colorlabel.h"
#include "options/colortriangle.h"

#include <QFrame>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

// The two small widgets of the colour pages: the text sample and the picker.
class TestColorPickers : public QObject
{
    Q_OBJECT

private slots:
    void labelPixels_data();
    void labelPixels();
    void labelTextStaysCentredOnAPartialRepaint();
    void triangleKeepsWhatIsSet_data();
    void triangleKeepsWhatIsSet();
    void triangleSignalsOnlyChanges();
    void dragOnTheRingTurnsTheHue();
    void dragInTheTriangleKeepsTheHue();
    void dragPastTheEdgeStaysOnIt();

private:
    // Not a slot, so Qt Test does not run it as a test of its own.
    static QColor dragTo(ColorTriangle &triangle, QPointF from, QPointF to, QSignalSpy &spy);
};

void TestColorPickers::labelPixels_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("ground");      // every pixel that is not text
    QTest::addColumn<bool>("textVisible");
    QTest::newRow("transparent over blue") << true << QColor(Qt::yellow) << QColor(Qt::blue) << true;
    // Qt::transparent is black with alpha 0 and rgb() ignores the alpha, so this row counts black
    // pixels: text painted opaque by mistake would show.
    QTest::newRow("alpha 0 text") << true << QColor(Qt::transparent) << QColor(Qt::blue) << false;
    QTest::newRow("opaque, its own white") << false << QColor(Qt::red) << QColor(Qt::white) << true;
}

// Grabbed as the frame shows it: a transparent label lets the frame's
// window colour through; an opaque one paints its own brush everywhere.
void TestColorPickers::labelPixels()
{
    QFETCH(bool, transparent);
    QFETCH(QColor, text);
    QFETCH(QColor, ground);
    QFETCH(bool, textVisible);
    QFrame frame;
    frame.resize(120, 30);
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, Qt::blue);
    frame.setPalette(palette);
    auto *label = new ColorLabel(&frame);
    label->setGeometry(0, 0, 120, 30);
    QFont bold = label->font();
    // Thick strokes leave pixels of the full text colour; the blended ones at antialiased edges
    // match neither count.
    bold.setBold(true);
    bold.setPointSize(14);
    label->setFont(bold);
    label->setText(QStringLiteral("Text Color"));
    label->setTransparent(transparent);
    label->setTextColor(text);
    // An opaque paint event promises that the label fills its whole area, so Qt draws nothing
    // beneath it; a see-through label with this set could show stale pixels.
    QCOMPARE(label->testAttribute(Qt::WA_OpaquePaintEvent), !transparent);
    QCOMPARE(label->testAttribute(Qt::WA_NoSystemBackground), transparent);

    const QImage image = frame.grab().toImage();
    int textPixels = 0;
    int groundPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel == ground)
                ++groundPixels;
            else if (pixel.rgb() == text.rgb())
                ++textPixels;
        }
    }
    QCOMPARE(textPixels > 20, textVisible);
    // At one image pixel per unit, 120 by 30 gives 3600 pixels, so more than 1800 must be ground.
    QVERIFY(groundPixels > image.width() * image.height() / 2);
    QCOMPARE(image.pixelColor(1, 1), ground);
}

// A repaint of the label's right half draws the text where a whole repaint
// does: the left half keeps its pixels, the right half gets the same ones.
void TestColorPickers::labelTextStaysCentredOnAPartialRepaint()
{
    ColorLabel label;
    label.resize(120, 30);
    label.setText(QStringLiteral("Text Color"));
    label.setTextColor(Qt::black);
    const QImage whole = label.grab().toImage();
    // This paint covers x from 60 to 119 only. Text centred on the painted area would sit around
    // 90 instead of the label's middle at 60, and the images would differ.
    const QImage half = label.grab(QRect(60, 0, 60, 30)).toImage();
    QCOMPARE(half, whole.copy(60, 0, 60, 30));
}

void TestColorPickers::triangleKeepsWhatIsSet_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("hueShown");
    QTest::newRow("red") << QColor(255, 0, 0) << 0;
    QTest::newRow("an odd rgb") << QColor(17, 200, 93) << QColor(17, 200, 93).hsvHue();
    // A grey has no hue of its own, hsvHue() gives -1; 240 is the hue of the blue that the test
    // sets first.
    QTest::newRow("grey keeps the hue before") << QColor(128, 128, 128) << 240;
    QTest::newRow("black keeps the hue before") << QColor(0, 0, 0) << 240;
    QTest::newRow("hsv with a hue") << QColor::fromHsv(300, 10, 250) << 300;
}

// color() is exactly what was set; a grey shows the hue the ring had, so a
// later drag in the triangle starts from it.
void TestColorPickers::triangleKeepsWhatIsSet()
{
    QFETCH(QColor, color);
    QFETCH(int, hueShown);
    ColorTriangle triangle;
    triangle.resize(151, 131);
    triangle.setColor(Qt::blue);
    triangle.setColor(color);
    // QColor's == compares the colour spec too, so the fromHsv row must come back as HSV, not
    // converted to RGB.
    QCOMPARE(triangle.color(), color);
    QSignalSpy spy(&triangle, &ColorTriangle::colorChanged);
    // The drag ends at full saturation and value, where the hue can be read even if the start was
    // grey or black. For red both ends are the same point, so there may be no signal and dragTo
    // falls back on color().
    const QColor picked = dragTo(triangle, triangle.trianglePoint(color.hsvSaturation(), color.value()),
                                 triangle.trianglePoint(255, 255), spy);
    QCOMPARE(picked.hsvHue(), hueShown);
}

void TestColorPickers::triangleSignalsOnlyChanges()
{
    ColorTriangle triangle;
    QSignalSpy spy(&triangle, &ColorTriangle::colorChanged);
    triangle.setColor(QColor(10, 20, 30));
    QCOMPARE(spy.size(), 1);
    // takeFirst also empties the spy, so the later count of 0 covers just the next two calls.
    QCOMPARE(spy.takeFirst().at(0).value<QColor>(), QColor(10, 20, 30));
    triangle.setColor(QColor(10, 20, 30));
    // An invalid colour is ignored: no signal, and the colour before it stays.
    triangle.setColor(QColor());
    QCOMPARE(spy.size(), 0);
    QCOMPARE(triangle.color(), QColor(10, 20, 30));
}

// Positions are rounded to whole pixels, which is why callers allow a small tolerance. The spy
// must come in empty, or a drag that picks nothing would return the colour of an older signal.
QColor TestColorPickers::dragTo(ColorTriangle &triangle, QPointF from, QPointF to, QSignalSpy &spy)
{
    QTest::mousePress(&triangle, Qt::LeftButton, {}, from.toPoint());
    QTest::mouseMove(&triangle, to.toPoint());
    QTest::mouseRelease(&triangle, Qt::LeftButton, {}, to.toPoint());
    if (spy.isEmpty())
        return triangle.color();
    const QColor last = spy.last().at(0).value<QColor>();
    // QCOMPARE leaves its function with a plain return on failure, which a function returning a
    // QColor cannot contain; the lambda takes that return, and the failure is still recorded.
    [&] { QCOMPARE(last, triangle.color()); }();
    return last;
}

void TestColorPickers::dragOnTheRingTurnsTheHue()
{
    ColorTriangle triangle;
    triangle.resize(151, 131);
    triangle.setColor(QColor::fromHsv(0, 200, 180));
    QSignalSpy spy(&triangle, &ColorTriangle::colorChanged);
    const QColor picked = dragTo(triangle, triangle.ringPoint(0), triangle.ringPoint(120), spy);
    QVERIFY(!spy.isEmpty());
    QVERIFY2(std::abs(picked.hsvHue() - 120) <= 2, qPrintable(QString::number(picked.hsvHue())));
    // Compared exactly, unlike the hue: turning the ring must not touch saturation or value.
    QCOMPARE(picked.hsvSaturation(), 200);
    QCOMPARE(picked.value(), 180);
}

// The middle of the triangle is a third of each corner: value 2/3 and
// saturation 1/2, on the hue the ring shows.
void TestColorPickers::dragInTheTriangleKeepsTheHue()
{
    ColorTriangle triangle;
    triangle.resize(151, 131);
    triangle.setColor(QColor::fromHsv(200, 255, 255));
    QSignalSpy spy(&triangle, &ColorTriangle::colorChanged);
    const QPointF middle = QRectF(triangle.rect()).center();
    const QColor picked = dragTo(triangle, triangle.trianglePoint(255, 255), middle, spy);
    // Move and release share one point, so the three mouse events must give two signals in all.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(picked.hsvHue(), 200);
    // With 255 as the full range, two thirds is 170 and a half is about 128; the margins absorb
    // the rounding to pixels.
    QVERIFY2(std::abs(picked.value() - 170) <= 4, qPrintable(QString::number(picked.value())));
    QVERIFY2(std::abs(picked.hsvSaturation() - 128) <= 6, qPrintable(QString::number(picked.hsvSaturation())));
}

// Past the black corner the drag stays black; a press outside the ring
// picks nothing.
void TestColorPickers::dragPastTheEdgeStaysOnIt()
{
    ColorTriangle triangle;
    triangle.resize(151, 131);
    triangle.setColor(QColor::fromHsv(0, 255, 255));
    QSignalSpy spy(&triangle, &ColorTriangle::colorChanged);
    const QPointF middle = QRectF(triangle.rect()).center();
    const QPointF black = triangle.trianglePoint(0, 0);
    // On the line from the middle through the black corner, at 1.3 times the corner's distance.
    const QPointF beyond = black + (black - middle) * 0.3;
    const QColor picked = dragTo(triangle, middle, beyond, spy);
    QCOMPARE(picked.value(), 0);
    spy.clear();
    // The drag before left black, so following this move into the middle would change the colour
    // and signal; a press in the widget's corner must not start a drag.
    dragTo(triangle, QPointF(1, 1), middle, spy);
    QCOMPARE(spy.size(), 0);
}

// Widgets need the QApplication that this main creates; the moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestColorPickers)
#include "tst_colorpickers.moc"
