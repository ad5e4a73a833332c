// The queue table against a bare QTableWidget setting the same cells, in the
// same run:
// - appending 2,000 tracks with appendTrack (numbering and colours
//   included), as a ratio to the bare loop;
// - the cost of one appended track on a queue of 2,000 rows against an
//   empty queue (the limit: 1.5);
// - re-colouring 2,000 rows with updateColors, as a ratio to a bare loop
//   setting the same backgrounds and foregrounds;
// - one Ctrl+Z taking back a drop of 2,000 tracks at the top of a queue of
//   2,500 rows, against a bare removeRow loop over the same rows, and the
//   cost per row of taking back 200 tracks from queues of 500 and 2,500;
// - deleting 2,000 selected rows of 2,500 and taking the delete back,
//   against bare removeRow and insertRow loops over the same rows;
// - a drop of 2,000 tracks from a list into the middle of a queue of 500
//   rows (the queue stored in a library afterwards), against a bare loop
//   inserting the same cells at the same row, and the cost per dropped track
//   at the end of a queue of 2,000 rows against an empty queue.
//
//   bench_queuetable [rows, default 2000]
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "player/ntablewidget.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// The same number gives the same track on both sides of a comparison. Number 85 becomes "Title 85"
// by "Orquesta 5" in /music/5/track 85.mp3, with length 205 and genre "Tango", as 85 leaves 1 when
// divided by 3. trackId carries the number itself, which is how dropOntoQueue finds out where a
// dropped track landed.
TrackItem trackNumber(int i)
{
    TrackItem track;
    track.title = QStringLiteral("Title %1").arg(i);
    track.artist = QStringLiteral("Orquesta %1").arg(i % 40);
    track.filePath = QStringLiteral("/music/%1/track %2.mp3").arg(i % 40).arg(i);
    track.length = QString::number(120 + i % 100);
    track.genre = i % 3 ? QStringLiteral("Tango") : QStringLiteral("Vals");
    track.trackId = i;
    return track;
}

// The cells appendTrack writes, by hand.
void insertBare(QTableWidget &table, int row, const TrackItem &track, const QIcon &icon)
{
    // The row has to exist first: setItem does nothing for a row outside the table. Only the new
    // row gets a number here; the rows it pushes down keep theirs.
    table.insertRow(row);
    auto *first = new QTableWidgetItem(QString::number(row + 1));
    first->setIcon(icon);
    table.setItem(row, 0, first);
    // The order is the order of the columns: text 0 goes to column 1, the last of the nine to
    // column 9, and column 0 already holds the number and icon. The table owns the items once they
    // are set.
    const QStringList texts{track.title, track.artist, NTableWidget::lengthText(track.length.toInt()), track.genre,
                            track.filePath, QString::number(track.trackId), QString(),
                            QString::number(track.startOffset), QString::number(track.gain)};
    for (int column = 1; column <= texts.size(); ++column)
        table.setItem(row, column, new QTableWidgetItem(texts[column - 1]));
}

// The row count before the insert is the index of the new row: a table of 500 rows ends at row
// 499, so the track goes to row 500.
void appendBare(QTableWidget &table, const TrackItem &track, const QIcon &icon)
{
    insertBare(table, table.rowCount(), track, icon);
}

// Only the work itself is timed. Callers fill their tables before the call, and the tables are
// destroyed after the time has been taken. Nanoseconds are divided as a floating-point number, so
// times below a millisecond keep their fraction.
double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The best of three runs.
double best(const std::function<double()> &run)
{
    // The first run sets the mark and two more may lower it. Each run builds its table anew, so
    // none starts with rows left by another.
    double fastest = run();
    for (int i = 0; i < 2; ++i)
        fastest = std::min(fastest, run());
    return fastest;
}

// The existing rows go in untimed. Numbers then continue from there, so no track id occurs twice.
// Building the added tracks falls inside the timed part, here and in appendBareTable alike, and so
// weighs equally on both sides.
double appendToQueue(int existing, int added)
{
    NTableWidget queue;
    for (int i = 0; i < existing; ++i)
        queue.appendTrack(trackNumber(i));
    return milliseconds([&] {
        for (int i = 0; i < added; ++i)
            queue.appendTrack(trackNumber(existing + i));
    });
}

double appendBareTable(int existing, int added)
{
    QTableWidget table(0, NTableWidget::ColumnCount);
    // This empty queue only lends its icon, so that the bare cells carry the same one.
    const NTableWidget source;
    for (int i = 0; i < existing; ++i)
        appendBare(table, trackNumber(i), source.playIcon());
    return milliseconds([&] {
        for (int i = 0; i < added; ++i)
            appendBare(table, trackNumber(existing + i), source.playIcon());
    });
}

double recolourQueue(int rows)
{
    NTableWidget queue;
    for (int i = 0; i < rows; ++i)
        queue.appendTrack(trackNumber(i));
    // Two pairs of backgrounds that differ: the second pass changes each background again instead
    // of setting what is already there. The time covers both passes, and main halves it for the
    // printed figure.
    QColor first(30, 30, 40), second(50, 50, 60), text(220, 220, 200);
    QColor third(35, 35, 45), fourth(55, 55, 65);
    return milliseconds([&] {
        queue.updateColors(&first, &second, &text);
        queue.updateColors(&third, &fourth, &text);
    });
}

double recolourBare(int rows)
{
    QTableWidget table(0, NTableWidget::ColumnCount);
    const NTableWidget source;
    for (int i = 0; i < rows; ++i)
        appendBare(table, trackNumber(i), source.playIcon());
    // The same two colour pairs as in recolourQueue, one list for each pass; even rows take the
    // first brush and odd rows the second.
    const QList<QBrush> passes[2] = {{QColor(30, 30, 40), QColor(50, 50, 60)}, {QColor(35, 35, 45), QColor(55, 55, 65)}};
    const QBrush text(QColor(220, 220, 200));
    return milliseconds([&] {
        for (const QList<QBrush> &pass : passes) {
            for (int row = 0; row < table.rowCount(); ++row) {
                for (int column = 0; column < table.columnCount(); ++column) {
                    // item() returns null for a cell that was never set, and the result is used
                    // unchecked. insertBare must therefore fill every one of the ColumnCount
                    // columns; a column added to NTableWidget needs its text there too.
                    QTableWidgetItem *cell = table.item(row, column);
                    cell->setBackground(pass[row % 2]);
                    cell->setForeground(text);
                }
            }
        }
    });
}

// A queue of `queued` rows whose first `dropped` rows came in one drop.
double undoDrop(int queued, int dropped)
{
    // The rows that stay go in first, so `dropped` must not exceed `queued`. With 2500 and 2000,
    // 500 rows are appended and the 2000 then inserted at rows 0 to 1999, pushing the 500 down.
    NTableWidget queue;
    for (int i = 0; i < queued - dropped; ++i)
        queue.appendTrack(trackNumber(i));
    queue.undoHandler.setEnabled(true);
    queue.beginUndoGroup();
    for (int i = 0; i < dropped; ++i) {
        const TrackItem track = trackNumber(queued + i);
        queue.insertRow(i);
        queue.setRow(i, &track);
    }
    // The numbers have to match the loop above, which filled `dropped` rows from row 0 on.
    queue.addUndoEntry(3, 0, dropped);
    // The inserts moved the older rows down, so their numbers are put right before the clock
    // starts.
    queue.renumberRows();
    return milliseconds([&] { queue.Undo(); });
}

double removeBare(int queued, int dropped)
{
    QTableWidget table(0, NTableWidget::ColumnCount);
    const NTableWidget source;
    for (int i = 0; i < queued; ++i)
        appendBare(table, trackNumber(i), source.playIcon());
    // From the last row up, so that the rows still to go keep their indexes. Counting upwards
    // would miss rows: once row 0 is gone, the old row 1 is row 0.
    return milliseconds([&] {
        for (int row = dropped - 1; row >= 0; --row)
            table.removeRow(row);
    });
}

// Every fifth row stays; the others are selected, deleted, and brought back.
double deleteAndUndo(int queued, int selected)
{
    NTableWidget queue;
    for (int i = 0; i < queued; ++i)
        queue.appendTrack(trackNumber(i));
    queue.undoHandler.setEnabled(true);
    int chosen = 0;
    // Four rows of each five are taken until enough are chosen: 2000 of 2500 reaches down to row
    // 2498, while 200 of 2500 ends at row 248. If `selected` is more than the pattern offers, the
    // loop ends with fewer.
    for (int row = 0; row < queued && chosen < selected; ++row) {
        if (row % 5 != 4) {
            queue.item(row, 1)->setSelected(true);
            ++chosen;
        }
    }
    queue.setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    return milliseconds([&] {
        // sendEvent returns only after the key has been handled, so Undo() follows the finished
        // delete and both count in the time.
        QCoreApplication::sendEvent(&queue, &press);
        queue.Undo();
    });
}

double deleteAndInsertBare(int queued, int selected)
{
    QTableWidget table(0, NTableWidget::ColumnCount);
    const NTableWidget source;
    for (int i = 0; i < queued; ++i)
        appendBare(table, trackNumber(i), source.playIcon());
    // The pattern must stay the same as in deleteAndUndo, or the two would handle different rows.
    QList<int> rows;
    for (int row = 0; row < queued && rows.size() < selected; ++row) {
        if (row % 5 != 4)
            rows.append(row);
    }
    return milliseconds([&] {
        // Removing goes backwards and inserting forwards, so that the stored indexes hold both
        // times. With rows 0 to 3 and 5 to 8 gone, old row 4 stands at 0; putting back 0 to 3
        // moves it to 4 again, and row 5 then belongs right after it.
        for (auto row = rows.crbegin(); row != rows.crend(); ++row)
            table.removeRow(*row);
        for (int row : std::as_const(rows))
            insertBare(table, row, trackNumber(row), source.playIcon());
    });
}

// The stored queue is written after every drop, as in the program.
bool openScratchLibrary(const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    // A QSqlDatabase copy refers to the same connection, so code that uses this global writes to
    // the scratch file.
    databaseConnection = db;
    QSqlQuery query(db);
    // With a write-ahead log and synchronous NORMAL, SQLite does not sync the disk at each commit,
    // which would otherwise weigh on the drop times. Only opening the file and creating the table
    // decide the result of this function.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return query.exec(QStringLiteral("create table currqueue (id integer primary key,content TEXT)"));
}

// `dropped` tracks from a list, onto the middle row or after the last.
double dropOntoQueue(int queued, int dropped, bool middle)
{
    NTableWidget queue;
    queue.setAcceptDrops(true);
    queue.resize(600, 800);
    for (int i = 0; i < queued; ++i)
        queue.appendTrack(trackNumber(i));
    queue.undoHandler.setEnabled(true);
    MusicInfoPayload payload;
    // The dropped ids start at `queued`, just above those already in the queue, so the first of
    // them can be recognised afterwards.
    for (int i = 0; i < dropped; ++i)
        payload.append(trackNumber(queued + i));
    QMimeData mime;
    mime.setData(MusicInfoPayload::mimeType, payload.toBytes());
    // visualItemRect also gives a place for a row below the visible 800 pixels, so the middle row
    // need not be scrolled to. Without a target the point lies left of the table, where there is
    // no row.
    const QTableWidgetItem *target = middle ? queue.item(queued / 2, 1) : nullptr;
    const QPoint pos = target ? queue.visualItemRect(target).center() : QPoint(-1, 0);
    // The event keeps only a pointer to the mime data, which must outlive the call to handleDrop.
    QDropEvent event(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    const double time = milliseconds([&] { queue.handleDrop(&event, pos); });
    // With 500 rows queued, the track with id 500 is expected at row 250 for a middle drop and at
    // row 500 for one at the end. A mismatch is reported, but the time is still returned.
    const int firstDropped = middle ? queued / 2 : queued;
    if (queue.rowCount() != queued + dropped || queue.trackIdAt(firstDropped) != queued)
        std::printf("drop landed in the wrong place\n");
    return time;
}

double insertBareRows(int queued, int dropped, bool middle)
{
    QTableWidget table(0, NTableWidget::ColumnCount);
    const NTableWidget source;
    for (int i = 0; i < queued; ++i)
        appendBare(table, trackNumber(i), source.playIcon());
    // Each further track goes one row below the one before, which keeps their order; inserting all
    // at `row` would reverse it.
    const int row = middle ? queued / 2 : queued;
    return milliseconds([&] {
        for (int i = 0; i < dropped; ++i)
            insertBare(table, row + i, trackNumber(queued + i), source.playIcon());
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the QApplication is made, which picks its platform then. A platform
    // named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // An argument that is no number counts as 0 and so becomes 100. The minimum keeps `probe` at
    // 10 or more, so the divisions by it below are sound.
    const int rows = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
    const int probe = rows / 10;

    const double queue = best([&] { return appendToQueue(0, rows); });
    const double bare = best([&] { return appendBareTable(0, rows); });
    std::printf("append_%d_tracks: %.1f ms\n", rows, queue);
    std::printf("append_%d_bare: %.1f ms\n", rows, bare);
    std::printf("append_ratio: %.2f x (limit 3)\n", queue / bare);

    // The same number of tracks is added to an empty and to a long queue; a growth near 1 means
    // that the cost of a track does not depend on the queue's length.
    const double empty = best([&] { return appendToQueue(0, probe); }) / probe;
    const double full = best([&] { return appendToQueue(rows, probe); }) / probe;
    std::printf("append_per_track_empty: %.3f ms\n", empty);
    std::printf("append_per_track_at_%d: %.3f ms\n", rows, full);
    std::printf("append_growth: %.2f x (limit 1.5)\n", full / empty);
    // The bare growth shows how much of the rise comes from QTableWidget itself.
    const double bareEmpty = best([&] { return appendBareTable(0, probe); }) / probe;
    const double bareFull = best([&] { return appendBareTable(rows, probe); }) / probe;
    std::printf("append_growth_bare: %.2f x\n", bareFull / bareEmpty);

    const double colours = best([&] { return recolourQueue(rows); });
    const double bareColours = best([&] { return recolourBare(rows); });
    std::printf("recolour_%d_rows: %.1f ms\n", rows, colours / 2);
    std::printf("recolour_%d_bare: %.1f ms\n", rows, bareColours / 2);
    std::printf("recolour_ratio: %.2f x (limit 3)\n", colours / bareColours);

    // A quarter more than `rows`, so that one row in five stays: 2500 for 2000. deleteAndUndo
    // needs this room, as it leaves out every fifth row.
    const int queued = rows + rows / 4;
    const double undo = best([&] { return undoDrop(queued, rows); });
    const double bareRemove = best([&] { return removeBare(queued, rows); });
    std::printf("undo_drop_of_%d_in_%d: %.1f ms\n", rows, queued, undo);
    std::printf("remove_%d_bare: %.1f ms\n", rows, bareRemove);
    std::printf("undo_ratio: %.2f x (limit 3)\n", undo / bareRemove);
    // By default 200 rows are taken back from 700, leaving 500, and then from 2500, leaving 2300.
    // The number removed is equal, so the growth shows what the remaining rows cost.
    const double smallQueue = best([&] { return undoDrop(rows / 4 + probe, probe); }) / probe;
    const double largeQueue = best([&] { return undoDrop(queued, probe); }) / probe;
    const double bareSmall = best([&] { return removeBare(rows / 4 + probe, probe); }) / probe;
    const double bareLarge = best([&] { return removeBare(queued, probe); }) / probe;
    std::printf("undo_per_row_queue_%d: %.3f ms (bare %.3f)\n", rows / 4 + probe, smallQueue, bareSmall);
    std::printf("undo_per_row_queue_%d: %.3f ms (bare %.3f)\n", queued, largeQueue, bareLarge);
    std::printf("undo_growth: %.2f x (bare %.2f x)\n", largeQueue / smallQueue, bareLarge / bareSmall);

    const double deleted = best([&] { return deleteAndUndo(queued, rows); });
    const double bareDeleted = best([&] { return deleteAndInsertBare(queued, rows); });
    std::printf("delete_and_undo_%d_of_%d: %.1f ms\n", rows, queued, deleted);
    std::printf("delete_and_insert_bare: %.1f ms\n", bareDeleted);
    std::printf("delete_ratio: %.2f x (limit 3)\n", deleted / bareDeleted);
    const double deleteSmall = best([&] { return deleteAndUndo(rows / 4 + probe, probe); }) / probe;
    const double deleteLarge = best([&] { return deleteAndUndo(queued, probe); }) / probe;
    const double bareDeleteSmall = best([&] { return deleteAndInsertBare(rows / 4 + probe, probe); }) / probe;
    const double bareDeleteLarge = best([&] { return deleteAndInsertBare(queued, probe); }) / probe;
    std::printf("delete_per_row_queue_%d: %.3f ms (bare %.3f)\n", rows / 4 + probe, deleteSmall, bareDeleteSmall);
    std::printf("delete_per_row_queue_%d: %.3f ms (bare %.3f)\n", queued, deleteLarge, bareDeleteLarge);
    std::printf("delete_per_row_growth: %.2f x (bare %.2f x)\n", deleteLarge / deleteSmall,
                bareDeleteLarge / bareDeleteSmall);

    QTemporaryDir folder;
    // The queue is stored after a drop, so the library has to be open before the first one. All
    // drop runs share its single table, and the folder outlives them.
    if (!openScratchLibrary(folder.filePath(QStringLiteral("queue.db3")))) {
        std::printf("no library for the drop\n");
        return 1;
    }
    const int dropQueue = rows / 4;
    const double dropped = best([&] { return dropOntoQueue(dropQueue, rows, true); });
    const double bareDropped = best([&] { return insertBareRows(dropQueue, rows, true); });
    std::printf("drop_%d_into_%d: %.1f ms\n", rows, dropQueue, dropped);
    std::printf("insert_%d_bare: %.1f ms\n", rows, bareDropped);
    std::printf("drop_ratio: %.2f x (limit 3)\n", dropped / bareDropped);
    // These go to the end, as an empty queue has no middle row to aim at.
    const double dropEmpty = best([&] { return dropOntoQueue(0, probe, false); }) / probe;
    const double dropFull = best([&] { return dropOntoQueue(rows, probe, false); }) / probe;
    const double bareDropEmpty = best([&] { return insertBareRows(0, probe, false); }) / probe;
    const double bareDropFull = best([&] { return insertBareRows(rows, probe, false); }) / probe;
    std::printf("drop_per_track_empty: %.3f ms\n", dropEmpty);
    std::printf("drop_per_track_at_%d: %.3f ms\n", rows, dropFull);
    std::printf("drop_growth: %.2f x (limit 1.5; bare %.2f x)\n", dropFull / dropEmpty, bareDropFull / bareDropEmpty);
    return 0;
}
