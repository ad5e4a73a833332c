/*
 * Tests CollectionTable in a shown window, with a new library for each test row. init adds seven
 * tracks with real files; a test loads some of them into a list, changes it by drop, key, click or
 * menu command, and compares the records in memory with what the database or playlist file holds.
 * Questions are modal, so a ModalAnswer has to exist before the call that asks. Global settings
 * and hooks outlive a test, which is why init sets editEnabled anew and scope guards take back
 * folders and hooks.
 */
#include "modalanswer.h"
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/querytype.h"
#include "browser/dexportmusic.h"
#include "library/dbaccess.h"
#include "library/playlistfile.h"
#include "library/tags/genrecombobox.h"
#include "library/trackcolumntable.h"
#include "views/collectiontable.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace QueryTableTesting;

namespace {

// A collection table whose drag source a test names: a synthetic drop has
// none, as a drop from another program has none.
class DropTable : public CollectionTable
{
public:
    using CollectionTable::dropEvent;
    using CollectionTable::keyPressEvent;
    using CollectionTable::exportSelection;
    using CollectionTable::runMenuCommand;
    // The table itself for a move inside the list, another table for a drop between lists. It is
    // separate from the source written in the payload, so a test can make the two disagree.
    QObject *source = nullptr;

protected:
    // A QDropEvent built by hand cannot be given a source, so the table's question for it is
    // answered here.
    QObject *dragSource(const QDropEvent *) const override { return source; }
};

// A table with its paging bar in a window of its own.
struct Host
{
    // Table and bar are made without a parent; adding them to the window's layout makes the window
    // their owner, so they go with the host.
    Host()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        table = new DropTable;
        auto *bar = new QScrollBar(Qt::Vertical);
        layout->addWidget(table);
        layout->addWidget(bar);
        QSqlDatabase db = QSqlDatabase::database();
        table->init(&db, QStringLiteral("TestCollection"), QString(), bar);
        const int rowHeight = table->verticalHeader()->defaultSectionSize();
        // Twelve row heights leave room for the five tracks and the blank row after them, so the
        // short lists need no scrolling.
        window.resize(3000, rowHeight * 12);
        window.show();
        // The window must be laid out before rowCentre asks for cell positions.
        QCoreApplication::processEvents();
    }

    QWidget window;
    DropTable *table = nullptr;
};

const QString collectionTable = QStringLiteral("coll_list");

// Reads the records, not the cells, so it shows the whole list in order even where the page shows
// a part of it. An entry missing from the library appears under its file's base name, such as "z".
QString titles(const CollectionTable *table)
{
    QStringList names;
    for (const CollectionTable::Record &record : table->records())
        names << record.values[TrackField::Title].toString();
    return names.join(QLatin1Char(' '));
}

// The stored order is the order of the id column, so the inner query sorts before the titles are
// joined. An empty collection gives an empty text.
QString storedCollection(const QString &table)
{
    return TestLibrary::scalar(QStringLiteral("SELECT group_concat(title, ' ') FROM (SELECT title FROM %1 ORDER BY id)")
                                   .arg(QLatin1Char('"') + table + QLatin1Char('"')))
        .toString();
}

// The row counts from the top of the shown page. It needs an item, the blank row too: for a
// missing item Qt returns an empty rectangle, whose centre is no place in the row.
QPoint rowCentre(const CollectionTable *table, int row)
{
    return table->visualItemRect(table->item(row, TrackField::Title)).center();
}

// Calls the handler directly, without a drag loop or enter and move events, so the result is there
// when this returns. Set table->source first.
void drop(DropTable *table, int row, const MusicInfoPayload &payload)
{
    QMimeData mime;
    mime.setData(MusicInfoPayload::mimeType, payload.toBytes());
    QDropEvent event(rowCentre(table, row), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    table->dropEvent(&event);
}

// Only the ids are filled in, so whatever else the receiving table shows must come from the
// library. The ids are not checked: unknown or negative ones go in as given.
MusicInfoPayload payloadOf(QWidget *source, const QList<int> &ids)
{
    MusicInfoPayload payload;
    payload.setSource(source);
    for (int id : ids) {
        TrackItem track;
        track.trackId = id;
        payload.append(track);
    }
    return payload;
}

// "Save to Playlist" of the selection, into `file` (named without suffix).
void saveSelectionAs(DropTable *table, const QString &file)
{
    // Must live through the menu command below, which returns only after its dialog has closed.
    ModalAnswer answers([&file](QWidget *modal) {
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            ModalAnswer::chooseFile(files, file);
            // accept is protected in QFileDialog but public in QDialog; being virtual, the call
            // through the base still runs the file dialog's own version.
            static_cast<QDialog *>(files)->accept();
        }
        return false;
    });
    table->runMenuCommand(QueryTableWidget::SaveToPlaylistCommand);
}

// The rows become the whole selection, whatever was selected before. They count from the top of
// the shown page, not from the start of a scrolled list.
void select(CollectionTable *table, const QList<int> &rows)
{
    table->unselectAll();
    for (int row : rows)
        table->setRowSelected(row, true);
}

} // namespace

// The list of a collection view: entries by position, moved and dropped,
// removed, checked for missing files and written back.
class TestCollectionTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void moveAndDropArithmetic_data();
    void moveAndDropArithmetic();
    void dropFromAnotherListClearsOnlyItsSource();
    void lockedAndHistoryListsRefuseChanges();
    void duplicatesAreSelectedAndRemovedByRow();
    void missingEntriesShowTheirFile();
    void vanishedTracksLeaveTheListAndTheCollection();
    void failedCollectionWriteRollsBack();
    void verifyFiles_data();
    void verifyFiles();
    void iconClickRemovesOnlyTheMissingEntry();
    void genreEditCountsOnce();
    void menuOffersRemoveFromList();
    void saveToPlaylistWritesTheListAsItStands();
    void handingOnAfterTheMissingFileQuestion_data();
    void handingOnAfterTheMissingFileQuestion();
    void missingEntryQuestionOnAScrolledList_data();
    void missingEntryQuestionOnAScrolledList();
    void saveAndExportKeepRepeats_data();
    void saveAndExportKeepRepeats();
    void aShorterReloadEndsPreListening();

private:
    // The playlist with id 5, stored as list.m3u in the test's folder.
    QString addPlaylistRow() const;
    // Valid only while a library is open, since each test has a folder of its own.
    QString file(const QString &name) const { return library->folder() + QLatin1Char('/') + name + QStringLiteral(".mp3"); }
    // Tracks a..e (ids 1..5) with files, and the collection coll_list of them.
    void addListTracks();
    void loadCollection(CollectionTable *table, const QList<int> &ids);

    std::unique_ptr<TestLibrary> library;
};

void TestCollectionTable::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // Set for every test, because one that switches it off may fail and return before switching it
    // on again.
    editEnabled = true;
    addListTracks();
}

void TestCollectionTable::cleanup()
{
    // The hosts are local to the test functions, so their tables are gone before the library is.
    library.reset();
}

void TestCollectionTable::addListTracks()
{
    TestLibrary::run(QStringLiteral("CREATE TABLE \"%1\" (id integer primary key, filepath varchar(255), "
                                    "diridx integer, title varchar(255))").arg(collectionTable));
    // The ids follow the order of the names: a to e are 1 to 5, x and y are 6 and 7 and serve as
    // tracks from outside the list.
    const QStringList names{"a", "b", "c", "d", "e", "x", "y"};
    for (int i = 0; i < names.size(); ++i) {
        QFile f(file(names[i]));
        // The files stay empty; they only need to exist. In a helper QVERIFY returns from the
        // helper alone, but the test still counts as failed.
        QVERIFY(f.open(QIODevice::WriteOnly));
        addTrack({"id", i + 1, "title", names[i], "filepath", file(names[i]), "playcount", 0, "lastplayed", 0,
                  "genre", "Tango", "diridx", 7});
    }
}

// Loads the list and saves it at once, so the stored collection equals the shown one before a test
// changes anything, and a later difference comes from the test's own step.
void TestCollectionTable::loadCollection(CollectionTable *table, const QList<int> &ids)
{
    table->loadList(ids, QueryType::Collection, 0, collectionTable, nullptr);
    QVERIFY(table->saveCollectionTable());
}

void TestCollectionTable::moveAndDropArithmetic_data()
{
    QTest::addColumn<QList<int>>("dragged");
    QTest::addColumn<int>("targetRow");
    QTest::addColumn<QString>("expected");
    // The dragged rows are taken out and put in before the target: without a and b the list is c d
    // e, and before d that gives c a b d e.
    QTest::newRow("a,b onto d") << QList<int>{0, 1} << 3 << "c a b d e";
    QTest::newRow("d onto b") << QList<int>{3} << 1 << "a d b c e";
    // Row 5 lies after the last of five entries, so the track goes to the end.
    QTest::newRow("b onto the blank row") << QList<int>{1} << 5 << "a c d e b";
    // Rows from both sides of the target come together before it. Only a stood above c, so c's
    // position moves up by one, not by two.
    QTest::newRow("a,e onto c") << QList<int>{0, 4} << 2 << "b a e c d";
}

void TestCollectionTable::moveAndDropArithmetic()
{
    QFETCH(QList<int>, dragged);
    QFETCH(int, targetRow);
    QFETCH(QString, expected);
    Host host;
    DropTable *table = host.table;
    loadCollection(table, {1, 2, 3, 4, 5});
    select(table, dragged);
    QList<QSqlRecord> records;
    // Has to come before the drop, as in a real drag: it also notes the positions of the selected
    // rows in draggedRows.
    table->collectSelectedRecords(&records);
    QCOMPARE(records.size(), dragged.size());
    table->source = table;
    QSignalSpy changed(table, &QueryTableWidget::signal_dataInDBchanged);

    // The payload carries no ids, so the move can work only from the rows the table has noted
    // itself.
    drop(table, targetRow, payloadOf(table, {}));

    QCOMPARE(titles(table), expected);
    QCOMPARE(storedCollection(collectionTable), expected);
    QCOMPARE(table->trackIds.size(), 5);
    QVERIFY(table->selection.isEmpty());
    // One drop gives one notice, however many rows it moved.
    QCOMPARE(changed.count(), 1);
    // Checks a cell as well, since the records could be right while the page still shows the old
    // order.
    QCOMPARE(table->item(0, TrackField::Title)->text(), expected.left(1));
}

// x and y dropped on c land before it in their order; the unknown id and the
// stop marker are skipped. Only the widget that started the drag, named by
// the payload, loses its selection.
void TestCollectionTable::dropFromAnotherListClearsOnlyItsSource()
{
    Host host;
    Host other;
    DropTable *table = host.table;
    loadCollection(table, {1, 2, 3, 4, 5});
    // A plain list without a collection name, which gives the drop a second table to come from.
    other.table->loadList({6, 7}, QueryType::None, 0, QString(), nullptr);
    select(other.table, {0, 1});

    table->source = other.table;
    // Row 2 is c. Of the four ids just 6 and 7 are tracks, so x and y go in between b and c.
    drop(table, 2, payloadOf(other.table, {6, 99, -2, 7}));
    QCOMPARE(titles(table), QStringLiteral("a b x y c d e"));
    QCOMPARE(storedCollection(collectionTable), QStringLiteral("a b x y c d e"));
    QCOMPARE(table->trackIds, (QList<int>{1, 2, 6, 7, 3, 4, 5}));
    QVERIFY(other.table->selection.isEmpty());

    // A payload naming another widget than the one dragging clears nothing.
    select(other.table, {0});
    // x is in the list already and is added again at the front: a list may hold a track more than
    // once.
    drop(table, 0, payloadOf(table, {6}));
    QCOMPARE(titles(table), QStringLiteral("x a b x y c d e"));
    QCOMPARE(other.table->selection.size(), 1);
}

void TestCollectionTable::lockedAndHistoryListsRefuseChanges()
{
    Host host;
    DropTable *table = host.table;
    loadCollection(table, {1, 2, 3});
    // With editing off, a collection that otherwise takes changes must ignore both the drop and
    // the Delete key.
    editEnabled = false;
    drop(table, 0, payloadOf(table, {4}));
    select(table, {0});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    table->keyPressEvent(&del);
    QCOMPARE(titles(table), QStringLiteral("a b c"));

    editEnabled = true;
    // Editing is on again here, so the refusal now comes from the list being a history.
    table->loadList({1, 2, 3}, QueryType::History, 0, QStringLiteral("history_20_09_17"), nullptr);
    drop(table, 0, payloadOf(table, {4}));
    select(table, {0});
    table->keyPressEvent(&del);
    QCOMPARE(titles(table), QStringLiteral("a b c"));
    // The entry compared has true as its second value, so the check also passes if the menu holds
    // the command with false.
    QVERIFY(!table->menuEntries(1, QPoint()).contains(
        QueryTableWidget::MenuEntry{QueryTableWidget::RemoveFromListCommand, true}));
    // Neither the refused changes nor loading the history may have touched the stored collection.
    QCOMPARE(storedCollection(collectionTable), QStringLiteral("a b c"));
}

void TestCollectionTable::duplicatesAreSelectedAndRemovedByRow()
{
    Host host;
    DropTable *table = host.table;
    // Gives b a b c b, the same track at rows 0, 2 and 4.
    loadCollection(table, {2, 1, 2, 3, 2});
    // A real click on the middle b. A selection kept by track id would mark rows 0 and 4 as well.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(table, 2));
    QCOMPARE(table->selection.keys(), QList<int>{2});
    QVERIFY(table->isRowSelected(2));
    QVERIFY(!table->isRowSelected(0));
    QVERIFY(!table->isRowSelected(4));

    QList<QSqlRecord> records;
    QCOMPARE(table->querySelection(&records), 1);
    select(table, {0, 2, 4});
    records.clear();
    // Three rows are selected but they hold one track: querySelection counts tracks, while
    // collectSelectedRecords below returns a record for each row.
    QCOMPARE(table->querySelection(&records), 1);
    records.clear();
    table->collectSelectedRecords(&records);
    QCOMPARE(records.size(), 3);
    // The positions are noted from the highest down; taking rows out in that order leaves the
    // lower positions valid.
    QCOMPARE(table->draggedRows, (QList<int>{4, 2, 0}));

    select(table, {2});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    table->keyPressEvent(&del);
    // Only the middle b is gone. Removal by id would have left a c.
    QCOMPARE(titles(table), QStringLiteral("b a c b"));
    QCOMPARE(storedCollection(collectionTable), QStringLiteral("b a c b"));
    QCOMPARE(table->trackIds, (QList<int>{2, 1, 3, 2}));
}

void TestCollectionTable::missingEntriesShowTheirFile()
{
    Host host;
    DropTable *table = host.table;
    // Holds a path for the entry with id -1; the name shown for that entry is taken from it.
    const QStringList missing{QStringLiteral("/gone/Poema.mp3")};
    QVERIFY(table->loadList({1, -1, 2}, QueryType::Playlist, -1, QString(), &missing));
    QCOMPARE(table->trackIds, (QList<int>{1, -1, 2}));
    const auto cell = [table](int column) { return cellText(table, 1, column); };
    QCOMPARE(cell(TrackField::Title), QStringLiteral("Poema"));
    QCOMPARE(cell(TrackField::Id), QStringLiteral("-1"));
    QCOMPARE(cell(TrackField::SongLength), QStringLiteral("0:00"));
    QCOMPARE(cell(TrackField::Bitrate), QStringLiteral("0"));
    QCOMPARE(cell(TrackField::ReplayGain), QStringLiteral("0dB"));
    QCOMPARE(cell(TrackField::LastPlayed), QStringLiteral("File does not exist!"));
    // Equal cache keys mean the same icon, so the missing entry's rating looks like that of a
    // track in the library.
    QCOMPARE(table->item(1, TrackField::Rating)->icon().cacheKey(),
             table->item(0, TrackField::Rating)->icon().cacheKey());

    // Without a path list an entry not in the library is skipped, and the ids
    // follow the entries that were loaded.
    QVERIFY(table->loadList({1, -1, 2}, QueryType::None, 0, QString(), nullptr));
    QCOMPARE(table->trackIds, (QList<int>{1, 2}));
}

void TestCollectionTable::vanishedTracksLeaveTheListAndTheCollection()
{
    Host host;
    DropTable *table = host.table;
    loadCollection(table, {1, 2, 3});
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=2"));
    table->requery(true, false);
    QCOMPARE(titles(table), QStringLiteral("a c"));
    QCOMPARE(table->totalRows, 2);
    // The requery drops b from the shown list but writes nothing, so the stored collection still
    // has it.
    QCOMPARE(storedCollection(collectionTable), QStringLiteral("a b c"));

    // Loading the collection again is what writes it back without the vanished track.
    table->loadList({1, 2, 3}, QueryType::Collection, 0, collectionTable, nullptr);
    QCOMPARE(storedCollection(collectionTable), QStringLiteral("a c"));
}

// A write that fails half-way leaves the collection as it was, and the
// failure is told.
void TestCollectionTable::failedCollectionWriteRollsBack()
{
    Host host;
    DropTable *table = host.table;
    loadCollection(table, {1, 2, 3, 4});
    // ABORT takes back the failing insert alone and leaves the transaction open, so rows changed
    // before it return only if the table rolls back. d is the last entry, which puts the failure
    // at the end of the write.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"%1\" WHEN NEW.title = 'd' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(collectionTable));
    QSignalSpy failed(table, &CollectionTable::signal_listWriteFailed);
    select(table, {0});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    table->keyPressEvent(&del);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(storedCollection(collectionTable), QStringLiteral("a b c d"));
}

void TestCollectionTable::verifyFiles_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<QStringList>("removedFiles");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("listAfter");
    QTest::addColumn<QString>("libraryAfter");
    QTest::addColumn<QString>("markedMissing");

    // The list is a z b c, with z at row 1 known only by its path. All rows of the test table
    // start from it.
    const QList<int> ids{1, -1, 2, 3};
    const QStringList missing{QStringLiteral("/gone/z.mp3")};
    // z leaves the list, which is not a matter for the library: all seven tracks stay. b is
    // selected too, but its file exists.
    QTest::newRow("one not in the library, yes")
        << ids << missing << QList<int>{1, 2} << QStringList{} << true << "a b c" << "1,2,3,4,5,6,7" << "";
    // With one library track missing, Yes deletes it from the library while its entry stays in the
    // list.
    QTest::newRow("one library track, yes") << ids << missing << QList<int>{0, 2} << QStringList{"b"} << true
                                             << "a z b c" << "1,3,4,5,6,7" << "";
    // No keeps the track and marks it with a play count of -1, which the last column of this table
    // lists.
    QTest::newRow("one library track, no") << ids << missing << QList<int>{2} << QStringList{"b"} << false
                                           << "a z b c" << "1,2,3,4,5,6,7" << "2";
    // With several missing, Yes removes them from both: z, b and c leave the list, and tracks 2
    // and 3 leave the library.
    QTest::newRow("several, yes") << ids << missing << QList<int>{1, 2, 3} << QStringList{"b", "c"} << true
                                  << "a" << "1,4,5,6,7" << "";
    QTest::newRow("several, no") << ids << missing << QList<int>{1, 2, 3} << QStringList{"b", "c"} << false
                                 << "a z b c" << "1,2,3,4,5,6,7" << "2,3";
}

void TestCollectionTable::verifyFiles()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, missing);
    QFETCH(QList<int>, selectedRows);
    QFETCH(QStringList, removedFiles);
    QFETCH(bool, yes);
    QFETCH(QString, listAfter);
    QFETCH(QString, libraryAfter);
    QFETCH(QString, markedMissing);
    Host host;
    DropTable *table = host.table;
    // Gives playlist 5 a file path in the test's own folder, the id the list is loaded under
    // below.
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (id, filepath) VALUES (5, ?)"),
                     {library->folder() + QStringLiteral("/list.m3u")});
    table->loadList(ids, QueryType::Playlist, 5, QString(), &missing);
    // The files go after loading, so the list first knows them as present and verifyFiles has to
    // find out.
    for (const QString &name : removedFiles)
        QVERIFY(QFile::remove(file(name)));
    select(table, selectedRows);

    const ModalAnswer answer(yes ? QMessageBox::Yes : QMessageBox::No);
    const int existing = table->verifyFiles();
    // Expected are the selected rows less the deleted files, and less z if row 1 is selected: for
    // "several" 3 - 2 - 1 = 0. It holds because each deleted file belongs to a selected row.
    QCOMPARE(existing, int(selectedRows.size()) - int(removedFiles.size()) - (selectedRows.contains(1) ? 1 : 0));
    QCOMPARE(titles(table), listAfter);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM tracks ORDER BY id)"))
                 .toString(),
             libraryAfter);
    QCOMPARE(TestLibrary::scalar(
                 QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM tracks WHERE playcount=-1 ORDER BY id)"))
                 .toString(),
             markedMissing);
}

// With other rows selected, a click on the icon of a missing entry that is
// not in the library, answered Yes, removes that entry and nothing else.
void TestCollectionTable::iconClickRemovesOnlyTheMissingEntry()
{
    Host host;
    DropTable *table = host.table;
    const QString listFile = library->folder() + QStringLiteral("/list.m3u");
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (id, filepath) VALUES (5, ?)"), {listFile});
    const QStringList missing{QStringLiteral("/gone/z.mp3")};
    table->loadList({1, -1, 2, 3}, QueryType::Playlist, 5, QString(), &missing);
    // b and c are selected and z is not, so removing the selection instead of the clicked entry
    // would show.
    select(table, {2, 3});
    const ModalAnswer answer(QMessageBox::Yes);
    table->togglePreListen(table->item(1, TrackField::Dummy));
    QCOMPARE(titles(table), QStringLiteral("a b c"));
    QFile written(listFile);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The playlist file is rewritten too, one path to a line without z, and the last line ends
    // with a newline.
    QCOMPARE(QString::fromUtf8(written.readAll()), file("a") + '\n' + file("b") + '\n' + file("c") + '\n');
}

// The genre bookkeeping runs once: the navigator moves one count.
void TestCollectionTable::genreEditCountsOnce()
{
    Host host;
    DropTable *table = host.table;
    library->library().loadGenres();
    addTrack({"id", 20, "title", "Milonga", "filepath", "/m/1.mp3", "genre", "Milonga"});
    // Read again after the insert, so that Milonga is a known genre before the edit chooses it.
    library->library().loadGenres();
    loadCollection(table, {1, 2});
    table->setEditable(true);
    QSignalSpy moved(table, &QueryTableWidget::signal_genreCountMoved);
    // A click on the genre cell of an editable table opens the editor, which is reached through
    // the class and not through this table.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(0, TrackField::Genre)).center());
    GenreComboBox *editor = QueryTableWidget::genreEditor();
    QVERIFY(editor->isVisible());
    editor->lineEdit()->setText(QStringLiteral("Milonga"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Exactly one signal, with the old genre first and the new one second. A second signal would
    // move the count twice.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(0).toString(), QStringLiteral("Tango"));
    QCOMPARE(moved.first().at(1).toString(), QStringLiteral("Milonga"));
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT genre FROM tracks WHERE id=1")).toString(),
             QStringLiteral("Milonga"));
}

void TestCollectionTable::menuOffersRemoveFromList()
{
    Host host;
    DropTable *table = host.table;
    loadCollection(table, {1, 2});
    QList<int> ids;
    // Compares ids alone, so an entry counts as offered whatever its second value is.
    for (const QueryTableWidget::MenuEntry &entry : table->menuEntries(1, QPoint()))
        ids << entry.id;
    QVERIFY(ids.contains(QueryTableWidget::RemoveFromListCommand));
    // In a collection, removing concerns the list; the commands that delete the track or its file
    // must not be there.
    QVERIFY(!ids.contains(QueryTableWidget::DeleteFromDatabaseCommand));
    QVERIFY(!ids.contains(QueryTableWidget::DeleteFromFilesystemCommand));
}

// The tracks dropped into the list a moment ago are saved in their place.
void TestCollectionTable::saveToPlaylistWritesTheListAsItStands()
{
    const QTemporaryDir playlists;
    playlistsDirectory = playlists.path();
    // Runs also when a check fails and returns early, so the next test does not keep a folder that
    // has been deleted.
    const auto noFolder = qScopeGuard([] { playlistsDirectory.clear(); });
    Host host;
    Host other;
    DropTable *table = host.table;
    loadCollection(table, {1, 2, 3});
    other.table->loadList({6, 7}, QueryType::None, 0, QString(), nullptr);
    table->source = other.table;
    // y and x go in before b, giving a y x b c. Their order differs from the id order, so a file
    // sorted by id would not match.
    drop(table, 1, payloadOf(other.table, {7, 6}));
    select(table, {0, 1, 2, 3, 4});

    saveSelectionAs(table, playlists.path() + QStringLiteral("/Evening"));

    // The name was given without a suffix; the saved file has .m3u.
    QCOMPARE(PlaylistFile::entries(playlists.path() + QStringLiteral("/Evening.m3u")),
             QStringList({file("a"), file("y"), file("x"), file("b"), file("c")}));
}

// Adds only the database row. The file itself is not made here; it appears once the table writes
// the list.
QString TestCollectionTable::addPlaylistRow() const
{
    const QString listFile = library->folder() + QStringLiteral("/list.m3u");
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (id, filepath) VALUES (5, ?)"), {listFile});
    return listFile;
}

void TestCollectionTable::handingOnAfterTheMissingFileQuestion_data()
{
    QTest::addColumn<bool>("drag");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("removedFiles");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QList<int>>("handedOn");
    QTest::addColumn<QString>("listAfter");
    QTest::addColumn<QList<int>>("draggedRows");

    const QList<int> withZ{1, -1, 2, 3};
    const QList<int> repeatAndGone{1, 2, 3, 1};
    // Queueing and dragging run through the same cases and must hand on the same tracks.
    for (const bool drag : {false, true}) {
        const QByteArray how = drag ? "drag, " : "queue, ";
        // With z removed, b and c move up from rows 2 and 3 to 1 and 2, and the noted rows follow:
        // 2, 1, 0.
        QTest::newRow(how + "z not in the library, Yes") << drag << withZ << QStringList{} << true
                                                          << QList<int>{1, 2, 3} << "a b c" << QList<int>{2, 1, 0};
        // z stays in the list and among the noted rows, but having no track it is not handed on.
        QTest::newRow(how + "z not in the library, No") << drag << withZ << QStringList{} << false
                                                         << QList<int>{1, 2, 3} << "a z b c" << QList<int>{3, 2, 1, 0};
        // b is deleted from the library but keeps its place in the list, so all four rows stay
        // noted. The two entries for a are both handed on.
        QTest::newRow(how + "a repeat and a library track gone, Yes")
            << drag << repeatAndGone << QStringList{"b"} << true << QList<int>{1, 3, 1} << "a b c a"
            << QList<int>{3, 2, 1, 0};
    }
}

// Every selected entry is collected before the question; what a Yes
// removed stays behind, the rest is queued or dragged, repeats included.
void TestCollectionTable::handingOnAfterTheMissingFileQuestion()
{
    QFETCH(bool, drag);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, removedFiles);
    QFETCH(bool, yes);
    QFETCH(QList<int>, handedOn);
    QFETCH(QString, listAfter);
    QFETCH(QList<int>, draggedRows);
    Host host;
    DropTable *table = host.table;
    addPlaylistRow();
    const QStringList missing{QStringLiteral("/gone/z.mp3")};
    table->loadList(ids, QueryType::Playlist, 5, QString(), &missing);
    for (const QString &name : removedFiles)
        QVERIFY(QFile::remove(file(name)));
    select(table, {0, 1, 2, 3});
    QByteArray handed;
    // Takes the place of the blocking drag loop: it keeps the bytes the drag carries and reports a
    // move.
    QueryTableWidget::setDragRunner([&handed](QDrag *running) {
        handed = running->mimeData()->data(MusicInfoPayload::mimeType);
        return Qt::MoveAction;
    });
    // Declared after handed and so destroyed before it; the runner, which refers to handed, is
    // gone first.
    const auto ownRunner = qScopeGuard([] { QueryTableWidget::setDragRunner(nullptr); });
    QSignalSpy queued(table, &QueryTableWidget::signal_queueTrack);

    {
        const ModalAnswer answer(yes ? QMessageBox::Yes : QMessageBox::No);
        if (drag) {
            // The return value counts the tracks handed on, not the selected rows.
            QCOMPARE(table->startTrackDrag(rowCentre(table, 0)), int(handedOn.size()));
        } else {
            table->queueSelection(nullptr);
            // The whole selection travels in one signal, as a payload in the same format as the
            // drag's.
            QCOMPARE(queued.size(), 1);
            handed = queued.first().first().toByteArray();
        }
    }

    QList<int> handedIds;
    for (const MusicInfoPayload::Entry &entry : MusicInfoPayload::fromBytes(handed).entries)
        handedIds << entry.track.trackId;
    QCOMPARE(handedIds, handedOn);
    QCOMPARE(titles(table), listAfter);
    QCOMPARE(table->draggedRows, draggedRows);
}

void TestCollectionTable::missingEntryQuestionOnAScrolledList_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("firstRow");
    const int save = QueryTableWidget::SaveToPlaylistCommand;
    const int exporting = QueryTableWidget::ExportMusicCommand;
    QTest::newRow("save, scrolled down") << save << 10;
    QTest::newRow("save, at the top") << save << 0;
    QTest::newRow("export, scrolled down") << exporting << 10;
    QTest::newRow("export, at the top") << exporting << 0;
}

// Two entries the library lacks are selected on a page of a long playlist;
// the question about the clicked one, answered Yes, removes that one only,
// from the list and from the file.
void TestCollectionTable::missingEntryQuestionOnAScrolledList()
{
    QFETCH(int, command);
    QFETCH(int, firstRow);
    Host host;
    DropTable *table = host.table;
    const QString listFile = addPlaylistRow();
    QList<int> ids;
    QStringList missing;
    for (int i = 0; i < 30; ++i) {
        // The two gaps are rows 2 and 3 of the page shown later: entries 12 and 13 when scrolled
        // to 10, 2 and 3 at the top. The other 28 entries are all track 1.
        const bool gone = i == firstRow + 2 || i == firstRow + 3;
        ids << (gone ? -1 : 1);
        if (gone)
            missing << QStringLiteral("/gone/song%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    }
    table->loadList(ids, QueryType::Playlist, 5, QString(), &missing);
    host.table->pagingBar->setValue(firstRow);
    // Makes sure that page row 2 really shows the first missing entry before the test goes on.
    QCOMPARE(table->item(2, TrackField::FilePath)->text(), missing.first());
    select(table, {2, 3});
    // Two missing entries are selected, so the place of the press tells which one the question is
    // about.
    table->pressPos = rowCentre(table, 2);
    // An empty path is what a cancelled folder choice gives, so the export ends without opening a
    // dialog.
    DExportMusic::setFolderChooser([](QWidget *, const QString &, const QString &) { return QString(); });
    const auto ownChooser = qScopeGuard([] { DExportMusic::setFolderChooser(nullptr); });

    {
        const ModalAnswer answer(QMessageBox::Yes);
        table->runMenuCommand(command);
        // The question has to name the clicked entry, "song12" when scrolled to 10.
        QVERIFY2(answer.text.contains(QFileInfo(missing.first()).completeBaseName()), qPrintable(answer.text));
    }

    // One of 30 entries is gone. If the page row were used as a list position, the scrolled cases
    // would remove entry 2, and the clicked path would still be in the file.
    QCOMPARE(table->totalRows, 29);
    const QStringList lines = PlaylistFile::entries(listFile);
    QCOMPARE(lines.size(), 29);
    QVERIFY(!lines.contains(missing.first()));
    QVERIFY(lines.contains(missing.last()));
}

void TestCollectionTable::saveAndExportKeepRepeats_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::newRow("save to playlist") << false;
    QTest::newRow("export music+playlist") << true;
}

void TestCollectionTable::saveAndExportKeepRepeats()
{
    QFETCH(bool, exporting);
    const QTemporaryDir target;
    playlistsDirectory = target.path();
    const auto noFolder = qScopeGuard([] { playlistsDirectory.clear(); });
    Host host;
    DropTable *table = host.table;
    // a b a c a: track 1 stands at three places, and each must come out again in its place.
    loadCollection(table, {1, 2, 1, 3, 1});
    select(table, {0, 1, 2, 3, 4});
    const QStringList expected{file("a"), file("b"), file("a"), file("c"), file("a")};

    if (exporting) {
        DExportMusic::setFolderChooser([](QWidget *, const QString &, const QString &) { return QString(); });
        const auto ownChooser = qScopeGuard([] { DExportMusic::setFolderChooser(nullptr); });
        // All five entries count. The chooser returns no folder, so the return value is what is
        // checked here, not a file.
        QCOMPARE(table->exportSelection(), int(expected.size()));
        return;
    }
    saveSelectionAs(table, target.path() + QStringLiteral("/Repeats"));
    QCOMPARE(PlaylistFile::entries(target.path() + QStringLiteral("/Repeats.m3u")), expected);
}

// The entry pre-listened at the end of the list is gone after a reload:
// pre-listening ends and no row keeps the stop icon.
void TestCollectionTable::aShorterReloadEndsPreListening()
{
    Host host;
    DropTable *table = host.table;
    // Must be on before the icon is toggled, or there is no pre-listening to end.
    preListenEnabled = true;
    loadCollection(table, {1, 2, 3, 4, 5});
    QSignalSpy stopped(table, &QueryTableWidget::signal_hideAndStop);
    // Row 4 is the last of five; the reload to two entries leaves no such row.
    QCOMPARE(table->togglePreListen(table->item(4, TrackField::Dummy)), 1);
    // Taken while the entry plays, so this is the key of the stop icon.
    const qint64 stopIcon = table->item(4, TrackField::Dummy)->icon().cacheKey();

    QVERIFY(table->loadListByName({1, 2}, QueryType::Collection, collectionTable));

    QCOMPARE(stopped.size(), 1);
    // -1 stands for no row; keeping 4 would point past the end of the new list.
    QCOMPARE(table->preListenRow, -1);
    for (int row = 0; row < 2; ++row)
        QVERIFY(table->item(row, TrackField::Dummy)->icon().cacheKey() != stopIcon);
}

// Makes the QApplication that the windows need and runs each slot. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestCollectionTable)
#include "tst_collectiontable.moc"
