// The selection of a track table on a library of 100,000 tracks: a Shift
// click that selects the whole result, then the selected tracks read in the
// order of their rows and written as a drag's payload, against the same ids
// and the same IN statement stepped through plain sqlite3 calls on a second
// connection and sorted the same way. Best of five; the peak memory of the
// whole run at its end.
//
//   bench_selection [track count, default 100000]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/trackrecord.h"
#include "views/querytablewidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int rounds = 5;

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// What a payload needs of a track, read by the bare side.
struct BareTrack
{
    int row = 0;
    QString title, artist, filePath, length, genre;
    int id = 0;
    int gain = 0;
};

// The selection's IN statement stepped on a connection of its own; the
// tracks put in the order of their rows.
std::vector<BareTrack> readBare(sqlite3 *db, const QMap<int, int> &selection)
{
    QString ids;
    for (auto it = selection.cbegin(); it != selection.cend(); ++it) {
        if (!ids.isEmpty())
            ids += QLatin1Char(',');
        ids += QString::number(it.key());
    }
    const QByteArray text =
        QStringLiteral("SELECT %1,id FROM tracks WHERE id IN (%2)").arg(TrackRecord::readColumns, ids).toUtf8();
    std::vector<BareTrack> tracks;
    tracks.reserve(size_t(selection.size()));
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        BareTrack track;
        track.id = sqlite3_column_int(statement, TrackRecord::Id);
        track.row = selection.value(track.id);
        track.title = columnText(statement, TrackRecord::Title);
        track.artist = columnText(statement, TrackRecord::Artist);
        track.filePath = columnText(statement, TrackRecord::FilePath);
        track.length = columnText(statement, TrackRecord::SongLength);
        track.genre = columnText(statement, TrackRecord::Genre);
        track.gain = sqlite3_column_int(statement, TrackRecord::ReplayGain);
        tracks.push_back(std::move(track));
    }
    sqlite3_finalize(statement);
    std::stable_sort(tracks.begin(), tracks.end(), [](const BareTrack &a, const BareTrack &b) { return a.row < b.row; });
    return tracks;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestLibrary library;
    const int trackCount = BenchCorpus::openTrackLibrary(library, argc, argv);
    if (trackCount == 0)
        return 1;
    std::printf("tracks: %d\n", trackCount);

    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *table = new QueryTableWidget(&window);
    auto *bar = new QScrollBar(&window);
    layout->addWidget(table);
    layout->addWidget(bar);
    QSqlDatabase db = QSqlDatabase::database();
    table->init(&db, QStringLiteral("Bench"), QString(), bar);
    window.resize(1600, 900);
    window.show();
    QCoreApplication::processEvents();
    // Sorted by title, so the rows' order is not the ids'.
    table->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    table->setQuery(QStringLiteral("SELECT %1 FROM tracks").arg(TrackRecord::readColumns), 1006, -1);

    sqlite3 *bareDb = nullptr;
    sqlite3_open_v2(library.file().toUtf8().constData(), &bareDb, SQLITE_OPEN_READONLY, nullptr);

    BenchCorpus::Best select;
    BenchCorpus::Best ours;
    BenchCorpus::Best bare;
    BenchCorpus::Best reading;
    qsizetype payloadBytes = 0;
    size_t bareCount = 0;
    for (int round = 0; round < rounds; ++round) {
        table->unselectAll();
        // A click on the first row, then Shift on the last one.
        select.take(BenchCorpus::timed([&] { table->selectRowRange(trackCount - 1, 0); }));
        ours.take(BenchCorpus::timed([&] {
            QList<QSqlRecord> records;
            table->querySelection(&records);
            QByteArray payload;
            QString label;
            QString longest;
            table->buildTrackPayload(records, &payload, &label, &longest);
            payloadBytes = payload.size();
        }));
        bare.take(BenchCorpus::timed([&] { bareCount = readBare(bareDb, table->selection).size(); }));
        reading.take(BenchCorpus::timed([&] {
            QList<QSqlRecord> records;
            table->querySelection(&records);
        }));
    }
    sqlite3_close(bareDb);

    std::printf("selected: %lld\n", qlonglong(table->selection.size()));
    std::printf("bare tracks read: %zu\n", bareCount);
    std::printf("payload: %.1f MB\n", double(payloadBytes) / 1e6);
    std::printf("shift-select the whole result: %.3f ms\n", select.ms());
    std::printf("read in row order and write the payload: %.3f ms (bare IN statement and sort %.3f ms), "
                "ratio %.2f (limit 4.0)\n",
                ours.ms(), bare.ms(), ours.ms() / bare.ms());
    std::printf("  of which reading in row order: %.3f ms\n", reading.ms());
    std::printf("peak memory: %.1f MB\n", double(BenchCorpus::peakMemoryKiB()) / 1024);
    return 0;
}
