/*
 * Drops every kind of data the queue accepts and compares the resulting rows, the stored queue,
 * the signals and the undo steps. Most tests follow one path: fillQueue lays down lettered rows, a
 * helper builds the mime data, drop() hands it to handleDrop at the point of a row, and titles()
 * turns the result into a short string. The tests on the indicator, the scrolling and the start of
 * a drag send real events to the viewport instead. init() opens a test library before it creates
 * the queue, because the queue is stored in that database; flags shared by the whole program have
 * to be put back after use.
 */
#include "audiofixtures.h"
#include "eventcounter.h"
#include "modalanswer.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "player/ntablewidget.h"
#include "player/waittimedsbox.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

// A queue whose drag source a test can name: a synthetic drop event has
// none, as a drop from another program has none.
class DropTable : public NTableWidget
{
public:
    // Null stands for a drag from another program. The playlist test sets it to a widget inside or
    // outside the navigator.
    QObject *source = nullptr;

    using NTableWidget::dropEvent;

protected:
    // The one place where the test steps in: the table asks this method for the origin of a drag,
    // and the answer is the member above.
    QObject *dragSource(const QDropEvent *) const override { return source; }
};

// Without a path the file is named after the title. The length of 170 seconds shows up in the
// cells as 2:50.
TrackItem track(const QString &title, int id, const QString &path = QString())
{
    TrackItem t;
    t.title = title;
    t.artist = QStringLiteral("Di Sarli");
    t.filePath = path.isEmpty() ? QStringLiteral("/music/%1.mp3").arg(title) : path;
    t.length = QStringLiteral("170");
    t.genre = QStringLiteral("Tango");
    t.trackId = id;
    return t;
}

// Turns "0,3" into the rows 0 and 3; an empty text gives no rows.
QList<int> rowList(const QString &text)
{
    QList<int> rows;
    for (const QString &row : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        rows << row.toInt();
    return rows;
}

} // namespace

// Building the queue by dragging: rows inside the queue, rows of the other
// player tables, tracks from the lists, files, folders and playlists.
class TestQueueDrop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void movesAndCopies_data();
    void movesAndCopies();
    void trackChangedDuringTheDrag();
    void outsideTracks();
    void dropBelowAndAtTheEnd();
    void oddPayloads();
    void rowsOfAnotherPlayerTable_data();
    void rowsOfAnotherPlayerTable();
    void filesAndFolders();
    void playlists();
    void encodeRows();
    void dragStartsAfterSixPixels();
    void dropIndicatorAndScrolling();
    void dropWhileEditing();

private:
    // The queue A to E, ids 1 to 5, as loading leaves it.
    void fillQueue(NTableWidget &table, const QString &titles = QStringLiteral("ABCDE"));
    QPoint pointOfRow(const NTableWidget &table, int row) const;
    // Drops the mime data onto the row (rowCount: below the last row).
    void drop(NTableWidget &table, QMimeData *mime, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The caller owns the result and normally passes it on to drop(), which deletes it.
    QMimeData *rowsOf(NTableWidget &table, const QList<int> &rows);
    static QMimeData *payloadMime(const MusicInfoPayload &payload);
    static QString titles(const NTableWidget &table);
    static QString storedQueue();
    static QString stopMarkerLetter();

    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<DropTable> queue;
};

void TestQueueDrop::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    queue = std::make_unique<DropTable>();
    queue->setAcceptDrops(true);
    // Tall enough to show all rows of the short queues, so that every row has a point on the
    // viewport to drop at.
    queue->resize(600, 900);
    queue->show();
}

void TestQueueDrop::cleanup()
{
    // Cleared here and not in the test that sets it, because cleanup() also runs after a failed
    // check has left the test early.
    preListenEnabled = false;
    // The queue goes before the library, in the reverse order of init(), so it does not outlive
    // the database it is stored in.
    queue.reset();
    library.reset();
}

// Ids follow the position, starting at 1, so a queue that begins with A gives each letter its
// place in the alphabet. Undo is switched on only after the rows are in, which keeps the filling
// itself out of the undo steps.
void TestQueueDrop::fillQueue(NTableWidget &table, const QString &letters)
{
    int id = 1;
    for (const QChar letter : letters)
        table.appendTrack(track(letter, id++));
    table.undoHandler.setEnabled(true);
}

// A row at or past the end gives a point 20 pixels below the last row. The table must not be
// empty, since the last row's cell is used for that; drop() deals with the empty table itself.
QPoint TestQueueDrop::pointOfRow(const NTableWidget &table, int row) const
{
    if (row >= table.rowCount()) {
        const QRect last = table.visualItemRect(table.item(table.rowCount() - 1, NTableWidget::TitleColumn));
        return QPoint(last.center().x(), last.bottom() + 20);
    }
    return table.visualItemRect(table.item(row, NTableWidget::TitleColumn)).center();
}

// Calls handleDrop directly, without the enter and move events that come first in a real drag.
// Both move and copy are offered, so the modifiers decide. The event keeps only a pointer to the
// mime data, which is why it is deleted after the call; each object serves for one drop.
void TestQueueDrop::drop(NTableWidget &table, QMimeData *mime, int row, Qt::KeyboardModifiers modifiers)
{
    const QPoint pos = table.rowCount() == 0 ? QPoint(10, 10) : pointOfRow(table, row);
    QDropEvent event(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, modifiers);
    table.handleDrop(&event, pos);
    delete mime;
}

QMimeData *TestQueueDrop::rowsOf(NTableWidget &table, const QList<int> &rows)
{
    QByteArray payload;
    QString label;
    QString longest;
    // encodeRows must accept all the requested rows; otherwise the null result makes the test fail
    // at once instead of dropping a partial payload.
    if (table.encodeRows(rows, payload, label, longest) != rows.size())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(MusicInfoPayload::mimeType, payload);
    return mime;
}

QMimeData *TestQueueDrop::payloadMime(const MusicInfoPayload &payload)
{
    auto *mime = new QMimeData;
    mime->setData(MusicInfoPayload::mimeType, payload.toBytes());
    return mime;
}

QString TestQueueDrop::stopMarkerLetter()
{
    return QStringLiteral("|");
}

// One letter per row; "|" for a stop marker.
QString TestQueueDrop::titles(const NTableWidget &table)
{
    QString text;
    for (int row = 0; row < table.rowCount(); ++row) {
        // Markers are recognised by their id and not by their title, so a track that merely
        // carries the marker's title would not be mistaken for one.
        if (table.trackIdAt(row) == NTableWidget::StopMarkerId)
            text += stopMarkerLetter();
        else
            text += table.item(row, NTableWidget::TitleColumn)->text();
    }
    return text;
}

// The whole queue sits in one record, as the track ids in row order with commas between them.
QString TestQueueDrop::storedQueue()
{
    return TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue WHERE id=0")).toString();
}

void TestQueueDrop::movesAndCopies_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QString>("expected");
    // The drop row is counted before anything moves, and the rows land behind the unmoved ones
    // above it. Here C and D are above row 4 and stay, so A and B follow them and E comes last.
    QTest::newRow("0,1 onto 4") << "0,1" << 4 << false << "CDABE";
    QTest::newRow("3,4 onto 1") << "3,4" << 1 << false << "ADEBC";
    QTest::newRow("0,1 below the last") << "0,1" << 5 << false << "CDEAB";
    QTest::newRow("4 onto 0") << "4" << 0 << false << "EABCD";
    QTest::newRow("spanning: 2,3 onto 3") << "2,3" << 3 << false << "ABCDE";
    // The target lies between the dragged rows. Of the rows above 2 only B stays, so A and D go in
    // after B and before C: BADCE. Rows that were apart end up together, in their old order.
    QTest::newRow("spanning: 0,3 onto 2") << "0,3" << 2 << false << "BADCE";
    QTest::newRow("spanning: 0,2,4 onto 2") << "0,2,4" << 2 << false << "BACED";
    // These drops lead back to the same order. They must count as no change at all and leave no
    // undo step.
    QTest::newRow("own place: 1 onto 1") << "1" << 1 << false << "ABCDE";
    QTest::newRow("own place: 1,2 onto 1") << "1,2" << 1 << false << "ABCDE";
    QTest::newRow("own place: 0,1 just below them") << "0,1" << 2 << false << "ABCDE";
    QTest::newRow("copy 0 below the last") << "0" << 5 << true << "ABCDEA";
    QTest::newRow("copy 3,4 onto 0") << "3,4" << 0 << true << "DEABCDE";
    // A copy takes nothing away, so the drop row holds as it is: A and B, then the copies of B and
    // C, then the old C, D and E.
    QTest::newRow("copy spanning: 1,2 onto 2") << "1,2" << 2 << true << "ABBCCDE";
    QTest::newRow("copy spanning: 0,4 onto 2") << "0,4" << 2 << true << "ABAECDE";
}

// Every result is stored and taken back whole by one Ctrl+Z; a drop that
// changes nothing records nothing.
void TestQueueDrop::movesAndCopies()
{
    QFETCH(QString, rows);
    QFETCH(int, dropRow);
    QFETCH(bool, ctrl);
    QFETCH(QString, expected);
    fillQueue(*queue);
    QSignalSpy prescan(queue.get(), &NTableWidget::signal_prescanNextTrack);
    QSignalSpy changed(queue.get(), &NTableWidget::signal_queueChanged);
    drop(*queue, rowsOf(*queue, rowList(rows)), dropRow, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(titles(*queue), expected);
    for (int row = 0; row < queue->rowCount(); ++row)
        QCOMPARE(queue->item(row, NTableWidget::IconColumn)->text(), QString::number(row + 1));
    // Translates the expected letters to ids, A being 1: CDABE has to be stored as 3,4,1,2,5.
    QStringList ids;
    for (const QChar letter : expected)
        ids << QString::number(letter.unicode() - 'A' + 1);
    QCOMPARE(storedQueue(), ids.join(QLatin1Char(',')));
    // The prescan signal is due exactly when another track has come to the top, that is, when the
    // result no longer starts with A.
    QCOMPARE(prescan.isEmpty(), expected.front() == QLatin1Char('A'));
    // Moving or copying inside the queue does not send signal_queueChanged; tracks that arrive
    // from outside do, as the next tests show.
    QCOMPARE(changed.count(), 0);

    QCOMPARE(queue->undoHandler.size(), expected == QLatin1String("ABCDE") ? 0 : 1);
    // With nothing recorded this call must do nothing, so the same check serves the changed and
    // the unchanged queues.
    queue->Undo();
    QCOMPARE(titles(*queue), QStringLiteral("ABCDE"));
}

// The player took the first track for the play line while the DJ dragged:
// the rows moved up, and the drop still moves the track that was dragged.
void TestQueueDrop::trackChangedDuringTheDrag()
{
    fillQueue(*queue);
    // Both payloads are made before the first row goes, so their row numbers are out of date by
    // the time they are dropped: D was row 3 and is now row 2.
    QMimeData *dragged = rowsOf(*queue, {3});
    QMimeData *gone = rowsOf(*queue, {4});
    // takeRow hands the cells over to the caller, who has to delete them.
    qDeleteAll(queue->takeRow(0));
    QCOMPARE(titles(*queue), QStringLiteral("BCDE"));
    drop(*queue, dragged, 0);
    QCOMPARE(titles(*queue), QStringLiteral("DBCE"));

    // A dragged track that left the queue is not replaced by its neighbour.
    queue->removeRow(3);
    // The payload is for E, the row just removed. Going by the old row number, or by the nearest
    // row, would move a track that nobody dragged.
    drop(*queue, gone, 0);
    QCOMPARE(titles(*queue), QStringLiteral("DBC"));
}

// Tracks from a list: a record with id -1 is the cortinas' stop marker.
void TestQueueDrop::outsideTracks()
{
    fillQueue(*queue, QStringLiteral("AB"));
    MusicInfoPayload payload;
    payload.append(track(QStringLiteral("X"), 24));
    // The marker travels with the id for tracks outside the library, but the queue gives it an id
    // of its own: it is stored as -2, while a file outside the library is stored as -1.
    payload.append(TrackItem::stopMarker(NTableWidget::OutsideLibraryId));
    payload.append(track(QStringLiteral("Y"), 25));
    QSignalSpy prescan(queue.get(), &NTableWidget::signal_prescanNextTrack);
    QSignalSpy changed(queue.get(), &NTableWidget::signal_queueChanged);
    drop(*queue, payloadMime(payload), 1);
    QCOMPARE(titles(*queue), QStringLiteral("AX|YB"));
    QCOMPARE(queue->item(2, NTableWidget::TitleColumn)->text(), stopMarkerTitle());
    QCOMPARE(queue->item(2, NTableWidget::IconColumn)->background().color(), QColor(Qt::red));
    QCOMPARE(queue->item(1, NTableWidget::LengthColumn)->text(), QStringLiteral("2:50"));
    QCOMPARE(storedQueue(), QStringLiteral("1,24,-2,25,2"));
    // Three records arrive in one drop, and that makes one signal. No prescan is due, because A is
    // still the first row.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(prescan.count(), 0);

    // From a widget that is gone or unknown: still tracks from outside.
    payload.sourceWidget = 987654;
    // The id in sourceWidget belongs to no widget here. The tracks must go in all the same, this
    // time at the top, which calls for a prescan.
    drop(*queue, payloadMime(payload), 0);
    QCOMPARE(titles(*queue), QStringLiteral("X|YAX|YB"));
    QCOMPARE(prescan.count(), 1);

    // Each drop is one undo step with all its rows, the marker included, and the latest drop goes
    // first.
    queue->Undo();
    QCOMPARE(titles(*queue), QStringLiteral("AX|YB"));
    queue->Undo();
    QCOMPARE(titles(*queue), QStringLiteral("AB"));
}

// The bottom line's indicator drops one row lower; x = -1 (the player's
// drop areas) and a point below the rows append.
void TestQueueDrop::dropBelowAndAtTheEnd()
{
    fillQueue(*queue, QStringLiteral("ABC"));
    MusicInfoPayload payload;
    payload.append(track(QStringLiteral("X"), 24));

    // Lives on the stack because several events use it; passing it to drop() would delete it.
    QMimeData mime;
    mime.setData(MusicInfoPayload::mimeType, payload.toBytes());
    bool keys = true;
    // The table only holds a pointer to the flag, so the test can withdraw key control later by
    // changing its own variable.
    queue->keysEnabled = &keys;
    editEnabled = true;
    EventCounter restoreKeys(QEvent::Type(NTableWidget::restoreKeysEventType));
    queue->installEventFilter(&restoreKeys);
    // Set by hand here; in a real drag the move events set it when the pointer is on the lower
    // half of the last visible row.
    queue->dropBelow = true;
    const QPoint onB = pointOfRow(*queue, 1);
    QDropEvent below(onB, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Goes through dropEvent rather than handleDrop, because giving back the keys is tested as
    // well. The point is on B, and dropBelow makes the track land after B instead of before it.
    queue->dropEvent(&below);
    QCOMPARE(titles(*queue), QStringLiteral("ABXC"));
    // The request to restore the keys is a posted event, so it arrives only once the event loop
    // runs.
    QCoreApplication::processEvents();
    QCOMPARE(restoreKeys.count, 1);
    QCOMPARE(queue->selectionMode(), QAbstractItemView::ExtendedSelection);

    drop(*queue, payloadMime(payload), queue->rowCount());
    QCOMPARE(titles(*queue), QStringLiteral("ABXCX"));
    // The vertical position is 0, which would otherwise mean the first row; x = -1 overrules it
    // and appends.
    QDropEvent atEnd(QPoint(-1, 0), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    queue->handleDrop(&atEnd, QPoint(-1, 0));
    QCOMPARE(titles(*queue), QStringLiteral("ABXCXX"));

    // Without key control nothing is posted.
    keys = false;
    queue->dropEvent(&below);
    QCoreApplication::processEvents();
    // The count is still the one from the first drop, although this drop went through the same
    // method.
    QCOMPARE(restoreKeys.count, 1);
}

// Payloads that cannot be what they say.
void TestQueueDrop::oddPayloads()
{
    fillQueue(*queue, QStringLiteral("AB"));

    // A count far beyond the records: only whole records are read.
    QByteArray bytes;
    {
        // The count comes first and claims a billion records, while only one follows. A reader
        // that trusted it would reserve far too much memory or run past the end. The stream is
        // closed by the end of the block, before the bytes are used.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(1000000000) << quint32(0) << QStringLiteral("X") << QString() << QStringLiteral("/m/x.mp3")
            << QStringLiteral("60") << QString() << qint32(7) << qint32(0) << qint32(0) << quint32(0);
    }
    auto *huge = new QMimeData;
    // Two more bytes begin a second record without completing it; only X may arrive.
    huge->setData(MusicInfoPayload::mimeType, bytes + QByteArray("\x01\x02", 2));
    drop(*queue, huge, 0);
    QCOMPARE(titles(*queue), QStringLiteral("XAB"));

    // Garbage and an empty payload insert nothing.
    auto *garbage = new QMimeData;
    garbage->setData(MusicInfoPayload::mimeType, QByteArray("\xff\xff", 2));
    drop(*queue, garbage, 0);
    auto *text = new QMimeData;
    text->setText(QStringLiteral("just text"));
    drop(*queue, text, 0);
    QCOMPARE(titles(*queue), QStringLiteral("XAB"));

    // More tracks than the table holds: refused.
    queue->maxEntries = 2;
    // Three tracks against a limit of two: the drop is refused as a whole and not cut down to the
    // first two.
    MusicInfoPayload three;
    for (const char *title : {"P", "Q", "R"})
        three.append(track(QString::fromLatin1(title), 30));
    drop(*queue, payloadMime(three), 0);
    QCOMPARE(titles(*queue), QStringLiteral("XAB"));

    // A table that takes no drops takes none.
    queue->maxEntries = -1;
    // The limit of 2 has been taken back first, so that it cannot be what stops this drop.
    queue->setAcceptDrops(false);
    drop(*queue, payloadMime(three), 0);
    QCOMPARE(titles(*queue), QStringLiteral("XAB"));
}

void TestQueueDrop::rowsOfAnotherPlayerTable_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QString>("sourceAfter");
    // Only a plain drag from an ordinary table takes the rows out of it. Ctrl, or takeCopies on
    // the source, leaves P, Q, R and S in place, while the queue gets the same result in all three
    // cases.
    QTest::newRow("taken") << false << false << "PS";
    QTest::newRow("copied with Ctrl") << false << true << "PQRS";
    QTest::newRow("from the history, which gives copies") << true << false << "PQRS";
}

// Rows of the play line or the history: their cells come over, a file
// outside the library stays one and a video keeps its mark. A row that was
// being pre-listened arrives with the play icon.
void TestQueueDrop::rowsOfAnotherPlayerTable()
{
    QFETCH(bool, history);
    QFETCH(bool, ctrl);
    QFETCH(QString, sourceAfter);
    preListenEnabled = true;
    NTableWidget other;
    other.takeCopies = history;
    other.appendTrack(track(QStringLiteral("P"), 1));
    // Q shares the id -1 with a stop marker in a payload, and R has its extension in capitals;
    // both must be recognised correctly after the move.
    other.appendTrack(track(QStringLiteral("Q"), NTableWidget::OutsideLibraryId));
    other.appendTrack(track(QStringLiteral("R"), 9, QStringLiteral("/videos/R.MP4")));
    other.appendTrack(track(QStringLiteral("S"), 4));
    // Gives Q the stop icon, so the check for the play icon on arrival cannot pass by chance.
    other.startPreListen(other.item(1, NTableWidget::IconColumn), false);
    QCOMPARE(other.item(1, NTableWidget::IconColumn)->icon().cacheKey(), other.stopIcon().cacheKey());

    fillQueue(*queue, QStringLiteral("AB"));
    // An older change in the queue below the drop row must keep its track.
    drop(*queue, payloadMime([] {
        MusicInfoPayload payload;
        payload.append(track(QStringLiteral("Z"), 26));
        return payload;
    }()), 2);
    QCOMPARE(titles(*queue), QStringLiteral("ABZ"));

    drop(*queue, rowsOf(other, {1, 2}), 1, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(titles(*queue), QStringLiteral("AQRBZ"));
    QCOMPARE(titles(other), sourceAfter);
    // An id of -1 alone must not turn the row into a stop marker, hence no red background either.
    QCOMPARE(queue->trackIdAt(1), -1);
    QVERIFY(queue->item(1, NTableWidget::IconColumn)->background().color() != QColor(Qt::red));
    QCOMPARE(queue->item(1, NTableWidget::IconColumn)->icon().cacheKey(), other.playIcon().cacheKey());
    QCOMPARE(queue->item(2, NTableWidget::IconColumn)->data(Qt::UserRole).toInt(), NTableWidget::videoMark);
    QVERIFY(!queue->item(2, NTableWidget::IconColumn)->icon().isNull());
    QCOMPARE(storedQueue(), QStringLiteral("1,-1,9,2,26"));

    // This takes back the older drop of Z, not the rows from the other table, which leave no undo
    // step here. Z was dropped at row 2 and stands at row 4 after two rows went in above it, so
    // the recorded position has to follow; undoing at row 2 would remove R.
    queue->Undo();
    QCOMPARE(titles(*queue), QStringLiteral("AQRB"));
}

void TestQueueDrop::filesAndFolders()
{
    QTemporaryDir folder;
    // Brackets, quotes, a non-ASCII letter and a capital extension: the name must reach the path
    // cell unchanged.
    const QString tango = folder.filePath(QStringLiteral("02 Tango [1] 'x' ñ.MP3"));
    QVERIFY(QFile::copy(AudioFixtures::path(QStringLiteral("tango.mp3")), tango));
    // The numbers in the names fix the order of the rows. The file 02 is copied before 01, so
    // creation order would give a different result.
    QVERIFY(QFile::copy(AudioFixtures::path(QStringLiteral("vals.flac")), folder.filePath(QStringLiteral("01 vals.flac"))));
    QVERIFY(QFile::copy(AudioFixtures::path(QStringLiteral("cortina.wav")),
                        folder.filePath(QStringLiteral("03 \"Cortina\" (uno).wav"))));
    // None of these holds audio. From a folder the ogg file is still taken, by its extension,
    // while the video and the text are left out.
    for (const char *name : {"04 clip.mp4", "05 notes.txt", "06 broken.ogg"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not audio at all");
    }
    // A directory with an audio extension must not be mistaken for a track.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("inner.mp3")));
    fillQueue(*queue, QStringLiteral("A"));
    // Puts a known value, the id of A, into the database, so that the check further down can tell
    // whether the drop has overwritten it.
    queue->saveQueue();

    auto *urls = new QMimeData;
    // Only the folder leads to rows. The web address is not a local file and the third one does
    // not exist; both are passed over without spoiling the rest.
    urls->setUrls({QUrl::fromLocalFile(folder.path()), QUrl(QStringLiteral("https://example.invalid/a.mp3")),
                   QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.mp3")))});
    QSignalSpy changed(queue.get(), &NTableWidget::signal_queueChanged);
    drop(*queue, urls, 0);
    // Four files from the folder, 01, 02, 03 and 06, and the A that was there.
    QCOMPARE(queue->rowCount(), 5);
    QCOMPARE(queue->item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("Desde el Alma"));
    QCOMPARE(queue->item(1, NTableWidget::TitleColumn)->text(), QStringLiteral("Poema"));
    QCOMPARE(queue->item(1, NTableWidget::GenreColumn)->text(), QStringLiteral("Tango"));
    QCOMPARE(queue->filePathAt(1), tango);
    // Where the file offers no title, its name without the extension is used. The quotes and
    // brackets in it must survive.
    QCOMPARE(queue->item(2, NTableWidget::TitleColumn)->text(), QStringLiteral("03 \"Cortina\" (uno)"));
    QCOMPARE(queue->item(3, NTableWidget::TitleColumn)->text(), QStringLiteral("06 broken"));
    QCOMPARE(queue->trackIdAt(0), -1);
    QCOMPARE(queue->item(4, NTableWidget::IconColumn)->text(), QStringLiteral("5"));
    // Files outside the library are not stored: the stored queue stays.
    QCOMPARE(storedQueue(), QStringLiteral("1"));
    QCOMPARE(changed.count(), 0);

    // A video only as a single file, with its film icon.
    auto *video = new QMimeData;
    // The video that was skipped inside the folder is accepted when dropped by itself; the text
    // file next to it still gives no row.
    video->setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("04 clip.mp4"))),
                    QUrl::fromLocalFile(folder.filePath(QStringLiteral("05 notes.txt")))});
    drop(*queue, video, queue->rowCount());
    QCOMPARE(queue->rowCount(), 6);
    QCOMPARE(queue->item(5, NTableWidget::IconColumn)->data(Qt::UserRole).toInt(), NTableWidget::videoMark);

    // A folder without audio, and more URLs than the table takes at once.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("texts")));
    QFile(folder.filePath(QStringLiteral("05 notes.txt"))).copy(folder.filePath(QStringLiteral("texts/a.txt")));
    auto *noAudio = new QMimeData;
    noAudio->setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("texts")))});
    drop(*queue, noAudio, 0);
    QCOMPARE(queue->rowCount(), 6);
    queue->maxEntries = 8;
    auto *many = new QMimeData;
    // Ten files against a limit of eight: 6 rows become 14, so the first eight go in. Tracks in a
    // payload are refused as a whole in such a case; files are cut off at the limit.
    many->setUrls(QList<QUrl>(10, QUrl::fromLocalFile(tango)));
    drop(*queue, many, 0);
    QCOMPARE(queue->rowCount(), 14);
    queue->maxEntries = -1;
    // Three steps lead back to A: the eight files, the video and the folder. The folder without
    // audio left no step behind.
    queue->Undo();

    queue->Undo();
    queue->Undo();
    QCOMPARE(titles(*queue), QStringLiteral("A"));
}

// A playlist dragged out of the navigator: its tracks that are in the
// library and on disk, found by their exact path.
void TestQueueDrop::playlists()
{
    QWidget navigator;
    // Two levels below the navigator, so a check of the direct parent would not be enough to
    // accept the drag.
    QWidget *tree = new QWidget(new QWidget(&navigator));
    QWidget elsewhere;
    queue->playlistSource = &navigator;
    queue->source = tree;
    const QString music = library->folder();
    QStringList paths;
    for (const char *name : {"uno.mp3", "dos [2].flac", "tres 'x'.ogg"}) {
        paths << music + QLatin1Char('/') + QString::fromUtf8(name);
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Titles are the first three letters, which makes "uno", "dos" and "tre"; the ids follow
        // the order of insertion.
        TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, filepath, songlen) VALUES (?, ?, 100)"),
                         {QString::fromUtf8(name).left(3), paths.last()});
    }
    // The track "dos" stays in the database but is gone from the disk, so it must count as not
    // found.
    QVERIFY(QFile::remove(paths[1]));
    const QString listPath = music + QStringLiteral("/list.m3u");
    {
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The list mixes comment lines, a blank line, leading spaces, backslashes as separators
        // and Windows line ends. Its last entry is the first path in capitals, which must not
        // match, because paths are compared exactly.
        QString text = QStringLiteral("#EXTM3U\r\n#EXTINF:100,uno\r\n") + paths[0] + QStringLiteral("\r\n\r\n  ")
                       + paths[1] + QStringLiteral("\r\n") + QString(paths[2]).replace(QLatin1Char('/'), QLatin1Char('\\'))
                       + QStringLiteral("\r\n") + paths[0].toUpper() + QStringLiteral("\r\n");
        list.write(text.toUtf8());
    }
    // Wraps the path of the playlist the way the drop expects it: one serialised string under its
    // own mime type, with the file itself read only on the drop.
    const auto reference = [](const QString &path) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << path;
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("application/x-playlistreference"), bytes);
        return mime;
    };
    fillQueue(*queue, QStringLiteral("A"));
    QSignalSpy changed(queue.get(), &NTableWidget::signal_queueChanged);
    {
        // Has to exist before the drop, which brings up the message box and waits for its answer.
        ModalAnswer answer(QMessageBox::Ok);
        drop(*queue, reference(listPath), 1);
        QCOMPARE(answer.title, QStringLiteral("Queue tracks"));
        QCOMPARE(answer.text, QStringLiteral("Not all of the tracks could be found!"));
    }
    QCOMPARE(titles(*queue), QStringLiteral("Aunotre"));
    // The first 1 is the A from fillQueue, the second is "uno" from the database, which happens to
    // have the same id; 3 is "tre".
    QCOMPARE(storedQueue(), QStringLiteral("1,1,3"));
    QCOMPARE(changed.count(), 1);
    queue->Undo();
    QCOMPARE(titles(*queue), QStringLiteral("A"));

    // From anywhere else, or from another program: ignored.
    queue->source = &elsewhere;
    drop(*queue, reference(listPath), 1);
    queue->source = nullptr;
    drop(*queue, reference(listPath), 1);
    QCOMPARE(titles(*queue), QStringLiteral("A"));

    // Only missing tracks; a playlist that cannot be read says nothing.
    queue->source = tree;
    {
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write((paths[1] + QStringLiteral("\n")).toUtf8());
    }
    {
        ModalAnswer answer(QMessageBox::Ok);
        drop(*queue, reference(listPath), 0);
        QCOMPARE(answer.text, QStringLiteral("None of the tracks exist!"));
        // Emptied so that a message from either of the next two drops would show up: a playlist
        // that does not exist, and a directory in place of a file.
        answer.text.clear();
        drop(*queue, reference(music + QStringLiteral("/nowhere.m3u")), 0);
        drop(*queue, reference(music), 0);
        QCOMPARE(answer.text, QString());
    }
    QCOMPARE(titles(*queue), QStringLiteral("A"));
}

void TestQueueDrop::encodeRows()
{
    fillQueue(*queue, QStringLiteral("ABCDEFG"));
    queue->item(2, NTableWidget::TitleColumn)->setText(QStringLiteral("Longest title"));
    QByteArray bytes;
    QString label;
    QString longest;
    QCOMPARE(queue->encodeRows({0, 1, 2, 3, 4, 5, 6}, bytes, label, longest), 7);
    // The label lists the first five titles and ends with "..." for the other two, which makes six
    // lines.
    QCOMPARE(label, QStringLiteral("A\nB\nLongest title\nD\nE\n..."));
    QCOMPARE(label.count(QLatin1Char('\n')) + 1, 6);
    QCOMPARE(longest, QStringLiteral("Longest title"));
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(bytes);
    QCOMPARE(payload.entries.size(), 7);
    QCOMPARE(payload.source(), queue.get());
    QCOMPARE(payload.entries[6].sourceRow, 6u);
    // The cell shows 2:50, but the payload carries the seconds again, as the receiving table
    // expects them.
    QCOMPARE(payload.entries[6].track.length, QStringLiteral("170"));
    QCOMPARE(payload.entries[6].track.trackId, 7);

    delete queue->takeItem(3, NTableWidget::PathColumn);
    // Row 2 is complete and row 3 lacks its path cell. One such row makes the whole selection fail
    // with 0, and a drag of it does not start.
    QCOMPARE(queue->encodeRows({2, 3}, bytes, label, longest), 0);
    QCOMPARE(queue->startRowDrag(QPoint(5, 5), {3}), 0);
}

// A press and a move of six pixels start a drag of the selected rows; less
// does not. The drag itself needs a window system that runs it.
void TestQueueDrop::dragStartsAfterSixPixels()
{
    fillQueue(*queue, QStringLiteral("ABC"));
    const QPoint start = pointOfRow(*queue, 1);
    QTest::mousePress(queue->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QCOMPARE(queue->selectedRows, QList<int>{1});
    // Three to the side and four down is a distance of 5 in a straight line, short of six,
    // although the two steps add up to 7. The drag must not start yet, so the start point is kept.
    QMouseEvent nearMove(QEvent::MouseMove, start + QPoint(3, 4), queue->viewport()->mapToGlobal(start + QPoint(3, 4)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(queue->viewport(), &nearMove);
    QCOMPARE(queue->dragStartPos, start);
    QMouseEvent farMove(QEvent::MouseMove, start + QPoint(0, 6), queue->viewport()->mapToGlobal(start + QPoint(0, 6)),
                        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(queue->viewport(), &farMove);
    // A null start point shows that the drag was begun. The next move cannot begin a second one.
    QCOMPARE(queue->dragStartPos, QPoint());
    QCOMPARE(queue->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(queue->selectedItems().isEmpty());
    QCOMPARE(titles(*queue), QStringLiteral("ABC"));
}

// Where a drop will land is drawn as a line; near the edges of a long queue
// the queue scrolls.
void TestQueueDrop::dropIndicatorAndScrolling()
{
    QScrollBar bar(Qt::Vertical);
    queue->initTable(&bar);
    // Lower than the 26 rows need, so that there is something to scroll.
    queue->resize(600, 300);
    fillQueue(*queue, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    QWidget *viewport = queue->viewport();
    const int rowHeight = queue->verticalHeader()->defaultSectionSize();
    MusicInfoPayload payload;
    payload.append(track(QStringLiteral("X"), 24));
    QMimeData tracks;
    tracks.setData(MusicInfoPayload::mimeType, payload.toBytes());
    // Sends one move over the viewport and returns whether the queue accepted it, which in a real
    // drag decides about the drop.
    const auto move = [&](const QMimeData &mime, QPoint pos) {
        QDragMoveEvent event(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    };

    const QRect rowC = queue->visualItemRect(queue->item(2, NTableWidget::TitleColumn));
    QDragEnterEvent enter(rowC.center(), Qt::CopyAction, &tracks, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(move(tracks, rowC.center()));
    // The rectangle spans the whole width and sits at the top of row C, since the track would go
    // in before it.
    QCOMPARE(queue->dropIndicator, QRect(0, rowC.top(), viewport->width(), 5));
    QVERIFY(!queue->dropBelow);
    QVERIFY(!queue->autoScrolling);
    queue->setDropLineColor(QColor(255, 0, 255));
    const QImage drawn = viewport->grab().toImage();
    // The colour is on the top pixel row and no longer three pixels further down, so the line
    // drawn is thinner than the 5 pixels of its rectangle.
    QCOMPARE(drawn.pixelColor(viewport->width() / 2, rowC.top()), QColor(255, 0, 255));
    QVERIFY(drawn.pixelColor(viewport->width() / 2, rowC.top() + 3) != QColor(255, 0, 255));

    // Near the bottom: one step down, then the timer goes on.
    QVERIFY(bar.isVisible());
    // A quarter of a row above the bottom edge. The first step happens within the event itself;
    // only the following ones wait for the timer.
    QVERIFY(move(tracks, QPoint(rowC.center().x(), viewport->height() - rowHeight / 4)));
    QCOMPARE(bar.value(), 1);
    QVERIFY(queue->autoScrolling);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport, &leave);
    // Leaving must stop the timer, or the queue would keep scrolling with no drag above it.
    QVERIFY(!queue->autoScrolling);
    QVERIFY(queue->dropIndicator.isNull());

    // At the end of the queue the lower half of the last row drops below it.
    bar.setValue(bar.maximum());
    // Gives the view the chance to follow the scroll bar before positions are taken from it.
    QCoreApplication::processEvents();
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(move(tracks, QPoint(rowC.center().x(), viewport->height() - rowHeight / 4)));
    QVERIFY(queue->dropBelow);
    QCOMPARE(queue->dropIndicator.top(), viewport->height() - 5);
    QCoreApplication::sendEvent(viewport, &leave);
    // Leaving keeps the rectangle in this position, whereas the earlier leave, further up in the
    // queue, cleared it.
    QCOMPARE(queue->dropIndicator.top(), viewport->height() - 5);

    // More tracks than the table takes, and data it does not know.
    QCoreApplication::sendEvent(viewport, &enter);
    // With a limit of 0 a single track is already too many, and the refusal comes during the move,
    // before any drop.
    queue->maxEntries = 0;
    QVERIFY(!move(tracks, rowC.center()));
    QMimeData text;
    text.setText(QStringLiteral("x"));
    QDragEnterEvent textEnter(rowC.center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &textEnter);
    QVERIFY(!textEnter.isAccepted());
    QCOMPARE(queue->dropIndicator.width(), 0);
}

// The wait being edited is taken before the rows move, into its own track.
void TestQueueDrop::dropWhileEditing()
{
    // A flag for the whole program; the test relies on it, and on the column being shown, for the
    // click to open the wait editor.
    separateWaitDuration = true;
    queue->setColumnHidden(NTableWidget::WaitColumn, false);
    fillQueue(*queue, QStringLiteral("ABC"));
    const QRect waitOfB = queue->visualItemRect(queue->item(1, NTableWidget::WaitColumn));
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, waitOfB.center());
    QVERIFY(queue->waitEditor);
    // The value exists only in the editor at this point. If the rows moved first, 2.5 would be
    // lost or end up with whichever track took over row 1.
    queue->waitEditor->setValue(2.5);
    drop(*queue, rowsOf(*queue, {1}), 0);
    // Put back before the comparisons, because a failing QCOMPARE returns from the function at
    // once.
    separateWaitDuration = false;
    QCOMPARE(titles(*queue), QStringLiteral("BAC"));
    QVERIFY(!queue->waitEditor);
    QCOMPARE(queue->item(0, NTableWidget::WaitColumn)->text(), QStringLiteral("2.5"));
    // Row 0 is where B is now and row 1 where it was; no editor may be left behind in either.
    QVERIFY(!queue->cellWidget(0, NTableWidget::WaitColumn) && !queue->cellWidget(1, NTableWidget::WaitColumn));
}

QTEST_MAIN(TestQueueDrop)
#include "tst_queuedrop.moc"
