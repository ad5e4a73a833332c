#include "videopeerprocess.h"

#include <QDeadlineTimer>
#include <QTest>

// The end of its input ends the peer, which lets go of the memory: the last
// side to let go removes it from the system.
VideoPeerProcess::~VideoPeerProcess()
{
    process.closeWriteChannel();
    if (!process.waitForFinished(5000))
        kill();
}

bool VideoPeerProcess::start(const QString &nowPlayingServer)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(CORVESSA_BINARY_DIR "/tests/corvessa_videopeer"), {nowPlayingServer});
    return process.waitForStarted(20000) && awaitLine("ready", 20000) == "ready";
}

void VideoPeerProcess::order(const QByteArray &line)
{
    process.write(line + '\n');
    process.waitForBytesWritten(1000);
}

bool VideoPeerProcess::takeLine(QByteArray &line)
{
    output += process.readAllStandardOutput();
    const qsizetype end = output.indexOf('\n');
    if (end < 0)
        return false;
    line = output.left(end);
    output.remove(0, end + 1);
    return true;
}

// The test's own event loop keeps running meanwhile: the program under test
// answers the peer from it.
QByteArray VideoPeerProcess::awaitLine(const QByteArray &prefix, int ms)
{
    const QDeadlineTimer deadline(ms);
    QByteArray line;
    while (!deadline.hasExpired()) {
        while (takeLine(line)) {
            if (line.startsWith(prefix))
                return line;
        }
        QTest::qWait(5);
    }
    return QByteArray();
}

QList<QByteArray> VideoPeerProcess::awaitCommands(int count)
{
    constexpr int surplusWaitMs = 150;
    QList<QByteArray> commands;
    QDeadlineTimer deadline(5000);
    bool counted = false;
    QByteArray line;
    while (!deadline.hasExpired()) {
        while (takeLine(line)) {
            if (line.startsWith("command "))
                commands.append(line.mid(8));
        }
        if (!counted && commands.size() >= count) {
            counted = true;
            deadline.setRemainingTime(surplusWaitMs);
        }
        QTest::qWait(5);
    }
    return commands;
}

void VideoPeerProcess::kill()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(5000);
}
