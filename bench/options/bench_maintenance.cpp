// The options' long actions, each against its bare loop on the same input in
// the same run, alternating (best of several rounds each: the machine and
// its disk are shared, and a checkpoint's sync or one lost time slice moves
// a round by half):
// - "Find Misssing Entries" on a library of 100,000 tracks, 10% of whose
//   files are missing (answered No: the missing ones are marked), from the
//   click until the page says it has ended (the scan and the write on the
//   page's worker), against the same statements with a bare
//   QFileInfo::exists loop on the window's thread;
// - "Search corrupted MP3 files" over 2,000 MP3 files, a tenth of them
//   damaged, against a bare analyseMp3File loop over the same query.
// For both the longest time between two passes of the event loop (a zero
// timer's longest wait, in a round of its own), which is what the player's
// 100 ms tick sees.
//
//   bench_maintenance [track count, default 100000]
#include "audiofixtures.h"
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/tags/mp3check.h"
#include "options/generaloptdlg.h"
#include "options/miscdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using BenchCorpus::Best;
using BenchCorpus::timed;

// A search of the small MP3s takes some 30 ms: more rounds for it.
constexpr int missingRounds = 7;
constexpr int searchRounds = 15;
constexpr int mp3Count = 2000;

// The longest wait between two passes of the event loop while it lives.
class GapWatch
{
public:
    GapWatch()
    {
        clock.start();
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, clock.restart());
        });
        timer.start();
    }
    // Counts the time since the last pass too.
    qint64 longestMs() { return std::max(longest, clock.elapsed()); }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

// Answers every message box with No (or OK).
class Answer
{
public:
    Answer()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAbstractButton *no = box->button(QMessageBox::No);
            (no ? no : box->button(QMessageBox::Ok))->click();
        });
        timer.start();
    }

private:
    QTimer timer;
};

void exec(const QString &statement)
{
    QSqlQuery(databaseConnection).exec(statement);
}

// From the click until the page's worker has written the marks.
void findMissing(GeneralOptDlg &page)
{
    QEventLoop loop;
    QObject::connect(&page, &GeneralOptDlg::missingSearchFinished, &loop, &QEventLoop::quit);
    page.on_pbRemMissing_clicked();
    loop.exec();
}

// The page's statements, with the bare existence test. The scan's statements
// end before the write: one still open would keep the commit from
// checkpointing the log, and the next writer (the page, in the next round)
// would pay for both.
int bareFindMissing()
{
    QList<int> missing;
    {
        QSqlQuery count(databaseConnection);
        count.exec(QStringLiteral("SELECT COUNT(*) FROM tracks"));
        QSqlQuery rows(databaseConnection);
        rows.setForwardOnly(true);
        rows.exec(QStringLiteral("SELECT filepath,id FROM tracks"));
        while (rows.next()) {
            if (!QFileInfo::exists(rows.value(0).toString()))
                missing << rows.value(1).toInt();
        }
    }
    databaseConnection.transaction();
    exec(QStringLiteral("UPDATE tracks SET playcount=0 WHERE playcount=-1"));
    QSqlQuery mark(databaseConnection);
    mark.prepare(QStringLiteral("UPDATE tracks SET playcount=-1 WHERE id=?"));
    for (int id : std::as_const(missing)) {
        mark.addBindValue(id);
        mark.exec();
    }
    databaseConnection.commit();
    return int(missing.size());
}

int bareMp3Search()
{
    QSqlQuery rows(databaseConnection);
    rows.setForwardOnly(true);
    rows.exec(QStringLiteral("SELECT filepath,diridx,title FROM tracks WHERE filepath LIKE '%.mp3'"));
    int defects = 0;
    while (rows.next()) {
        if (analyseMp3File(rows.value(0).toString()) != 0)
            ++defects;
    }
    return defects;
}

// Every tenth track's file is missing, the others exist (empty).
bool makeTrackFiles()
{
    QSqlQuery rows(databaseConnection);
    if (!rows.exec(QStringLiteral("SELECT filepath FROM tracks ORDER BY id")))
        return false;
    for (int number = 0; rows.next(); ++number) {
        if (number % 10 == 0)
            continue;
        const QString path = rows.value(0).toString();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

bool makeMp3Library(const QString &folder)
{
    exec(QStringLiteral("DELETE FROM tracks"));
    QDir().mkpath(folder);
    databaseConnection.transaction();
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, diridx) VALUES (?, ?, 1)"));
    for (int number = 0; number < mp3Count; ++number) {
        const bool damaged = number % 10 == 0;
        const QString path = QStringLiteral("%1/%2%3.mp3").arg(folder, damaged ? QStringLiteral("bad") : QStringLiteral("ok")).arg(number);
        if (!QFile::copy(AudioFixtures::path(damaged ? AudioFixtures::damagedMp3 : AudioFixtures::mono22Mp3), path))
            return false;
        insert.addBindValue(QStringLiteral("Track %1").arg(number));
        insert.addBindValue(path);
        insert.exec();
    }
    return databaseConnection.commit();
}

struct Figures
{
    Best ours;
    Best bare;
    qint64 oursGap = 0;
    qint64 bareGap = 0;
};

// The times without the gap watch, whose timer would cost only the side
// that lets events through; the gaps in one more round each.
Figures measure(int rounds, const std::function<void()> &ours, const std::function<void()> &bare)
{
    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        figures.ours.take(timed(ours));
        figures.bare.take(timed(bare));
    }
    {
        GapWatch gaps;
        ours();
        figures.oursGap = gaps.longestMs();
    }
    QCoreApplication::processEvents();
    {
        GapWatch gaps;
        bare();
        figures.bareGap = gaps.longestMs();
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int trackCount = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    TestLibrary library;
    if (!library.open() || !BenchCorpus::addTracks(databaseConnection, trackCount, library.folder() + QStringLiteral("/music"))
        || !makeTrackFiles()) {
        std::fprintf(stderr, "cannot build the library\n");
        return 1;
    }
    editEnabled = true;

    int missingFound = 0;
    GeneralOptDlg database;
    const Answer answer;
    const Figures missing = measure(missingRounds, [&] { findMissing(database); },
                                    [&] { missingFound = bareFindMissing(); });
    const int marked = TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE playcount=-1")).toInt();
    std::printf("findmissing_tracks: %d tracks\n", trackCount);
    std::printf("findmissing_missing: %d tracks (bare %d)\n", marked, missingFound);
    std::printf("findmissing_ours: %.1f ms\n", missing.ours.ms());
    std::printf("findmissing_bare: %.1f ms\n", missing.bare.ms());
    std::printf("findmissing_ratio: %.2f x\n", missing.ours.ms() / missing.bare.ms());
    std::printf("findmissing_longest_gap_ours: %lld ms\n", static_cast<long long>(missing.oursGap));
    std::printf("findmissing_longest_gap_bare: %lld ms\n", static_cast<long long>(missing.bareGap));

    if (!makeMp3Library(library.folder() + QStringLiteral("/mp3"))) {
        std::fprintf(stderr, "cannot make the MP3 files\n");
        return 1;
    }
    int defects = 0;
    MiscDlg misc;
    const Figures search =
        measure(searchRounds, [&] { misc.on_pbSearchDefMP3_clicked(); }, [&] { defects = bareMp3Search(); });
    const double oursRate = mp3Count / (search.ours.ms() / 1000.0);
    const double bareRate = mp3Count / (search.bare.ms() / 1000.0);
    std::printf("mp3search_files: %d files (%d damaged found bare)\n", mp3Count, defects);
    std::printf("mp3search_ours: %.0f files/s\n", oursRate);
    std::printf("mp3search_bare: %.0f files/s\n", bareRate);
    std::printf("mp3search_rate_ratio: %.2f x\n", oursRate / bareRate);
    std::printf("mp3search_longest_gap_ours: %lld ms\n", static_cast<long long>(search.oursGap));
    std::printf("mp3search_longest_gap_bare: %lld ms\n", static_cast<long long>(search.bareGap));
    return 0;
}
