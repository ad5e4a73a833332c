#include "upgrade.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/splashmessage.h"
#include "frame/trackrecord.h"
#include "library/dbaccess.h"
#include "library/dbversion.h"
#include "library/librarytables.h"
#include "library/trackcolumntable.h"
#include "library/workerconnection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <utility>

namespace {

struct VersionNumber
{
    int major = 0;
    int minor = 0;
};

// major.minor of a version text such as "1.5.3 / 12.Mar 2019".
VersionNumber versionNumber(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    return {parts.value(0).toInt(), parts.value(1).toInt()};
}

QString translated(const char *text)
{
    return QCoreApplication::translate("LibraryUpgrade", text);
}

const QString dbinfoStatement =
    QStringLiteral("CREATE TABLE dbinfo ( id integer primary key,name varchar(20),val varchar(255))");

// The groups whose stored queries and header layouts name the old columns.
const std::array<const char *, 8> staleViewGroups = {
    "Archive_Viewer", "Query_Viewer", "UserQuery_Viewer", "Imports_QueryViewer",
    "Collection_Viewer", "UserCollection_Viewer", "History_Viewer", "QuickQuery_Viewer",
};
const std::array<const char *, 5> staleViewKeys = {
    "/lastQueryName", "/lastQueryType", "/lastQueryId", "/lastQuery", "/header",
};

class LibraryUpgrade;

// One step of the upgrade: the library's minor version below which it runs,
// and how its backup copy is named.
struct UpgradeStep
{
    enum class BackupName { Settings, UnderscoreSettings, UnderscoreLibrary };
    int minor;
    BackupName backupName;
    void (LibraryUpgrade::*run)();
};

// The steps, all in one transaction of the upgrade's connection. A statement
// that fails because its work is already done (a column or table that
// exists) is passed over, as older libraries differ in what they have; any
// other failure (full disk, read-only or locked file, damage) stops the
// upgrade and rolls it back.
class LibraryUpgrade
{
public:
    LibraryUpgrade(QSqlDatabase db, VersionNumber settings, VersionNumber library)
        : db(std::move(db))
        , settings(settings)
        , library(library)
    {
    }

    // False when the library cannot be written at all; nothing was changed.
    bool begin();
    // Backs up and runs each step; false, with the reason in failure(), when
    // the upgrade was given up and rolled back.
    bool run(const QList<const UpgradeStep *> &steps);
    QString failure() const { return failureText; }

    void addUserQueryPlayCount();
    void addCollectionFilePaths();
    void addTrackBitrateAndCollectionTitles();
    void addTrackFlags();
    void addTrackPerformer();

private:
    bool exec(const QString &statement, const QVariantList &values = {});
    bool accept(const QSqlError &error);
    bool backup(const UpgradeStep &step);
    void createDbinfo();
    void queueCompaction();
    void rewriteUserQueries();
    QStringList collectionTables();
    void removeStaleViewSettings() const;
    bool broken() const { return !failureText.isEmpty(); }
    void rollBack();

    QSqlDatabase db;
    VersionNumber settings;
    VersionNumber library;
    QFile libraryFile;
    QString failureText;
    bool viewSettingsStale = false;
    bool dumpTypeStale = false;
};

const std::array<UpgradeStep, 5> upgradeSteps = {{
    {2, UpgradeStep::BackupName::Settings, &LibraryUpgrade::addUserQueryPlayCount},
    {3, UpgradeStep::BackupName::UnderscoreSettings, &LibraryUpgrade::addCollectionFilePaths},
    {4, UpgradeStep::BackupName::UnderscoreLibrary, &LibraryUpgrade::addTrackBitrateAndCollectionTitles},
    {5, UpgradeStep::BackupName::UnderscoreLibrary, &LibraryUpgrade::addTrackFlags},
    {6, UpgradeStep::BackupName::UnderscoreLibrary, &LibraryUpgrade::addTrackPerformer},
}};

QList<const UpgradeStep *> stepsAfter(int libraryMinor)
{
    QList<const UpgradeStep *> steps;
    for (const UpgradeStep &step : upgradeSteps) {
        if (libraryMinor < step.minor)
            steps << &step;
    }
    return steps;
}

// SQLite's result code for an ordinary statement error: a column or table
// that already exists or is missing, which an older library may well have.
const QString statementErrorCode = QStringLiteral("1");

bool LibraryUpgrade::accept(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return true;
    if (error.nativeErrorCode() != statementErrorCode && !broken())
        failureText = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return false;
}

bool LibraryUpgrade::exec(const QString &statement, const QVariantList &values)
{
    if (broken())
        return false;
    QSqlQuery query(db);
    // A statement that fails to prepare (a missing table, an existing
    // column) says why there; running it anyway would hide that.
    if (!query.prepare(statement))
        return accept(query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(value);
    query.exec();
    return accept(query.lastError());
}

bool LibraryUpgrade::begin()
{
    QSqlQuery query(db);
    // A library in WAL mode may hold its last commits in the log: they go
    // into the file first, so that a copy of the file is the whole library.
    // Changed pages stay in memory until the commit, so until then the file
    // holds the library as it was.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    query.exec(QStringLiteral("PRAGMA cache_spill=OFF"));
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    // A read-only file opens, and even lets the transaction begin; writing
    // the header's user version as it stands shows it, before any backup.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()
        || !query.exec(QStringLiteral("PRAGMA user_version=%1").arg(query.value(0).toLongLong()))) {
        rollBack();
        return false;
    }
    libraryFile.setFileName(db.databaseName());
    return true;
}

bool LibraryUpgrade::run(const QList<const UpgradeStep *> &steps)
{
    for (const UpgradeStep *step : steps) {
        showSplashMessage(QStringLiteral("Upgrade Database 1.%1").arg(step->minor));
        if (!backup(*step))
            break;
        (this->*step->run)();
    }
    if (!broken()) {
        QSqlQuery commit(db);
        commit.exec(QStringLiteral("COMMIT"));
        accept(commit.lastError());
    }
    if (broken()) {
        rollBack();
        return false;
    }
    removeStaleViewSettings();
    return true;
}

void LibraryUpgrade::rollBack()
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("ROLLBACK"));
}

bool LibraryUpgrade::backup(const UpgradeStep &step)
{
    if (broken())
        return false;
    const VersionNumber version = step.backupName == UpgradeStep::BackupName::UnderscoreLibrary ? library : settings;
    const QString format =
        step.backupName == UpgradeStep::BackupName::Settings ? QStringLiteral("%1.%2.bkp") : QStringLiteral("_%1.%2.bkp");
    QString error;
    if (backupDatabase(libraryFile, format.arg(version.major).arg(version.minor), &error))
        return true;
    failureText = translated("No backup copy of the library could be made:") + QLatin1Char('\n') + error;
    return false;
}

void LibraryUpgrade::createDbinfo()
{
    exec(dbinfoStatement);
    // After a write error SQLite may have rolled the transaction back
    // already: a statement run now would stand on its own.
    if (!broken())
        accept(writeDbVersion(programVersion, db));
}

// The library is compacted when it is opened, later in this start. A
// library too old to have the queue is not.
void LibraryUpgrade::queueCompaction()
{
    if (!broken())
        queueDelayedAction(db, QStringLiteral("VACUUM"));
}

QStringList LibraryUpgrade::collectionTables()
{
    return broken() ? QStringList() : tableNamesWithPrefix(db, QStringLiteral("coll_"));
}

void LibraryUpgrade::addUserQueryPlayCount()
{
    exec(QStringLiteral("alter table userqueries add column playcountq type integer"));
}

void LibraryUpgrade::addCollectionFilePaths()
{
    const QStringList tables = collectionTables();
    for (const QString &table : tables)
        exec(QStringLiteral("alter table %1 add column filepath type varchar(255)").arg(quotedTableName(table)));
    for (const QString &table : tables) {
        const QString trackPath =
            QStringLiteral("(SELECT tracks.filepath FROM tracks WHERE tracks.id=%1.playid)").arg(quotedTableName(table));
        exec(QStringLiteral("UPDATE %1 SET filepath=%2 WHERE %2<>''").arg(quotedTableName(table), trackPath));
    }
}

void LibraryUpgrade::addTrackBitrateAndCollectionTitles()
{
    exec(QStringLiteral("ALTER TABLE tracks ADD COLUMN bitrate TYPE integer"));
    exec(QStringLiteral("ALTER TABLE tracks ADD COLUMN replaygain TYPE integer"));
    createDbinfo();
    queueCompaction();

    const QStringList tables = collectionTables();
    for (const QString &table : tables) {
        exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN diridx TYPE INTEGER").arg(quotedTableName(table)));
        exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN title TYPE varchar(255)").arg(quotedTableName(table)));
    }
    // Without it every collection row would cost a scan of every track.
    exec(trackFileIndexStatement());
    for (const QString &table : tables) {
        // File paths compare exactly: the index narrows without regard to
        // case, the second comparison decides.
        const QString sameFile =
            QStringLiteral("FROM tracks WHERE tracks.filepath=%1.filepath COLLATE NOCASE AND tracks.filepath=%1.filepath")
                .arg(quotedTableName(table));
        exec(QStringLiteral("UPDATE %1 SET (diridx,title)=(SELECT CAST(ifnull(tracks.diridx,0) AS INTEGER),tracks.title "
                            "%2 LIMIT 1) WHERE EXISTS (SELECT 1 %2)")
                 .arg(quotedTableName(table), sameFile));
    }
    viewSettingsStale = true;
    dumpTypeStale = true;
}

void LibraryUpgrade::addTrackFlags()
{
    // Only a column just added is cleared: an existing one holds the
    // duplicate and video marks.
    if (exec(QStringLiteral("ALTER TABLE tracks ADD COLUMN flags TYPE integer")))
        exec(QStringLiteral("UPDATE tracks SET flags=0"));
    createDbinfo();
    rewriteUserQueries();
    queueCompaction();
    viewSettingsStale = true;
}

void LibraryUpgrade::addTrackPerformer()
{
    if (exec(QStringLiteral("ALTER TABLE tracks ADD COLUMN performer TYPE varchar(255)")))
        exec(QStringLiteral("UPDATE tracks SET performer=''"));
    createDbinfo();
    exec(QStringLiteral("ALTER TABLE userqueries ADD COLUMN performerq TYPE varchar(255)"));
    rewriteUserQueries();
    queueCompaction();
    viewSettingsStale = true;
}

// A saved search keeps its condition, from its first "where" on, behind the
// select of today's columns.
void LibraryUpgrade::rewriteUserQueries()
{
    if (broken())
        return;
    QList<std::pair<qint64, QString>> rewritten;
    {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT id,qtext FROM userqueries"));
        if (!accept(query.lastError()))
            return;
        while (query.next()) {
            const QString text = query.value(1).toString();
            const qsizetype where = text.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
            if (where >= 0)
                rewritten.append({query.value(0).toLongLong(),
                                  QStringLiteral("SELECT %1 FROM tracks %2").arg(TrackRecord::readColumns, text.mid(where))});
        }
    }
    for (const auto &[id, text] : std::as_const(rewritten))
        exec(QStringLiteral("UPDATE userqueries SET qtext=? WHERE id=?"), {text, id});
}

void LibraryUpgrade::removeStaleViewSettings() const
{
    if (viewSettingsStale) {
        for (const char *group : staleViewGroups) {
            for (const char *key : staleViewKeys)
                appSettings->remove(QLatin1String(group) + QLatin1String(key));
        }
    }
    if (dumpTypeStale)
        appSettings->remove(SettingsKeys::dumpType);
}

// A short write (the disk filling up) is followed by one that says why.
bool writeAll(QSaveFile &file, const QByteArray &block)
{
    for (qint64 written = 0; written < block.size();) {
        const qint64 count = file.write(block.constData() + written, block.size() - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

void removeUpgradeConnection()
{
    QSqlDatabase::database(QLatin1String(upgradeConnectionName), false).close();
    QSqlDatabase::removeDatabase(QLatin1String(upgradeConnectionName));
}

void tellUpgradeFailed(const QString &reason)
{
    QMessageBox::warning(nullptr, translated("Library upgrade"),
                         translated("The library could not be upgraded to this version of Corvessa.") + QLatin1Char('\n')
                             + reason + QStringLiteral("\n\n")
                             + translated("The library is unchanged. The upgrade is tried again at the next start."));
}

// Runs the steps the library lacks on the open upgrade connection; false
// when they could not be carried out.
bool upgradeOpenLibrary(VersionNumber program, VersionNumber settings)
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(upgradeConnectionName), false);
    VersionNumber library;
    readDbVersion(library.major, library.minor, db);
    if (program.major != 1 || settings.major != 1)
        return true;
    const QList<const UpgradeStep *> steps = stepsAfter(library.minor);
    if (steps.isEmpty())
        return true;

    LibraryUpgrade upgrade(db, settings, library);
    if (!upgrade.begin())
        return false;
    const bool upgraded = upgrade.run(steps);
    // The copies' file is closed only after the connection: closing another
    // handle on the library would let go of the connection's locks.
    db.close();
    if (!upgraded)
        tellUpgradeFailed(upgrade.failure());
    return upgraded;
}

} // namespace

bool openDatabase(const QString &path)
{
    const QString file = DbAccess::libraryFilePath(path);
    if (!QFileInfo::exists(file))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(upgradeConnectionName));
    db.setDatabaseName(file);
    prepareLibraryConnection(db);
    if (!db.open())
        return false;
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && probe.next();
}

bool backupDatabase(QFile &library, const QString &suffix, QString *error)
{
    const QString target = library.fileName() + QLatin1Char('.') + suffix;
    if (QFileInfo::exists(target))
        return true;
    QSaveFile copy(target);
    bool written = (library.isOpen() || library.open(QIODevice::ReadOnly))
        && copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && library.seek(0);
    while (written && !library.atEnd()) {
        const QByteArray block = library.read(1 << 20);
        written = !block.isEmpty() && writeAll(copy, block);
    }
    if (written && copy.commit())
        return true;
    *error = target + QStringLiteral(": ")
        + (copy.error() != QFileDevice::NoError ? copy.errorString() : library.errorString());
    return false;
}

bool upgradeDatabase(const QString &settingsVersion, const QString &programVersionText, const QString &libraryPath)
{
    const bool upgraded = openDatabase(libraryPath)
        && upgradeOpenLibrary(versionNumber(programVersionText), versionNumber(settingsVersion));
    removeUpgradeConnection();
    return upgraded;
}

void upgradeLibraryAfterVersionChange(const QString &libraryFile, const QString &libraryArgument)
{
    const QString storedVersion = appSettings->value(SettingsKeys::version, QStringLiteral("1.0.0")).toString();
    const QString currentVersion = versionText();
    if (storedVersion != currentVersion && QFileInfo::exists(libraryFile)
        && !upgradeDatabase(storedVersion, currentVersion, libraryArgument))
        return;
    appSettings->setValue(SettingsKeys::version, currentVersion);
}
