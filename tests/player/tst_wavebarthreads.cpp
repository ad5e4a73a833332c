#include "glcanvas.h"

#include "player/gradient.h"
#include "player/instrumentview.h"
#include "player/wavebaritem.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// The waveform scan writes the bar's points on its own thread while the GUI
// thread moves, rebuilds, steps and draws the bar (a ThreadSanitizer test).
class TestWaveBarThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NGLWidget::setDefaultSurfaceFormat();
        if (!GlCanvas::contextAvailable())
            QSKIP("no OpenGL context can be made on this display");
    }

    void scanWritesWhileTheBarIsDrawn()
    {
        QWidget window;
        window.resize(400, 140);
        GlCanvas canvas(&window);
        canvas.setGeometry(0, 0, 400, 140);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        WaveBarItem bar;
        bar.setBackgroundGradient(QStringLiteral("qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
                                                 "stop:0 rgba(40, 40, 90, 255), stop:1 rgba(10, 10, 30, 255))"),
                                  &canvas);
        bar.setFillImage(colorImage(QColor(0, 0, 0, 100)), &canvas);
        bar.setHotSpot(QStringLiteral(":/images/cursor.png"), &canvas);
        bar.setPixelPos(5, 108);
        bar.setup(0.96f, 0.2f);
        bar.setTarget(0.5f);
        canvas.paint = [&] { bar.draw(); };

        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        std::thread scan([&] {
            for (int round = 0; !stop; ++round) {
                const int count = bar.pointCount();
                for (int i = -1; i <= count + 1; ++i)
                    bar.setWavePoint(i, (i * 977 + round) % 65535 - 32767, 0);
                if (round % 5 == 0)
                    bar.clearWave();
                written += count;
                // The scan paces itself too; without a pause here the lock
                // would hardly ever be free for the drawing.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

        QElapsedTimer clock;
        clock.start();
        int frames = 0;
        // A count of frames, not a time: a loaded machine under ThreadSanitizer
        // draws only a few frames a second.
        while ((frames < 12 || written.load() == 0) && clock.elapsed() < 120000) {
            const int width = 300 + (frames % 3) * 100;
            setViewSize(width, 140);
            if (frames % 7 == 0)
                bar.setup(0.96f, 0.2f);
            else
                bar.relayout(0.96f, 0.2f);
            bar.animate();
            canvas.render();
            ++frames;
        }
        stop = true;
        scan.join();

        QVERIFY(frames >= 12);
        QVERIFY(written.load() > 0);
        const int count = bar.pointCount();
        QVERIFY(count >= 2 * 300 * 0.96 && count <= 2 * 500 * 0.96 + 1);
        for (int i = 0; i < count; ++i) {
            const QPointF point = bar.point(i);
            QVERIFY(std::isfinite(point.x()) && std::isfinite(point.y()));
        }
    }
};

QTEST_MAIN(TestWaveBarThreads)
#include "tst_wavebarthreads.moc"
