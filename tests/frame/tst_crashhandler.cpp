/*
 * Checks the crash handler both from inside and from outside. File names, the choice of folder and
 * repeated installation are tested by direct calls in this process, while real crashes happen in a
 * helper program whose exit and dump file are then examined. The handler's dump type and the
 * signal actions belong to the whole process, so the test that changes them puts them back for
 * those that follow.
 */
#include "frame/crashhandler.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString crashHelper = QStringLiteral(CORVESSA_BINARY_DIR "/tests/frame/corvessa_crashhelper");

// Reads the wall-clock time as UTC, so the result does not depend on the machine's time zone.
// 22:10 on 31 December 1969 gives -6600.
long long localSeconds(int day, int month, int year, const QTime &time)
{
    return QDateTime(QDate(year, month, day), time, Qt::UTC).toSecsSinceEpoch();
}

// An empty result means that the path was refused. The size handed on includes room for the
// terminating zero.
QString composedPath(const char *folder, long long seconds, std::size_t size = 512)
{
    QByteArray buffer(int(size), '\0');
    if (!composeCrashDumpPath(buffer.data(), size, folder, seconds))
        return QString();
    return QString::fromLatin1(buffer.constData());
}

// Never has to run: only its address is compared, to see whose handler is in place.
void recordHandler(int)
{
}

} // namespace

class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void dumpNameFollowsTheClock_data();
    void dumpNameFollowsTheClock();
    void nameTooLongForItsBufferIsNotWritten();
    void unwritableProgramFolderSendsDumpsToTheDataFolder();
    void installsOnceAndThenOnlyChangesTheType();
    void crashLeavesOneDumpAndEndsBySignal_data();
    void crashLeavesOneDumpAndEndsBySignal();
};

void TestCrashHandler::dumpNameFollowsTheClock_data()
{
    QTest::addColumn<long long>("seconds");
    QTest::addColumn<QString>("stamp");

    // The stamp is day, month, year, hour, minute and second, two digits each except the hour,
    // which has no leading zero: 04 03 26 9 05 07.
    QTest::newRow("morning, no leading zero") << localSeconds(4, 3, 2026, QTime(9, 5, 7)) << "04032690507";
    QTest::newRow("evening") << localSeconds(31, 12, 2026, QTime(23, 59, 59)) << "311226235959";
    QTest::newRow("midnight") << localSeconds(1, 1, 2000, QTime(0, 0, 0)) << "01010000000";
    QTest::newRow("leap day") << localSeconds(29, 2, 2028, QTime(12, 0, 1)) << "290228120001";
    QTest::newRow("before 1970") << localSeconds(31, 12, 1969, QTime(22, 10, 0)) << "311269221000";
}

void TestCrashHandler::dumpNameFollowsTheClock()
{
    QFETCH(long long, seconds);
    QFETCH(QString, stamp);
    installCrashHandler(-1);
    QCOMPARE(composedPath("/music/corvessa", seconds),
             QStringLiteral("/music/corvessa/CrashDump_%1_(1709200618-1.6.8).dmp").arg(stamp));
}

void TestCrashHandler::nameTooLongForItsBufferIsNotWritten()
{
    installCrashHandler(-1);
    const long long seconds = localSeconds(4, 3, 2026, QTime(9, 5, 7));
    const QString full = composedPath("/d", seconds);
    QVERIFY(!full.isEmpty());
    // Exactly enough room: the characters plus the terminating zero. One byte less must give no
    // path at all, not a shortened one.
    QCOMPARE(composedPath("/d", seconds, std::size_t(full.size()) + 1), full);
    QVERIFY(composedPath("/d", seconds, std::size_t(full.size())).isEmpty());
}

void TestCrashHandler::unwritableProgramFolderSendsDumpsToTheDataFolder()
{
    // The writability check is passed in, so the folders named here need not exist.
    const auto writableExcept = [](const QString &unwritable) {
        return [unwritable](const QString &folder) { return folder != unwritable; };
    };
    QCOMPARE(crashDumpFolder(QStringLiteral("/opt/corvessa"), QStringLiteral("/home/dj/.local/share/Corvessa"),
                             writableExcept(QString())),
             QStringLiteral("/opt/corvessa"));
    QCOMPARE(crashDumpFolder(QStringLiteral("/opt/corvessa"), QStringLiteral("/home/dj/.local/share/Corvessa"),
                             writableExcept(QStringLiteral("/opt/corvessa"))),
             QStringLiteral("/home/dj/.local/share/Corvessa"));
}

void TestCrashHandler::installsOnceAndThenOnlyChangesTheType()
{
    installCrashHandler(-1);
    QCOMPARE(crashDumpType(), 0x1A25);

    struct sigaction marker {};
    marker.sa_handler = recordHandler;
    sigemptyset(&marker.sa_mask);
    struct sigaction installed {};
    // Swaps a marker in for the handler's own action. If the second installation below registered
    // the signals again, the marker would be gone.
    QCOMPARE(sigaction(SIGBUS, &marker, &installed), 0);
    // The handler needs a stack of its own to run at all after a stack overflow.
    QVERIFY(installed.sa_flags & SA_ONSTACK);

    installCrashHandler(2);
    QCOMPARE(crashDumpType(), 2);
    struct sigaction now {};
    // Puts the handler's action back and reads the current one in the same call.
    sigaction(SIGBUS, &installed, &now);
    QVERIFY(now.sa_handler == recordHandler);
    installCrashHandler(-1);
}

void TestCrashHandler::crashLeavesOneDumpAndEndsBySignal_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("programFolderWritable");
    QTest::addColumn<int>("dumpType");
    QTest::addColumn<bool>("memoryMap");

    QTest::newRow("segmentation fault") << "segv" << SIGSEGV << true << -1 << true;
    QTest::newRow("abort") << "abort" << SIGABRT << true << -1 << true;
    QTest::newRow("dump type without memory info") << "segv" << SIGSEGV << true << 2 << false;
    QTest::newRow("program folder not writable") << "segv" << SIGSEGV << false << -1 << true;
    // Both threads enter the handler, yet one dump is still expected.
    QTest::newRow("two threads at once") << "twothreads" << SIGSEGV << true << -1 << true;
}

void TestCrashHandler::crashLeavesOneDumpAndEndsBySignal()
{
    QFETCH(QString, mode);
    QFETCH(int, signalNumber);
    QFETCH(bool, programFolderWritable);
    QFETCH(int, dumpType);
    QFETCH(bool, memoryMap);

    QTemporaryDir programFolder;
    QTemporaryDir dataFolder;
    // A missing folder counts as not writable even for root, whom permission bits would not stop.
    const QString programPath = programFolderWritable ? programFolder.path()
                                                      : programFolder.path() + QStringLiteral("/missing");
    QProcess helper;
    helper.start(crashHelper, {programPath, dataFolder.path(), mode, QString::number(dumpType)});
    QVERIFY2(helper.waitForFinished(20000), qPrintable(helper.errorString()));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    // After a crash on Unix, QProcess gives the signal number as the exit code. The handler must
    // therefore let the signal end the process and not exit normally.
    QCOMPARE(helper.exitCode(), signalNumber);

    const QDir dumpFolder(programFolderWritable ? programFolder.path() : dataFolder.path());
    const QDir otherFolder(programFolderWritable ? dataFolder.path() : programFolder.path());
    QVERIFY(otherFolder.entryList(QDir::Files).isEmpty());
    const QStringList dumps = dumpFolder.entryList(QDir::Files);
    QCOMPARE(dumps.size(), 1);
    // 11 or 12 digits, because the hour has one or two.
    static const QRegularExpression name(QStringLiteral(R"(^CrashDump_\d{11,12}_\(1709200618-1\.6\.8\)\.dmp$)"));
    QVERIFY2(name.match(dumps.first()).hasMatch(), qPrintable(dumps.first()));

    QFile dump(dumpFolder.filePath(dumps.first()));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(dump.readAll());
    QVERIFY(text.contains(QStringLiteral("Corvessa 1.6.8")));
    QVERIFY2(text.contains(QStringLiteral("Signal: %1 ").arg(signalNumber)), qPrintable(text.left(400)));
    // Cuts out the text between the heading and the next blank line. Three line breaks inside it
    // mean at least four lines.
    const QString backtrace = text.section(QStringLiteral("Backtrace:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QVERIFY2(backtrace.count(QLatin1Char('\n')) >= 3, qPrintable(text.left(2000)));
    QVERIFY2(backtrace.contains(QStringLiteral("corvessa_crashhelper")), qPrintable(backtrace));
    QCOMPARE(text.contains(QStringLiteral("Memory map:\n")), memoryMap);
    // Linux gives this name to the main thread's stack, so finding it shows that entries follow
    // the heading.
    if (memoryMap)
        QVERIFY(text.contains(QStringLiteral("[stack]")));
}

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
