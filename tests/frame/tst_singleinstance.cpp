/*
 * Checks that only one instance can hold the lock in a folder: first with SingleInstanceGuard
 * objects inside this process, then with the built program started several times. Each test has
 * its own temporary folder, so an instance the user is running does not interfere.
 */
#include "frame/singleinstanceguard.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/types.h>
#include <unistd.h>

namespace {

qint64 pidOfFinishedProcess()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForFinished();
    return process.processId() ? process.processId() : 999999;
}

// A lock as a crashed instance leaves it: the file names a process that is gone.
void writeLockOfDeadProcess(const QString &lockPath, qint64 pid)
{
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // The buffer is zeroed and its last byte withheld from the call, so the host name ends in a
    // zero even if it is cut off.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    lock.write(QByteArray::number(pid) + "\ncorvessa\n" + QByteArray(host) + "\n");
}

QString program()
{
    return QStringLiteral(CORVESSA_BINARY_DIR "/corvessa");
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondGuardFailsUntilFirstEnds();
    void staleLockIsTakenOver();
    void secondProgramEndsAtOnce();
};

void TestSingleInstance::secondGuardFailsUntilFirstEnds()
{
    QTemporaryDir folder;
    {
        SingleInstanceGuard first(folder.path());
        QVERIFY(first.tryAcquire());
        SingleInstanceGuard second(folder.path());
        // Two guards in the same process exclude each other as well. Both end with the block, and
        // the third shows that this frees the lock.
        QVERIFY(!second.tryAcquire());
    }
    SingleInstanceGuard third(folder.path());
    QVERIFY(third.tryAcquire());
}

void TestSingleInstance::staleLockIsTakenOver()
{
    QTemporaryDir folder;
    // The file has to carry the name the guard uses, or the guard would find no lock and the test
    // would prove nothing.
    writeLockOfDeadProcess(folder.filePath(QStringLiteral("corvessa.lock")), pidOfFinishedProcess());
    SingleInstanceGuard guard(folder.path());
    QVERIFY(guard.tryAcquire());
}

// The whole program: the first start writes the version and runs; a second
// start ends at once with 0; after the first is killed its lock is taken over.
void TestSingleInstance::secondProgramEndsAtOnce()
{
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables point into the temporary folder, so the three starts share one lock there and
    // leave the real home alone.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.insert(QStringLiteral("HOME"), folder.path());
    const QString settings = folder.filePath(QStringLiteral("evening.ini"));
    const QString library = folder.filePath(QStringLiteral("evening.db3"));
    QFile(library).open(QIODevice::WriteOnly);
    const QStringList arguments{QStringLiteral("-s"), settings, QStringLiteral("-d"), library};

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program(), arguments);
    QVERIFY(first.waitForStarted());
    // The version appearing in the settings shows that the first start is well under way before
    // the second begins.
    QTRY_COMPARE_WITH_TIMEOUT(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("main/version")).toString(),
                              QStringLiteral("1.6.8 / 17.Sep 2020"), 20000);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program(), arguments);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // A killed process cannot clean up, so its lock file stays behind, as the check below
    // confirms.
    first.kill();
    first.waitForFinished();
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("corvessa.lock"))));

    QProcess third;
    third.setProcessEnvironment(environment);
    third.start(program(), arguments);
    QVERIFY(third.waitForStarted());
    // Still running after three seconds means that it took the lock over; a refused start would
    // have ended by itself.
    QVERIFY(!third.waitForFinished(3000));
    third.kill();
    third.waitForFinished();
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
