#include "glcanvas.h"

#include "player/gradient.h"
#include "player/instrumentview.h"
#include "player/pictitem.h"
#include "player/rectbaritem.h"

#include <QTest>

namespace {

int textureNamesMade = 0;
void countGenTextures(GLsizei count, GLuint *names)
{
    textureNamesMade += count;
    glGenTextures(count, names);
}

QImage filled(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

void fadeFullyIn(PictItem &item)
{
    item.startFade(true);
    for (int i = 0; i < 2000; ++i)
        item.animate();
}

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

    bool showCanvas(QWidget *host)
    {
        host->show();
        return QTest::qWaitForWindowExposed(host);
    }

private slots:
    void initTestCase()
    {
        NGLWidget::setDefaultSurfaceFormat();
        if (!GlCanvas::contextAvailable())
            QSKIP("no OpenGL context can be made on this display");
    }

    // Runs first: the canvas is the program's first GL widget.
    void instancesAreNumberedFromOne()
    {
        QCOMPARE(canvas->instanceId(), 1);
        NGLWidget second(nullptr);
        QCOMPARE(second.instanceId(), 2);
    }

    void init()
    {
        window = new QWidget;
        window->resize(200, 200);
        canvas = new GlCanvas(window);
        canvas->setGeometry(0, 0, 200, 200);
        itemBorderColor = QColor(64, 64, 64);
        QVERIFY(showCanvas(window));
    }

    void cleanup()
    {
        delete window;
        window = nullptr;
        canvas = nullptr;
    }

    void nullImageMakesNoTexture()
    {
        const NGLWidget::GenTexturesCall driverCall = NGLWidget::genTexturesCall;
        NGLWidget::genTexturesCall = countGenTextures;
        textureNamesMade = 0;
        QCOMPARE(canvas->bindTexture(QImage()), GLuint(0));
        QCOMPARE(textureNamesMade, 0);
        const GLuint name = canvas->bindTexture(filled(QSize(4, 4), Qt::red));
        QVERIFY(name != 0);
        QCOMPARE(textureNamesMade, 1);
        canvas->deleteTexture(name);
        NGLWidget::genTexturesCall = driverCall;
    }

    void noContextBeforeTheFirstShow()
    {
        GlCanvas hidden;
        QCOMPARE(hidden.bindTexture(filled(QSize(4, 4), Qt::red)), GLuint(0));
    }

    void pictureIsDrawnAtItsGivenSize()
    {
        PictItem item;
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
        item.setImage(filled(QSize(8, 8), Qt::black), canvas, QSize(100, 100));
        item.setPos(50.5f / 200, 1 - 50.5f / 200);
        fadeFullyIn(item);
        canvas->paint = [&] { item.draw(); };
        const QImage frame = canvas->render();
        QCOMPARE(rgb(frame, 50, 100), border);
        QCOMPARE(rgb(frame, 100, 50), border);
        QCOMPARE(rgb(frame, 150, 100), lowerRight);
        QCOMPARE(rgb(frame, 100, 150), lowerRight);
    }

    // A level meter: the fill grows from the top over the gradient.
    void barFilledHalfFromTheTop()
    {
        RectBarItem bar;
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
        QCOMPARE(bar.value(), 0.5f);
        canvas->paint = [&] { bar.draw(); };
        const QImage frame = canvas->render();
        QCOMPARE(rgb(frame, 100, 60), QColor(0, 0, 255));
        QCOMPARE(rgb(frame, 100, 95), QColor(0, 0, 255));
        QCOMPARE(rgb(frame, 100, 105), QColor(0, 200, 0));
        QCOMPARE(rgb(frame, 100, 140), QColor(0, 200, 0));
        QCOMPARE(rgb(frame, 100, 40), QColor(Qt::black));
    }

    // A floated dock moves the widget into another window, which gives it a
    // new context: the picture comes back from the image the item kept.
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
        canvas->show();
        QVERIFY(showCanvas(&floating));
        QCOMPARE(rgb(canvas->render(), 100, 100), QColor(Qt::red));
        QVERIFY(canvas->contextGeneration() != generation);
        canvas->setParent(window);
    }
};

QTEST_MAIN(TestInstrumentDrawing)
#include "tst_instrumentdrawing.moc"
