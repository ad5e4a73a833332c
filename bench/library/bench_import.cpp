// Importing tagged audio files: the import thread with its own library
// connection against a bare TagLib loop over the same files, first into a
// fresh library, then the same files handed one by one (as a playlist's
// entries are), then into one that already holds 100,000 tracks.
//
//   bench_import [file count, default 2000] [library tracks, default 100000]
#include "benchcorpus.h"
#include "testlibrary.h"
#include "tags/baretaglib.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/importthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>


#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

constexpr int rounds = 3;


double tagLibFilesPerSecond(const QStringList &files)
{
    readTagsWithBareTagLib(files);   // the page cache holds every file from here on
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        if (readTagsWithBareTagLib(files) != files.size())
            return 0;
        best = std::min(best, clock.nsecsElapsed());
    }
    return files.size() * 1e9 / double(best);
}

struct ImportFigures
{
    double filesPerSecond = 0;
    int imported = 0;
    long peakKiB = 0;
    Importer::TimeSplit split;
    qint64 threadNs = 0;   // from the thread's start to its end
};

// The import as "Add Music" (a folder) or a playlist import (its files)
// runs it, on the import thread, without the dialog around it.
ImportFigures importPaths(const QStringList &paths)
{
    Importer &importer = dbAccess->importer();
    importer.prepare(paths);
    importer.setIncludeSubdirs(true);
    QElapsedTimer clock;
    clock.start();
    ImportThread thread(&importer);
    thread.start();
    thread.wait();
    ImportFigures figures;
    figures.threadNs = clock.nsecsElapsed();
    figures.filesPerSecond = dbAccess->importedCount() * 1e9 / double(figures.threadNs);
    figures.imported = dbAccess->importedCount();
    figures.peakKiB = BenchCorpus::peakMemoryKiB();
    figures.split = importer.timeSplit();
    return figures;
}

void print(const char *name, const ImportFigures &figures, double bare)
{
    std::printf("%s_imported: %d files\n", name, figures.imported);
    std::printf("%s_import: %.0f files/s\n", name, figures.filesPerSecond);
    std::printf("%s_taglib_loop: %.0f files/s\n", name, bare);
    std::printf("%s_import_vs_taglib: %.1f %%\n", name, 100.0 * figures.filesPerSecond / bare);
    std::printf("%s_peak_memory: %.1f MiB\n", name, figures.peakKiB / 1024.0);
    // Where the import's time went, per file, so a regression shows its cause.
    const Importer::TimeSplit &split = figures.split;
    const double perFile = 1e-3 / std::max(1, figures.imported);
    const auto share = [&](const char *part, qint64 ns) {
        std::printf("%s_time_%s: %.1f us/file (%.0f %%)\n", name, part, ns * perFile,
                    100.0 * double(ns) / double(figures.threadNs));
    };
    share("walking_folders", split.walk);
    share("library_lookup", split.lookup);
    share("reading_tags", split.tags);
    share("inserting", split.insert);
    share("other", figures.threadNs - split.walk - split.lookup - split.tags - split.insert);
}

// The best of a few rounds, like the TagLib loop it is set against.
ImportFigures bestOf(const std::function<ImportFigures()> &round)
{
    ImportFigures best;
    for (int index = 0; index < rounds; ++index) {
        const ImportFigures figures = round();
        if (figures.filesPerSecond > best.filesPerSecond)
            best = figures;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int fileCount = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    const int libraryTracks = argc > 2 ? QByteArray(argv[2]).toInt() : 100000;

    QTemporaryDir corpus;
    const QString firstFolder = corpus.filePath(QStringLiteral("first"));
    const QString secondFolder = corpus.filePath(QStringLiteral("second"));
    const QStringList first = BenchCorpus::makeAudioFiles(firstFolder, fileCount, 100);
    const QStringList second = BenchCorpus::makeAudioFiles(secondFolder, fileCount, 100);
    if (first.isEmpty() || second.isEmpty()) {
        std::fprintf(stderr, "could not make the files (needs sox, lame, flac and oggenc)\n");
        return 1;
    }

    const double bareFirst = tagLibFilesPerSecond(first);
    const ImportFigures intoFresh = bestOf([&firstFolder] {
        TestLibrary fresh;
        fresh.open();
        return importPaths({firstFolder});
    });
    std::printf("files: %d files\n", fileCount);
    print("fresh_library", intoFresh, bareFirst);
    const ImportFigures fileList = bestOf([&first] {
        TestLibrary fresh;
        fresh.open();
        return importPaths(first);
    });
    print("file_list", fileList, bareFirst);

    TestLibrary large;
    if (!large.open() || !BenchCorpus::addTracks(databaseConnection, libraryTracks, QStringLiteral("/archive"))) {
        std::fprintf(stderr, "could not fill the library\n");
        return 1;
    }
    const double bareSecond = tagLibFilesPerSecond(second);
    const ImportFigures intoLarge = bestOf([&secondFolder] {
        TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE path LIKE ?"), {secondFolder + QLatin1Char('%')});
        return importPaths({secondFolder});
    });
    std::printf("library_tracks: %d tracks\n", libraryTracks);
    print("large_library", intoLarge, bareSecond);
    std::printf("cost_per_file_large_vs_fresh: %.2f x\n",
                (bareSecond / intoLarge.filesPerSecond) / (bareFirst / intoFresh.filesPerSecond));
    return intoFresh.imported == fileCount && fileList.imported == fileCount && intoLarge.imported == fileCount ? 0 : 1;
}
