// The frame time of the panel's busiest instruments, a 1,000-pixel waveform
// bar (2,001 points) and two level meters, drawn by the items, against a bare
// GL loop that draws the same vertex array and quads with the same textures
// in the same context; best of five rounds each, every frame finished with
// glFinish.
//
//   bench_instruments [frames per round, default 300]
#include "player/gradient.h"
#include "player/instrumentview.h"
#include "player/nglwidget.h"
#include "player/rectbaritem.h"
#include "player/wavebaritem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The items and the bare loop's textures are both made from these strings, so a change here alters
// both sides alike.
const QString meterGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0.5, y1:1.0, x2:0.5, y2:0, stop:0 rgba(0, 151, 0, 255), stop:0.536723 rgba(0, "
    "202, 20, 255), stop:0.745763 rgba(255, 221, 29, 255), stop:1 rgba(255, 0, 0, 255));");
const QString waveGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0.5, y1:0, x2:0.5, y2:1, stop:0 rgba(20, 70, 120, 255), stop:0.5 rgba(4, 18, "
    "44, 255), stop:1 rgba(20, 70, 120, 255));");
const QString markerGradient = QStringLiteral(
    "qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0.07 rgba(255, 255, 240, 255), "
    "stop:0.2 rgba(120, 230, 250, 140), stop:1 rgba(72, 200, 226, 0));");

constexpr int panelWidth = 1010;
constexpr int panelHeight = 140;

// The panel's drawing set-up without its own drawing: the benchmark draws
// between makeCurrent and doneCurrent.
class Panel : public NGLWidget
{
public:
    Panel()
        : NGLWidget(nullptr)
    {
        resize(panelWidth, panelHeight);
    }

protected:
    void resizeGL(int width, int height) override
    {
        setViewSize(width, height);
        // The cast keeps the fraction: 1010 by 140 gives about 7.21, where an integer division
        // would give 7.
        aspectFactor = float(width) / height;
    }
};

// The second texture coordinate runs from 0 at the top edge to 1 at the bottom, opposite to the
// vertex coordinate. The current colour tints the texture, so callers set it first.
void quad(float left, float bottom, float right, float top)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(left, bottom);
    glTexCoord2f(1, 1);
    glVertex2f(right, bottom);
    glTexCoord2f(1, 0);
    glVertex2f(right, top);
    glTexCoord2f(0, 0);
    glVertex2f(left, top);
    glEnd();
}

// Holds both versions of the picture. animate() moves the items, and drawBare() reads their
// positions and values, so the two drawings show the same state; build() must have run before
// either.
struct Scene
{
    RectBarItem meters[2];
    WaveBarItem wave;
    // The same drawing for the bare loop.
    GLuint meterBack = 0, meterFill = 0, meterOverlay = 0, waveBack = 0, waveFill = 0, marker = 0;
    std::vector<float> points;

    // Uploads textures, so the panel's context must be current.
    void build(Panel &panel)
    {
        for (int i = 0; i < 2; ++i) {
            RectBarItem &meter = meters[i];
            meter.setBackground(gradientImage(meterGradient), &panel, QSize(25, 100));
            meter.loadOverlay(QStringLiteral(":/images/peekbar.png"), &panel, QSize(25, 100));
            meter.setFillImage(colorImage(QColor(10, 26, 46)), &panel);
            meter.setPos(0.65f, 0.98f);
            // The 25-pixel meters start at x = 955 and 981, which leaves one pixel between them
            // and ends the second at 1006, within the panel's 1010.
            meter.setPixelPos(panelWidth - 55 + 26 * i, -1);
            meter.setDirection(RectBarItem::FromTop);
        }
        wave.setBackgroundGradient(waveGradient, &panel);
        wave.setHotSpot(markerGradient, &panel);
        wave.setFillImage(colorImage(QColor(0, 0, 0, 100)), &panel);
        wave.hasBorder = true;
        wave.setPixelPos(5, 108);
        // The bar takes 1000 of the 1010 pixels across and 0.2 of the height. drawBare() repeats
        // both numbers, so they have to be changed together.
        wave.setup(1000.0f / panelWidth, 0.2f);
        // The fixed seed gives the same waveform in every run. bounded(65535) yields 0 to 65534,
        // so the samples lie between -32767 and 32767.
        QRandomGenerator random(3);
        for (int i = 0; i < wave.pointCount(); ++i)
            wave.setWavePoint(i, int(random.bounded(65535)) - 32767, 0);
        // The points are read back from the item after its setup, so the bare loop draws the
        // item's own coordinates and need not work them out.
        for (int i = 0; i < wave.pointCount(); ++i) {
            points.push_back(float(wave.point(i).x()));
            points.push_back(float(wave.point(i).y()));
        }

        meterBack = panel.bindTexture(gradientImage(meterGradient), NGLWidget::LinearFilteringBindOption);
        meterOverlay = panel.bindTexture(QImage(QStringLiteral(":/images/peekbar.png")),
                                         NGLWidget::LinearFilteringBindOption);
        meterFill = panel.bindTexture(colorImage(QColor(10, 26, 46)));
        waveBack = panel.bindTexture(gradientImage(waveGradient), NGLWidget::LinearFilteringBindOption);
        waveFill = panel.bindTexture(colorImage(QColor(0, 0, 0, 100)));
        marker = panel.bindTexture(gradientImage(markerGradient), NGLWidget::LinearFilteringBindOption);
    }

    void animate(float level)
    {
        for (RectBarItem &meter : meters) {
            // The meters hang from the top and cover the gradient, so they get the complement: a
            // level of 0.75 asks for a cover of 0.25.
            meter.setTarget(1 - level);
            meter.animate();
        }
        wave.setTarget(level);
        wave.animate();
    }

    void drawItems()
    {
        setProjection(1);
        glEnable(GL_BLEND);
        meters[0].draw();
        meters[1].draw();
        // Sets the blending anew for the waveform, whatever mode the meters left behind.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        wave.draw();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }

    void drawBare()
    {
        setProjection(1);
        for (const RectBarItem &meter : meters) {
            const float x = meter.pos().x();
            const float y = meter.pos().y();
            const float w = 25.0f / viewWidth;
            const float h = 100.0f / viewHeight;
            const float v = meter.value();
            glDisable(GL_BLEND);
            glColor4f(1, 1, 1, 1);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, meterBack);
            quad(x, y - h, x + w, y);
            glBindTexture(GL_TEXTURE_2D, meterFill);
            // The fill hides the gradient from the top down: at v = 0.25 it covers the upper 25 of
            // 100 pixels, and the lower 75 stay visible as the level.
            quad(x, y - v * h, x + w, y);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // The overlay fades with the level but never vanishes: v = 0 gives an alpha of 0.375,
            // v = 1 gives 1.
            glColor4f(1, 1, 1, (v + 0.6f) / 1.6f);
            glBindTexture(GL_TEXTURE_2D, meterOverlay);
            quad(x, y - h, x + w, y);
        }
        const float x = wave.pos().x();
        const float y = wave.pos().y();
        const float w = 1000.0f / viewWidth;
        const float h = 0.2f;
        const float v = wave.value();
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, waveBack);
        quad(x, y - h, x + w, y);
        glDisable(GL_TEXTURE_2D);
        glLineWidth(1.5f);
        glColor4ub(255, 255, 255, 255);
        glEnableClientState(GL_VERTEX_ARRAY);
        // A stride of 0 means tightly packed x, y pairs, hence half as many vertices as floats. GL
        // reads the vector's memory while drawing, so points must not change between these two
        // calls.
        glVertexPointer(2, GL_FLOAT, 0, points.data());
        glDrawArrays(GL_LINE_STRIP, 0, GLsizei(points.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
        // The played part is darkened: with an alpha of 100 out of 255, what lies below keeps
        // about 61 % of its colour.
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, waveFill);
        quad(x, y - h, x + v * w, y);
        // Half the marker's width, converted so that it looks square: 0.2 of 140 pixels is 28, and
        // 28 / 1010 / 2 is about 0.0139, or 14 pixels to each side.
        const float d = h * viewHeight / viewWidth / 2;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, marker);
        quad(x + v * w - d, y - h, x + v * w + d, y);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        // This strip draws the left and top edges, the next one the right and bottom. Texturing is
        // off by now, so the lines take the plain current colour.
        glBegin(GL_LINE_STRIP);
        glVertex2f(x, y - h);
        glVertex2f(x, y);
        glVertex2f(x + w, y);
        glEnd();
        glBegin(GL_LINE_STRIP);
        glVertex2f(x + w, y);
        glVertex2f(x + w, y - h);
        glVertex2f(x, y - h);
        glEnd();
    }
};

// Animation, clearing, makeFrameOpaque() and glFinish() are timed for both sides, so the ratio
// compares whole frames and not the drawing calls alone.
double bestFrameMs(int frames, Scene &scene, const std::function<void()> &draw)
{
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (int frame = 0; frame < frames; ++frame) {
            // The level climbs from 0 to 0.99 and starts over every 100 frames, so 300 frames make
            // three sweeps.
            scene.animate(float(frame % 100) / 100);
            glClearColor(0.04f, 0.1f, 0.18f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            draw();
            makeFrameOpaque();
            // Waits until the frame is really drawn; without it the clock would mostly measure how
            // fast commands are queued.
            glFinish();
        }
        best = std::min(best, clock.nsecsElapsed() / 1e6 / frames);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    // The format has to be set before the panel's context is created.
    NGLWidget::setDefaultSurfaceFormat();
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 300;

    Panel panel;
    panel.show();
    QElapsedTimer waiting;
    waiting.start();
    // The context appears only once events have been handled after show(), so they are pumped here
    // for at most five seconds.
    while (!panel.isValid() && waiting.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!panel.isValid()) {
        std::fprintf(stderr, "no OpenGL context on this display\n");
        return 1;
    }
    // The GL calls from here to doneCurrent() depend on this context, glGetString() included.
    panel.makeCurrent();
    glViewport(0, 0, panelWidth, panelHeight);
    Scene scene;
    scene.build(panel);

    // 300 frames give rounds of 61 here, and the + 1 leaves at least one frame when fewer than
    // five are asked for. The results are dropped.
    bestFrameMs(frames / 5 + 1, scene, [&] { scene.drawItems(); });  // warm up both paths
    bestFrameMs(frames / 5 + 1, scene, [&] { scene.drawBare(); });
    const double items = bestFrameMs(frames, scene, [&] { scene.drawItems(); });
    const double bare = bestFrameMs(frames, scene, [&] { scene.drawBare(); });
    const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    std::printf("renderer: %s\n", renderer ? renderer : "unknown");
    panel.doneCurrent();

    std::printf("instruments_frame: %.3f ms\n", items);
    std::printf("bare_gl_frame: %.3f ms\n", bare);
    std::printf("instruments_vs_bare: %.2f x\n", items / bare);
    return 0;
}
