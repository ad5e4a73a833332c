// Reading all tags back into the library: the Tags page's run with every
// field over generated files, against a bare TagLib loop over the same
// files in the same run (files warm). The page's first run writes every row
// (the library holds other titles); its three later runs, of which the best
// counts, read back tags the library holds already, the usual case. Both
// are shown against the best of the bare loop's four runs.
//
//   bench_tagreread [file count, default 2000]
#include "benchcorpus.h"
#include "testlibrary.h"
#include "tags/baretaglib.h"

#include "frame/globals.h"
#include "library/tagupdatedlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir folder;
    const QStringList files = BenchCorpus::makeAudioFiles(folder.filePath(QStringLiteral("music")), count, 100);
    if (files.size() != count)
        return 1;
    TestLibrary library;
    if (!library.open())
        return 1;
    databaseConnection.transaction();
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath) VALUES ('old', ?)"));
    for (const QString &file : files) {
        insert.addBindValue(file);
        insert.exec();
    }
    databaseConnection.commit();

    tagupdatedlg page;
    readTagsWithBareTagLib(files);
    qint64 firstRun = 0;
    qint64 ours = std::numeric_limits<qint64>::max();
    qint64 bare = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 4; ++round) {
        QElapsedTimer clock;
        clock.start();
        page.updateTags(0xfff);
        if (round == 0)
            firstRun = clock.nsecsElapsed();
        else
            ours = std::min(ours, clock.nsecsElapsed());
        clock.restart();
        readTagsWithBareTagLib(files);
        bare = std::min(bare, clock.nsecsElapsed());
    }
    std::printf("tagreread_files: %d files\n", count);
    std::printf("tagreread_update: %.0f files/s\n", count * 1e9 / double(ours));
    std::printf("tagreread_taglib_loop: %.0f files/s\n", count * 1e9 / double(bare));
    std::printf("tagreread_vs_taglib: %.1f %%\n", 100.0 * double(bare) / double(ours));
    std::printf("tagreread_first_run: %.0f files/s\n", count * 1e9 / double(firstRun));
    std::printf("tagreread_first_run_vs_taglib: %.1f %%\n", 100.0 * double(bare) / double(firstRun));
    return 0;
}
