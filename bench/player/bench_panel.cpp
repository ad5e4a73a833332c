// The instrument panel as the player shows it, 400 × 140 pixels: the CPU
// time of this process while the panel animates on its own 10 ms timer, once
// settled (nothing playing) and once with meters and position moving at every
// step as while a track plays, against a bare QOpenGLWidget that draws as many textured quads of the same
// sizes on a 10 ms timer, for the same time in the same run. Then a cover of
// 5000 × 5000 pixels stored in an MP3 file, shown on the panel, against a
// bare decode and scale of the same picture bytes.
//
//   bench_panel [seconds per run, default 10]
#include "player/nglwidget.h"
#include "player/viswidget.h"

#include "audiofixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QOpenGLWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr QSize panelSize(400, 140);

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The quads the panel draws in a frame, as pixel rectangles: two covers'
// worth (one drawn), the clock's face, red face and two hands, the knob's
// scale and knob, two meters of background, fill and overlay, and the wave
// bar's background, played part and play head.
const QList<QRect> panelQuads = {
    {5, 3, 100, 100},    {115, 3, 100, 100}, {115, 3, 100, 100}, {160, 20, 10, 66},  {160, 28, 10, 50},
    {225, 3, 100, 100},  {225, 3, 100, 100}, {345, 3, 25, 100},  {345, 3, 25, 50},   {345, 3, 25, 100},
    {371, 3, 25, 100},   {371, 3, 25, 50},   {371, 3, 25, 100},  {5, 108, 390, 28},  {5, 108, 195, 28},
    {186, 108, 28, 28},
};

class BarePanel : public QOpenGLWidget
{
public:
    BarePanel()
    {
        resize(panelSize);
        connect(&timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer.start(10);
    }

protected:
    void initializeGL() override
    {
        QImage image(100, 100, QImage::Format_RGBA8888);
        image.fill(QColor(200, 120, 40, 200));
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 100, 100, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
    }

    void paintGL() override
    {
        glClearColor(0.1f, 0.1f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, panelSize.width(), panelSize.height(), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        for (const QRect &r : panelQuads) {
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2i(r.left(), r.top());
            glTexCoord2f(1, 0);
            glVertex2i(r.right(), r.top());
            glTexCoord2f(1, 1);
            glVertex2i(r.right(), r.bottom());
            glTexCoord2f(0, 1);
            glVertex2i(r.left(), r.bottom());
            glEnd();
        }
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }

private:
    QTimer timer;
    GLuint texture = 0;
};

// Levels and position change at every step, as a playing track's do.
class PlayingFeed : public QObject
{
public:
    explicit PlayingFeed(VisWidget *panel)
        : panel(panel)
    {
        connect(&timer, &QTimer::timeout, this, [this] { step(); });
        timer.start(10);
    }

private:
    void step()
    {
        ++steps;
        const float swing = float(steps % 50) / 50.0f;
        panel->setProgress(float(steps % 6000) / 6000.0f, steps * 10, nullptr);
        panel->setLevels(0.3f + 0.6f * swing, 0.9f - 0.6f * swing);
    }

    VisWidget *panel;
    QTimer timer;
    int steps = 0;
};

double cpuWhileShown(QWidget &widget, int seconds)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return -1;
    QTest::qWait(500);
    const double before = processCpuSeconds();
    QTest::qWait(seconds * 1000);
    const double used = processCpuSeconds() - before;
    widget.hide();
    return used;
}

QByteArray hugeJpeg()
{
    QImage image(5000, 5000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QLinearGradient(0, 0, 5000, 5000));
    for (int i = 0; i < 50; ++i)
        painter.fillRect(i * 100, i * 90, 400, 300, QColor::fromHsv(i * 7, 200, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

bool writeCover(const QString &path, const QByteArray &jpeg)
{
    if (!QFile::copy(AudioFixtures::path(QStringLiteral("tango.mp3")), path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setMimeType("image/jpeg");
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setPicture(TagLib::ByteVector(jpeg.constData(), uint(jpeg.size())));
    file.ID3v2Tag(true)->addFrame(frame);
    return file.save();
}

template<typename Work>
double bestMs(Work work)
{
    double best = 1e12;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    NGLWidget::setDefaultSurfaceFormat();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    QWidget host;
    host.resize(panelSize);
    auto *panel = new VisWidget(&host);
    panel->setGeometry(QRect(QPoint(), panelSize));
    panel->setDefaultAlbumImage(QStringLiteral(":/images/corvessa196.png"));
    panel->volumeKnob.setValue(0.7f);
    panel->setRemainingSeconds(5400);
    panel->setProgress(0.4f, 0, nullptr);
    for (int i = 0; i < panel->wavePointCount(); ++i)
        panel->setWavePoint(i, (i * 7919) % 60000 - 30000);
    const double panelCpu = cpuWhileShown(host, seconds);
    double playingCpu = 0;
    {
        const PlayingFeed feed(panel);
        playingCpu = cpuWhileShown(host, seconds);
    }

    BarePanel bare;
    const double bareCpu = cpuWhileShown(bare, seconds);
    if (panelCpu < 0 || playingCpu < 0 || bareCpu <= 0) {
        std::fprintf(stderr, "no window could be shown\n");
        return 1;
    }
    std::printf("panel_cpu: %.2f s in %d s\n", panelCpu, seconds);
    std::printf("bare_gl_cpu: %.2f s in %d s\n", bareCpu, seconds);
    std::printf("panel_vs_bare: %.2f x\n", panelCpu / bareCpu);
    std::printf("playing_panel_cpu: %.2f s in %d s\n", playingCpu, seconds);
    std::printf("playing_panel_vs_bare: %.2f x\n", playingCpu / bareCpu);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("huge-cover.mp3"));
    const QByteArray jpeg = hugeJpeg();
    if (!writeCover(path, jpeg)) {
        std::fprintf(stderr, "the cover could not be written\n");
        return 1;
    }
    const double coverMs = bestMs([&] { panel->showCoverOf(path); });
    const double bareMs = bestMs([&] {
        QImage image = QImage::fromData(jpeg);
        image = image.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    std::printf("cover_5000: %.1f ms\n", coverMs);
    std::printf("bare_load_and_scale: %.1f ms\n", bareMs);
    std::printf("cover_vs_bare: %.2f x\n", coverMs / bareMs);
    return 0;
}
