// Shows the drawn instruments of the player's panel on their own, laid out
// as the panel lays them out, in the Ocean Night colours: the clock counting
// down the time left (an hour and two minutes at the start), the volume knob
// turned with the mouse, two level meters fed by a made-up signal at the
// knob's volume, and the waveform bar of a made-up track, whose waveform a
// scan thread writes point by point and whose marker follows a click on the
// bar.
// Usage: corvessa_instrumentdemo [--grab <picture file>]

#include "player/dialknob.h"
#include "player/gradient.h"
#include "player/instrumentview.h"
#include "player/nglwidget.h"
#include "player/rectbaritem.h"
#include "player/remclock.h"
#include "player/wavebaritem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Runs from y 1 to y 0, so stop 0 is the bottom: blue below, red at the top.
const QString meterGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0.5, y1:1, x2:0.5, y2:0, stop:0 rgba(0, 120, 170, 255), stop:0.55 rgba(40, "
    "210, 220, 255), stop:0.8 rgba(250, 230, 120, 255), stop:1 rgba(255, 70, 50, 255));");
const QString waveGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0.5, y1:0, x2:0.5, y2:1, stop:0 rgba(20, 70, 120, 255), stop:0.5 rgba(4, 18, "
    "44, 255), stop:1 rgba(20, 70, 120, 255));");
// Alpha falls from 255 through 140 to 0, so the marker fades out towards its rim and has no hard
// edge.
const QString markerGradient = QStringLiteral(
    "qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0.07 rgba(255, 255, 240, 255), "
    "stop:0.2 rgba(120, 230, 250, 140), stop:1 rgba(72, 200, 226, 0));");
const QColor panelColour(10, 26, 46);
const QColor fanColour(72, 200, 226, 150);
const QColor glowColour(72, 200, 226);
constexpr float startSeconds = 62 * 60;

QImage resourceImage(const QString &name, QSize size)
{
    return QImage(QStringLiteral(":/images/") + name)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The loudness of the made-up track at a fraction of its length: phrases
// that swell and fall, quieter at the start and the end.
double loudness(double fraction)
{
    // The phrase swings between 0.55 and 1. The ends factor climbs from 0 to 1 over the first
    // twelfth of the track and falls likewise over the last, so at 0.04 it is 0.48 and at 0.5 it
    // is 1. The result stays within 0 and 1, which the sample and meter sums rely on.
    const double phrase = 0.55 + 0.45 * std::abs(std::sin(fraction * 23));
    const double ends = std::min(1.0, std::min(fraction, 1 - fraction) * 12);
    return phrase * ends;
}

// The timer's step sets targets and moves the items on, paintGL draws them, and mouse events go to
// the bar and the knob, all on the GUI thread. The scan thread touches only the waveform bar and
// the stop flag.
class InstrumentDemo : public NGLWidget
{
public:
    InstrumentDemo()
        : NGLWidget(nullptr)
    {
        setWindowTitle(QStringLiteral("Corvessa instruments"));
        resize(400, 140);
        setViewSize(400, 140);
        for (RectBarItem *meter : {&leftMeter, &rightMeter}) {
            meter->setBackground(gradientImage(meterGradient), this, QSize(25, 100));
            meter->loadOverlay(QStringLiteral(":/images/peekbar.png"), this, QSize(25, 100));
            meter->setFillImage(colorImage(panelColour), this);
            meter->setPos(0.65f, 0.98f);
            meter->setDirection(RectBarItem::FromTop);
            meter->riseSpeed = 0.1f;
            meter->fallSpeed = 0.5f;
        }
        clock.setPos(0.35f, 0.98f);
        clock.hasBorder = true;
        clock.riseSpeed = 0.01f;
        clock.fallSpeed = 0.007f;
        clock.setImage(resourceImage(QStringLiteral("zf2_w.png"), QSize(100, 100)), this, QSize(100, 100));
        clock.setHandImage(resourceImage(QStringLiteral("zeiger3.png"), QSize(50, 50)), this, true);
        clock.setRedFace(resourceImage(QStringLiteral("zf2_r.png"), QSize(100, 100)), this);
        clock.setFanColor(fanColour);

        knob.setPos(0.65f, 0.98f);
        knob.riseSpeed = 0.01f;
        knob.fallSpeed = 0.01f;
        knob.setGlowColor(glowColour);
        knob.loadImage(QStringLiteral(":/images/rotscale_b.png"), this, QSize(100, 100));
        knob.setKnobImage(QImage(QStringLiteral(":/images/volknob.png")), this, QSize(100, 100));
        knob.startFade(true);
        knob.setValue(0.6f);
        // Connected after setValue, so a signal sent inside that call is not seen: volume stays 0,
        // and the meters silent, until the knob next reports a value.
        QObject::connect(&knob, &DialKnob::signal_dialValueChanged, this, [this](float value) { volume = value; });

        waveBar.hasBorder = true;
        waveBar.lineColor = QColor(220, 248, 255);
        waveBar.setBackgroundGradient(waveGradient, this);
        waveBar.setHotSpot(markerGradient, this);
        waveBar.setFillImage(colorImage(QColor(0, 0, 0, 100)), this);
        waveBar.setPixelPos(5, 108);
        waveBar.setup(0.96f, 0.2f);
        QObject::connect(&waveBar, &WaveBarItem::signal_wbPosChanged, this, [this](float fraction) {
            playedFraction = fraction;
        });

        QObject::connect(&timer, &QTimer::timeout, this, [this] { step(); });
        timer.start(10);
        playing.start();
        // Started last, when setup has given the bar its size and the members the thread uses are
        // built.
        scan = std::thread([this] { scanWaveform(); });
    }

    ~InstrumentDemo() override
    {
        // The flag comes first so that the join is short, one point and one pause at most. Without
        // the join the thread would write into a destroyed bar, and destroying a thread that is
        // still joinable ends the program.
        stopScan = true;
        scan.join();
    }

protected:
    void resizeGL(int width, int height) override
    {
        setViewSize(width, height);
        aspectFactor = height > 0 ? float(width) / height : 0;
        const qreal ratio = devicePixelRatioF();
        // The viewport counts device pixels while the items are placed in widget pixels: at a
        // ratio of 1.5 a 400 by 140 widget gets 600 by 210.
        setViewportRect(0, 0, qRound(width * ratio), qRound(height * ratio));
        applyViewport(true);
        setProjection(1);
        // The meters keep their distance from the right edge, at 345 and 371 for a width of 400;
        // the other items keep theirs from the left.
        leftMeter.setPixelPos(width - 55, -1);
        rightMeter.setPixelPos(width - 29, -1);
        clock.setPixelPos(115, -1);
        knob.setPixelPos(225, -1);
        waveBar.setPixelPos(5, 108);
        waveBar.relayout(0.96f, 0.2f);
    }

    void paintGL() override
    {
        applyViewport(false);
        glClearColor(panelColour.redF(), panelColour.greenF(), panelColour.blueF(), 1);
        glClear(GL_COLOR_BUFFER_BIT);
        setProjection(1);
        glEnable(GL_BLEND);
        leftMeter.draw();
        rightMeter.draw();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        waveBar.draw();
        knob.draw();
        glDisable(GL_TEXTURE_2D);
        clock.draw();
        glDisable(GL_BLEND);
        // Blending changes the frame's alpha too: a source alpha of 0.5 over an opaque pixel
        // leaves 0.25 + 0.5 = 0.75. This therefore comes after the last item.
        makeFrameOpaque();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPointF unit = unitPoint(event);
        // The bar is asked first, and only a press it does not take reaches the knob.
        if (!waveBar.press(unit))
            knob.press(unit);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            knob.move(unitPoint(event));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        knob.buttonUp(unitPoint(event));
    }

private:
    QPointF unitPoint(const QMouseEvent *event) const
    {
        // Widget pixels become fractions of the widget's size, so x 200 of 400 is 0.5 at any
        // device pixel ratio.
        return QPointF(event->position().x() / width(), event->position().y() / height());
    }

    void step()
    {
        ++ticks;
        // At 10 ms a tick the whole track takes 20000 ticks, about 200 seconds, then starts again
        // from 0. Late ticks slow this position, but not the clock, which goes by elapsed time.
        playedFraction = std::fmod(playedFraction + 0.00005f, 1.0f);
        if (ticks % 10 == 0)
            waveBar.setTarget(playedFraction);
        const float left = std::max(0.0f, startSeconds - playing.elapsed() / 1000.0f);
        clock.setSeconds(left);
        clock.setBlinking(left > 0 && left < 15);
        const double level = loudness(playedFraction) * volume;
        auto *random = QRandomGenerator::global();
        // Targets run against the loudness: silence gives 1. At a level of 0.6 the random part
        // spreads them between 0.55 and 0.4.
        leftMeter.setTarget(float(1 - level * (0.75 + 0.25 * random->generateDouble())));
        rightMeter.setTarget(float(1 - level * (0.75 + 0.25 * random->generateDouble())));
        leftMeter.animate();
        rightMeter.animate();
        waveBar.animate();
        clock.animate();
        knob.animate();
        update();
    }

    // As the waveform scan does: two points a pixel, the peak above and below
    // the centre line, written from its own thread while the bar is drawn.
    void scanWaveform()
    {
        // The fixed seed gives the same random series in every run, and the generator belongs to
        // this thread alone.
        QRandomGenerator random(7);
        const int count = waveBar.pointCount();
        for (int i = 0; i < count && !stopScan; ++i) {
            const double peak = loudness(double(i) / count) * (0.6 + 0.4 * random.generateDouble());
            // Even points lie above the centre and odd ones below: a peak of 0.5 gives 16383 or
            // -16383. As the peak never exceeds 1, samples stay within 16 bits.
            const int sample = int(peak * 32767) * (i % 2 == 0 ? 1 : -1);
            waveBar.setWavePoint(i, sample, 0);
            // The pauses make the waveform grow visibly: 768 points would pause 12 times, at least
            // 24 ms.
            if (i % 64 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    RectBarItem leftMeter;
    RectBarItem rightMeter;
    WaveBarItem waveBar;
    RemClock clock;
    DialKnob knob;
    float volume = 0;
    QElapsedTimer playing;
    QTimer timer;
    int ticks = 0;
    float playedFraction = 0.3f;
    // Atomic, because the GUI thread sets it while the scan thread reads it.
    std::atomic<bool> stopScan{false};
    std::thread scan;
};

} // namespace

int main(int argc, char **argv)
{
    // Set before any window exists, since a context takes the default format when it is created.
    NGLWidget::setDefaultSurfaceFormat();
    QApplication application(argc, argv);
    InstrumentDemo demo;
    demo.show();
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype grab = arguments.indexOf(QStringLiteral("--grab"));
    // Index 0 is the program itself and -1 means not found; without a file name after the option
    // the demo simply stays open.
    if (grab > 0 && grab + 1 < arguments.size()) {
        const QString file = arguments.at(grab + 1);
        // Three seconds let the knob, the meters and the waveform get under way. The file name is
        // captured by copy because the lambda outlives this block.
        QTimer::singleShot(3000, &demo, [&demo, file] {
            const bool saved = demo.grabFramebuffer().save(file);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
