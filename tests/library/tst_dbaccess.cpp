/*
 * Checks what DbAccess does when it opens a library: building the schema, keeping what an existing
 * file holds, doing the work queued for the next start and refusing a file it cannot use. Most
 * tests prepare tables with plain SQL, open the library a second time and then look at the tables,
 * because queued drops, actions and tidying happen during open(). Refusals come with a message
 * box, which a ModalAnswer answers and records.
 */
#include "testlibrary.h"

#include "modalanswer.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/workerconnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>

#include <unistd.h>

namespace {

// Spaces, brackets and both kinds of quotes make this name usable in SQL only when it is quoted
// properly.
const QString collectionName = QStringLiteral("coll_Rock 'n' Roll \"live\" [2]");

// Leaves the ID to the database, so tracks are numbered in the order of the calls.
void createTrack(const QString &genre)
{
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, genre) VALUES ('t', ?)"), {genre});
}

} // namespace

// Each test builds its own TestLibrary, so no two of them share a file or settings.
class TestDbAccess : public QObject
{
    Q_OBJECT

private slots:
    void newLibraryGetsTheWholeSchema();
    void reopeningKeepsTheLibrary();
    void libraryFileFromDataDirectory();
    void delayedDropsTakeOnlyTheirTables();
    void delayedActionsRunOnceAndCompactOnce();
    void emptyHistoryAndImportTablesAreRemoved();
    void unusableLibraryIsRefused_data();
    void unusableLibraryIsRefused();
    void lockedLibraryIsRefused();
    void busyLibraryIsGivenUpAfterTheTimeGiven();
};

void TestDbAccess::newLibraryGetsTheWholeSchema()
{
    TestLibrary library;
    QVERIFY(library.open());
    // Opening a file by its path also sets the data directory to the folder of that file.
    QCOMPARE(dataDirectory, library.folder());
    QCOMPARE(databaseConnection.databaseName(), library.file());

    const QString today = historyTableName(QDate::currentDate());
    QCOMPARE(library.library().historyTable, today);
    QStringList expected = {QStringLiteral("cortinas"), QStringLiteral("currqueue"), QStringLiteral("dbinfo"),
                            QStringLiteral("delaction"), QStringLiteral("deldelay"), today,
                            QStringLiteral("playlists"), QStringLiteral("tracks"), QStringLiteral("userqueries")};
    // The table names come back sorted by name, so the expected list is sorted too rather than
    // relying on where today's table falls.
    expected.sort();
    QCOMPARE(TestLibrary::tableNames(), expected);
    QCOMPARE(TestLibrary::indexNames(),
             QStringList({QStringLiteral("i_artist"), QStringLiteral("i_comment"), QStringLiteral("i_genre"),
                          QStringLiteral("i_path"), QStringLiteral("i_rating"), QStringLiteral("i_title"),
                          QStringLiteral("i_trackfile")}));
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT val FROM dbinfo WHERE name='DBVERSION'")).toString(),
             programVersion);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // NORMAL, on the default connection and on a worker's.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 1);
    // The journal mode is stored in the file, but the synchronous setting belongs to a connection,
    // so the worker's has to be checked separately.
    const WorkerConnection worker(library.file());
    QSqlQuery workerSync(worker.database());
    QVERIFY(workerSync.exec(QStringLiteral("PRAGMA synchronous")) && workerSync.next());
    QCOMPARE(workerSync.value(0).toInt(), 1);
}

void TestDbAccess::reopeningKeepsTheLibrary()
{
    TestLibrary library;
    QVERIFY(library.open());
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title) VALUES ('kept')"));
    // An older version number marks the row: if opening wrote the current version again or added a
    // second row, the checks below would see it.
    TestLibrary::run(QStringLiteral("UPDATE dbinfo SET val='1.6.0' WHERE name='DBVERSION'"));
    library.close();
    // Closing must remove the default connection itself, not just close it, so that the next
    // open() starts afresh.
    QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));

    QVERIFY(library.open());
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT title FROM tracks")).toString(), QStringLiteral("kept"));
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM dbinfo")).toInt(), 1);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT val FROM dbinfo")).toString(), QStringLiteral("1.6.0"));
}

void TestDbAccess::libraryFileFromDataDirectory()
{
    TestLibrary library;
    appSettings->setValue(QStringLiteral("main/dbname"), QStringLiteral("mine.db3"));
    // With an empty path, open() joins this folder and the name from the settings. The slash at
    // the end must not be doubled in the result.
    dataDirectory = library.folder() + QLatin1Char('/');
    // Declared after the library, so it is destroyed before the settings are reset and the folder
    // is deleted.
    DbAccess access;
    QVERIFY(access.open(QString()));
    QCOMPARE(databaseConnection.databaseName(), library.folder() + QStringLiteral("/mine.db3"));
    QVERIFY(QFile::exists(library.folder() + QStringLiteral("/mine.db3")));
}

void TestDbAccess::delayedDropsTakeOnlyTheirTables()
{
    TestLibrary library;
    QVERIFY(library.open());
    // Statements written by hand need the quoted name, while queueTableDrop() below takes the
    // plain one.
    const QString quoted = quotedTableName(collectionName);
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key,filepath varchar(255),diridx integer,"
                                    "title varchar(255))").arg(quoted));
    TestLibrary::run(QStringLiteral("INSERT INTO %1 (filepath) VALUES ('a.mp3')").arg(quoted));
    TestLibrary::run(QStringLiteral("CREATE TABLE \"coll_Keep\" (id integer primary key,filepath varchar(255))"));
    TestLibrary::run(QStringLiteral("INSERT INTO \"coll_Keep\" (filepath) VALUES ('b.mp3')"));
    createTrack(QStringLiteral("Tango"));
    QVERIFY(TestLibrary::tableNames().contains(collectionName));

    QVERIFY(library.library().queueTableDrop(collectionName));
    // A table that does not exist can be queued as well. The next start must get past it and still
    // empty the queue.
    QVERIFY(library.library().queueTableDrop(QStringLiteral("coll_never_existed")));
    QVERIFY(TestLibrary::tableNames().contains(collectionName));   // not before the next start

    QVERIFY(library.open());
    const QStringList tables = TestLibrary::tableNames();
    QVERIFY(!tables.contains(collectionName));
    // The neighbour with the same prefix, its row and the track must survive the drop.
    QVERIFY(tables.contains(QStringLiteral("coll_Keep")));
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM deldelay")).toInt(), 0);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks")).toInt(), 1);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM \"coll_Keep\"")).toInt(), 1);
}

void TestDbAccess::delayedActionsRunOnceAndCompactOnce()
{
    TestLibrary library;
    QVERIFY(library.open());
    // The space at the end is deliberate: once the library has been reopened the genre reads
    // "Swing", while the space inside "Electro Swing" stays.
    createTrack(QStringLiteral("Swing "));
    createTrack(QStringLiteral("Electro Swing"));
    DbAccess &access = library.library();
    QVERIFY(access.queueDelayedAction(QStringLiteral("vacuum")));
    QVERIFY(access.queueDelayedAction(QStringLiteral("CREATE INDEX i_album ON tracks (album COLLATE NOCASE ASC)")));
    // A statement that fails must not stop the ones queued after it, and it leaves the queue as
    // well, so it is not tried again at each start.
    QVERIFY(access.queueDelayedAction(QStringLiteral("this is no statement")));
    QVERIFY(access.queueDelayedAction(QStringLiteral("DROP INDEX i_title")));
    QVERIFY(access.queueDelayedAction(QStringLiteral("VACUUM")));

    QVERIFY(library.open());
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM delaction")).toInt(), 0);
    const QStringList indexes = TestLibrary::indexNames();
    QVERIFY(indexes.contains(QStringLiteral("i_album")));
    // A default index dropped by an action comes back at the following start.
    QVERIFY(!indexes.contains(QStringLiteral("i_title")));
    QVERIFY(library.open());
    QVERIFY(TestLibrary::indexNames().contains(QStringLiteral("i_title")));

    QSqlQuery genres = TestLibrary::run(QStringLiteral("SELECT genre FROM tracks ORDER BY id"));
    QVERIFY(genres.next());
    QCOMPARE(genres.value(0).toString(), QStringLiteral("Swing"));
    QVERIFY(genres.next());
    QCOMPARE(genres.value(0).toString(), QStringLiteral("Electro Swing"));
}

void TestDbAccess::emptyHistoryAndImportTablesAreRemoved()
{
    TestLibrary library;
    QVERIFY(library.open());
    // One table of each pair stays empty and the other gets a row, which is what decides between
    // removing and keeping it.
    for (const QString &name : {QStringLiteral("history_20_01_01"), QStringLiteral("history_20_01_02")})
        TestLibrary::run(QStringLiteral("create table %1 (id integer primary key,playid integer)").arg(name));
    TestLibrary::run(QStringLiteral("INSERT INTO history_20_01_02 (playid) VALUES (7)"));
    for (const QString &name : {QStringLiteral("import_200101100000000"), QStringLiteral("import_200101100000001")})
        TestLibrary::run(QStringLiteral("create table %1 (id integer primary key,dirid integer,pdirid integer,"
                                        "name text)").arg(name));
    TestLibrary::run(QStringLiteral("INSERT INTO import_200101100000001 (dirid,pdirid,name) VALUES (1,-1,'/m')"));

    QVERIFY(library.open());
    const QStringList tables = TestLibrary::tableNames();
    QVERIFY(!tables.contains(QStringLiteral("history_20_01_01")));
    QVERIFY(tables.contains(QStringLiteral("history_20_01_02")));
    QVERIFY(!tables.contains(QStringLiteral("import_200101100000000")));
    QVERIFY(tables.contains(QStringLiteral("import_200101100000001")));
    // Today's history table is empty too, but it is the one in use and has to be there.
    QVERIFY(tables.contains(historyTableName(QDate::currentDate())));
}

void TestDbAccess::unusableLibraryIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readOnly");
    // 8,800 bytes of text without the header SQLite looks for, so the file exists but is no
    // database.
    QTest::newRow("not a library") << QByteArray("These are the notes for Saturday's milonga.\n").repeated(200)
                                   << false;
    // The content is not used in this row; the test makes a real library and takes away the right
    // to write.
    QTest::newRow("read-only library") << QByteArray() << true;
}

void TestDbAccess::unusableLibraryIsRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnly);
    // The superuser can write in spite of the permissions, so opening would not be refused.
    if (readOnly && geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");

    TestLibrary library;
    if (readOnly) {
        // Closed before the permissions change, so that the file holds the finished library and no
        // connection keeps it open for writing.
        QVERIFY(library.open());
        createTrack(QStringLiteral("Tango"));
        library.close();
        QVERIFY(QFile::setPermissions(library.file(), QFile::ReadOwner | QFile::ReadGroup));
    } else {
        QFile file(library.file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The bytes before the attempt. The comparison at the end shows that a refused file is not
    // altered, neither overwritten with a schema nor repaired.
    const QByteArray before = [&] {
        QFile file(library.file());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // Has to be in place before open(), which shows the message while it runs.
    ModalAnswer answer(QMessageBox::Cancel);
    QVERIFY(!library.open());
    QCOMPARE(answer.title, QStringLiteral("Cannot open database"));
    QVERIFY(answer.text.startsWith(QStringLiteral("Unable to establish a database connection to:\n")
                                    + library.file() + QLatin1Char('\n')));
    QFile after(library.file());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void TestDbAccess::lockedLibraryIsRefused()
{
    TestLibrary library;
    QVERIFY(library.open());
    library.close();
    {
        // A named second connection plays another program and leaves the default connection to the
        // library. The block ends the lives of the connection object and its query before
        // removeDatabase(), which expects that nothing uses the connection any more.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(library.file());
        QVERIFY(holder.open());
        QSqlQuery lock(holder);
        QVERIFY2(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(lock.lastError().text()));

        ModalAnswer answer(QMessageBox::Cancel);
        QVERIFY(!library.open());
        QCOMPARE(answer.title, QStringLiteral("Cannot open database"));
        QVERIFY(answer.text.contains(QStringLiteral("locked")));
        lock.exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    // With the lock gone the same file opens, so the refusal came from the lock and did no harm to
    // the library.
    QVERIFY(library.open());
}

// A writer waits five seconds for another's write lock, however long each
// of its short sleeps takes on a busy machine.
void TestDbAccess::busyLibraryIsGivenUpAfterTheTimeGiven()
{
    TestLibrary library;
    QVERIFY(library.open());
    // The default connection takes the write lock and keeps it, so the worker's attempt below can
    // only run out of time.
    QVERIFY(beginWriteTransaction(databaseConnection));
    {
        const WorkerConnection waiting(library.file());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!beginWriteTransaction(waiting.database()));
        const qint64 waitedMs = clock.elapsed();
        // The lower limit catches giving up too early. The upper one leaves 400 ms of slack and
        // catches a wait that grows with each sleep that overruns.
        QCOMPARE_GE(waitedMs, 5000);
        QCOMPARE_LT(waitedMs, 5400);
    }
    // Ends the transaction begun on the default connection before the library is closed.
    QSqlQuery(databaseConnection).exec(QStringLiteral("ROLLBACK"));
}

QTEST_MAIN(TestDbAccess)
#include "tst_dbaccess.moc"
