/*
 * Makes the track rows and tagged audio files that the library benchmarks work on, and takes and
 * prints their timings. Rows, paths and tags follow from a running number alone, so the same count
 * gives the same data on each run. openTrackLibrary opens the library first because the rows then
 * go in through the global databaseConnection. A comparison needs two BestTimes that have each
 * taken at least one run.
 */
#include "benchcorpus.h"

#include "audiofixtures.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/trackcolumntable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace {

// The last entry is empty on purpose of the row data: addTracks uses all 21, so track 20 has no
// genre, while writeTags leaves the empty one out and gives file 20 "Tango" again.
const QStringList genreNames = {
    QStringLiteral("Tango"),  QStringLiteral("Vals"),     QStringLiteral("Milonga"), QStringLiteral("Cortina"),
    QStringLiteral("Swing"),  QStringLiteral("Foxtrot"),  QStringLiteral("Rumba"),   QStringLiteral("Cha Cha"),
    QStringLiteral("Samba"),  QStringLiteral("Jive"),     QStringLiteral("Quickstep"), QStringLiteral("Slowfox"),
    QStringLiteral("Salsa"),  QStringLiteral("Bachata"),  QStringLiteral("Kizomba"), QStringLiteral("Blues"),
    QStringLiteral("Lindy"),  QStringLiteral("Balboa"),   QStringLiteral("West Coast"), QStringLiteral("Paso Doble"),
    QString(),
};

const QStringList fixtures = {QStringLiteral("tango.mp3"), QStringLiteral("vals.flac"), QStringLiteral("milonga.ogg")};

TagLib::String tagText(const QString &text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

bool writeTags(const QString &file, int number)
{
    // false skips reading the audio properties, which writing tags does not need.
    TagLib::FileRef ref(QFile::encodeName(file).constData(), false);
    if (ref.isNull())
        return false;
    TagLib::Tag *tag = ref.tag();
    tag->setTitle(tagText(QStringLiteral("Pieza %1").arg(number)));
    tag->setArtist(tagText(QStringLiteral("Orquesta %1").arg(number % 53)));
    tag->setGenre(tagText(genreNames.at(number % (genreNames.size() - 1))));
    tag->setAlbum(tagText(QStringLiteral("Baile %1").arg(number % 97)));
    tag->setYear(unsigned(1935 + number % 25));
    return ref.save();
}

} // namespace

namespace BenchCorpus {

bool addTracks(QSqlDatabase db, int count, const QString &folder)
{
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(DbAccess::trackInsertStatement());
    bool ok = true;
    for (int number = 0; number < count && ok; ++number) {
        const QString path = QStringLiteral("%1/folder%2").arg(folder).arg(number / 200);
        // Values are bound by position, so the TrackField numbers must match the order of the
        // placeholders in trackInsertStatement().
        insert.bindValue(TrackField::Title, QStringLiteral("Title %1").arg(number));
        insert.bindValue(TrackField::Artist, QStringLiteral("Artist %1").arg(number % 977));
        insert.bindValue(TrackField::Comment, QString());
        insert.bindValue(TrackField::Genre, genreNames.at(number % genreNames.size()));
        insert.bindValue(TrackField::Rating, (number % 6) * 51);
        insert.bindValue(TrackField::SongLength, 120 + number % 240);
        insert.bindValue(TrackField::PlayCount, number % 17);
        insert.bindValue(TrackField::Album, QStringLiteral("Album %1").arg(number % 3001));
        insert.bindValue(TrackField::Year, 1930 + number % 90);
        insert.bindValue(TrackField::Composer, QStringLiteral("Composer %1").arg(number % 499));
        insert.bindValue(TrackField::FilePath, QStringLiteral("%1/track%2.mp3").arg(path).arg(number));
        insert.bindValue(TrackField::LastPlayed, 0);
        insert.bindValue(TrackField::Bitrate, 192);
        insert.bindValue(TrackField::ReplayGain, 0);
        insert.bindValue(TrackField::Flags, 0);
        insert.bindValue(TrackField::Performer, QString());
        insert.bindValue(TrackField::DirIndex, number / 200);
        insert.bindValue(TrackField::Path, path);
        ok = insert.exec();
    }
    insert.finish();
    // The commit runs even after a failed insert: the rows before it stay in the table, but the
    // result is false.
    return db.commit() && ok;
}

QString importTable(int number)
{
    // Padding to five digits makes the order by name the order by number, up to 99999: 7 ends in
    // 00007 and sorts before 00010.
    return QStringLiteral("import_2009172000%1").arg(number, 5, 10, QLatin1Char('0'));
}

int openTrackLibrary(TestLibrary &library, int argc, char *argv[])
{
    // An argument that is not a number converts to 0 and is raised to 1,000, so a returned 0 can
    // only mean failure.
    const int count = argc > 1 ? std::max(QString::fromLocal8Bit(argv[1]).toInt(), 1000) : 100000;
    if (!library.open() || !addTracks(databaseConnection, count, QStringLiteral("/music"))) {
        std::fprintf(stderr, "cannot build the library\n");
        return 0;
    }
    return count;
}

QStringList makeAudioFiles(const QString &folder, int count, int perFolder)
{
    QStringList files;
    for (int number = 0; number < count; ++number) {
        const QString source = fixtures.at(number % fixtures.size());
        const QString subfolder = QStringLiteral("%1/album%2").arg(folder).arg(number / perFolder);
        QDir().mkpath(subfolder);
        // The running number keeps names unique: with 100 files per folder, number 104 becomes
        // album1/104-milonga.ogg. perFolder must not be 0.
        const QString file = QStringLiteral("%1/%2-%3").arg(subfolder).arg(number).arg(source);
        // The copy fails if the file exists, so the folder should be new. Files made before a
        // failure stay on disk.
        if (!QFile::copy(AudioFixtures::path(source), file) || !writeTags(file, number))
            return {};
        files << file;
    }
    return files;
}

qint64 timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed();
}

qint64 processorTime(const std::function<void()> &work)
{
    timespec start{};
    timespec end{};
    // Counts the calling thread only; work handed to other threads does not show up.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1000000000 -
    // 800000000 = 200000000.
    return qint64(end.tv_sec - start.tv_sec) * 1000000000 + (end.tv_nsec - start.tv_nsec);
}

void BestTimes::take(const std::function<void()> &work)
{
    qint64 spent = 0;
    // One run feeds both clocks, yet the two best values may come from different runs.
    wall.take(timed([&] { spent = processorTime(work); }));
    processor.take(spent);
}

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in KiB, and it never falls during the process.
    return usage.ru_maxrss;
}

void printComparison(const char *name, const BestTimes &measured, const char *against, const BestTimes &reference)
{
    std::printf("%s: %.1f ms (processor %.1f ms)\n", name, measured.wall.ms(), measured.processor.ms());
    std::printf("%s_%s: %.1f ms (processor %.1f ms)\n", name, against, reference.wall.ms(), reference.processor.ms());
    std::printf("%s_vs_%s: %.2f x, in processor time %.2f x\n", name, against, measured.wall.ms() / reference.wall.ms(),
                measured.processor.ms() / reference.processor.ms());
}

} // namespace BenchCorpus
