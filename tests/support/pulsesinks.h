#pragma once

// A private PulseAudio daemon with null sinks, reached the way the program
// reaches a sound card: PortAudio lists each sink as an ALSA pcm of its own
// name (of ALSA's pulse plugin, with a hint, so PortAudio lists it), and the
// program plays on the sink that pcm names. Each sink's monitor can be
// recorded with parec to see what reached it.
//
// Usage (one daemon per test program; make it before anything in the process
// opens PortAudio, since ALSA reads its configuration once):
//
//     PulseSinks sinks({"hall", "phones"});        // in initTestCase
//     if (!sinks.isRunning())
//         QSKIP(qPrintable(sinks.failure()));
//     // CORVESSA_AUDIO_OUTPUT is now unset: engines open real devices.
//     // AudioDevices::list() holds "hall" and "phones".
//     SinkRecorder recorder = sinks.record("hall"); // bounded wait for data
//     ... play ...
//     const Recording heard = recorder.stop();
//     const QList<Recording::Span> sounds = heard.sounds();   // split at 5 ms of silence
//     heard.seconds(sounds[0]), heard.frequency(sounds[0]), heard.level(sounds[0], 440)
//     sinks.unloadSink("hall"); sinks.loadSink("hall");      // a device that goes and comes back
//
// A sink taken away while another is there: the sound server moves the
// streams that played on it to the other one, where it may (the program's
// own streams it may not move: they end with the sink). unplugSink ends
// every stream of the sink with it, as with a card of the server's own.
//
// The daemon, its HOME, XDG_RUNTIME_DIR and ALSA configuration live in a
// temporary folder of their own, so tests run in parallel. The environment
// the fixture changed is given back when it ends; it stops the daemon it
// started (and only that one). Every wait is bounded.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// ALSA loads a plugin for each device PortAudio looks at and unloads it
// again; what such a plugin's libraries keep for the life of the process (the
// a52 plugin's codec libraries do) then shows as a leak from an unknown
// module, which no suppression can name. A test that opens PortAudio calls
// this first: the plugins are loaded once and stay. PulseSinks calls it.
void keepAlsaPluginsLoaded();

// 16-bit stereo frames at 44.1 kHz as recorded from a sink's monitor.
class Recording
{
public:
    static constexpr int rate = 44100;

    struct Span
    {
        qsizetype first = 0;    // frame of the first sample above the threshold
        qsizetype end = 0;      // one past the last such frame
    };

    explicit Recording(QByteArray pcm = QByteArray());

    qsizetype frames() const;
    double seconds() const { return double(frames()) / rate; }
    static double seconds(const Span &span) { return double(span.end - span.first) / rate; }
    static double milliseconds(qsizetype frames) { return 1000.0 * double(frames) / rate; }

    // The stretches of sound, split wherever both channels stay below the
    // threshold for at least minSilenceMs.
    QList<Span> sounds(int minSilenceMs = 5, int threshold = 64) const;
    // From positive zero crossings of the left channel.
    double frequency(const Span &span) const;
    // The amplitude of one frequency in the span (left channel, Goertzel),
    // as a share of full scale: 0.25 for a sine at a quarter of full scale.
    double level(const Span &span, double hz) const;
    // "0.512-6.512 s (6.000 s, 440.0 Hz)", one per span, for failure messages.
    QString describe(const QList<Span> &spans) const;
    // The largest absolute sample of both channels in the frames.
    int peak(qsizetype first, qsizetype end) const;

private:
    int sample(qsizetype frame, int channel) const;
    QByteArray pcm;
};

// parec on one sink's monitor, writing raw frames to a file.
class SinkRecorder
{
public:
    SinkRecorder() = default;
    SinkRecorder(SinkRecorder &&) = default;
    SinkRecorder &operator=(SinkRecorder &&) = default;
    ~SinkRecorder();

    bool isRecording() const;
    // What was recorded so far, the recorder still running.
    Recording soFar() const;
    Recording stop();

private:
    friend class PulseSinks;
    std::unique_ptr<QProcess> process;
    QString file;
};

class PulseSinks
{
public:
    explicit PulseSinks(const QStringList &sinkNames);
    ~PulseSinks();
    PulseSinks(const PulseSinks &) = delete;
    PulseSinks &operator=(const PulseSinks &) = delete;

    bool isRunning() const { return running; }
    // Why the daemon could not start, for QSKIP.
    QString failure() const { return failureText; }

    // Records the sink's monitor from now on; waits (bounded) until the
    // first frames arrive. Not recording when the sink is missing.
    SinkRecorder record(const QString &sinkName);

    // Takes the sink away (as an unplugged card) or brings it back under the
    // same name. False when pactl fails.
    bool unloadSink(const QString &sinkName);
    bool loadSink(const QString &sinkName);
    // Loads again every sink of the constructor that is not there.
    bool restoreSinks();
    // Takes the sink away and ends the streams that played on it, as the
    // server does with a card of its own that is unplugged (it does not move
    // them to another sink). False when pacmd fails.
    bool unplugSink(const QString &sinkName);

    // pactl with the daemon's environment; its standard output, or nothing
    // when it fails or takes over 10 s.
    std::optional<QByteArray> pactl(const QStringList &arguments) const;

    // A stereo MP3 holding a sine of the given frequency at a quarter of full
    // scale (sox and lame), in the fixture's folder; empty when they fail.
    QString toneMp3(const QString &name, int ms, int hz) const;

private:
    bool start(const QStringList &sinkNames);
    void stop();
    void setEnvironment(const char *name, const std::optional<QByteArray> &value);
    QProcessEnvironment daemonEnvironment() const;
    bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const;
    QString path(const QString &name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    bool running = false;
    QString failureText;
    qint64 daemonPid = 0;
    QStringList sinks;
    QMap<QString, int> sinkModules;
    QMap<QByteArray, std::optional<QByteArray>> savedEnvironment;
};
