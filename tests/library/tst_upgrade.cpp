/*
 * Builds libraries from SQL scripts of older versions, upgrades them, and checks what is left on
 * disk. The helpers create and query a database over short-lived named connections and read whole
 * files as bytes, so that an unchanged library or a faithful backup can be proved byte for byte.
 * The tests hand the file to upgradeDatabase or to upgradeLibraryAfterVersionChange, which also
 * stores the version and may show a message box; the last one starts the program itself. They
 * share the global appSettings and dataDirectory and the process-wide list of SQL connections, so
 * a connection has to be closed and removed before its name is used again.
 */
#include "testlibrary.h"

#include "modalanswer.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/trackcolumntable.h"
#include "library/upgrade.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <csignal>
#include <unistd.h>

namespace {

const QString settingsVersion15 = QStringLiteral("1.5.3 / 12.Mar 2019");
const QString defaultSettingsVersion = QStringLiteral("1.6.6 / 05.Sep 2018");
const QString currentVersionText = QStringLiteral("1.6.8 / 17.Sep 2020");

QString script(const QString &name)
{
    // The directory is a macro that has to be a string literal, because it is joined to the file
    // name at compile time. script("1.4") ends in "/library-1.4.sql".
    return QStringLiteral(CORVESSA_OLD_LIBRARIES_DIR "/library-%1.sql").arg(name);
}

// Takes one statement per line, so a script must not spread a statement over several lines. A
// script that cannot be opened gives an empty list, and the library is then built without tables.
QStringList statementsOf(const QString &scriptFile)
{
    QFile file(scriptFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList statements;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A comment counts as one if the dashes are the first characters of the line; with blanks
        // before them, the line would be run as a statement.
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("--")))
            statements << line;
    }
    return statements;
}

// Runs statements on a connection of its own to `file`, closed afterwards;
// the first column of the last one's rows.
QVariantList runOn(const QString &file, const QStringList &statements)
{
    // The inner block makes the query and the database handle go out of scope before
    // removeDatabase. If one of them were still alive there, Qt would warn that the connection is
    // in use, and the next call could not reuse the name cleanly.
    QVariantList result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        // qFail marks the running test as failed but does not return from this function, so the
        // statements after a failing one are still tried.
        if (!db.open())
            QTest::qFail("cannot open the fixture", __FILE__, __LINE__);
        QSqlQuery query(db);
        for (const QString &statement : statements) {
            if (!query.exec(statement))
                QTest::qFail(qPrintable(statement + QStringLiteral(": ") + query.lastError().text()), __FILE__,
                             __LINE__);
        }
        while (query.isSelect() && query.next())
            result << query.value(0);
        // An unfinished statement would keep its read lock and hinder the close.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return result;
}

void buildLibrary(const QString &file, const QString &name, const QStringList &extra = {})
{
    // The extra statements come after the script on the same connection, so they can change rows
    // the script has just inserted, such as the version in dbinfo.
    runOn(file, statementsOf(script(name)) + extra);
}

QVariant valueIn(const QString &file, const QString &statement)
{
    // With no rows, value(0) gives an invalid QVariant, which reads as 0 or as an empty string in
    // the comparisons.
    return runOn(file, {statement}).value(0);
}

// Enough tracks that the upgrade's changes do not fit SQLite's page cache.
QStringList manyTracks(int count)
{
    // The ids start at 101, above those of the scripts; a count of 2000 gives 101 to 2100.
    // SQLite's printf repeats the character for %.100c and %.200c, so a row holds more than 300
    // characters of text. arg() replaces just %1, since a percent sign followed by a dot is no
    // place marker for it.
    return {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                           "INSERT INTO tracks (id,title,comment,filepath,diridx) SELECT 100+i,'Track '||i,"
                           "printf('%.100c','x'),'/music/many/'||printf('%.200c','d')||'/'||i||'.mp3',i FROM n")
                .arg(count)};
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes. Compared with the bytes of a built library
    // this fails, so a lacking backup is noticed without a check of its own.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A transaction given up after a write error may leave SQLite's count of
// changes in the file header raised; the library itself is as it was.
QByteArray withoutChangeCounter(QByteArray library)
{
    // SQLite copies the change counter at offset 24 to offset 92 when it writes the header, so
    // both have to be blanked before two files are compared.
    constexpr int changeCounter = 24;
    constexpr int versionValidFor = 92;
    // SQLite's header is 100 bytes long; shorter content is returned as it is. Four bytes replace
    // four, so a difference in file size still shows in the comparison.
    if (library.size() >= 100) {
        library.replace(changeCounter, 4, QByteArray(4, '\0'));
        library.replace(versionValidFor, 4, QByteArray(4, '\0'));
    }
    return library;
}

// The files beside the library that start with its name: backups, and
// anything half written.
QStringList filesBeside(const QString &library)
{
    const QFileInfo info(library);
    // The pattern needs a dot after the full name. It leaves out the library itself and also
    // "-journal" and "-wal", which begin with a dash and have to be checked separately.
    QStringList names = QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files);
    // What remains is the suffix: "evening.db3._1.1.bkp" becomes "._1.1.bkp".
    names.replaceInStrings(info.fileName(), QString());
    // The expected lists rely on this order. A digit sorts before an underscore, so ".1.1.bkp"
    // stands before "._0.0.bkp".
    names.sort();
    return names;
}

QStringList columnsOf(const QString &file, const QString &table)
{
    QStringList names;
    for (const QVariant &name : runOn(file, {QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)}))
        names << name.toString();
    return names;
}

// The library opened as the evening opens it, and every column of every
// track read.
void verifyOpensForTheEvening(TestLibrary &library)
{
    // A failing QVERIFY leaves this helper but not the test that called it, so the callers use it
    // as their last step.
    QVERIFY(library.open());
    QStringList names;
    // The names come from the program's own column table. A column the program reads and the
    // upgrade did not add makes the query fail.
    for (const TrackColumn &column : TrackColumnTable)
        names << QLatin1String(column.name);
    QSqlQuery query(databaseConnection);
    QVERIFY2(query.exec(QStringLiteral("SELECT %1 FROM tracks").arg(names.join(QLatin1Char(',')))),
             qPrintable(query.lastError().text()));
    library.close();
}

// The superuser passes every permission check. While this lives, the
// calling thread meets file permissions as any other user does.
class FilePermissionsBind
{
public:
    FilePermissionsBind()
    {
        syscall(SYS_capget, &header, saved);
        // The reduced set is a copy, so `saved` keeps the full one for the destructor. Clearing
        // the effective bits while the permitted ones stay is what allows the thread to raise them
        // again.
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        // The three capabilities have the numbers 1, 2 and 3, so the mask is 2+4+8=14 and lies in
        // the first 32-bit word. For a thread without these capabilities nothing changes.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &header, reduced);
    }
    ~FilePermissionsBind() { syscall(SYS_capset, &header, saved); }
    FilePermissionsBind(const FilePermissionsBind &) = delete;
    FilePermissionsBind &operator=(const FilePermissionsBind &) = delete;

private:
    // Process id 0 stands for the calling thread. Other threads keep their rights.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface splits the 64 capability bits over two structures; one would be
    // too small for capget.
    __user_cap_data_struct saved[2] = {};
};

// A disk that is full once a file grows past `bytes`.
class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes)
    {
        // By default this signal ends the process. Ignored, it lets the write fail with EFBIG,
        // whose text "File too large" is looked for in the message later. The destructor does not
        // undo this setting.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        // The soft limit alone is lowered; with the hard limit kept, the destructor may raise it
        // again without privileges. The limit holds for the whole process, so it should live no
        // longer than the call under test.
        const rlimit limited{bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit saved{};
};

// The two full-disk cases use the same size limit. They differ in whether the backup already
// exists, which decides where the limit is met first.
enum class Trouble { FullDiskForBackup, ReadOnlyFolder, FullDiskDuringSteps, DamagedLibrary };

} // namespace

// Qt Test runs the private slots; for a test with a "_data" partner it runs the test once for each
// row. The tests build their own libraries, so none needs another to have run before it.
class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void upgradeRunsTheStepsTheLibraryLacks_data();
    void upgradeRunsTheStepsTheLibraryLacks();
    void collectionsGetPathsAndTitles();
    void userQueriesAreRewritten_data();
    void userQueriesAreRewritten();
    void staleViewSettingsAreRemoved_data();
    void staleViewSettingsAreRemoved();
    void backupsAreCopiesOfTheOpenedLibrary();
    void backupOfLibraryInWalModeHoldsEveryCommit();
    void failedUpgradeLeavesTheLibraryAsItWas_data();
    void failedUpgradeLeavesTheLibraryAsItWas();
    void unusableLibraryIsLeftAlone_data();
    void unusableLibraryIsLeftAlone();
    void versionIsStoredOnlyWhenTheLibraryIsCurrent_data();
    void versionIsStoredOnlyWhenTheLibraryIsCurrent();
    void readOnlySettingsFileLosesNothing();
    void programStartUpgradesThenOpens();
};

void TestUpgrade::upgradeRunsTheStepsTheLibraryLacks_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("settingsVersion");
    // The suffixes expected from filesBeside, in its sort order. An empty list means that no step
    // may run.
    QTest::addColumn<QStringList>("backups");

    const QString setVersion = QStringLiteral("UPDATE dbinfo SET val='%1' WHERE name='DBVERSION'");
    QTest::newRow("current library") << "2.3" << QStringList{setVersion.arg(QStringLiteral("1.6.8"))}
                                     << settingsVersion15 << QStringList();
    // Three backups are expected here, while a library with a usable version number gets one that
    // bears that number.
    QTest::newRow("1.1, no dbinfo") << "1.1" << QStringList() << QStringLiteral("1.1.0 / 01.Jan 2016")
                                    << QStringList{QStringLiteral(".1.1.bkp"), QStringLiteral("._0.0.bkp"),
                                                   QStringLiteral("._1.1.bkp")};
    QTest::newRow("1.4") << "1.4" << QStringList() << QStringLiteral("1.4.2 / 02.Feb 2018")
                         << QStringList{QStringLiteral("._1.4.bkp")};
    QTest::newRow("1.5") << "1.5" << QStringList() << settingsVersion15 << QStringList{QStringLiteral("._1.5.bkp")};
    QTest::newRow("2.3 runs 1.4 to 1.6") << "2.3" << QStringList() << defaultSettingsVersion
                                         << QStringList{QStringLiteral("._2.3.bkp")};
    // Expected when DBVERSION cannot be used. Two names then follow the settings text, as 1.6.6
    // gives 1.6 here and 1.1.0 gives 1.1 above; the third holds 0.0.
    const QStringList allFive{QStringLiteral(".1.6.bkp"), QStringLiteral("._0.0.bkp"), QStringLiteral("._1.6.bkp")};
    QTest::newRow("version abc") << "2.3" << QStringList{setVersion.arg(QStringLiteral("abc"))}
                                 << defaultSettingsVersion << allFive;
    // A lone "1" without a second part is expected to be treated like "abc", not like version 1.0.
    QTest::newRow("version 1") << "2.3" << QStringList{setVersion.arg(QStringLiteral("1"))}
                               << defaultSettingsVersion << allFive;
    QTest::newRow("version empty") << "2.3" << QStringList{setVersion.arg(QString())} << defaultSettingsVersion
                                   << allFive;
    QTest::newRow("no version row") << "2.3" << QStringList{QStringLiteral("DELETE FROM dbinfo")}
                                    << defaultSettingsVersion << allFive;
    // The library is old, but the settings claim a later major version, so nothing may be touched.
    QTest::newRow("settings of version 2") << "1.1" << QStringList() << QStringLiteral("2.0.1 / 01.Jan 2022")
                                           << QStringList();
}

// Which steps ran shows in the backups they made. Whatever ran, the library
// then has today's columns, keeps every duplicate, video mark and performer
// it had, and opens for the evening.
void TestUpgrade::upgradeRunsTheStepsTheLibraryLacks()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, extra);
    QFETCH(QString, settingsVersion);
    QFETCH(QStringList, backups);

    TestLibrary library;
    buildLibrary(library.file(), fixture, extra);
    const QByteArray before = bytesOf(library.file());
    const QStringList columnsBefore = columnsOf(library.file(), QStringLiteral("tracks"));
    const bool hasFlags = columnsBefore.contains(QStringLiteral("flags"));
    const bool hasPerformer = columnsBefore.contains(QStringLiteral("performer"));
    // Older scripts lack these columns, and selecting one that is missing would fail the test. The
    // 0 is a placeholder that is not compared later.
    const QVariant flagsBefore = hasFlags ? valueIn(library.file(), QStringLiteral("SELECT sum(flags) FROM tracks")) : 0;
    const QVariant performersBefore = hasPerformer
        ? valueIn(library.file(), QStringLiteral("SELECT group_concat(performer) FROM tracks"))
        : QVariant();

    // True is expected also when there was nothing to do.
    QVERIFY(upgradeDatabase(settingsVersion, currentVersionText, library.file()));

    QCOMPARE(filesBeside(library.file()), backups);
    // The backups of different steps are expected to hold the same bytes, those from before the
    // first change, not an intermediate state.
    for (const QString &backup : std::as_const(backups))
        QCOMPARE(bytesOf(library.file() + backup), before);
    // A connection left behind would clash with the next upgrade in the same process, which
    // registers the same name.
    QVERIFY(!QSqlDatabase::contains(QLatin1String(upgradeConnectionName)));
    // The checks further down would not hold here: the 1.1 library with settings of version 2
    // keeps its old columns.
    if (backups.isEmpty()) {
        QCOMPARE(bytesOf(library.file()), before);
        return;
    }
    const QStringList columns = columnsOf(library.file(), QStringLiteral("tracks"));
    for (const char *name : {"bitrate", "replaygain", "flags", "performer"})
        QVERIFY2(columns.contains(QLatin1String(name)), name);
    const QStringList queryColumns = columnsOf(library.file(), QStringLiteral("userqueries"));
    QVERIFY(queryColumns.contains(QStringLiteral("playcountq")));
    QVERIFY(queryColumns.contains(QStringLiteral("performerq")));
    QCOMPARE(valueIn(library.file(), QStringLiteral("SELECT val FROM dbinfo WHERE name='DBVERSION'")).toString(),
             QStringLiteral("1.6.8"));
    // A library without a version row needs one inserted, one with "abc" needs it replaced. A
    // count of 1 rules out a second row beside the old one.
    QCOMPARE(valueIn(library.file(), QStringLiteral("SELECT count(*) FROM dbinfo WHERE name='DBVERSION'")).toInt(), 1);
    // Without earlier flags the new column has to be filled with 0. "IS NOT 0" counts NULL as
    // well, which "<> 0" would pass over.
    if (hasFlags)
        QCOMPARE(valueIn(library.file(), QStringLiteral("SELECT sum(flags) FROM tracks")), flagsBefore);
    else
        QCOMPARE(valueIn(library.file(), QStringLiteral("SELECT count(*) FROM tracks WHERE flags IS NOT 0")).toInt(), 0);
    if (hasPerformer)
        QCOMPARE(valueIn(library.file(), QStringLiteral("SELECT group_concat(performer) FROM tracks")),
                 performersBefore);
    verifyOpensForTheEvening(library);
}

// Collections of version 1.1 name their tracks by id; the upgrade gives every
// row the track's file, directory number and title, also in collections
// whose names hold blanks, quotes and brackets. A path is matched exactly.
void TestUpgrade::collectionsGetPathsAndTitles()
{
    TestLibrary library;
    buildLibrary(library.file(), QStringLiteral("1.1"));
    QVERIFY(upgradeDatabase(QStringLiteral("1.1.0 / 01.Jan 2016"), currentVersionText, library.file()));

    QVERIFY(library.open());
    struct Row
    {
        const char *collection;
        int id;
        QVariant filepath;
        QVariant diridx;
        QVariant title;
    };
    // Typed nulls stand for an SQL NULL in the expected rows: toString() gives an empty text and
    // toInt() gives 0, while isNull() stays true.
    const QVariant none(QMetaType::fromType<QString>());
    const QVariant noNumber(QMetaType::fromType<qlonglong>());
    // The last two rows differ in the case of the path alone. A match that ignored case would give
    // row 2 the number 10 and the title "Upper Case"; it has to keep its path and have NULL for
    // the other two. Row 2 of coll_Milonga is expected to have NULL in all three.
    const Row rows[] = {
        {"coll_Quick Collection", 1, QStringLiteral("/music/tango/La Cumparsita.mp3"), 7, QStringLiteral("La Cumparsita")},
        {"coll_Quick Collection", 2, QStringLiteral("/music/milonga/Milonga Sentimental.flac"), 8,
         QStringLiteral("Milonga Sentimental")},
        {"coll_Rock 'n' Roll \"live\" [2]", 1, QStringLiteral("/music/rock/It's \"live\" [2].mp3"), 9,
         QStringLiteral("It's \"live\" [2]")},
        {"coll_Milonga", 2, none, noNumber, none},
        {"coll_Vals", 1, QStringLiteral("/music/vals/UPPER.mp3"), 10, QStringLiteral("Upper Case")},
        {"coll_Vals", 2, QStringLiteral("/music/vals/upper.mp3"), noNumber, none},
    };
    for (const Row &row : rows) {
        // A table name cannot be bound like the id, and these hold blanks, quotes and brackets, so
        // the name has to be quoted before it goes into the statement.
        QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT filepath,diridx,title FROM %1 WHERE id=?")
                                               .arg(quotedTableName(QLatin1String(row.collection))),
                                           {row.id});
        QVERIFY2(query.next(), row.collection);
        const QString where = QStringLiteral("%1 row %2").arg(QLatin1String(row.collection)).arg(row.id);
        // The null state is compared besides the value, because NULL and an empty text give the
        // same string. The number below needs this too, as NULL reads as 0.
        QVERIFY2(query.value(0).toString() == row.filepath.toString() && query.value(0).isNull() == row.filepath.isNull(),
                 qPrintable(where + QStringLiteral(": ") + query.value(0).toString()));
        QVERIFY2(query.value(1).isNull() == row.diridx.isNull() && query.value(1).toInt() == row.diridx.toInt(),
                 qPrintable(where));
        QVERIFY2(query.value(2).isNull() == row.title.isNull() && query.value(2).toString() == row.title.toString(),
                 qPrintable(where));
    }
    QVERIFY(TestLibrary::indexNames().contains(QStringLiteral("i_trackfile")));
}

void TestUpgrade::userQueriesAreRewritten_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // The expected column list of a rewritten query. It ends in a blank so that the condition can
    // follow directly.
    const QString head = QStringLiteral(
        "SELECT dummy,id,title,artist,comment,genre,rating,songlen,playcount,album,year,composer,filepath,"
        "lastplayed,bitrate,replaygain,flags,performer FROM tracks ");
    QTest::newRow("upper case") << "SELECT dummy,id,title FROM tracks WHERE genre LIKE 'Tango%' ORDER BY title"
                                << head + QStringLiteral("WHERE genre LIKE 'Tango%' ORDER BY title");
    // What stands before the condition is replaced, and the rest is kept letter for letter: "where
    // rating > 128" stays in lower case after the new list.
    QTest::newRow("lower case") << "select * from tracks where rating > 128"
                                << head + QStringLiteral("where rating > 128");
    // Without a condition the query has to stay as it was.
    QTest::newRow("no condition") << "SELECT id,title FROM tracks ORDER BY title"
                                  << "SELECT id,title FROM tracks ORDER BY title";
    QTest::newRow("quotes in the condition")
        << "SELECT title FROM tracks WHERE artist = 'D''Arienzo' AND comment = \"Nochero; DROP TABLE tracks\""
        << head + QStringLiteral("WHERE artist = 'D''Arienzo' AND comment = \"Nochero; DROP TABLE tracks\"");
    // The condition starts at the first "where". Cut at the one inside "nowhere", it would be left
    // as "where%'".
    QTest::newRow("where inside a value") << "SELECT title FROM tracks WHERE title LIKE '%nowhere%'"
                                          << head + QStringLiteral("WHERE title LIKE '%nowhere%'");
    QTest::newRow("empty") << "" << "";
}

void TestUpgrade::userQueriesAreRewritten()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    TestLibrary library;
    buildLibrary(library.file(), QStringLiteral("1.4"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queries"));
        db.setDatabaseName(library.file());
        QVERIFY(db.open());
        QSqlQuery insert(db);
        // The text is bound, not pasted in, so its quotes reach the table unchanged. runOn cannot
        // bind values, hence the separate connection here.
        insert.prepare(QStringLiteral("INSERT INTO userqueries (id,name,qtext) VALUES (40,'mine',?)"));
        insert.addBindValue(before);
        QVERIFY(insert.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("queries"));

    QVERIFY(upgradeDatabase(QStringLiteral("1.4.2 / 02.Feb 2018"), currentVersionText, library.file()));
    QCOMPARE(valueIn(library.file(), QStringLiteral("SELECT qtext FROM userqueries WHERE id=40")).toString(), after);
    // Both tracks of the script must still be there: a DROP TABLE within a query's text is data
    // and must not be run.
    QCOMPARE(valueIn(library.file(), QStringLiteral("SELECT count(*) FROM tracks")).toInt(), 2);
}

void TestUpgrade::staleViewSettingsAreRemoved_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("dumpTypeRemoved");

    QTest::newRow("1.1, through every step") << "1.1" << true;
    // The settings text passed is 1.1.0 in both rows, so it is the library's own version that
    // decides whether "main/dumptype" goes.
    QTest::newRow("1.4, from step 1.5 on") << "1.4" << false;
}

void TestUpgrade::staleViewSettingsAreRemoved()
{
    QFETCH(QString, fixture);
    QFETCH(bool, dumpTypeRemoved);

    TestLibrary library;
    buildLibrary(library.file(), fixture);
    const QStringList groups{QStringLiteral("Archive_Viewer"),      QStringLiteral("Query_Viewer"),
                             QStringLiteral("UserQuery_Viewer"),    QStringLiteral("Imports_QueryViewer"),
                             QStringLiteral("Collection_Viewer"),   QStringLiteral("UserCollection_Viewer"),
                             QStringLiteral("History_Viewer"),      QStringLiteral("QuickQuery_Viewer")};
    const QStringList keys{QStringLiteral("lastQueryName"), QStringLiteral("lastQueryType"),
                           QStringLiteral("lastQueryId"), QStringLiteral("lastQuery"), QStringLiteral("header")};
    // Eight groups with five keys make 40 entries that have to go. A geometry entry in each group
    // has to stay, which shows that groups are not removed as a whole.
    for (const QString &group : groups) {
        for (const QString &key : keys)
            appSettings->setValue(group + QLatin1Char('/') + key, QStringLiteral("old"));
        appSettings->setValue(group + QStringLiteral("/geometry"), QStringLiteral("kept"));
    }
    appSettings->setValue(QStringLiteral("main/dumptype"), 2);
    // The key is one of those removed, but its group is not in the list, so the entry has to
    // survive.
    appSettings->setValue(QStringLiteral("Query1/lastQuery"), QStringLiteral("kept"));
    appSettings->sync();

    QVERIFY(upgradeDatabase(QStringLiteral("1.1.0 / 01.Jan 2016"), currentVersionText, library.file()));
    appSettings->sync();

    const QSettings written(appSettings->fileName(), QSettings::IniFormat);
    for (const QString &group : groups) {
        for (const QString &key : keys)
            QVERIFY2(!written.contains(group + QLatin1Char('/') + key), qPrintable(group + QLatin1Char('/') + key));
        QCOMPARE(written.value(group + QStringLiteral("/geometry")).toString(), QStringLiteral("kept"));
    }
    QCOMPARE(written.contains(QStringLiteral("main/dumptype")), !dumpTypeRemoved);
    QCOMPARE(written.value(QStringLiteral("Query1/lastQuery")).toString(), QStringLiteral("kept"));
}

// The library named with -d lies in a folder of its own, away from the data
// folder that holds another "archive.db3": the backups are of the library
// opened, beside it, byte for byte the library before the upgrade, also the
// one made after a step whose changes are far larger than SQLite's page
// cache. A backup of the same name made by an earlier upgrade is kept.
void TestUpgrade::backupsAreCopiesOfTheOpenedLibrary()
{
    TestLibrary settings;
    QTemporaryDir elsewhere;
    // An upgrade that built its path from the data folder instead of using the file it was given
    // would leave backups beside this other library; the check on otherLibrary catches that.
    dataDirectory = settings.folder();
    const QString otherLibrary = settings.folder() + QStringLiteral("/archive.db3");
    buildLibrary(otherLibrary, QStringLiteral("1.1"));
    const QString library = elsewhere.filePath(QStringLiteral("evening.db3"));
    // The tracks have to be inserted first, because the second statement copies their ids into the
    // collection.
    buildLibrary(library, QStringLiteral("1.1"),
                 manyTracks(15000) << QStringLiteral("INSERT INTO coll_Milonga (playid) SELECT id FROM tracks"));
    QFile earlier(library + QStringLiteral("._1.1.bkp"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier backup");
    earlier.close();
    const QByteArray before = bytesOf(library);
    // 5 << 20 is 5242880 bytes, 5 MiB. The check guards the test's purpose: with a smaller library
    // the changes might fit in the cache after all.
    QVERIFY(before.size() > 5 << 20);

    QVERIFY(upgradeDatabase(QStringLiteral("1.1.0 / 01.Jan 2016"), currentVersionText, library));

    QCOMPARE(filesBeside(library), (QStringList{QStringLiteral(".1.1.bkp"), QStringLiteral("._0.0.bkp"),
                                                QStringLiteral("._1.1.bkp")}));
    QCOMPARE(bytesOf(library + QStringLiteral(".1.1.bkp")), before);
    QCOMPARE(bytesOf(library + QStringLiteral("._0.0.bkp")), before);
    QCOMPARE(bytesOf(library + QStringLiteral("._1.1.bkp")), QByteArray("an earlier backup"));
    QCOMPARE(filesBeside(otherLibrary), QStringList());
    // The script's 5 tracks and the 15000 new ones give 15005 added rows; one row the script had
    // put into the collection gets its path too, which makes 15006.
    QCOMPARE(valueIn(library, QStringLiteral("SELECT count(*) FROM coll_Milonga WHERE filepath LIKE '/music/%'")).toInt(),
             15006);
    QCOMPARE(valueIn(library, QStringLiteral("SELECT count(*) FROM tracks WHERE flags=0 AND performer=''")).toInt(),
             15005);
}

// A library the program used before is in WAL mode; what its last evening
// committed may still wait in the log. The backup holds it.
void TestUpgrade::backupOfLibraryInWalModeHoldsEveryCommit()
{
    TestLibrary library;
    // WAL mode is recorded in the database file, so it also holds for the connections opened
    // later.
    buildLibrary(library.file(), QStringLiteral("1.5"), {QStringLiteral("PRAGMA journal_mode=WAL")});
    {
        // This connection stays open during the upgrade. If it were closed first, SQLite would
        // move the log into the library and delete it, and there would be nothing left to test.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("evening"));
        holder.setDatabaseName(library.file());
        QVERIFY(holder.open());
        QSqlQuery query(holder);
        // Without automatic checkpoints the commit below stays in the log. A plain copy of the
        // main file would then miss the playcount of 99.
        QVERIFY(query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY(query.exec(QStringLiteral("UPDATE tracks SET playcount=99 WHERE id=2")));
        QVERIFY(QFileInfo(library.file() + QStringLiteral("-wal")).size() > 0);

        QVERIFY(upgradeDatabase(settingsVersion15, currentVersionText, library.file()));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("evening"));

    const QString backup = library.file() + QStringLiteral("._1.5.bkp");
    QCOMPARE(valueIn(backup, QStringLiteral("SELECT playcount FROM tracks WHERE id=2")).toInt(), 99);
    QCOMPARE(valueIn(backup, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // The backup was taken before the step that adds this column.
    QVERIFY(!columnsOf(backup, QStringLiteral("tracks")).contains(QStringLiteral("performer")));
}

void TestUpgrade::failedUpgradeLeavesTheLibraryAsItWas_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QStringList>("backups");
    // Whether a message box is expected.
    QTest::addColumn<bool>("told");

    QTest::newRow("disk full for the backup") << Trouble::FullDiskForBackup << QStringList() << true;
    // No journal can be written either: the library cannot be changed, and
    // its opening will say so.
    QTest::newRow("read-only folder") << Trouble::ReadOnlyFolder << QStringList() << false;
    QTest::newRow("disk full during the steps") << Trouble::FullDiskDuringSteps
                                                << QStringList{QStringLiteral("._1.4.bkp")} << true;
    QTest::newRow("damaged library") << Trouble::DamagedLibrary << QStringList{QStringLiteral("._1.4.bkp")} << true;
}

// An upgrade that cannot be carried out says so, leaves the library and the
// settings as they were, leaves nothing half written beside them, and does
// not store the new version: the next start tries again.
void TestUpgrade::failedUpgradeLeavesTheLibraryAsItWas()
{
    QFETCH(Trouble, trouble);
    QFETCH(QStringList, backups);
    QFETCH(bool, told);

    TestLibrary library;
    buildLibrary(library.file(), QStringLiteral("1.4"), manyTracks(2000));
    if (trouble == Trouble::DamagedLibrary) {
        QFile file(library.file());
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 pageSize = 4096;
        // Two pages are overwritten, starting four pages before the end; the last two and the file
        // size stay as they were. The header is intact, so the library can still be opened and
        // backed up before a step meets the damage.
        QVERIFY(file.seek(file.size() - 4 * pageSize));
        file.write(QByteArray(2 * pageSize, '\x5a'));
    }
    appSettings->setValue(QStringLiteral("main/version"), QStringLiteral("1.4.2 / 02.Feb 2018"));
    // A finished upgrade removes this entry. Comparing the settings file afterwards therefore
    // shows whether settings were cleaned up although the library was not upgraded.
    appSettings->setValue(QStringLiteral("Query_Viewer/lastQuery"), QStringLiteral("SELECT title FROM tracks"));
    appSettings->sync();
    const QByteArray settingsBefore = bytesOf(appSettings->fileName());
    const QByteArray before = bytesOf(library.file());
    // Files in the folder can still be written, but no new one can be created, neither a backup
    // nor a journal.
    if (trouble == Trouble::ReadOnlyFolder)
        QVERIFY(QFile::setPermissions(library.folder(), QFile::ReadOwner | QFile::ExeOwner));
    // The backup is there from an earlier try; the disk is full for the
    // library's own journal.
    if (trouble == Trouble::FullDiskDuringSteps)
        QVERIFY(QFile::copy(library.file(), library.file() + QStringLiteral("._1.4.bkp")));

    // Has to exist before the upgrade is called, since a modal box would otherwise hold up the
    // test. A title that is still empty afterwards means that no box appeared.
    ModalAnswer answer(QMessageBox::Ok);
    {
        FilePermissionsBind permissions;
        const bool diskFull = trouble == Trouble::FullDiskForBackup || trouble == Trouble::FullDiskDuringSteps;
        // Half the library's size stops a copy of it midway. If the backup exists already, the
        // journal of the steps is what grows past the limit. RLIM_INFINITY stands for the cases
        // without a full disk.
        FullDisk disk(diskFull ? before.size() / 2 : RLIM_INFINITY);
        upgradeLibraryAfterVersionChange(library.file(), library.file());
    }
    // The folder must be writable again for the second upgrade below and for its removal.
    QFile::setPermissions(library.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    if (told) {
        QCOMPARE(answer.title, QStringLiteral("Library upgrade"));
        QVERIFY2(answer.text.contains(QStringLiteral("The library is unchanged")), qPrintable(answer.text));
        if (trouble == Trouble::FullDiskForBackup)
            QVERIFY2(answer.text.contains(library.file() + QStringLiteral("._1.4.bkp: File too large")),
                     qPrintable(answer.text));
    } else {
        QCOMPARE(answer.title, QString());
    }
    QCOMPARE(withoutChangeCounter(bytesOf(library.file())), withoutChangeCounter(before));
    // Checked by name, because filesBeside does not list names that go on with a dash.
    QVERIFY(!QFile::exists(library.file() + QStringLiteral("-journal")));
    QCOMPARE(filesBeside(library.file()), backups);
    for (const QString &backup : std::as_const(backups))
        QCOMPARE(bytesOf(library.file() + backup), before);
    appSettings->sync();
    QCOMPARE(bytesOf(appSettings->fileName()), settingsBefore);
    QVERIFY(!QSqlDatabase::contains(QLatin1String(upgradeConnectionName)));

    // Damage does not pass, so a second try would fail like the first.
    if (trouble == Trouble::DamagedLibrary)
        return;
    // The trouble is gone: the next start upgrades.
    upgradeLibraryAfterVersionChange(library.file(), library.file());
    QCOMPARE(appSettings->value(QStringLiteral("main/version")).toString(), currentVersionText);
    QVERIFY(columnsOf(library.file(), QStringLiteral("tracks")).contains(QStringLiteral("performer")));
    verifyOpensForTheEvening(library);
}

void TestUpgrade::unusableLibraryIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a library") << "text";
    QTest::newRow("locked by another program") << "locked";
    QTest::newRow("read-only file") << "read-only";
}

// A library the upgrade cannot open or write is left to the opening, which
// tells the DJ; the upgrade changes nothing and stores no version.
void TestUpgrade::unusableLibraryIsLeftAlone()
{
    QFETCH(QString, kind);

    TestLibrary library;
    if (kind == QLatin1String("text")) {
        QFile file(library.file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 44 bytes repeated 200 times make 8800, more than SQLite's header. An empty file would
        // not do, since SQLite takes that for a new database.
        file.write(QByteArray("These are the notes for Saturday's milonga.\n").repeated(200));
    } else {
        buildLibrary(library.file(), QStringLiteral("1.4"));
    }
    const QByteArray before = bytesOf(library.file());

    // The folder stays writable, so a backup could be created here; the test expects none.
    if (kind == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(library.file(), QFile::ReadOwner | QFile::ReadGroup));

    ModalAnswer answer(QMessageBox::Ok);
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(library.file());
        // Opening succeeds for the text file as well, because SQLite does not read the file before
        // the first statement.
        QVERIFY(holder.open());
        QSqlQuery lock(holder);
        // BEGIN IMMEDIATE takes the write lock but still lets others read, so the upgrade can look
        // at the library but not change it.
        if (kind == QLatin1String("locked"))
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        FilePermissionsBind permissions;
        upgradeLibraryAfterVersionChange(library.file(), library.file());
        lock.finish();
        // Closing rolls back the open transaction. It has changed nothing, so the bytes compared
        // below are still those from before.
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));

    QCOMPARE(answer.title, QString());
    QCOMPARE(bytesOf(library.file()), before);
    QCOMPARE(filesBeside(library.file()), QStringList());
    QVERIFY(!appSettings->contains(QStringLiteral("main/version")));
    QVERIFY(!QSqlDatabase::contains(QLatin1String(upgradeConnectionName)));
}

void TestUpgrade::versionIsStoredOnlyWhenTheLibraryIsCurrent_data()
{
    // A QVariant, so that an invalid one can stand for a missing key, which differs from a stored
    // empty text.
    QTest::addColumn<QVariant>("storedVersion");
    QTest::addColumn<bool>("libraryExists");
    QTest::addColumn<QStringList>("backups");

    QTest::newRow("no version stored") << QVariant() << true << QStringList{QStringLiteral("._1.5.bkp")};
    QTest::newRow("default settings") << QVariant(defaultSettingsVersion) << true
                                      << QStringList{QStringLiteral("._1.5.bkp")};
    // The library is of version 1.5 here too, yet no backup is expected: when the stored text
    // equals the current one, the library is left alone.
    QTest::newRow("same version") << QVariant(currentVersionText) << true << QStringList();
    // The version is stored, but the upgrade must not create the library.
    QTest::newRow("no library yet") << QVariant(defaultSettingsVersion) << false << QStringList();
}

// Start-up's hook, on the library of the data folder ("main/dbname").
void TestUpgrade::versionIsStoredOnlyWhenTheLibraryIsCurrent()
{
    QFETCH(QVariant, storedVersion);
    QFETCH(bool, libraryExists);
    QFETCH(QStringList, backups);

    TestLibrary settings;
    dataDirectory = settings.folder();
    // Together with dataDirectory this names the same file as `library` below.
    appSettings->setValue(QStringLiteral("main/dbname"), QStringLiteral("milonga.db3"));
    if (storedVersion.isValid())
        appSettings->setValue(QStringLiteral("main/version"), storedVersion);
    const QString library = settings.folder() + QStringLiteral("/milonga.db3");
    if (libraryExists)
        buildLibrary(library, QStringLiteral("1.5"));

    upgradeLibraryAfterVersionChange(library, QString());

    QCOMPARE(appSettings->value(QStringLiteral("main/version")).toString(), currentVersionText);
    QCOMPARE(QFileInfo::exists(library), libraryExists);
    QCOMPARE(filesBeside(library), backups);
}

// The settings file cannot be written: the library is upgraded all the same,
// and the next start, finding the old version text again, finds nothing left
// to do.
void TestUpgrade::readOnlySettingsFileLosesNothing()
{
    TestLibrary library;
    buildLibrary(library.file(), QStringLiteral("1.5"));
    QTemporaryDir settingsFolder;
    const QString settingsFile = settingsFolder.filePath(QStringLiteral("corvini.ini"));
    // The temporary object writes the file when it is destroyed at the end of this statement,
    // before the permissions are taken away.
    QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("main/version"), settingsVersion15);
    QVERIFY(QFile::setPermissions(settingsFile, QFile::ReadOwner | QFile::ReadGroup));
    // Protecting the file alone would not be enough, since in a writable folder it could be
    // replaced by a new one.
    QVERIFY(QFile::setPermissions(settingsFolder.path(), QFile::ReadOwner | QFile::ExeOwner));
    {
        FilePermissionsBind permissions;
        appSettings = std::make_unique<QNSettings>(settingsFile, QSettings::IniFormat);
        upgradeLibraryAfterVersionChange(library.file(), library.file());
        appSettings->sync();
        // Proves that saving really failed; without it the test could pass on settings that had
        // been written.
        QCOMPARE(appSettings->status(), QSettings::AccessError);
    }
    QVERIFY(bytesOf(settingsFile).contains(settingsVersion15.toUtf8()));
    const QByteArray upgraded = bytesOf(library.file());
    // Stands for the next start, which reads the old text again. The library already bears the new
    // number, so its bytes must not change.
    QVERIFY(upgradeDatabase(settingsVersion15, currentVersionText, library.file()));
    QCOMPARE(bytesOf(library.file()), upgraded);
    // Without write permission the temporary folder could not be removed at the end.
    QFile::setPermissions(settingsFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(filesBeside(library.file()), QStringList{QStringLiteral("._1.5.bkp")});
    verifyOpensForTheEvening(library);
}

// The program itself, started on a library of version 1.4 with settings of
// 1.6.6: it upgrades the library, stores the version and opens the library
// for the evening, without a complaint from Qt about its connections.
void TestUpgrade::programStartUpgradesThenOpens()
{
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These point into the temporary folder so that the program does not touch the user's own
    // files; the offscreen platform spares it a display.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString settings = folder.filePath(QStringLiteral("evening.ini"));
    {
        // The block ends the object's life, which writes the file before the program reads it.
        QSettings old(settings, QSettings::IniFormat);
        old.setValue(QStringLiteral("main/version"), defaultSettingsVersion);
        old.setValue(QStringLiteral("main/locale"), QStringLiteral("en"));
    }
    const QString library = folder.filePath(QStringLiteral("lib/evening.db3"));
    // SQLite creates a missing file but not a missing folder.
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("lib"))));
    buildLibrary(library, QStringLiteral("1.4"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CORVESSA_BINARY_DIR "/corvessa"),
                  {QStringLiteral("-s"), settings, QStringLiteral("-d"), library});
    QVERIFY(program.waitForStarted());
    const QString today = historyTableName(QDate::currentDate());
    // Today's history table is the sign that the program has opened the library. Each poll queries
    // over a new connection and so sees what the other process has committed.
    QTRY_VERIFY_WITH_TIMEOUT(
        valueIn(library, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='%1'").arg(today)).toInt() == 1,
        30000);
    // The program saves its settings in its own time, so a new QSettings reads the file for each
    // poll.
    QTRY_COMPARE_WITH_TIMEOUT(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("main/version")).toString(),
                              currentVersionText, 10000);
    // Leaves time for late messages. kill() gives the program no chance to write anything more.
    QTest::qWait(500);
    program.kill();
    program.waitForFinished();

    const QString messages = QString::fromLocal8Bit(program.readAllStandardError());
    // Qt's warnings about duplicate connections or ones still in use contain this class name.
    QVERIFY2(!messages.contains(QLatin1String("QSqlDatabase")), qPrintable(messages));
    QCOMPARE(filesBeside(library), QStringList{QStringLiteral("._1.4.bkp")});
    QVERIFY(columnsOf(library, QStringLiteral("tracks")).contains(QStringLiteral("performer")));
    QCOMPARE(valueIn(library, QStringLiteral("SELECT count(*) FROM delaction")).toInt(), 0);
}

// QTEST_MAIN supplies main() and the application object. As the class with Q_OBJECT is declared in
// a source file, moc's output has to be included after it.
QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
