#include "glcanvas.h"

#include "player/viswidget.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>
#include <QSet>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

const QColor background(10, 20, 30);

bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the rectangle that are not the panel's background.
int drawnPixels(const QImage &frame, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(frame.pixelColor(x, y), background, 2) ? 0 : 1;
    }
    return count;
}

// Counts the frames a widget paints.
class PaintWatch : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Counts the timers that fire on an object.
class TimerWatch : public QObject
{
public:
    QSet<int> timerIds;
    int events = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            timerIds.insert(static_cast<QTimerEvent *>(event)->timerId());
            ++events;
        }
        return false;
    }
};

} // namespace

// The panel shown in a real GL context (Mesa's software renderer under
// Xvfb) inside a dock, read back pixel by pixel: normal layout 400 × 140.
class TestVisWidgetGl : public QObject
{
    Q_OBJECT

    QMainWindow *window = nullptr;
    QDockWidget *dock = nullptr;
    VisWidget *panel = nullptr;

    QImage frame() { return panel->grabFramebuffer(); }

    bool coverIsRed()
    {
        const QColor colour = frame().pixelColor(55, 50);
        return colour.red() > 200 && colour.green() < 50 && colour.blue() < 50;
    }

private slots:
    void initTestCase()
    {
        NGLWidget::setDefaultSurfaceFormat();
        if (!GlCanvas::contextAvailable())
            QSKIP("no OpenGL context can be made on this display");
        window = new QMainWindow;
        dock = new QDockWidget(QStringLiteral("Player"), window);
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        auto *content = new QWidget;
        content->setFixedSize(400, 140);
        panel = new VisWidget(content);
        panel->setGeometry(0, 0, 400, 140);
        panel->setBackcolor(background);
        panel->setDefaultAlbumImage(QStringLiteral(":/images/corvessa196.png"));
        dock->setWidget(content);
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
        window->setCentralWidget(new QWidget);
        window->resize(700, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        panel->rebuildInstruments();
    }

    void cleanupTestCase()
    {
        delete window;
    }

    void shownPanelDrawsItsInstruments()
    {
        QCOMPARE(panel->parentWidget(), dock->widget());
        QTRY_VERIFY(panel->isGlReady());
        panel->volumeKnob.setValue(0.5f);
        QTest::qWait(600);
        const QImage shown = frame();
        QCOMPARE(shown.size(), QSize(400, 140));
        // Between the knob and the meter bars: the background.
        QVERIFY(near(shown.pixelColor(335, 60), background, 2));
        // The default album picture, the clock, the knob and the bars.
        QVERIFY(drawnPixels(shown, QRect(5, 3, 100, 100)) > 2000);
        QVERIFY(drawnPixels(shown, QRect(115, 3, 100, 100)) > 2000);
        QVERIFY(drawnPixels(shown, QRect(225, 3, 100, 100)) > 2000);
        QVERIFY(drawnPixels(shown, QRect(345, 3, 50, 100)) > 2000);
        // The wave bar without a waveform: its gradient, dark blue in the
        // middle, from x 5 to 395.
        const QColor middle = shown.pixelColor(200, 122);
        QVERIFY2(middle.blue() > 50 && middle.red() < 30, qPrintable(middle.name()));
        QVERIFY(near(shown.pixelColor(2, 122), background, 2));
    }

    void coverFadesInOverTheDefault()
    {
        QPixmap cover(60, 40);
        cover.fill(Qt::red);
        panel->setCoverImage(&cover, QSize(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(coverIsRed(), 10000);
        panel->setCoverImage(nullptr, QSize(100, 100));
        QTest::qWait(50);
        QVERIFY(!coverIsRed());
    }

    // A floated dock moves the panel into another window: it goes on drawing
    // its textures there, and it still has its one timer.
    void floatAndDockBack()
    {
        QPixmap cover(60, 40);
        cover.fill(Qt::red);
        panel->setCoverImage(&cover, QSize(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(coverIsRed(), 10000);
        const int timer = panel->animationTimerId();
        for (const bool floating : {true, false, true, false}) {
            dock->setFloating(floating);
            QVERIFY(QTest::qWaitForWindowExposed(dock));
            QTRY_VERIFY_WITH_TIMEOUT(coverIsRed() && drawnPixels(frame(), QRect(115, 3, 100, 100)) > 2000,
                                     10000);
        }
        TimerWatch watch;
        panel->installEventFilter(&watch);
        QTest::qWait(1000);
        panel->removeEventFilter(&watch);
        QCOMPARE(watch.timerIds, QSet<int>{timer});
        QVERIFY2(watch.events <= 110, qPrintable(QString::number(watch.events)));
    }

    // Once the fades have ended the panel draws only when something moves
    // (the clock's hands a few times a second at most); a level, a turned knob
    // or a new wave point bring frames at once.
    void settledPanelDrawsOnlyChanges()
    {
        PaintWatch watch;
        panel->installEventFilter(&watch);
        const auto paintsWithin = [&](int ms) {
            watch.paints = 0;
            QTest::qWait(ms);
            return watch.paints;
        };
        // Each look is a window of its own, so no QTRY (it looks twice).
        const auto settles = [&] {
            for (int window = 0; window < 40; ++window) {
                if (paintsWithin(500) <= 2)
                    return true;
            }
            return false;
        };
        QVERIFY(settles());
        // The bars jump up within a few steps and sink over half a second.
        panel->setLevels(1, 1);
        QVERIFY(paintsWithin(300) >= 2);
        panel->setLevels(0, 0);
        QVERIFY(paintsWithin(300) >= 5);
        QVERIFY(settles());
        panel->volumeKnob.setValue(panel->volume() > 0.5f ? 0.1f : 0.9f);
        QVERIFY(paintsWithin(500) >= 3);
        QVERIFY(settles());
        panel->setWavePoint(20, 20000);
        QVERIFY(paintsWithin(100) >= 1);
        panel->removeEventFilter(&watch);
        panel->waveBar.clearWave();
    }

    // The panel shows its frames as pictures of its own: the window stays a
    // plain raster window (no OpenGL composition of every widget at every
    // frame), and a frame repaints the panel, not the widgets around it.
    void framesRepaintOnlyThePanel()
    {
        QCOMPARE(window->windowHandle()->surfaceType(), QSurface::RasterSurface);
        PaintWatch panelPaints;
        PaintWatch around;
        panel->installEventFilter(&panelPaints);
        for (QWidget *other : {window->centralWidget(), dock->widget(), static_cast<QWidget *>(dock)})
            other->installEventFilter(&around);
        for (int step = 0; step < 20; ++step) {
            panel->setLevels(step % 2, 1 - step % 2);
            QTest::qWait(30);
        }
        panel->removeEventFilter(&panelPaints);
        for (QWidget *other : {window->centralWidget(), dock->widget(), static_cast<QWidget *>(dock)})
            other->removeEventFilter(&around);
        QVERIFY(panelPaints.paints >= 5);
        QCOMPARE(around.paints, 0);
        panel->setLevels(0, 0);
    }

    // However often a frame is asked for, frames come no faster than the
    // screen's refresh.
    void framesAreHeldToTheRefreshRate()
    {
        const qreal rate = panel->screen()->refreshRate() >= 1 ? panel->screen()->refreshRate() : 60;
        QTimer asker;
        connect(&asker, &QTimer::timeout, panel, &NGLWidget::requestFrame);
        asker.start(1);
        QTest::qWait(100);
        PaintWatch watch;
        panel->installEventFilter(&watch);
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::qWait(1000);
        panel->removeEventFilter(&watch);
        asker.stop();
        const double allowed = rate * double(elapsed.elapsed()) / 1000 + 2;
        QVERIFY2(watch.paints <= allowed, qPrintable(QStringLiteral("%1 frames").arg(watch.paints)));
        QVERIFY2(watch.paints >= 10, qPrintable(QStringLiteral("%1 frames").arg(watch.paints)));
    }

    // The play head from an image of the resources, or a gradient.
    void playHeadFromImageOrGradient()
    {
        panel->setHotSpotTexture(QStringLiteral(":/images/cursor.png"));
        panel->setWavePoint(10, 20000);
        panel->setProgress(0.5f, 1000, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(panel->waveBar.value() - 0.5f) < 0.01f, 10000);
        QTest::qWait(50);
        const QImage withImage = frame();
        panel->setHotSpotTexture(QStringLiteral(
            "qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 rgba(0, 255, 0, 255), "
            "stop:1 rgba(0, 255, 0, 255))"));
        QTest::qWait(50);
        const QImage withGradient = frame();
        const QColor head = withGradient.pixelColor(200, 122);
        QVERIFY2(head.green() > 200 && head.red() < 60, qPrintable(head.name()));
        QVERIFY(withImage.pixelColor(200, 122) != head);
        panel->waveBar.clearWave();
        panel->setProgress(-1, 0, nullptr);
    }
};

QTEST_MAIN(TestVisWidgetGl)
#include "tst_viswidgetgl.moc"
