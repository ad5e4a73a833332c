// What playing costs: the main window shown on a display (Xvfb with Mesa's
// software OpenGL will do), a generated MP3 of four minutes played on the
// sound output the environment names (CORVESSA_AUDIO_OUTPUT=null), and the
// CPU time of the whole process over wall time, in percent of one core:
// while the track plays with the instrument panel shown, while it plays with
// the panel hidden, and while the player stands stopped (from 10 s after
// the stop, when the panel has come to rest). Beside it the same
// window without the panel: a second run of this program in which OpenGL is
// switched off, so the panel never joins the window (as on a machine without
// OpenGL). While playing and while stopped it also counts the paint events
// a second: the panel's frames, and those of every other widget (the busiest
// named).
//
//   bench_playingcpu [seconds playing, default 120] [--shots <folder>]
//
// The other phases take a quarter of that each, at least 10 seconds. With
// --shots the panel is saved as the screen shows it, at the end of the
// playing and of the stopped phase (playing.png, stopped.png).
#include "mainwindowfixture.h"

#include "app/corvessa.h"
#include "player/nglwidget.h"
#include "player/player.h"
#include "player/viswidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const char *const withoutPanelArgument = "--without-panel";
const char *const shotsArgument = "--shots";

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Percent of one core over the next `seconds`, with the event loop running.
double cpuShare(int seconds)
{
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuSeconds();
    QTest::qWait(seconds * 1000);
    return 100 * (processCpuSeconds() - before) / (wall.nsecsElapsed() / 1e9);
}

// Paint events per widget, application-wide; a widget named by its class
// and object name when its paint comes (it may be gone at the end).
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(const QObject *panel)
        : panel(panel)
    {
    }

    void print(double seconds) const
    {
        int otherPaints = 0;
        QList<std::pair<int, QString>> busiest;
        for (auto it = others.cbegin(); it != others.cend(); ++it) {
            otherPaints += it.value();
            busiest.append({it.value(), it.key()});
        }
        std::sort(busiest.begin(), busiest.end(), std::greater<>());
        std::printf("panel_frames: %.1f /s\n", panelPaints / seconds);
        std::printf("other_paints: %.1f /s\n", otherPaints / seconds);
        for (qsizetype i = 0; i < std::min<qsizetype>(busiest.size(), 8); ++i)
            std::printf("  %s: %.1f /s\n", qPrintable(busiest.at(i).second), busiest.at(i).first / seconds);
        std::fflush(stdout);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == panel)
            ++panelPaints;
        else
            ++others[nameOf(watched)];
        return false;
    }

private:
    static QString nameOf(const QObject *widget)
    {
        QString name = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('/') + widget->objectName();
        if (const QObject *parent = widget->parent())
            name += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className()) + QLatin1Char('/')
                  + parent->objectName();
        return name;
    }

    const QObject *panel;
    int panelPaints = 0;
    QHash<QString, int> others;
};

// Pink noise whose loudness swings twice a second: the meters and the
// waveform move as with music.
bool makeTrack(const QString &path)
{
    const QStringList arguments = {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                   QStringLiteral("-c"), QStringLiteral("2"),  QStringLiteral("-C"),
                                   QStringLiteral("192"), path, QStringLiteral("synth"), QStringLiteral("240"),
                                   QStringLiteral("pinknoise"), QStringLiteral("tremolo"), QStringLiteral("2"),
                                   QStringLiteral("80"), QStringLiteral("vol"), QStringLiteral("0.5")};
    return QProcess::execute(QStringLiteral("sox"), arguments) == 0;
}

void print(const char *name, double percent)
{
    std::printf("%s: %.1f %%\n", name, percent);
    std::fflush(stdout);
}

// What the screen shows where the panel is.
void saveShot(const QWidget *panel, const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return;
    const QPoint origin = panel->mapToGlobal(QPoint(0, 0));
    const QPixmap shot = panel->screen()->grabWindow(0, origin.x(), origin.y(), panel->width(), panel->height());
    if (!shot.save(QDir(folder).filePath(name)))
        std::fprintf(stderr, "the picture %s could not be saved\n", qPrintable(name));
}

int measure(int playingSeconds, bool withoutPanel, const QString &shots)
{
    QTemporaryDir folder;
    const QString track = folder.filePath(QStringLiteral("noise.mp3"));
    if (!makeTrack(track)) {
        std::fprintf(stderr, "sox could not make the track\n");
        return 1;
    }
    MainWindowFixture fixture;
    if (!fixture.start()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    Corvessa *window = fixture.window();
    Player *player = window->player;
    window->resize(1280, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "no window could be shown\n");
        return 1;
    }
    VisWidget *panel = player->visWidget;
    if (withoutPanel == (panel->parentWidget() != nullptr)) {
        std::fprintf(stderr, withoutPanel ? "the panel joined the window\n" : "the panel stayed out of the window\n");
        return 1;
    }
    window->openFile(track);
    if (!QTest::qWaitFor([&] { return player->isPlaying(); }, 10000)) {
        std::fprintf(stderr, "the track did not play\n");
        return 1;
    }
    const int otherSeconds = std::max(10, playingSeconds / 4);
    QTest::qWait(3000);
    PaintCounter counter(panel);
    qApp->installEventFilter(&counter);
    print(withoutPanel ? "playing_without_panel" : "playing", cpuShare(playingSeconds));
    qApp->removeEventFilter(&counter);
    counter.print(playingSeconds);
    if (!withoutPanel) {
        saveShot(panel, shots, QStringLiteral("playing.png"));
        panel->setPanelVisible(false);
        QTest::qWait(1000);
        print("playing_panel_hidden", cpuShare(otherSeconds));
        panel->setPanelVisible(true);
    }
    // The clock's hands and the knob glide to their places after a stop.
    player->findChild<QPushButton *>(QStringLiteral("pbStop"))->click();
    QTest::qWait(10000);
    if (player->isPlaying()) {
        std::fprintf(stderr, "the player did not stop\n");
        return 1;
    }
    PaintCounter stoppedCounter(panel);
    qApp->installEventFilter(&stoppedCounter);
    print(withoutPanel ? "stopped_without_panel" : "stopped", cpuShare(otherSeconds));
    qApp->removeEventFilter(&stoppedCounter);
    stoppedCounter.print(otherSeconds);
    if (!withoutPanel)
        saveShot(panel, shots, QStringLiteral("stopped.png"));
    return 0;
}

// The same measurement in a process of its own without OpenGL.
int measureWithoutPanel(const char *program, int playingSeconds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QString::fromLocal8Bit(program),
              {QString::number(playingSeconds), QString::fromLatin1(withoutPanelArgument)});
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit)
        return 1;
    return run.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    const bool withoutPanel = argc > 2 && std::strcmp(argv[2], withoutPanelArgument) == 0;
    const QString shots = argc > 3 && std::strcmp(argv[2], shotsArgument) == 0 ? QString::fromLocal8Bit(argv[3])
                                                                               : QString();
    const int playingSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    NGLWidget::setDefaultSurfaceFormat();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = measure(playingSeconds, withoutPanel, shots);
    }
    if (withoutPanel || result != 0)
        return result;
    return measureWithoutPanel(argv[0], playingSeconds);
}
