// Exporting tracks with their files, and checking a long playlist:
// - 500 generated files of 128 KiB exported (playlist, track list and
//   copies) against bare QFile::copy of the same files, best of five in
//   wall-clock time (the copying runs on a thread of its own, so this
//   thread's processor time says nothing);
// - the longest gap between the ticks of a 100 ms timer on the window's
//   thread while those exports run, against the same timer idle for as long;
// - the playlist editor's check of 20,000 lines (a tenth of them missing)
//   against a bare loop that splits the text and looks at each file.
//
//   bench_export [file size in KiB, default 128]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "browser/dexportmusic.h"
#include "browser/plsedit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using BenchCorpus::Best;
using BenchCorpus::BestTimes;

constexpr int rounds = 5;
constexpr int fileCount = 500;
constexpr int checkedLines = 20000;

QStringList makeFiles(const QString &folder, int kib)
{
    QStringList paths;
    QByteArray bytes(kib * 1024, Qt::Uninitialized);
    databaseConnection.transaction();
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, artist, year, songlen, filepath, path) "
                                  "VALUES (?, 'Orquesta', 1940, 180, ?, ?)"));
    for (int n = 0; n < fileCount; ++n) {
        const QString path = QStringLiteral("%1/d%2/Canción %3.mp3").arg(folder).arg(n / 50).arg(n);
        QDir().mkpath(QFileInfo(path).path());
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        insert.addBindValue(QStringLiteral("Title %1").arg(n));
        insert.addBindValue(path);
        insert.addBindValue(QFileInfo(path).path());
        insert.exec();
        paths << path;
    }
    databaseConnection.commit();
    return paths;
}

// The longest time between two ticks of a 100 ms timer while `work` runs
// (or, without work, for `idleMs`).
struct TickWatch
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;

    TickWatch()
    {
        timer.setInterval(100);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start()
    {
        clock.start();
        last = 0;
        timer.start();
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int kib = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 128;
    TestLibrary library;
    if (!library.open()) {
        std::fprintf(stderr, "cannot open the library\n");
        return 1;
    }
    const QStringList files = makeFiles(library.folder() + QStringLiteral("/music"), kib);
    if (files.size() != fileCount) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTemporaryDir targets;
    int targetNumber = 0;
    QString target;
    DExportMusic::setFolderChooser([&](QWidget *, const QString &, const QString &) { return target; });
    const auto freshTarget = [&] {
        target = targets.filePath(QString::number(++targetNumber));
        QDir().mkpath(target);
    };

    Best exportTime;
    Best bareTime;
    TickWatch busy;
    qint64 exportingNs = 0;
    for (int round = 0; round < rounds; ++round) {
        freshTarget();
        DExportMusic exporter(&window);
        exporter.fileList = &files;
        busy.start();
        const qint64 took = BenchCorpus::timed([&] { exporter.exportFiles(); });
        busy.timer.stop();
        exportTime.take(took);
        exportingNs += took;
        freshTarget();
        bareTime.take(BenchCorpus::timed([&] {
            for (const QString &file : files)
                QFile::copy(file, target + QLatin1Char('/') + QFileInfo(file).fileName());
        }));
    }
    const qint64 busyLongest = busy.longest;

    TickWatch idle;
    idle.start();
    QElapsedTimer idleClock;
    idleClock.start();
    while (idleClock.nsecsElapsed() < std::max<qint64>(exportingNs, 1000000000))
        application.processEvents(QEventLoop::WaitForMoreEvents, 50);
    idle.timer.stop();

    // A playlist of 20,000 lines, every tenth file missing.
    QString text;
    for (int line = 0; line < checkedLines; ++line)
        text += (line % 10 == 9 ? QStringLiteral("/gone/%1.mp3").arg(line) : files[line % fileCount]) + QLatin1Char('\n');
    const QString playlist = library.folder() + QStringLiteral("/long.m3u");
    QFile out(playlist);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        return 1;
    out.close();
    PlsEdit editor(&window);
    editor.loadFile(playlist);
    BestTimes check, checkBare;
    int missingBare = 0;
    for (int round = 0; round < rounds; ++round) {
        check.take([&] { editor.checkEntries(); });
        checkBare.take([&] {
            missingBare = 0;
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                const QString entry = line.trimmed();
                if (!entry.isEmpty() && !entry.startsWith(QLatin1String("#EXT")) && !QFileInfo::exists(entry))
                    ++missingBare;
            }
        });
    }

    std::printf("files: %d of %d KiB\n", fileCount, kib);
    std::printf("export_500_files: %.1f ms\n", exportTime.ms());
    std::printf("export_500_files_bare_copy: %.1f ms\n", bareTime.ms());
    std::printf("export_500_files_vs_bare_copy: %.2f x\n", exportTime.ms() / bareTime.ms());
    std::printf("longest_tick_gap_exporting: %.1f ms\n", double(busyLongest) / 1e6);
    std::printf("longest_tick_gap_idle: %.1f ms\n", double(idle.longest) / 1e6);
    std::printf("longest_tick_gap_vs_idle: %.2f x\n", double(busyLongest) / double(idle.longest));
    std::printf("check_20000_lines: missing %s (bare %d)\n", qPrintable(editor.windowTitle()), missingBare);
    BenchCorpus::printComparison("check_20000_lines", check, "bare", checkBare);
    return 0;
}
