/*
 * Runs a private PulseAudio daemon with null sinks, records what is played into them and analyses
 * the samples. PulseSinks points the process environment at a temporary folder, launches the
 * daemon and maps sink names to module indexes, which unloading, reloading and unplugging then
 * use. Its recorder has parec write a sink's monitor to a raw file and reads that back as a
 * Recording to be measured. The environment stays changed until the PulseSinks is destroyed, so
 * clients must start before that.
 */
#include "pulsesinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <dlfcn.h>

#include <cerrno>
#include <cmath>
#include <csignal>

namespace {

constexpr int toolTimeoutMs = 10000;
constexpr int daemonStopMs = 5000;
constexpr int firstFramesMs = 10000;

// Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
// belongs to another user. A pid of zero or less is refused because kill would address process
// groups.
bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool waitForExit(qint64 pid, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (processAlive(pid)) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Log tail for failure messages, put on one line: of five non-empty lines with a count of 3,
// mid(2) keeps the last three.
QString lastLines(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(qMax(0, lines.size() - count)).join(QLatin1String(" | "));
}

// One pcm per sink, with a hint: ALSA's device list (and so PortAudio's)
// shows only pcms that carry one.
QByteArray alsaConfiguration(const QStringList &sinkNames)
{
    QByteArray text;
    for (const QString &name : sinkNames) {
        const QByteArray sink = name.toUtf8();
        text += "pcm." + sink + " { type pulse device " + sink + " hint { show on description \"" + sink +
                "\" } }\n";
    }
    return text;
}

} // namespace

// Tries to load each ALSA plugin in the listed folders with RTLD_NODELETE, so that a later dlclose
// cannot unmap its code. The static initialiser makes this happen once per process.
void keepAlsaPluginsLoaded()
{
    static const bool loaded = [] {
        for (const char *folder : {"/usr/lib/x86_64-linux-gnu/alsa-lib", "/usr/lib64/alsa-lib", "/usr/lib/alsa-lib"}) {
            const QDir plugins(QLatin1String(folder), QStringLiteral("libasound_module_*.so"));
            for (const QString &plugin : plugins.entryList(QDir::Files))
                dlopen(QFile::encodeName(plugins.filePath(plugin)).constData(), RTLD_NOW | RTLD_NODELETE);
        }
        return true;
    }();
    Q_UNUSED(loaded);
}

// ---- Recording ---------------------------------------------------------------------------

Recording::Recording(QByteArray pcm)
    : pcm(std::move(pcm))
{
}

qsizetype Recording::frames() const
{
    return pcm.size() / 4;
}

// Samples are interleaved: frame 10 on channel 1 is value 21. The caller keeps frame below
// frames() and channel at 0 or 1.
int Recording::sample(qsizetype frame, int channel) const
{
    return reinterpret_cast<const qint16 *>(pcm.constData())[2 * frame + channel];
}

// The range is half open and clipped to the recording; an empty one gives 0.
int Recording::peak(qsizetype first, qsizetype end) const
{
    int largest = 0;
    for (qsizetype frame = qMax<qsizetype>(0, first); frame < qMin(end, frames()); ++frame)
        largest = qMax(largest, qMax(std::abs(sample(frame, 0)), std::abs(sample(frame, 1))));
    return largest;
}

// Groups loud frames into half-open spans; a frame is loud when either channel exceeds the
// threshold. Pauses shorter than minSilenceMs stay inside their span: with a rate of 44100 and 100
// ms, 4410 quiet frames split two sounds and 4409 do not.
QList<Recording::Span> Recording::sounds(int minSilenceMs, int threshold) const
{
    const qsizetype minSilence = qsizetype(rate) * minSilenceMs / 1000;
    QList<Span> spans;
    std::optional<Span> open;
    for (qsizetype frame = 0; frame < frames(); ++frame) {
        if (std::abs(sample(frame, 0)) <= threshold && std::abs(sample(frame, 1)) <= threshold)
            continue;
        if (open && frame - open->end >= minSilence) {
            spans.append(*open);
            open.reset();
        }
        if (!open)
            open = Span{frame, frame};
        open->end = frame + 1;
    }
    // The last span has no later loud frame to close it, so it is added here.
    if (open)
        spans.append(*open);
    return spans;
}

QString Recording::describe(const QList<Span> &spans) const
{
    QStringList texts;
    for (const Span &span : spans)
        texts << QStringLiteral("%1-%2 s (%3 s, %4 Hz)")
                     .arg(double(span.first) / rate, 0, 'f', 3)
                     .arg(double(span.end) / rate, 0, 'f', 3)
                     .arg(seconds(span), 0, 'f', 4)
                     .arg(frequency(span), 0, 'f', 1);
    return texts.join(QLatin1String(", "));
}

// Takes the pitch from rising zero crossings on the left channel, as whole periods over the time
// they took. At a rate of 44100, 441 crossings spread over 44000 frames are 440 periods, or 441
// Hz. Fewer than two crossings give 0.
double Recording::frequency(const Span &span) const
{
    double firstCrossing = -1;
    double lastCrossing = -1;
    int crossings = 0;
    for (qsizetype frame = span.first + 1; frame < span.end; ++frame) {
        const int before = sample(frame - 1, 0);
        const int now = sample(frame, 0);
        if (before >= 0 || now < 0)
            continue;
        // Linear interpolation between the two samples: going from -100 to 300, the crossing lies
        // a quarter of a frame after the earlier one.
        const double at = double(frame - 1) + double(-before) / double(now - before);
        if (firstCrossing < 0)
            firstCrossing = at;
        lastCrossing = at;
        ++crossings;
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (lastCrossing - firstCrossing);
}

// A Goertzel filter on the left channel, which finds the amplitude of one frequency without a full
// transform. A sine at hz with a peak of 16384 reads about 0.5 over many whole periods.
double Recording::level(const Span &span, double hz) const
{
    const qsizetype count = span.end - span.first;
    if (count <= 0)
        return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (qsizetype frame = span.first; frame < span.end; ++frame) {
        const double now = sample(frame, 0) / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = now;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2.0 * std::sqrt(qMax(0.0, power)) / double(count);
}

// ---- SinkRecorder ------------------------------------------------------------------------

SinkRecorder::~SinkRecorder()
{
    stop();
}

bool SinkRecorder::isRecording() const
{
    return process && process->state() == QProcess::Running;
}

Recording SinkRecorder::soFar() const
{
    QFile recorded(file);
    if (!recorded.open(QIODevice::ReadOnly))
        return Recording();
    QByteArray pcm = recorded.readAll();
    // The file may be read while parec is still writing, so the bytes of an unfinished frame are
    // dropped: 4099 become 4096.
    pcm.truncate(pcm.size() / 4 * 4);
    return Recording(std::move(pcm));
}

// Gives parec the chance to exit on its own before killing it, and reads the file only afterwards.
// A second call finds no process and returns an empty recording, so keep the first result; soFar
// can still read the file.
Recording SinkRecorder::stop()
{
    if (!process)
        return Recording();
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(toolTimeoutMs)) {
            process->kill();
            process->waitForFinished(toolTimeoutMs);
        }
    }
    process.reset();
    return soFar();
}

// ---- PulseSinks --------------------------------------------------------------------------

PulseSinks::PulseSinks(const QStringList &sinkNames)
    : sinks(sinkNames)
{
    // A start that fails late may already have launched the daemon, so it is stopped at once. The
    // changed environment stays until the destructor.
    running = start(sinkNames);
    if (!running)
        stop();
}

PulseSinks::~PulseSinks()
{
    stop();
    for (auto entry = savedEnvironment.cbegin(); entry != savedEnvironment.cend(); ++entry) {
        if (entry.value())
            qputenv(entry.key().constData(), *entry.value());
        else
            qunsetenv(entry.key().constData());
    }
}

void PulseSinks::setEnvironment(const char *name, const std::optional<QByteArray> &value)
{
    // Only the first change of a name saves the old value; saving again would record the fixture's
    // own setting. A null optional stands for a variable that was not set.
    if (!savedEnvironment.contains(name))
        savedEnvironment.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

QProcessEnvironment PulseSinks::daemonEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A preloaded library of the test's own (a GL driver under the sanitizer)
    // is no business of the daemon's.
    environment.remove(QStringLiteral("LD_PRELOAD"));
    return environment;
}

// Succeeds only on a normal exit with code 0. A tool that cannot be started also takes the
// time-out branch, which leaves output untouched; a non-zero exit still fills it.
bool PulseSinks::runTool(const QString &program, const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    process.setProcessEnvironment(daemonEnvironment());
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(toolTimeoutMs)) {
        process.kill();
        process.waitForFinished(toolTimeoutMs);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::optional<QByteArray> PulseSinks::pactl(const QStringList &arguments) const
{
    QByteArray output;
    if (!runTool(QStringLiteral("pactl"), arguments, &output))
        return std::nullopt;
    return output;
}

// The order matters: folders and configuration files come first, then the environment that points
// to them, then the daemon, then the query for its modules. Each false return leaves its reason in
// failureText.
bool PulseSinks::start(const QStringList &sinkNames)
{
    if (!folder.isValid()) {
        failureText = QStringLiteral("PulseAudio test daemon: no temporary folder");
        return false;
    }
    keepAlsaPluginsLoaded();
    for (const char *tool : {"pulseaudio", "pactl", "pacmd", "parec"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            failureText = QStringLiteral("PulseAudio test daemon: %1 is not installed (scripts/install-deps.sh)")
                              .arg(QLatin1String(tool));
            return false;
        }
    }
    for (const char *sub : {"home/.config/pulse", "run/pulse", "state"})
        QDir(folder.path()).mkpath(QLatin1String(sub));
    QFile::setPermissions(path(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path(QStringLiteral("run/pulse")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile alsa(path(QStringLiteral("home/.asoundrc")));
    QFile client(path(QStringLiteral("client.conf")));
    if (!alsa.open(QIODevice::WriteOnly) || !client.open(QIODevice::WriteOnly)) {
        failureText = QStringLiteral("PulseAudio test daemon: cannot write its configuration");
        return false;
    }
    alsa.write(alsaConfiguration(sinkNames));
    alsa.close();
    // A client that finds no daemon must not start the system's own.
    client.write("autospawn = no\n");
    client.close();

    // Set for this whole process, so that audio libraries loaded into the test find this daemon
    // too. It must come before the daemon is launched, because runTool copies the environment as
    // it stands.
    const QByteArray runtime = path(QStringLiteral("run")).toUtf8();
    setEnvironment("HOME", path(QStringLiteral("home")).toUtf8());
    setEnvironment("XDG_RUNTIME_DIR", runtime);
    setEnvironment("XDG_CONFIG_HOME", path(QStringLiteral("home/.config")).toUtf8());
    setEnvironment("PULSE_RUNTIME_PATH", runtime + "/pulse");
    setEnvironment("PULSE_STATE_PATH", path(QStringLiteral("state")).toUtf8());
    setEnvironment("PULSE_SERVER", "unix:" + runtime + "/pulse/native");
    setEnvironment("PULSE_CLIENTCONFIG", path(QStringLiteral("client.conf")).toUtf8());
    // The program's real output path, not the null output of the other tests.
    setEnvironment("CORVESSA_AUDIO_OUTPUT", std::nullopt);

    // With -n the default script is skipped, so the modules named here are what gets loaded at
    // start. An idle time of -1 keeps the daemon up without clients. The CLI module is the one
    // pacmd talks to in unplugSink.
    QStringList arguments{QStringLiteral("-n"),
                          QStringLiteral("--daemonize=yes"),
                          QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--use-pid-file=yes"),
                          QStringLiteral("--realtime=no"),
                          QStringLiteral("--high-priority=no"),
                          QStringLiteral("--log-target=file:") + path(QStringLiteral("pulse.log")),
                          QStringLiteral("-L"),
                          QStringLiteral("module-native-protocol-unix auth-anonymous=1"),
                          QStringLiteral("-L"),
                          QStringLiteral("module-cli-protocol-unix")};
    for (const QString &name : sinkNames)
        arguments << QStringLiteral("-L") << QStringLiteral("module-null-sink sink_name=") + name;
    if (!runTool(QStringLiteral("pulseaudio"), arguments)) {
        failureText = QStringLiteral("PulseAudio test daemon did not start: ") +
                      lastLines(path(QStringLiteral("pulse.log")), 3);
        return false;
    }
    // Daemonizing leaves the server in a process other than the one launched, so its pid comes
    // from the file.
    QFile pidFile(path(QStringLiteral("run/pulse/pid")));
    if (pidFile.open(QIODevice::ReadOnly))
        daemonPid = pidFile.readAll().trimmed().toLongLong();

    const std::optional<QByteArray> modules = pactl({QStringLiteral("list"), QStringLiteral("short"),
                                                     QStringLiteral("modules")});
    if (!modules) {
        failureText = QStringLiteral("PulseAudio test daemon does not answer: ") +
                      lastLines(path(QStringLiteral("pulse.log")), 3);
        return false;
    }
    // Tab-separated fields hold index, module name and arguments. With 7, module-null-sink and
    // sink_name=left, the map gets left as 7; mid(10) skips the ten characters of the key.
    for (const QByteArray &line : modules->split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 3 && fields[1] == "module-null-sink" && fields[2].startsWith("sink_name="))
            sinkModules.insert(QString::fromUtf8(fields[2].mid(10).trimmed()), fields[0].toInt());
    }
    if (sinkModules.size() != sinkNames.size()) {
        failureText = QStringLiteral("PulseAudio test daemon: the null sinks did not load");
        return false;
    }
    return true;
}

// Asks the daemon to quit and kills it if it is still there after five seconds. With daemonPid
// back at 0, further calls do nothing.
void PulseSinks::stop()
{
    if (daemonPid <= 0)
        return;
    ::kill(pid_t(daemonPid), SIGTERM);
    if (!waitForExit(daemonPid, daemonStopMs)) {
        ::kill(pid_t(daemonPid), SIGKILL);
        waitForExit(daemonPid, daemonStopMs);
    }
    daemonPid = 0;
    running = false;
}

// Returns once the first whole frame is in the file, so that sound played after the call is caught
// from its start. If no frame comes within ten seconds or parec exits early without one, the
// recorder comes back stopped. The counter gives each recording its own file.
SinkRecorder PulseSinks::record(const QString &sinkName)
{
    static int recordings = 0;
    SinkRecorder recorder;
    if (!running)
        return recorder;
    recorder.file = path(QStringLiteral("recording-%1-%2.raw").arg(sinkName).arg(++recordings));
    recorder.process = std::make_unique<QProcess>();
    recorder.process->setProcessEnvironment(daemonEnvironment());
    recorder.process->setStandardOutputFile(recorder.file);
    recorder.process->start(QStringLiteral("parec"),
                            {QStringLiteral("--device=") + sinkName + QStringLiteral(".monitor"),
                             QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                             QStringLiteral("--rate=%1").arg(Recording::rate), QStringLiteral("--channels=2"),
                             QStringLiteral("--latency-msec=10")});
    recorder.process->waitForStarted(toolTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    // A null sink's monitor delivers silence as well, so this wait does not depend on anything
    // being played.
    while (recorder.isRecording() && QFileInfo(recorder.file).size() < 4 && clock.elapsed() < firstFramesMs)
        QThread::msleep(5);
    if (QFileInfo(recorder.file).size() < 4) {
        qWarning("parec on %s.monitor recorded nothing: %s", qPrintable(sinkName),
                 recorder.process->readAllStandardError().constData());
        recorder.stop();
    }
    return recorder;
}

bool PulseSinks::unloadSink(const QString &sinkName)
{
    if (!sinkModules.contains(sinkName))
        return false;
    if (!pactl({QStringLiteral("unload-module"), QString::number(sinkModules.value(sinkName))}))
        return false;
    // Forgotten only after the daemon agreed, so after a failed unload the name can still be used.
    sinkModules.remove(sinkName);
    return true;
}

bool PulseSinks::loadSink(const QString &sinkName)
{
    const std::optional<QByteArray> index = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                                   QStringLiteral("sink_name=") + sinkName});
    if (!index)
        return false;
    // The command prints the new module's index, which need not be the one the sink had before.
    sinkModules.insert(sinkName, index->trimmed().toInt());
    return true;
}

bool PulseSinks::restoreSinks()
{
    bool restored = true;
    // loadSink is called before the earlier result is looked at, so one failure does not keep the
    // remaining sinks from being tried. Sinks still in the map are left alone.
    for (const QString &name : sinks)
        restored = (sinkModules.contains(name) || loadSink(name)) && restored;
    return restored;
}

// Acts like a device pulled out during playback: ends the sink's streams and unloads it in one
// pacmd session, while unloadSink sends only the unload. Success is judged by listing the sinks
// again.
bool PulseSinks::unplugSink(const QString &sinkName)
{
    const std::optional<QByteArray> sinkList = pactl({QStringLiteral("list"), QStringLiteral("short"),
                                                      QStringLiteral("sinks")});
    const std::optional<QByteArray> inputs = pactl({QStringLiteral("list"), QStringLiteral("short"),
                                                    QStringLiteral("sink-inputs")});
    if (!sinkList || !inputs || !sinkModules.contains(sinkName))
        return false;
    QByteArray sinkIndex;
    for (const QByteArray &line : sinkList->split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 2 && fields[1] == sinkName.toUtf8())
            sinkIndex = fields[0];
    }
    // One batch, which the daemon runs at once: a client whose stream ended
    // finds the sink gone when it asks for a new one.
    QByteArray commands;
    // Here the first field is the stream's index and the second its sink's index: with sinkIndex
    // 3, a line of 12 and 3 adds kill-sink-input 12. The empty piece after the last newline fails
    // the size check.
    for (const QByteArray &line : inputs->split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 2 && fields[1] == sinkIndex)
            commands += "kill-sink-input " + fields[0] + '\n';
    }
    commands += "unload-module " + QByteArray::number(sinkModules.value(sinkName)) + '\n';
    QProcess pacmd;
    pacmd.setProcessEnvironment(daemonEnvironment());
    pacmd.setStandardOutputFile(QProcess::nullDevice());
    pacmd.start(QStringLiteral("pacmd"));
    if (!pacmd.waitForStarted(toolTimeoutMs))
        return false;
    pacmd.write(commands);
    // End of input tells pacmd that no more commands follow, so it can exit.
    pacmd.closeWriteChannel();
    if (!pacmd.waitForFinished(toolTimeoutMs)) {
        pacmd.kill();
        pacmd.waitForFinished(toolTimeoutMs);
        return false;
    }
    const std::optional<QByteArray> left = pactl({QStringLiteral("list"), QStringLiteral("short"),
                                                  QStringLiteral("sinks")});
    // The tabs on both sides make this a match of the whole name: looking for left does not find
    // left2.
    if (!left || left->contains("\t" + sinkName.toUtf8() + "\t"))
        return false;
    sinkModules.remove(sinkName);
    return true;
}

// Makes a 44.1 kHz stereo sine at a quarter of full volume; 1500 ms reaches sox as 1.500. Encoding
// runs only if sox succeeded, the WAV in between is removed either way, and an empty string
// reports failure.
QString PulseSinks::toneMp3(const QString &name, int ms, int hz) const
{
    const QString wav = path(name + QStringLiteral(".wav"));
    const QString mp3 = path(name);
    const bool made =
        runTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                        QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                        QStringLiteral("16"), wav, QStringLiteral("synth"),
                                        QString::number(ms / 1000.0, 'f', 3), QStringLiteral("sine"),
                                        QString::number(hz), QStringLiteral("vol"), QStringLiteral("0.25")}) &&
        runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), wav, mp3});
    QFile::remove(wav);
    return made ? mp3 : QString();
}
