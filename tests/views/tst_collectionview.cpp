/*
 * Drives a CollectionView against a temporary library and checks what it loads, shows and writes
 * back. init() opens the library, adds four tracks and sets the globals; the helpers then store a
 * list as a playlist file with its row, or as a database table. Tests load it through
 * setCollectionList() or restoreSettings(), and compare the records in the view's table, the
 * window title and the text of message boxes. Edits go in as a Delete key press, after which the
 * file or table is read again. The views point at the fixture's db member, so they must be gone
 * before the fixture is.
 */
#include "modalanswer.h"
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/querytype.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/trackcolumntable.h"
#include "views/collectiontable.h"
#include "views/collectionview.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>

using namespace QueryTableTesting;

namespace {

// Follows the order of the table's records and keeps duplicates, so a comparison with the result
// checks order and count as well as content.
QStringList entryPaths(const CollectionView &view)
{
    QStringList paths;
    for (const CollectionTable::Record &record : view.table()->records())
        paths << record.filePath();
    return paths;
}

QList<int> entryIds(const CollectionView &view)
{
    QList<int> ids;
    for (const CollectionTable::Record &record : view.table()->records())
        ids << record.id();
    return ids;
}

// WriteOnly truncates an existing file but creates no missing folders, so callers make the parent
// folder first. A failing QVERIFY leaves just this helper: the test is marked failed, yet the
// calling function runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file and an empty one both give an empty array. Where the difference matters, the
// caller has to ask QFile::exists() too.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clears the selection first so that the key press acts on this one row. sendEvent() delivers
// straight to the table and returns after it was handled, so no focus or event loop is needed and
// the caller can check the results at once.
void pressDelete(CollectionView &view, int row)
{
    view.table()->unselectAll();
    view.table()->setRowSelected(row, true);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(view.table(), &del);
}

} // namespace

// The dock that opens playlists, collections and histories: what it reads,
// the titles, restoring at start and refreshing after a played track.
class TestCollectionView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playlistFixtures_data();
    void playlistFixtures();
    void hugePlaylistLoads();
    void playlistFailures_data();
    void playlistFailures();
    void fallbackFolderAndWriteBack();
    void failedPlaylistWriteKeepsTheFile();
    void oddCollectionNames_data();
    void oddCollectionNames();
    void titlesAndUnreadableTables_data();
    void titlesAndUnreadableTables();
    void relocationOnlyWhenOpened();
    void restoreAtStart();
    void recordedHistoryGrowsOnRefresh_data();
    void recordedHistoryGrowsOnRefresh();
    void pressBesideTheTableClearsTheSelection();

private:
    QString folder() const { return library->folder(); }
    // The name is also the prefix of the view's settings keys, as in "Collection1/lastQueryName",
    // so two views with different names restore independently.
    std::unique_ptr<CollectionView> makeView(const QString &name = QStringLiteral("Collection1"));
    // A playlist row for `path`; its id.
    int addPlaylist(const QString &path);
    void addCollection(const QString &table, const QStringList &paths);

    std::unique_ptr<TestLibrary> library;
    // Handle to the default connection, valid once init() has opened the library. Views get its
    // address, not a copy.
    QSqlDatabase db;
};

void TestCollectionView::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    db = QSqlDatabase::database();
    editEnabled = true;
    playlistsDirectory = folder() + QStringLiteral("/playlists");
    QVERIFY(QDir().mkpath(playlistsDirectory));
    // Track n has id n and the file t<n>.mp3, so a list of ids such as {3, 1, 2} tells which files
    // were found and in what order. The files are empty but exist on disk, which keeps them apart
    // from entries whose file is gone.
    for (int id = 1; id <= 4; ++id) {
        const QString path = folder() + QStringLiteral("/t%1.mp3").arg(id);
        writeFile(path, QByteArray());
        addTrack({"id", id, "title", QStringLiteral("T%1").arg(id), "filepath", path, "playcount", 0, "lastplayed", 0});
    }
}

void TestCollectionView::cleanup()
{
    // The views are local to the test functions, so they are already destroyed when the library
    // goes.
    library.reset();
}

// Leaves the view unshown, which lets tests check that loading or restoring a list makes it
// visible by itself.
std::unique_ptr<CollectionView> TestCollectionView::makeView(const QString &name)
{
    auto view = std::make_unique<CollectionView>(nullptr, &db, name);
    view->resize(1600, 400);
    return view;
}

int TestCollectionView::addPlaylist(const QString &path)
{
    // The new row gets its id from the database, and max(id) reads it back. That holds because ids
    // grow and nothing else inserts between the two statements.
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (filepath) VALUES (?)"), {path});
    return TestLibrary::scalar(QStringLiteral("SELECT max(id) FROM playlists")).toInt();
}

// A table name cannot be bound as a parameter, so it is quoted into the statement, while the paths
// are bound. The inserts leave out the id, so rows are numbered in the order of `paths`, the order
// in which the tests expect them back.
void TestCollectionView::addCollection(const QString &table, const QStringList &paths)
{
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), diridx integer, "
                                    "title varchar(255))").arg(quotedTableName(table)));
    for (const QString &path : paths)
        TestLibrary::run(QStringLiteral("INSERT INTO %1 (filepath) VALUES (?)").arg(quotedTableName(table)), {path});
}

// "@" stands for the test's folder.
void TestCollectionView::playlistFixtures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("header, extinf, blanks around, empty line")
        << QByteArray("#EXTM3U\n#EXTINF:215,Title\n   @/t1.mp3  \n\n") << QStringList{"@/t1.mp3"};
    // The string literal is split safely: "@" is no hex digit, so it ends the \xBF escape.
    QTest::newRow("CRLF and a byte-order mark") << QByteArray("\xEF\xBB\xBF@/t1.mp3\r\n@/t2.mp3\r\n")
                                                << QStringList{"@/t1.mp3", "@/t2.mp3"};
    QTest::newRow("./ relative to the playlist, other relative unchanged")
        << QByteArray("./t2.mp3\nsub/c.mp3\n") << QStringList{"@/t2.mp3", "sub/c.mp3"};
    QTest::newRow("a # line that is no directive is an entry")
        << QByteArray("#note\n@/t1.mp3\n") << QStringList{"#note", "@/t1.mp3"};
    QTest::newRow("backslashes become slashes") << QByteArray("@\\t1.mp3\n") << QStringList{"@/t1.mp3"};
    // Byte F3 opens a multi-byte sequence in UTF-8, but the "n" after it cannot continue one. The
    // file is therefore not valid UTF-8, and the name is right only if the reader takes it as
    // windows-1252.
    QTest::newRow("windows-1252") << QByteArray("/m/Canci\xF3n.mp3\n@/t1.mp3\n")
                                  << QStringList{QStringLiteral("/m/Canción.mp3"), "@/t1.mp3"};
}

// The entries as read, and written back unchanged after a removal; a
// windows-1252 name comes back as UTF-8, not garbled.
void TestCollectionView::playlistFixtures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    // The replacement hits each "@" in the row, so a fixture cannot use that character for
    // anything else.
    bytes.replace('@', folder().toUtf8());
    expected.replaceInStrings(QStringLiteral("@"), folder());
    const QString path = folder() + QStringLiteral("/list.m3u");
    writeFile(path, bytes);
    const int id = addPlaylist(path);
    auto view = makeView();
    view->setCollectionList(QStringLiteral("list"), QueryType::Playlist, id);
    QCOMPARE(entryPaths(*view), expected);
    // An id is kept for each entry, also for those that the library does not know, so ids and rows
    // stay aligned.
    QCOMPARE(view->table()->trackIds.size(), expected.size());
    QCOMPARE(view->windowTitle(), QStringLiteral(" Playlist: list"));

    // Removing the last entry forces a rewrite of the file. The rest comes back as one path per
    // line ending in "\n": the CRLF list becomes "@/t1.mp3\n" and "./t2.mp3" is stored with its
    // full path. The first fixture has a single entry, so its file ends up empty, without the
    // header.
    pressDelete(*view, int(expected.size()) - 1);
    QStringList kept = expected.mid(0, expected.size() - 1);
    QCOMPARE(QString::fromUtf8(readFile(path)), kept.isEmpty() ? QString() : kept.join('\n') + '\n');
}

void TestCollectionView::hugePlaylistLoads()
{
    QByteArray bytes;
    // Cycles through the four tracks: i = 0 gives t1, i = 3 gives t4, i = 4 gives t1 again.
    // Repeated paths must each keep a row, hence the 20000 rows expected below.
    for (int i = 0; i < 20000; ++i)
        bytes += folder().toUtf8() + "/t" + QByteArray::number(i % 4 + 1) + ".mp3\n";
    const QString path = folder() + QStringLiteral("/huge.m3u");
    writeFile(path, bytes);
    auto view = makeView();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(view->setCollectionList(QStringLiteral("huge"), QueryType::Playlist, addPlaylist(path)));
    QCOMPARE(view->table()->totalRows, 20000);
    // A loose limit of 20 seconds, or 1 ms per entry on average, meant to catch a load whose cost
    // explodes with the length of the list, not to measure speed. The time taken is printed on
    // failure.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
}

void TestCollectionView::playlistFailures_data()
{
    QTest::addColumn<QString>("kind");
    // Empty means that no message box may appear at all.
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<int>("rows");
    QTest::newRow("a folder in place of the file") << "folder" << "does not exist!" << 0;
    QTest::newRow("missing here and in the playlists folder") << "missing" << "does not exist!" << 0;
    QTest::newRow("no entry in the library") << "unknown" << "could be found!" << 2;
    QTest::newRow("an empty file") << "empty" << "" << 0;
    QTest::newRow("no playlist row") << "norow" << "" << 0;
}

void TestCollectionView::playlistFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, boxText);
    QFETCH(int, rows);
    const QString path = folder() + QStringLiteral("/bad.m3u");
    // "missing" and "norow" match no branch, so nothing is created at the path for them.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("unknown"))
        writeFile(path, "/x/1.mp3\n/x/2.mp3\n");
    else if (kind == QLatin1String("empty"))
        writeFile(path, QByteArray());
    // This test adds no playlist row in the "norow" case, so id 99 leads to nothing.
    const int id = kind == QLatin1String("norow") ? 99 : addPlaylist(path);
    auto view = makeView();
    // A modal box would block the test, so its answer has to be in place before the load starts.
    const ModalAnswer answer(QMessageBox::Ok);
    const bool loaded = view->setCollectionList(QStringLiteral("bad"), QueryType::Playlist, id);
    // The load counts as successful as soon as there are rows, even if none of their files exists:
    // "unknown" gives two rows, a message and true.
    QCOMPARE(loaded, rows > 0);
    QCOMPARE(view->table()->totalRows, rows);
    QVERIFY2(boxText.isEmpty() ? answer.text.isEmpty() : answer.text.contains(boxText), qPrintable(answer.text));
    QVERIFY(view->isVisible());
    if (rows > 0)
        QCOMPARE(view->table()->item(0, TrackField::LastPlayed)->text(), QStringLiteral("File does not exist!"));
}

// Read from the playlists folder when the stored file is gone; written back
// to the stored path.
void TestCollectionView::fallbackFolderAndWriteBack()
{
    const QString stored = folder() + QStringLiteral("/old/list.m3u");
    // Makes the stored folder but not the file in it. Reading has to fall back to the playlists
    // folder, while writing to the stored path can succeed.
    QVERIFY(QDir().mkpath(folder() + QStringLiteral("/old")));
    const QString fallback = playlistsDirectory + QStringLiteral("/list.m3u");
    const QByteArray bytes = (folder() + "/t1.mp3\n" + folder() + "/t2.mp3\n/gone/z.mp3\n").toUtf8();
    writeFile(fallback, bytes);
    auto view = makeView();
    QVERIFY(view->setCollectionList(QStringLiteral("list"), QueryType::Playlist, addPlaylist(stored)));
    // -1 marks an entry without a track in the library. It must survive the rewrite below, or
    // removing one track would drop unknown entries too.
    QCOMPARE(entryIds(*view), (QList<int>{1, 2, -1}));
    pressDelete(*view, 0);
    QCOMPARE(readFile(stored), (folder() + "/t2.mp3\n/gone/z.mp3\n").toUtf8());
    QCOMPARE(readFile(fallback), bytes);
}

// The stored folder is gone: the write fails, the file that was read stays
// whole, and the view shows it again.
void TestCollectionView::failedPlaylistWriteKeepsTheFile()
{
    const QString stored = folder() + QStringLiteral("/gone/list.m3u");
    const QString fallback = playlistsDirectory + QStringLiteral("/list.m3u");
    const QByteArray bytes = (folder() + "/t1.mp3\n" + folder() + "/t2.mp3\n").toUtf8();
    writeFile(fallback, bytes);
    auto view = makeView();
    view->show();
    QVERIFY(view->setCollectionList(QStringLiteral("list"), QueryType::Playlist, addPlaylist(stored)));
    // The spy is connected before the key press, since the signal comes while the press is being
    // handled.
    QSignalSpy failed(view->table(), &CollectionTable::signal_listWriteFailed);
    pressDelete(*view, 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(readFile(fallback), bytes);
    QVERIFY(!QFile::exists(stored));
    // Both entries are back although row 0 was deleted in the view, so the display matches the
    // file again.
    QCOMPARE(entryIds(*view), (QList<int>{1, 2}));
}

void TestCollectionView::oddCollectionNames_data()
{
    QTest::addColumn<QString>("name");
    // Unquoted, a dot in SQL separates schema and table; the next row uses the characters that
    // themselves quote identifiers.
    QTest::newRow("a dot") << "Best of 2.0";
    QTest::newRow("quotes and brackets") << "Rock 'n' Roll \"live\" [2]";
}

void TestCollectionView::oddCollectionNames()
{
    QFETCH(QString, name);
    const QString table = QStringLiteral("coll_") + name;
    addCollection(table, {folder() + "/t3.mp3", folder() + "/t1.mp3", folder() + "/t2.mp3"});
    auto view = makeView();
    QVERIFY(view->setCollectionList(table, QueryType::Collection, 0));
    QCOMPARE(view->windowTitle(), QStringLiteral(" Collection: ") + name);
    // Insertion order, not id order: t3 was added first.
    QCOMPARE(entryIds(*view), (QList<int>{3, 1, 2}));
    // Row 1 holds id 1, so 3 and 2 remain. Loading the list again shows that the removal reached
    // the database and not just the view.
    pressDelete(*view, 1);
    QVERIFY(view->setCollectionList(table, QueryType::Collection, 0));
    QCOMPARE(entryIds(*view), (QList<int>{3, 2}));
    // Written back twice, read back in the same order.
    view->table()->saveCollectionTable();
    QVERIFY(view->setCollectionList(table, QueryType::Collection, 0));
    QCOMPARE(entryIds(*view), (QList<int>{3, 2}));
}

void TestCollectionView::titlesAndUnreadableTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("type");
    // Whether the table exists, and so also whether the load should succeed.
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("title");
    // The name carries year, month and day with two digits each: 20_09_17 becomes 17.09.2020.
    QTest::newRow("history of a day") << "history_20_09_17" << int(QueryType::History) << true
                                      << " Play history from 17.09.2020";
    // "coll_" is removed wherever it occurs, not just at the front, so "coll_my coll_set" is shown
    // as "my set".
    QTest::newRow("collection name with coll_ inside") << "coll_my coll_set" << int(QueryType::Collection) << true
                                                       << " Collection: my set";
    QTest::newRow("history table missing") << "history_20_09_18" << int(QueryType::History) << false
                                           << " Play history from 18.09.2020 **Error reading DataBase**";
    QTest::newRow("collection table missing") << "coll_gone" << int(QueryType::Collection) << false
                                              << "Collection: gone **Error reading DataBase**";
    // A suffix that is no date goes into the title as it stands.
    QTest::newRow("history without a date") << "history_xx" << int(QueryType::History) << false
                                            << " Play history from xx **Error reading DataBase**";
}

void TestCollectionView::titlesAndUnreadableTables()
{
    QFETCH(QString, table);
    QFETCH(int, type);
    QFETCH(bool, create);
    QFETCH(QString, title);
    if (create && type == QueryType::History) {
        TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, playid integer)")
                             .arg(quotedTableName(table)));
        // A history stores track ids instead of paths, and a track played twice has two rows. Both
        // must show, in playing order: 2, 1, 2.
        TestLibrary::run(QStringLiteral("INSERT INTO %1 (playid) VALUES (2), (1), (2)").arg(quotedTableName(table)));
    } else if (create) {
        addCollection(table, {folder() + "/t4.mp3"});
    }
    auto view = makeView();
    QCOMPARE(view->setCollectionList(table, type, 0), create);
    QCOMPARE(view->windowTitle(), title);
    if (create && type == QueryType::History)
        QCOMPARE(entryIds(*view), (QList<int>{2, 1, 2}));
}

// A collection none of whose files is found has them looked for when the DJ
// opens it, not again at every refresh after a played track.
void TestCollectionView::relocationOnlyWhenOpened()
{
    addCollection(QStringLiteral("coll_lost"), {QStringLiteral("/elsewhere/a.mp3")});
    auto view = makeView();
    view->show();
    {
        const ModalAnswer answer(QMessageBox::Ok);
        view->setCollectionList(QStringLiteral("coll_lost"), QueryType::Collection, 0);
        QVERIFY2(answer.text.contains(QStringLiteral("/elsewhere/a.mp3")), qPrintable(answer.text));
    }
    const ModalAnswer answer(QMessageBox::Ok);
    view->refresh();
    QVERIFY(answer.text.isEmpty());
}

void TestCollectionView::restoreAtStart()
{
    {
        // Nothing is stored under "Collection2" in this test, so there is no list to restore and
        // the view stays hidden.
        auto view = makeView(QStringLiteral("Collection2"));
        view->restoreSettings();
        QVERIFY(view->isHidden());
        QCOMPARE(view->listType(), int(QueryType::None));
    }
    addCollection(QStringLiteral("coll_warm"), {folder() + "/t2.mp3"});
    appSettings->setValue(QStringLiteral("Collection1/lastQueryName"), QStringLiteral("coll_warm"));
    appSettings->setValue(QStringLiteral("Collection1/lastQueryType"), int(QueryType::Collection));
    appSettings->setValue(QStringLiteral("Collection1/lastQueryId"), 0);
    {
        auto view = makeView();
        view->restoreSettings();
        QVERIFY(view->isVisible());
        QCOMPARE(entryIds(*view), QList<int>{2});
        view->saveSettings();
    }
    // A stored playlist whose file is gone is told once, then forgotten.
    const QString path = folder() + QStringLiteral("/deleted.m3u");
    appSettings->setValue(QStringLiteral("Collection1/lastQueryName"), QStringLiteral("deleted"));
    appSettings->setValue(QStringLiteral("Collection1/lastQueryType"), int(QueryType::Playlist));
    // The playlist row exists but its file was never written, so restoring finds the id and then
    // fails on the file.
    appSettings->setValue(QStringLiteral("Collection1/lastQueryId"), addPlaylist(path));
    auto view = makeView();
    const ModalAnswer answer(QMessageBox::Ok);
    view->restoreSettings();
    QVERIFY(answer.text.contains(QStringLiteral("does not exist!")));
    QVERIFY(view->isHidden());
    // Name, type and id are all reset together, leaving the view as if it had never held a list.
    QCOMPARE(view->listName(), QString());
    QCOMPARE(view->listType(), int(QueryType::None));
    QCOMPARE(view->listId(), 0);
}

void TestCollectionView::recordedHistoryGrowsOnRefresh_data()
{
    QTest::addColumn<int>("shownDay");      // days before today
    QTest::addColumn<int>("recordingDay");
    QTest::addColumn<bool>("grows");
    QTest::newRow("tonight's") << 0 << 0 << true;
    QTest::newRow("an evening that began yesterday, after midnight") << 1 << 1 << true;
    // Shows a list from three days ago while recording goes into today's, so the view must keep
    // its two rows.
    QTest::newRow("an earlier day") << 3 << 0 << false;
}

// The view follows the table the player records into, not the calendar.
void TestCollectionView::recordedHistoryGrowsOnRefresh()
{
    QFETCH(int, shownDay);
    QFETCH(int, recordingDay);
    QFETCH(bool, grows);
    const QString shown = historyTableName(QDate::currentDate().addDays(-shownDay));
    TestLibrary::run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id integer primary key, playid integer)")
                         .arg(quotedTableName(shown)));
    // The table may exist already, as CREATE TABLE IF NOT EXISTS allows for; emptying it gives a
    // known start of two rows.
    TestLibrary::run(QStringLiteral("DELETE FROM %1").arg(quotedTableName(shown)));
    TestLibrary::run(QStringLiteral("INSERT INTO %1 (playid) VALUES (1), (2)").arg(quotedTableName(shown)));
    // Names the table being recorded into. In the second data row it is yesterday's, so a view
    // that compared the shown date with today would miss the new track.
    library->library().historyTable = historyTableName(QDate::currentDate().addDays(-recordingDay));
    auto view = makeView(QStringLiteral("HistoryViewer"));
    view->show();
    QVERIFY(view->setCollectionList(shown, QueryType::History, 0));
    // Inserted behind the view's back, so the third row can appear only if refresh() reads the
    // table again.
    TestLibrary::run(QStringLiteral("INSERT INTO %1 (playid) VALUES (3)").arg(quotedTableName(shown)));
    view->refresh();
    QCOMPARE(entryIds(*view), grows ? (QList<int>{1, 2, 3}) : (QList<int>{1, 2}));
}

void TestCollectionView::pressBesideTheTableClearsTheSelection()
{
    // The using-declarations take over the constructors and make the event handler callable from
    // here, so the press can be handed to the view itself.
    struct PressedView : CollectionView
    {
        using CollectionView::CollectionView;
        using CollectionView::mousePressEvent;
    };
    addCollection(QStringLiteral("coll_x"), {folder() + "/t1.mp3", folder() + "/t2.mp3"});
    auto view = std::make_unique<PressedView>(nullptr, &db, QStringLiteral("Collection1"));
    view->resize(1600, 400);
    QVERIFY(view->setCollectionList(QStringLiteral("coll_x"), QueryType::Collection, 0));
    view->table()->setRowSelected(1, true);
    // Three pixels above the bottom edge: with a height of 400 that is y = 397, beside the table
    // instead of on a row.
    const QPointF below(5, view->height() - 3);
    QMouseEvent press(QEvent::MouseButtonPress, below, view->mapToGlobal(below), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    view->mousePressEvent(&press);
    QVERIFY(view->table()->selection.isEmpty());

    // On a language change the title returns to the general one, even with a collection loaded.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(view.get(), &change);
    QCOMPARE(view->windowTitle(), QStringLiteral("Collection Viewer"));
}

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output must be included after
// it; without that include its meta-object would be missing at link time.
QTEST_MAIN(TestCollectionView)
#include "tst_collectionview.moc"
