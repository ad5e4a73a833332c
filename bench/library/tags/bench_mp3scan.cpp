// The MP3 check's quick scan (analyseMp3File) over many files against a bare
// read of the same files into memory, on the same warm files in the same
// run: throughput, the ratio, and the peak memory, which must stay about
// one file's size whatever the count.
//
//   bench_mp3scan [file count, default 2000]
#include "library/tags/mp3check.h"

#include "mp3testfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

using namespace Mp3TestFiles;

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every fifth file carries garbage in the middle, every seventh before its
// first frame.
QByteArray variant(const QByteArray &source, int number)
{
    QByteArray bytes = source;
    if (number % 5 == 0)
        bytes.insert(bytes.size() / 2, QByteArray(200, char(number)));
    if (number % 7 == 0)
        bytes.prepend(QByteArray(100, '\0'));
    return bytes;
}

qint64 scanAll(const QStringList &files, int &damaged)
{
    QElapsedTimer clock;
    clock.start();
    damaged = 0;
    for (const QString &file : files)
        damaged += analyseMp3File(file) > 0 ? 1 : 0;
    return clock.nsecsElapsed();
}

qint64 readAll(const QStringList &files, qint64 &bytes)
{
    QElapsedTimer clock;
    clock.start();
    bytes = 0;
    for (const QString &file : files) {
        QFile input(file);
        if (input.open(QIODevice::ReadOnly))
            bytes += input.readAll().size();
    }
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    QTemporaryDir folder;
    const QByteArray sources[2] = {
        lameMp3(folder.path(), {QStringLiteral("--cbr"), QStringLiteral("-b"), QStringLiteral("192")}, 8),
        lameMp3(folder.path(), {QStringLiteral("-V2")}, 8)};
    if (count <= 0 || !folder.isValid() || sources[0].isEmpty() || sources[1].isEmpty()) {
        std::fprintf(stderr, "usage: bench_mp3scan [file count]; needs sox and lame\n");
        return 1;
    }
    QStringList files;
    qint64 largest = 0;
    for (int number = 0; number < count; ++number) {
        const QString path = folder.filePath(QStringLiteral("%1.mp3").arg(number, 5, 10, QLatin1Char('0')));
        const QByteArray bytes = variant(sources[number % 2], number);
        largest = std::max<qint64>(largest, bytes.size());
        if (!writeFile(path, bytes))
            return 1;
        files << path;
    }

    qint64 bytes = 0;
    readAll(files, bytes);  // the page cache holds every file from here on
    const long memoryBefore = peakMemoryKiB();
    qint64 scanNs = std::numeric_limits<qint64>::max();
    qint64 readNs = std::numeric_limits<qint64>::max();
    int damaged = 0;
    for (int round = 0; round < 5; ++round) {
        scanNs = std::min(scanNs, scanAll(files, damaged));
        readNs = std::min(readNs, readAll(files, bytes));
    }
    const double megabytes = double(bytes) / (1024.0 * 1024.0);
    std::printf("files: %d files\n", count);
    std::printf("files_found_damaged: %d files\n", damaged);
    std::printf("corpus: %.1f MB\n", megabytes);
    std::printf("scan: %.0f MB/s\n", megabytes * 1e9 / double(scanNs));
    std::printf("scan: %.0f files/s\n", count * 1e9 / double(scanNs));
    std::printf("bare_read: %.0f MB/s\n", megabytes * 1e9 / double(readNs));
    std::printf("scan_vs_bare_read: %.2f x\n", double(scanNs) / double(readNs));
    std::printf("largest_file: %lld KiB\n", largest / 1024);
    std::printf("peak_memory_growth_during_runs: %ld KiB\n", peakMemoryKiB() - memoryBefore);
    std::printf("peak_memory: %ld KiB\n", peakMemoryKiB());
    const int expectedDamaged = (count + 4) / 5 + (count + 6) / 7 - (count + 34) / 35;
    return damaged == expectedDamaged ? 0 : 1;
}
