/*
 * Turns style-sheet gradient texts into gradients and images and checks both. The data rows pair
 * each text with a gradient built from Qt's own classes, and parsesGradientText() compares type,
 * spread, coordinates and stops. The image tests then look at single pixels, since a painted
 * gradient can only be judged by its colours. Text that cannot be read as a gradient gives the
 * default linear one, which appears as black to white in the image.
 */
#include "player/gradient.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QTest>

// Lets a QGradient be stored in a QVariant, which the test data columns and QFETCH need.
Q_DECLARE_METATYPE(QGradient)

namespace {

const QString meterGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0.5, y1:1.0, x2:0.5, y2:0, stop:0 rgba(0, 151, 0, 255), "
    "stop:0.536723 rgba(0, 202, 20, 255), stop:0.745763 rgba(255, 221, 29, 255), stop:1 rgba(255, 0, 0, 255));");

// Returning the base class loses nothing: QLinearGradient adds no data of its own, and QGradient
// holds the type and coordinates. That is also why the test may cast the result back to read its
// points.
QGradient linear(qreal x1, qreal y1, qreal x2, qreal y2, QGradient::Spread spread, const QGradientStops &stops)
{
    QLinearGradient gradient(x1, y1, x2, y2);
    gradient.setSpread(spread);
    gradient.setStops(stops);
    return gradient;
}

// The tolerance covers red, green and blue only; alpha has to match exactly.
bool sameColour(const QColor &actual, const QColor &expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance && actual.alpha() == expected.alpha();
}

} // namespace

// Style-sheet gradient texts as the instruments read them, and the images
// they become.
class TestGradient : public QObject
{
    Q_OBJECT

private slots:
    void parsesGradientText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QGradient>("expected");

        const QColor dark(12, 0, 0, 255);
        const QColor red(231, 0, 0, 255);
        QTest::newRow("linear, reflect")
            << QStringLiteral("qlineargradient(spread:reflect, x1:0.489, y1:0, x2:0.483, y2:0.472, "
                              "stop:0 rgba(231, 0, 0, 255), stop:1 rgba(12, 0, 0, 255))")
            << linear(0.489, 0, 0.483, 0.472, QGradient::ReflectSpread, {{0, red}, {1, dark}});
        QTest::newRow("repeat spread")
            << QStringLiteral("qlineargradient(spread:repeat, x1:0, y1:0, x2:1, y2:1, stop:0 rgba(231, 0, 0, 255))")
            << linear(0, 0, 1, 1, QGradient::RepeatSpread, {{0, red}});
        QTest::newRow("unknown spread word is pad")
            << QStringLiteral("qlineargradient(spread:mirror, x1:0, y1:0, x2:1, y2:1, stop:0 rgba(231, 0, 0, 255))")
            << linear(0, 0, 1, 1, QGradient::PadSpread, {{0, red}});
        // The surplus bracket and semicolon after the last stop must neither spoil that stop nor
        // make the text unreadable.
        QTest::newRow("built-in meter value ending in '));'")
            << meterGradient
            << linear(0.5, 1, 0.5, 0, QGradient::PadSpread,
                      {{0, QColor(0, 151, 0)}, {0.536723, QColor(0, 202, 20)}, {0.745763, QColor(255, 221, 29)},
                       {1, QColor(255, 0, 0)}});
        QTest::newRow("leading blank and a property name")
            << QStringLiteral(" background: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                              "stop:0 rgba(1, 2, 3, 4), stop:1 rgba(5, 6, 7, 8))")
            << linear(0, 0, 0, 1, QGradient::PadSpread, {{0, QColor(1, 2, 3, 4)}, {1, QColor(5, 6, 7, 8)}});

        QRadialGradient radial(QPointF(0.5, 0.5), 0.5, QPointF(0.5, 0.5));
        radial.setStops({{0.0625, QColor(255, 255, 255, 255)}, {0.181818, QColor(255, 255, 255, 125)},
                         {1, QColor(255, 255, 255, 0)}});
        QTest::newRow("built-in radial value")
            << QStringLiteral("qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, "
                              "stop:0.0625 rgba(255, 255, 255, 255), stop:0.181818 rgba(255, 255, 255, 125), "
                              "stop:1 rgba(255, 255, 255, 0));")
            << QGradient(radial);

        // The two kinds of bad stop differ. A component above 255 keeps its stop, with an invalid
        // colour, while a stop not written as rgba with four components is dropped and its
        // neighbours stay.
        QTest::newRow("component 300 gives an invalid colour at its stop")
            << QStringLiteral("qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(300, 0, 0, 255), "
                              "stop:1 rgba(0, 0, 255, 255))")
            << linear(0, 0, 1, 0, QGradient::PadSpread, {{0, QColor()}, {1, QColor(0, 0, 255)}});
        QTest::newRow("an unreadable stop is passed over")
            << QStringLiteral("qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(9, 9, 9, 255), "
                              "stop:0.5 rgb(1, 1, 1), stop:1 rgba(0, 0, 255, 255))")
            << linear(0, 0, 1, 0, QGradient::PadSpread, {{0, QColor(9, 9, 9)}, {1, QColor(0, 0, 255)}});
        QTest::newRow("no stops")
            << QStringLiteral("qlineargradient(spread:pad, x1:0, y1:0.25, x2:1, y2:0, )")
            << linear(0, 0.25, 1, 0, QGradient::PadSpread, {});

        // The result for any text that fits neither form as a whole: a line from (0, 0) to (1, 1)
        // with pad spread and no stops set. A radial head with linear coordinates or a minus sign
        // is enough to lose the entire gradient, stops included.
        const QGradient plain = QLinearGradient();
        QTest::newRow("radial head, linear coordinates")
            << QStringLiteral("qradialgradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(9, 9, 9, 255))")
            << plain;
        QTest::newRow("negative coordinate")
            << QStringLiteral("qlineargradient(spread:pad, x1:-0.5, y1:0, x2:1, y2:0, stop:0 rgba(9, 9, 9, 255))")
            << plain;
        QTest::newRow("empty") << QString() << plain;
        QTest::newRow("a colour, not a gradient") << QStringLiteral("rgb(10, 20, 30)") << plain;
    }

    void parsesGradientText()
    {
        QFETCH(QString, text);
        QFETCH(QGradient, expected);
        const QGradient gradient = parseGradient(text);
        // The type comes first because a failed QCOMPARE leaves the function, so the casts below
        // only see a gradient of the matching kind. The single comparisons name the differing
        // value; the final one covers the stops.
        QCOMPARE(gradient.type(), expected.type());
        QCOMPARE(gradient.spread(), expected.spread());
        if (expected.type() == QGradient::LinearGradient) {
            const auto &actualLinear = static_cast<const QLinearGradient &>(gradient);
            const auto &expectedLinear = static_cast<const QLinearGradient &>(expected);
            QCOMPARE(actualLinear.start(), expectedLinear.start());
            QCOMPARE(actualLinear.finalStop(), expectedLinear.finalStop());
        } else {
            const auto &actualRadial = static_cast<const QRadialGradient &>(gradient);
            const auto &expectedRadial = static_cast<const QRadialGradient &>(expected);
            QCOMPARE(actualRadial.center(), expectedRadial.center());
            QCOMPARE(actualRadial.radius(), expectedRadial.radius());
            QCOMPARE(actualRadial.focalPoint(), expectedRadial.focalPoint());
        }
        QVERIFY2(gradient == expected, "stops differ");
    }

    void meterGradientImageRunsFromGreenToRed()
    {
        const QImage image = gradientImage(meterGradient);
        QCOMPARE(image.size(), QSize(100, 100));
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        // The gradient runs from y 1 up to y 0, so its first stop is at the bottom row. Pixels are
        // sampled at their centres, half a pixel from the ends, so the end colours are met only
        // nearly and need the tolerance.
        QVERIFY(sameColour(image.pixelColor(50, 99), QColor(0, 151, 0), 4));
        QVERIFY(sameColour(image.pixelColor(50, 0), QColor(255, 0, 0), 4));
        // Both x coordinates are 0.5, so the colour may not change at all along a row.
        QVERIFY(sameColour(image.pixelColor(0, 50), image.pixelColor(99, 50), 0));
    }

    void unreadableTextPaintsThePlainGradient()
    {
        const QImage image = gradientImage(QStringLiteral("background: none"));
        // A gradient without stops is painted from black to white in Qt, here along the diagonal
        // from the top left to the bottom right corner.
        QVERIFY(sameColour(image.pixelColor(0, 0), QColor(0, 0, 0), 4));
        QVERIFY(sameColour(image.pixelColor(99, 99), QColor(255, 255, 255), 4));
    }

    void colorImageKeepsAlpha()
    {
        // An alpha of 100 must come through unchanged; painting the colour over an opaque
        // background would give 255 instead.
        const QImage image = colorImage(QColor(0, 0, 0, 100));
        QCOMPARE(image.size(), QSize(10, 10));
        QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0, 100));
        QCOMPARE(image.pixelColor(9, 9), QColor(0, 0, 0, 100));
    }
};

QTEST_MAIN(TestGradient)
#include "tst_gradient.moc"
