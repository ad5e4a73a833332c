// Upgrading a library of version 1.1 (100,000 tracks, 20 collections of 500
// tracks) through all five steps: upgradeDatabase against the same SQL run
// as plain statements on a fresh connection, with the same file copies, on
// the same file in the same run. Also how much of the upgrade the backups
// take.
//
//   bench_upgrade [track count, default 100000]
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/trackrecord.h"
#include "library/librarytables.h"
#include "library/trackcolumntable.h"
#include "library/upgrade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int rounds = 3;
constexpr int collections = 20;
constexpr int collectionRows = 500;
const QString settingsVersion = QStringLiteral("1.1.0 / 01.Jan 2016");
// Each suffix is joined to the library's path with a dot, so archive.db3 gets archive.db3.1.1.bkp,
// archive.db3._1.1.bkp and archive.db3._0.0.bkp. The same list drives the timed copies and their
// removal between rounds.
const QStringList backupSuffixes = {QStringLiteral("1.1.bkp"), QStringLiteral("_1.1.bkp"), QStringLiteral("_0.0.bkp")};

QString collectionName(int number)
{
    return QStringLiteral("coll_Bench %1").arg(number);
}

// Every line is sent as a statement of its own, so the script must not spread a statement over
// several lines. Blank lines and lines that begin with two dashes are skipped. The first failing
// statement ends the run, with the earlier ones already carried out.
bool runScript(QSqlDatabase db, const QString &file)
{
    QFile script(file);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QSqlQuery query(db);
    for (const QString &line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("--")) && !query.exec(line))
            return false;
    }
    return true;
}

// A library as version 1.1 wrote it, with its default indexes.
bool buildOldLibrary(const QString &file, int trackCount)
{
    bool built = false;
    {
        // The handle and the query live in this inner block because Qt wants both gone before
        // removeDatabase drops the connection's name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build"));
        db.setDatabaseName(file);
        built = db.open() && runScript(db, QStringLiteral(CORVESSA_OLD_LIBRARIES_DIR "/library-1.1.sql"));
        QSqlQuery query(db);
        db.transaction();
        // Row i gets id 100+i: row 1000 has id 1100, 'Artist 23' (1000%977), rating 204 (4*51) and
        // lies in folder 5 (1000/200). To arg(), the modulo terms such as i%6 look like place
        // markers too; it fills only the lowest one, %1, so a second arg() call on this text would
        // overwrite i%6.
        built = built
            && query.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                "INSERT INTO tracks (id,title,artist,comment,genre,rating,songlen,playcount,album,year,composer,"
                "filepath,lastplayed,diridx,path) SELECT 100+i,'Title '||i,'Artist '||(i%977),'',"
                "'Genre '||(i%40),(i%6)*51,120+i%240,i%17,'Album '||(i%3001),1930+i%90,'Composer '||(i%499),"
                "'/music/folder'||(i/200)||'/track'||i||'.mp3',0,i/200,'/music/folder'||(i/200) FROM n")
                              .arg(trackCount));
        for (int number = 0; built && number < collections; ++number) {
            const QString table = quotedTableName(collectionName(number));
            // Each row draws its playid at random, so a track can occur twice in a collection.
            // FROM tracks merely supplies rows to count: LIMIT stops at 500, or earlier when the
            // library has fewer tracks.
            built = query.exec(QStringLiteral("create table %1 (id integer primary key,playid integer)").arg(table))
                && query.exec(QStringLiteral("INSERT INTO %1 (playid) SELECT 100+abs(random() % %2) FROM tracks LIMIT %3")
                                  .arg(table)
                                  .arg(trackCount)
                                  .arg(collectionRows));
        }
        // Coming after the inserts, the indexes are built once over the finished tables. A
        // statement that fails here does not fail the build.
        for (const QString &statement : defaultIndexStatements())
            query.exec(statement);
        // After a failed step the commit is skipped, and closing the connection drops the open
        // transaction.
        built = built && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("build"));
    return built;
}

QStringList collectionTables(QSqlDatabase db)
{
    return tableNamesWithPrefix(db, QStringLiteral("coll_"));
}

// The upgrade's statements, one after the other, nothing around them.
void upgradePlainly(QSqlDatabase db)
{
    QSqlQuery query(db);
    // Takes the write lock at once instead of at the first write, and makes all the statements up
    // to COMMIT one transaction.
    query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // SQLite takes "type integer" as the name of the column's type and derives the affinity from
    // the INT inside it; "type varchar(255)" below gives text affinity in the same way, through
    // CHAR.
    query.exec(QStringLiteral("alter table userqueries add column playcountq type integer"));
    QStringList tables = collectionTables(db);
    for (const QString &table : tables)
        query.exec(QStringLiteral("alter table %1 add column filepath type varchar(255)").arg(quotedTableName(table)));
    for (const QString &table : tables) {
        // Looked up for each collection row by its playid. When no track has that id the lookup
        // gives NULL, NULL<>'' is not true, and the row's filepath stays NULL.
        const QString trackPath =
            QStringLiteral("(SELECT tracks.filepath FROM tracks WHERE tracks.id=%1.playid)").arg(quotedTableName(table));
        query.exec(QStringLiteral("UPDATE %1 SET filepath=%2 WHERE %2<>''").arg(quotedTableName(table), trackPath));
    }
    query.exec(QStringLiteral("ALTER TABLE tracks ADD COLUMN bitrate TYPE integer"));
    query.exec(QStringLiteral("ALTER TABLE tracks ADD COLUMN replaygain TYPE integer"));
    query.exec(QStringLiteral("CREATE TABLE dbinfo ( id integer primary key,name varchar(20),val varchar(255))"));
    // In the new, empty table the inner SELECT gives NULL, so SQLite assigns an id itself. Had the
    // name been there already, its row would be replaced under the same id.
    query.exec(QStringLiteral("INSERT OR REPLACE INTO dbinfo (id, name,val) VALUES("
                              "(SELECT id FROM dbinfo WHERE name = 'DBVERSION'),'DBVERSION','1.6.8')"));
    tables = collectionTables(db);
    for (const QString &table : tables) {
        query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN diridx TYPE INTEGER").arg(quotedTableName(table)));
        query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN title TYPE varchar(255)").arg(quotedTableName(table)));
    }
    query.exec(trackFileIndexStatement());
    for (const QString &table : tables) {
        // The first comparison can be answered from an index on filepath that ignores case; the
        // second then narrows the matches by the column's own collation.
        const QString sameFile =
            QStringLiteral("FROM tracks WHERE tracks.filepath=%1.filepath COLLATE NOCASE AND tracks.filepath=%1.filepath")
                .arg(quotedTableName(table));
        // A row for '/music/folder5/track1000.mp3' gets diridx 5 and title 'Title 1000' from a
        // single lookup, and a missing diridx becomes 0. EXISTS leaves rows without a matching
        // track untouched, and LIMIT 1 settles for one track when several share the file.
        query.exec(QStringLiteral("UPDATE %1 SET (diridx,title)=(SELECT CAST(ifnull(tracks.diridx,0) AS INTEGER),"
                                  "tracks.title %2 LIMIT 1) WHERE EXISTS (SELECT 1 %2)")
                       .arg(quotedTableName(table), sameFile));
    }
    query.exec(QStringLiteral("ALTER TABLE tracks ADD COLUMN flags TYPE integer"));
    query.exec(QStringLiteral("UPDATE tracks SET flags=0"));
    query.exec(QStringLiteral("ALTER TABLE tracks ADD COLUMN performer TYPE varchar(255)"));
    query.exec(QStringLiteral("UPDATE tracks SET performer=''"));
    query.exec(QStringLiteral("ALTER TABLE userqueries ADD COLUMN performerq TYPE varchar(255)"));
    // Replaces everything before WHERE with the current column list: 'select title from tracks
    // where year>1950' has its WHERE at position 26 and keeps 'where year>1950'. upper() serves
    // only the search, so the condition keeps its own case. Queries without a WHERE stay as they
    // are.
    query.exec(QStringLiteral("UPDATE userqueries SET qtext='SELECT %1 FROM tracks '||substr(qtext,instr(upper(qtext),'WHERE')) "
                              "WHERE instr(upper(qtext),'WHERE')>0")
                   .arg(TrackRecord::readColumns));
    query.exec(QStringLiteral("COMMIT"));
}

void removeBackups(const QString &library)
{
    for (const QString &suffix : backupSuffixes)
        QFile::remove(library + QLatin1Char('.') + suffix);
}

// QFile::copy does not overwrite, so the last round's library and backups must go first. Otherwise
// the library copy would fail and the plain run's backup copies would end at once, making its time
// too short.
bool freshCopy(const QString &oldLibrary, const QString &library)
{
    QFile::remove(library);
    removeBackups(library);
    return QFile::copy(oldLibrary, library);
}

struct Best
{
    // Starts at the largest value so that the first timing replaces it; seconds() means something
    // only after one take().
    qint64 ns = std::numeric_limits<qint64>::max();
    void take(qint64 value) { ns = std::min(ns, value); }
    double seconds() const { return double(ns) / 1e9; }
};

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin; the benchmark then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int trackCount = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    QTemporaryDir folder;
    appSettings = std::make_unique<QNSettings>(folder.filePath(QStringLiteral("corvini.ini")), QSettings::IniFormat);
    const QString oldLibrary = folder.filePath(QStringLiteral("old.db3"));
    const QString library = folder.filePath(QStringLiteral("archive.db3"));
    if (!buildOldLibrary(oldLibrary, trackCount)) {
        std::fprintf(stderr, "could not build the library\n");
        return 1;
    }

    Best upgrade, plain, backups;
    for (int round = 0; round < rounds; ++round) {
        if (!freshCopy(oldLibrary, library))
            return 1;
        QElapsedTimer clock;
        clock.start();
        if (!upgradeDatabase(settingsVersion, versionText(), library))
            return 1;
        upgrade.take(clock.nsecsElapsed());

        // The upgrade has just written its own backups; they are removed so that the three copies
        // timed next write new files. What they copy is the library as the upgrade left it.
        removeBackups(library);
        QFile file(library);
        QString error;
        clock.restart();
        for (const QString &suffix : backupSuffixes)
            backupDatabase(file, suffix, &error);
        backups.take(clock.nsecsElapsed());
    }
    for (int round = 0; round < rounds; ++round) {
        if (!freshCopy(oldLibrary, library))
            return 1;
        // A name per round keeps the connections apart, and the block below ends the handle's life
        // before the name is removed.
        const QString name = QStringLiteral("plain%1").arg(round);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(library);
            db.open();
            QElapsedTimer clock;
            clock.start();
            // The copies lie inside the timed span because the upgrade's time includes its backups
            // as well.
            for (const QString &suffix : backupSuffixes)
                QFile::copy(library, library + QLatin1Char('.') + suffix);
            upgradePlainly(db);
            plain.take(clock.nsecsElapsed());
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::printf("tracks: %d tracks, %d collections of %d\n", trackCount, collections, collectionRows);
    std::printf("library: %.1f MiB\n", double(QFileInfo(oldLibrary).size()) / (1 << 20));
    std::printf("upgrade: %.3f s\n", upgrade.seconds());
    std::printf("upgrade_plain_sql: %.3f s\n", plain.seconds());
    // Above 1 the upgrade is slower than the plain statements: 3.0 s against 2.0 s prints 1.50 x.
    // With backups of 0.6 s the share below would be 20 %.
    std::printf("upgrade_vs_plain: %.2f x\n", upgrade.seconds() / plain.seconds());
    std::printf("backups (3 copies): %.3f s\n", backups.seconds());
    std::printf("backups_share: %.0f %%\n", 100.0 * backups.seconds() / upgrade.seconds());
    // Destroyed here, while the temporary folder that holds its file and the application object
    // still exist.
    appSettings.reset();
    return 0;
}
