/*
 * Saves a queue from an NTableWidget into the library's currqueue table, loads it into a fresh
 * widget and compares ids, cells and stored text. Before each test function, and each of its data
 * rows, init opens a new library holding tracks 5, 7, 9 and 12, so a test may delete tracks, files
 * or the table itself. A test puts a text in place with store or with a first widget, calls
 * loadQueue, then reads the result through ids and storedContent. The text is one comma-separated
 * list of track ids in which -2 stands for a stop marker and -1 for a file outside the library.
 */
#include "testlibrary.h"

#include "frame/globals.h"
#include "player/ntablewidget.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

// The queue stored in the library and read back at the next start.
class TestPersistQueue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roundTrip();
    void staleEntriesAreDropped();
    void missingFileStaysMarkedUntilItIsBack();
    void storedAfterEveryKeyboardEdit_data();
    void storedAfterEveryKeyboardEdit();
    void storedTexts_data();
    void storedTexts();
    void unreadableStore();
    void libraryNullsAndNoTitle();
    void tenThousandIds();
    void readOnlyLibraryKeepsTheQueue();

private:
    // A track whose file exists, with that id.
    void addTrack(int id, const QString &title);
    // The name carries brackets, quotes, non-ASCII letters and an upper-case suffix, so paths that
    // need care in SQL and in display go through each test.
    QString pathOf(int id) const;
    static QVariant storedContent();
    static void store(const QVariant &content);
    static QString ids(const NTableWidget &queue);

    // Owns the open library; the static helpers reach the database without it, so they work only
    // between init and cleanup.
    std::unique_ptr<TestLibrary> library;
};

void TestPersistQueue::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    addTrack(5, QStringLiteral("Cinco"));
    addTrack(7, QStringLiteral("Siete"));
    addTrack(9, QStringLiteral("Nueve"));
    addTrack(12, QStringLiteral("Doce"));
}

void TestPersistQueue::cleanup()
{
    // Closed here rather than by the next init, whose assignment would build the new library
    // before the old one is destroyed.
    library.reset();
}

QString TestPersistQueue::pathOf(int id) const
{
    return library->folder() + QStringLiteral("/Pista %1 «ñ» [x] 'y'.MP3").arg(id);
}

void TestPersistQueue::addTrack(int id, const QString &title)
{
    // An empty file is enough, since the queue looks at whether the file exists and nothing here
    // plays it.
    QFile file(pathOf(id));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The path is bound as a value because it contains single quotes. The fixed length of 150 and
    // gain of 2 come back in roundTrip as the cells 2:30 and 2.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, artist, genre, songlen, replaygain, filepath) "
                                    "VALUES (?, ?, 'Troilo', 'Tango', 150, 2, ?)"),
                     {id, title, pathOf(id)});
}

QVariant TestPersistQueue::storedContent()
{
    return TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue WHERE id=0"));
}

void TestPersistQueue::store(const QVariant &content)
{
    // Clearing first leaves at most one row. An invalid QVariant then inserts nothing, while a
    // typed null one is valid and stores a row holding NULL.
    TestLibrary::run(QStringLiteral("DELETE FROM currqueue"));
    if (content.isValid())
        TestLibrary::run(QStringLiteral("INSERT INTO currqueue VALUES (0, ?)"), {content});
}

QString TestPersistQueue::ids(const NTableWidget &queue)
{
    QStringList texts;
    for (int row = 0; row < queue.rowCount(); ++row)
        texts << QString::number(queue.trackIdAt(row));
    return texts.join(QLatin1Char(','));
}

// 12, a stop marker, a file outside the library and 7: the outside file is
// not kept, the rest comes back numbered, and the player is told once.
void TestPersistQueue::roundTrip()
{
    NTableWidget before;
    TrackItem track;
    track.title = QStringLiteral("Doce");
    track.filePath = pathOf(12);
    track.trackId = 12;
    before.appendTrack(track);
    before.appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    track.title = QStringLiteral("Outside");
    // This path belongs to library track 9 and its file exists, so the row is left out after
    // loading because of its id, not because of its path.
    track.filePath = pathOf(9);
    track.trackId = NTableWidget::OutsideLibraryId;
    before.appendTrack(track);
    track.title = QStringLiteral("Siete");
    track.filePath = pathOf(7);
    track.trackId = 7;
    before.appendTrack(track);
    before.saveQueue();
    // Saving still writes the outside file as -1, without its path; it is loadQueue that leaves it
    // out, which is why four entries come back as three rows.
    QCOMPARE(storedContent().toString(), QStringLiteral("12,-2,-1,7"));

    NTableWidget after;
    // The spy has to be connected before loadQueue, because the signal is counted directly after
    // the call.
    QSignalSpy prescan(&after, &NTableWidget::signal_prescanNextTrack);
    after.loadQueue();
    QCOMPARE(ids(after), QStringLiteral("12,-2,7"));
    QCOMPARE(prescan.count(), 1);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(after.item(row, NTableWidget::IconColumn)->text(), QString::number(row + 1));
    // Artist, length and gain were not set on the saved rows, and the text holds ids alone, so
    // these cells can only come from the tracks table.
    QCOMPARE(after.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("Doce"));
    QCOMPARE(after.item(0, NTableWidget::ArtistColumn)->text(), QStringLiteral("Troilo"));
    QCOMPARE(after.item(0, NTableWidget::LengthColumn)->text(), QStringLiteral("2:30"));
    QCOMPARE(after.item(0, NTableWidget::GainColumn)->text(), QStringLiteral("2"));
    QCOMPARE(after.filePathAt(2), pathOf(7));
    QCOMPARE(after.item(1, NTableWidget::TitleColumn)->text(), stopMarkerTitle());
    // Loading is no edit the DJ could take back; what comes after is.
    QVERIFY(after.undoHandler.isEnabled());
    QCOMPARE(after.undoHandler.size(), 0);

    after.saveQueue();
    QCOMPARE(storedContent().toString(), QStringLiteral("12,-2,7"));
    after.removeRow(0);
    after.saveQueue();
    QCOMPARE(storedContent().toString(), QStringLiteral("-2,7"));
    while (after.rowCount() > 0)
        after.removeRow(0);
    after.saveQueue();
    // An emptied queue has to overwrite the last text, or the next start would bring back 7. The
    // isNull check then tells an empty text from NULL, which a comparison with a null QString may
    // not.
    QCOMPARE(storedContent(), QVariant(QString()));
    QVERIFY(!storedContent().isNull());
}

// A track deleted from the library is left out, and so the next save no
// longer names it. One whose file is gone stays (a drive not yet mounted).
void TestPersistQueue::staleEntriesAreDropped()
{
    store(QStringLiteral("5,7,9,12"));
    // Track 7 loses its row but keeps its file, and track 12 keeps its row but loses its file;
    // only the missing row drops an entry.
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=7"));
    QVERIFY(QFile::remove(pathOf(12)));
    NTableWidget queue;
    queue.loadQueue();
    QCOMPARE(ids(queue), QStringLiteral("5,9,12"));
    // Numbers close the gap: 9 was the third entry and now sits in row 1 as number 2.
    QCOMPARE(queue.item(1, NTableWidget::IconColumn)->text(), QStringLiteral("2"));
    QVERIFY(queue.isFileMissingAt(2));
    queue.saveQueue();
    QCOMPARE(storedContent().toString(), QStringLiteral("5,9,12"));
}

// The file of 7 is renamed away before the start: 7 stays in the queue,
// marked, and is stored again; renamed back, the mark goes.
void TestPersistQueue::missingFileStaysMarkedUntilItIsBack()
{
    store(QStringLiteral("5,7,-2,9"));
    const QString away = pathOf(7) + QStringLiteral(".away");
    QVERIFY(QFile::rename(pathOf(7), away));
    NTableWidget queue;
    queue.loadQueue();
    QCOMPARE(ids(queue), QStringLiteral("5,7,-2,9"));
    // A row counts as marked when the flag, the struck-out title and a tooltip naming the path are
    // there together.
    const auto marked = [&queue](int row) {
        return queue.isFileMissingAt(row) && queue.item(row, NTableWidget::TitleColumn)->font().strikeOut()
               && queue.item(row, NTableWidget::TitleColumn)->toolTip().contains(queue.filePathAt(row));
    };
    QVERIFY(marked(1));
    QVERIFY(!marked(0) && !marked(2) && !marked(3));
    QCOMPARE(queue.item(1, NTableWidget::TitleColumn)->text(), QStringLiteral("Siete"));
    queue.saveQueue();
    QCOMPARE(storedContent().toString(), QStringLiteral("5,7,-2,9"));

    queue.checkMissingFiles();
    QVERIFY(marked(1));
    // No further checkMissingFiles call follows the rename, so the widget has to notice the file
    // by itself while the event loop runs, within 10 s.
    QVERIFY(QFile::rename(away, pathOf(7)));
    QTRY_VERIFY_WITH_TIMEOUT(!queue.isFileMissingAt(1), 10000);
    QVERIFY(!queue.item(1, NTableWidget::TitleColumn)->font().strikeOut());
    QVERIFY(queue.item(1, NTableWidget::TitleColumn)->toolTip().isEmpty());
}

void TestPersistQueue::storedAfterEveryKeyboardEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Delete") << "Delete" << "5,9,12";
    QTest::newRow("Delete in the pre-listen player") << "pre-listen Delete" << "5,9,12";
    QTest::newRow("Ctrl+Z after a delete") << "Ctrl+Z" << "5,7,9,12";
}

// A crash right after a keyboard edit brings back the queue the DJ left.
void TestPersistQueue::storedAfterEveryKeyboardEdit()
{
    QFETCH(QString, edit);
    QFETCH(QString, stored);
    store(QStringLiteral("5,7,9,12"));
    NTableWidget queue;
    queue.loadQueue();
    queue.selectRow(1);
    // The other player hands the key over as a call, without a key event reaching this widget, so
    // that way in has to store the queue too.
    if (edit == QLatin1String("pre-listen Delete"))
        queue.extkeyPressed(Qt::Key_Delete);
    else
        QTest::keyClick(&queue, Qt::Key_Delete);
    if (edit == QLatin1String("Ctrl+Z")) {
        // Stores 5,9,12 first. Otherwise the text might still be the original 5,7,9,12, and the
        // comparison would pass even if undo stored nothing.
        queue.saveQueue();
        QTest::keyClick(&queue, Qt::Key_Z, Qt::ControlModifier);
    }
    // No save is asked for after the last key, so the text has to come from the edit itself.
    QCOMPARE(storedContent().toString(), stored);
}

void TestPersistQueue::storedTexts_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no row") << QVariant() << QString();
    // A typed null makes store insert a row with NULL, unlike the invalid value above, which
    // leaves the table without a row.
    QTest::newRow("NULL") << QVariant(QMetaType(QMetaType::QString)) << QString();
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << QString();
    QTest::newRow("comma") << QVariant(QStringLiteral(",")) << QString();
    QTest::newRow("dash") << QVariant(QStringLiteral("-")) << QString();
    QTest::newRow("a word inside") << QVariant(QStringLiteral("5,x,9")) << QStringLiteral("5,9");
    QTest::newRow("leading comma") << QVariant(QStringLiteral(",5,,9,")) << QStringLiteral("5,9");
    QTest::newRow("markers only") << QVariant(QStringLiteral("-2,-2")) << QStringLiteral("-2,-2");
    QTest::newRow("outside files only") << QVariant(QStringLiteral("-1,-1")) << QString();
    // 99999 has no track, -3 and 0 are neither tracks nor markers, 1e3 and 5.0 are not plain
    // integers, and 99999999999 exceeds a 32-bit int. 5.0 must not pass as track 5.
    QTest::newRow("unknown and odd ids") << QVariant(QStringLiteral("99999,-3,0,1e3,5.0,99999999999,9"))
                                         << QStringLiteral("9");
    // Only commas separate entries, so everything before the comma is one entry that is no number,
    // and even its leading 5 is not used.
    QTest::newRow("SQL in the text") << QVariant(QStringLiteral("5;DROP TABLE tracks,9")) << QStringLiteral("9");
}

// Whatever the stored text, the queue ends up usable: numbered, undo on,
// the player told.
void TestPersistQueue::storedTexts()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    store(stored);
    NTableWidget queue;
    QSignalSpy prescan(&queue, &NTableWidget::signal_prescanNextTrack);
    queue.loadQueue();
    QCOMPARE(ids(queue), expected);
    // The signal comes once even when nothing was loaded.
    QCOMPARE(prescan.count(), 1);
    QVERIFY(queue.undoHandler.isEnabled());
    for (int row = 0; row < queue.rowCount(); ++row)
        QCOMPARE(queue.item(row, NTableWidget::IconColumn)->text(), QString::number(row + 1));
    // The four tracks from init are still there, so the stored text was not run as SQL.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT count(*) FROM tracks")).toInt(), 4);
}

// A library without the table: an empty queue that still works.
void TestPersistQueue::unreadableStore()
{
    TestLibrary::run(QStringLiteral("DROP TABLE currqueue"));
    NTableWidget queue;
    QSignalSpy prescan(&queue, &NTableWidget::signal_prescanNextTrack);
    queue.loadQueue();
    QCOMPARE(queue.rowCount(), 0);
    QCOMPARE(prescan.count(), 1);
    QVERIFY(queue.undoHandler.isEnabled());
    TrackItem track;
    // An id alone makes a row; the save that follows has no table to write to and must leave that
    // row in place.
    track.trackId = 5;
    queue.appendTrack(track);
    queue.saveQueue();
    QCOMPARE(queue.rowCount(), 1);
}

// A track imported without a length, a gain or a title.
void TestPersistQueue::libraryNullsAndNoTitle()
{
    TestLibrary::run(QStringLiteral("UPDATE tracks SET songlen=NULL, replaygain=NULL, title=NULL WHERE id=9"));
    store(QStringLiteral("9"));
    NTableWidget queue;
    queue.loadQueue();
    QCOMPARE(queue.rowCount(), 1);
    QCOMPARE(queue.item(0, NTableWidget::LengthColumn)->text(), QStringLiteral("0:00"));
    QCOMPARE(queue.item(0, NTableWidget::GainColumn)->text(), QStringLiteral("0"));
    // Without a title the file name stands in, with its folder and the .MP3 suffix taken off.
    QCOMPARE(queue.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("Pista 9 «ñ» [x] 'y'"));
}

void TestPersistQueue::tenThousandIds()
{
    QStringList parts;
    // 2500 rounds of four entries give 10000 rows. Repeated ids each keep their own row and place,
    // so the saved text must equal the loaded one.
    for (int i = 0; i < 2500; ++i)
        parts << QStringLiteral("5") << QStringLiteral("-2") << QStringLiteral("9") << QStringLiteral("12");
    store(parts.join(QLatin1Char(',')));
    NTableWidget queue;
    queue.loadQueue();
    QCOMPARE(queue.rowCount(), 10000);
    QCOMPARE(queue.item(9999, NTableWidget::IconColumn)->text(), QStringLiteral("10000"));
    queue.saveQueue();
    QCOMPARE(storedContent().toString(), parts.join(QLatin1Char(',')));
}

// The write fails; the queue on screen stays as it is.
void TestPersistQueue::readOnlyLibraryKeepsTheQueue()
{
    store(QStringLiteral("5,9"));
    NTableWidget queue;
    queue.loadQueue();
    // removeRow does not store by itself, so the text still reads 5,9 when the save is tried.
    queue.removeRow(0);
    // SQLite refuses writes on this connection while query_only is set. It is lifted before the
    // comparisons, since a failing QCOMPARE leaves the function at once.
    TestLibrary::run(QStringLiteral("PRAGMA query_only=1"));
    queue.saveQueue();
    TestLibrary::run(QStringLiteral("PRAGMA query_only=0"));
    QCOMPARE(ids(queue), QStringLiteral("9"));
    QCOMPARE(storedContent().toString(), QStringLiteral("5,9"));
}

// The widgets need the QApplication that QTEST_MAIN creates, and the .moc include below is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPersistQueue)
#include "tst_persistqueue.moc"
