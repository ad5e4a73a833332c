#include "tonewav.h"

#include "player/leadingate.h"
#include "player/waveloadthread.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

// The lead-in permit and the panel's scanning thread, on tone files written
// here (no outside tools: this runs under ThreadSanitizer, which refuses a
// fork once threads exist).
class TestWaveLoadThread : public QObject
{
    Q_OBJECT

private:
    static constexpr quint64 threshold = 1300;
    QTemporaryDir scratch;
    QString longTone;
    QString shortTone;
    QString notAudio;

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        longTone = writeToneWav(scratch.filePath(QStringLiteral("long.wav")), 60000);
        shortTone = writeToneWav(scratch.filePath(QStringLiteral("short.wav")), 2000);
        QVERIFY(!longTone.isEmpty() && !shortTone.isEmpty());
        notAudio = scratch.filePath(QStringLiteral("text.mp3"));
        QFile text(notAudio);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("This is no MPEG audio at all.\n").repeated(200));
    }

    // The newest claim holds the permit at once: an older scan's give does
    // nothing (its lead-in is kept), the newest's frees it, twice or from
    // two threads at once.
    void leadInGateHeldByTheNewestClaim()
    {
        LeadInGate gate;
        QVERIFY(gate.isFree());
        const LeadInGate::Claim older = gate.claim();
        const LeadInGate::Claim newer = gate.claim();
        QVERIFY(!gate.isFree());
        gate.give(older);
        gate.giveLeadIn(older, QStringLiteral("a.wav"), 700);
        QVERIFY(!gate.isFree());
        QCOMPARE(gate.leadInOf(QStringLiteral("a.wav")), 700);
        QCOMPARE(gate.leadInOf(QStringLiteral("b.wav")), -1);
        std::thread a([&] { gate.give(newer); });
        std::thread b([&] { gate.give(newer); });
        a.join();
        b.join();
        QVERIFY(gate.isFree());
    }

    // The thread reports through queued signals with the ticket it was
    // given; a new load stops the running one, which ends without a result;
    // the permit taken for the load comes back.
    void threadScansAndStops()
    {
        LeadInGate gate;
        WaveLoadThread thread(gate, threshold);
        // Received on this thread, as the player receives them.
        QList<std::pair<int, int>> leadIns;
        QList<std::pair<int, WaveScanResult>> loads;
        connect(&thread, &WaveLoadThread::leadInFound, this,
                [&](int ticket, int ms) { leadIns.append({ticket, ms}); }, Qt::QueuedConnection);
        connect(&thread, &WaveLoadThread::loaded, this,
                [&](int ticket, const WaveScanResult &result) { loads.append({ticket, result}); },
                Qt::QueuedConnection);

        // The long scan is held at its first drawn values until the second
        // load is on its way, so it is always the one stopped.
        std::atomic<bool> secondLoadComing = false;
        thread.setDrawer([&secondLoadComing](const std::vector<qint16> &, size_t, int firstPoint) {
            while (!secondLoadComing)
                QThread::msleep(1);
            return firstPoint;
        });
        const auto neverHeldForEver = qScopeGuard([&secondLoadComing] { secondLoadComing = true; });
        thread.startLoad(1, longTone, gate.claim());
        secondLoadComing = true;
        thread.startLoad(2, shortTone, gate.claim());
        QTRY_COMPARE(loads.count(), 2);
        QVERIFY(gate.isFree());

        const WaveScanResult first = loads.at(0).second;
        QCOMPARE(loads.at(0).first, 1);
        QVERIFY2(first.ok, qPrintable(first.message));
        QVERIFY(first.stopped);
        const WaveScanResult second = loads.at(1).second;
        QCOMPARE(loads.at(1).first, 2);
        QVERIFY(second.ok && !second.stopped);
        QCOMPARE(second.skipStartMs, 0);
        QCOMPARE(second.skipEndMs, 2000);
        QTRY_VERIFY(!leadIns.isEmpty() && leadIns.last().first == 2);
        QCOMPARE(leadIns.last().second, 0);

        thread.startLoad(3, notAudio, gate.claim());
        QTRY_COMPARE(loads.count(), 3);
        QCOMPARE(loads.at(2).first, 3);
        QVERIFY(!loads.at(2).second.ok);
        QVERIFY(gate.isFree());
    }

    // A 96 kHz block holds more values than the scan's old fixed buffer.
    void hiResFileOnTheThread()
    {
        const QString hiRes =
            writeToneWav(scratch.filePath(QStringLiteral("hires.wav")), 2000, 500, 500, 8000, 96000);
        QVERIFY(!hiRes.isEmpty());
        LeadInGate gate;
        WaveLoadThread thread(gate, threshold);
        QList<WaveScanResult> loads;
        connect(&thread, &WaveLoadThread::loaded, this,
                [&](int, const WaveScanResult &result) { loads.append(result); }, Qt::QueuedConnection);
        thread.startLoad(1, hiRes, gate.claim());
        QTRY_COMPARE(loads.count(), 1);
        const WaveScanResult result = loads.first();
        QVERIFY2(result.ok && !result.stopped, qPrintable(result.message));
        QCOMPARE(result.lengthMs, 3000);
        QCOMPARE(result.skipStartMs, 500);
        QCOMPARE(result.skipEndMs, 2500);
        QCOMPARE(result.blocks, 30);
        QVERIFY(gate.isFree());
    }

    // A file deleted while it is scanned is read to its end: the open file
    // stays readable.
    void fileDeletedMidScan()
    {
        const QString doomed = writeToneWav(scratch.filePath(QStringLiteral("doomed.wav")), 60000);
        QVERIFY(!doomed.isEmpty());
        LeadInGate gate;
        WaveLoadThread thread(gate, threshold);
        QList<WaveScanResult> loads;
        connect(&thread, &WaveLoadThread::loaded, this,
                [&](int, const WaveScanResult &result) { loads.append(result); }, Qt::QueuedConnection);
        thread.startLoad(1, doomed, gate.claim());
        // Given back once the scan has read its first block.
        QTRY_VERIFY_WITH_TIMEOUT(gate.isFree(), 5000);
        QVERIFY(QFile::remove(doomed));
        QTRY_COMPARE(loads.count(), 1);
        QVERIFY2(loads.first().ok && !loads.first().stopped, qPrintable(loads.first().message));
        QCOMPARE(loads.first().skipEndMs, 60000);
    }
};

QTEST_GUILESS_MAIN(TestWaveLoadThread)
#include "tst_waveloadthread.moc"
