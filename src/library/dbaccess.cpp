#include "dbaccess.h"

#include "app/globals.h"
#include "app/qnsettings.h"
#include "app/splashmessage.h"
#include "library/dbversion.h"
#include "library/filedialog.h"
#include "library/importprogress.h"
#include "library/importthread.h"
#include "library/librarytables.h"
#include "library/tags/id3access.h"
#include "library/trackcolumntable.h"
#include "library/workerconnection.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>

namespace {

const QString fixedTableStatements[] = {
    QStringLiteral("create table playlists (id integer primary key,name varchar(50),filepath varchar(255))"),
    QStringLiteral("create table userqueries (id integer primary key,name varchar(50),titleq TEXT,commentq TEXT,"
                   "albumq TEXT,artistq TEXT,genreq TEXT,ratingq varchar(10),yearq TEXT,flags integer,qtext TEXT,"
                   "composerq TEXT,playcountq integer,performerq TEXT)"),
};

const QString laterTableStatements[] = {
    QStringLiteral("create table cortinas (id integer primary key,name varchar(50),dbid integer,songlen integer,"
                   "filepath varchar(255))"),
    QStringLiteral("create table deldelay (id integer primary key,deltablename TEXT)"),
    QStringLiteral("create table delaction (id integer primary key,action TEXT)"),
    QStringLiteral("create table currqueue (id integer primary key,content TEXT)"),
};

// The import's own index: finding a file already in the library must not
// cost a scan of every track. Not of the "i_<column>" form, which the
// options page creates and drops.
const QString trackFileIndexStatement =
    QStringLiteral("create index i_trackfile on tracks (filepath COLLATE NOCASE)");

const QString tableDropStatement = QStringLiteral("INSERT INTO deldelay (deltablename) VALUES (?)");

const QStringList audioSuffixes = {QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("ogg"),
                                   QStringLiteral("wav"), QStringLiteral("mp4")};

void closeDefaultConnection()
{
    databaseConnection.close();
    databaseConnection = QSqlDatabase();
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// Opening a file succeeds even when it is no library, cannot be written or
// is held by another program; taking the write lock once shows all three.
QSqlError writeAccessError(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return query.lastError();
    query.exec(QStringLiteral("ROLLBACK"));
    return QSqlError();
}

void execIgnoringFailure(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    query.exec(statement);
}

QStringList tableNamesLike(const QSqlDatabase &db, const QString &pattern)
{
    QStringList names;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE ?"));
    query.addBindValue(pattern);
    if (query.exec()) {
        while (query.next())
            names << query.value(0).toString();
    }
    return names;
}

bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    query.addBindValue(table);
    return query.exec() && query.next();
}

// Commits the track inserts of an import in short groups. A commit per file
// costs more than reading the file's tags; a group kept open longer would
// make a play the player records at the same time wait for it.
class InsertGroup
{
public:
    explicit InsertGroup(QSqlDatabase db)
        : db(std::move(db))
    {
        begin();
    }
    ~InsertGroup() { db.commit(); }
    InsertGroup(const InsertGroup &) = delete;
    InsertGroup &operator=(const InsertGroup &) = delete;

    void fileDone()
    {
        if (clock.elapsed() < maximumHoldMs)
            return;
        db.commit();
        begin();
    }

private:
    static constexpr int maximumHoldMs = 100;

    void begin()
    {
        db.transaction();
        clock.start();
    }

    QSqlDatabase db;
    QElapsedTimer clock;
};

QString parentPath(const QString &directory)
{
    return directory.left(directory.lastIndexOf(QLatin1Char('/')));
}

} // namespace

DbAccess::DbAccess(QObject *parent)
    : QObject(parent)
{
}

DbAccess::~DbAccess()
{
    closeDefaultConnection();
}

void DbAccess::setDialogParent(QWidget *parent)
{
    dialogParentWidget = parent;
}

QWidget *DbAccess::dialogParent() const
{
    return dialogParentWidget;
}

QString DbAccess::columnLabel(int column)
{
    if (column < 0 || column >= trackColumnCount || *TrackColumnTable[column].label == '\0')
        return QString();
    const char *label = TrackColumnTable[column].label;
    return QCoreApplication::translate("DbAccess", label);
}

QString DbAccess::libraryFilePath(const QString &libraryArgument)
{
    QString name;
    if (libraryArgument.isEmpty()) {
        name = appSettings->value(QStringLiteral("main/dbname"), QStringLiteral("archive.db3")).toString();
    } else {
        const QFileInfo library(libraryArgument);
        name = library.fileName();
        dataDirectory = library.absolutePath();
    }
    if (dataDirectory.isEmpty())
        return name;
    QString path = dataDirectory + QLatin1Char('/') + name;
    path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

bool DbAccess::open(const QString &libraryArgument)
{
    loadGenreColors();
    const QString file = libraryFilePath(libraryArgument);
    if (!openConnection(file))
        return false;
    openedFile = file;

    showSplashMessage(tr("Cleanup Database"));
    dropDelayedTables();
    dropHistoryTables();
    dropEmptyImportTables();

    execIgnoringFailure(databaseConnection, tracksTableStatement());
    QSqlQuery dbinfo(databaseConnection);
    if (dbinfo.exec(QStringLiteral("create table dbinfo ( id integer primary key, name TEXT, val TEXT )")))
        writeDbVersion(programVersion, databaseConnection);

    showSplashMessage(tr("Create Indexes"));
    createDefaultIndexes();
    execIgnoringFailure(databaseConnection, trackFileIndexStatement);

    showSplashMessage(tr("Process delayed actions"));
    runDelayedActions();

    createTables();
    return true;
}

bool DbAccess::openConnection(const QString &file)
{
    // A connection left from an earlier opening (tests open several
    // libraries in one run) is let go first.
    closeDefaultConnection();
    databaseConnection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    databaseConnection.setDatabaseName(file);
    prepareLibraryConnection(databaseConnection);
    QSqlError error;
    if (databaseConnection.open()) {
        tuneLibraryConnection(databaseConnection);
        error = writeAccessError(databaseConnection);
    } else {
        error = databaseConnection.lastError();
    }
    if (error.type() == QSqlError::NoError)
        return true;
    databaseConnection.close();
    QMessageBox::critical(dialogParent(), tr("Cannot open database"),
                          tr("Unable to establish a database connection to:\n")
                              + QStringLiteral("%1\n%2\n(%3)").arg(file, error.text(), error.nativeErrorCode()),
                          QMessageBox::Cancel);
    return false;
}

void DbAccess::createDefaultIndexes()
{
    for (const QString &statement : defaultIndexStatements())
        execIgnoringFailure(databaseConnection, statement);
}

void DbAccess::createTables()
{
    for (const QString &statement : fixedTableStatements)
        execIgnoringFailure(databaseConnection, statement);
    historyTable = historyTableName(QDate::currentDate());
    execIgnoringFailure(databaseConnection, QStringLiteral("create table %1 (id integer primary key,playid integer)")
                                                .arg(quotedTableName(historyTable)));
    for (const QString &statement : laterTableStatements)
        execIgnoringFailure(databaseConnection, statement);
}

void DbAccess::dropDelayedTables()
{
    QStringList names;
    {
        QSqlQuery query(databaseConnection);
        if (!query.exec(QStringLiteral("SELECT deltablename FROM deldelay")))
            return;
        while (query.next())
            names << query.value(0).toString();
    }
    databaseConnection.transaction();
    for (const QString &name : names)
        execIgnoringFailure(databaseConnection, QStringLiteral("DROP TABLE ") + quotedTableName(name));
    execIgnoringFailure(databaseConnection, QStringLiteral("DELETE FROM deldelay"));
    databaseConnection.commit();
}

void DbAccess::runDelayedActions()
{
    QStringList actions;
    bool compactionWanted = false;
    {
        QSqlQuery query(databaseConnection);
        if (!query.exec(QStringLiteral("SELECT action FROM delaction")))
            return;
        while (query.next()) {
            const QString action = query.value(0).toString();
            if (action.toUpper() == QLatin1String("VACUUM"))
                compactionWanted = true;
            else
                actions << action;
        }
    }
    if (!actions.isEmpty()) {
        databaseConnection.transaction();
        for (const QString &action : std::as_const(actions))
            execIgnoringFailure(databaseConnection, action);
        databaseConnection.commit();
    }
    execIgnoringFailure(databaseConnection, QStringLiteral("DELETE FROM delaction"));
    if (compactionWanted) {
        showSplashMessage(tr("Compact Database"));
        trimGenreNames();
        execIgnoringFailure(databaseConnection, QStringLiteral("VACUUM"));
    }
}

void DbAccess::dropHistoryTables()
{
    dropEmptyTables(QStringLiteral("history_%"));
}

void DbAccess::dropEmptyImportTables()
{
    dropEmptyTables(QStringLiteral("import_%"));
}

void DbAccess::dropEmptyTables(const QString &namePattern)
{
    QStringList emptyTables;
    for (const QString &name : tableNamesLike(databaseConnection, namePattern)) {
        QSqlQuery count(databaseConnection);
        if (count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTableName(name)) && count.next()
            && count.value(0).toInt() == 0)
            emptyTables << name;
    }
    for (const QString &name : std::as_const(emptyTables))
        execIgnoringFailure(databaseConnection, QStringLiteral("DROP TABLE ") + quotedTableName(name));
}

bool DbAccess::queueValue(QSqlDatabase db, const QString &statement, const QString &value)
{
    QSqlQuery query(db);
    query.prepare(statement);
    query.addBindValue(value);
    return query.exec();
}

bool DbAccess::queueTableDrop(const QString &table)
{
    return queueValue(databaseConnection, tableDropStatement, table);
}

bool DbAccess::queueDelayedAction(const QString &sql)
{
    return queueValue(databaseConnection, QStringLiteral("INSERT INTO delaction (action) VALUES (?)"), sql);
}

void DbAccess::loadGenres()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &DbAccess::loadGenres, Qt::QueuedConnection);
        return;
    }
    genres.clear();
    const QString notSet = tr(" NOT SET");
    QMap<QString, int> counts;
    QSqlQuery query(databaseConnection);
    query.exec(QStringLiteral("SELECT genre, count(genre) FROM tracks  GROUP BY genre ORDER BY genre ASC "));
    while (query.next()) {
        QString name = query.value(0).toString();
        if (name.isEmpty())
            name = notSet;
        const int count = query.value(1).toInt();
        counts.insert(name, count);
        if (count == 0)
            continue;
        if (name == notSet)
            genres.prepend(name);
        else
            genres.append(name);
    }
    std::sort(genres.begin(), genres.end(), caseInsensitiveLessThan);

    const bool changed = counts.size() != genreCounts.size()
        || std::any_of(counts.keyValueBegin(), counts.keyValueEnd(),
                       [this](const auto &entry) { return genreCounts.value(entry.first, 0) != entry.second; });
    if (changed) {
        genreCounts = counts;
        emit signal_dbchanged();
    }
}

bool DbAccess::hasGenre(const QString &genre) const
{
    return genreCounts.contains(genre);
}

void DbAccess::loadGenreColors()
{
    const int size = appSettings->beginReadArray(QStringLiteral("genrecolor"));
    for (int index = 0; index < size; ++index) {
        appSettings->setArrayIndex(index);
        const QString genre = appSettings->value(QStringLiteral("genre")).toString();
        if (genre.isEmpty())
            continue;
        const auto rgb = static_cast<QRgb>(appSettings->value(QStringLiteral("color")).toLongLong());
        genreColors.insert(genre, QColor(qRed(rgb), qGreen(rgb), qBlue(rgb)));
    }
    appSettings->endArray();
}

void DbAccess::trimGenreNames()
{
    loadGenres();
    databaseConnection.transaction();
    QSqlQuery update(databaseConnection);
    update.prepare(QStringLiteral("UPDATE tracks SET genre=? WHERE genre=?"));
    for (const QString &genre : genreCounts.keys()) {
        const QString trimmed = genre.trimmed();
        if (trimmed == genre)
            continue;
        update.addBindValue(trimmed);
        update.addBindValue(genre);
        update.exec();
    }
    update.finish();
    databaseConnection.commit();
    loadGenres();
}

bool caseInsensitiveLessThan(const QString &left, const QString &right)
{
    return left.toLower() < right.toLower();
}

bool hasMp4Suffix(const QFileInfo &file)
{
    return file.suffix().toLower() == QLatin1String("mp4");
}

bool pathContainsMp4(const QString &path)
{
    return path.contains(QLatin1String(".mp4"));
}

bool isDriveRoot(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    return QStorageInfo(absolute).rootPath() == absolute;
}

QString DbAccess::trackInsertStatement()
{
    QStringList names;
    for (const TrackColumn &column : TrackColumnTable)
        names << QLatin1String(column.name);
    return QStringLiteral("insert into tracks(") + names.join(QLatin1String(", ")) + QStringLiteral(")VALUES (:")
        + names.join(QLatin1String(", :")) + QLatin1Char(')');
}

void DbAccess::resetImportCounters()
{
    importedCount = 0;
    skippedCount = 0;
    failedFiles.clear();
}

bool DbAccess::addMusic(QString &folder)
{
    if (!editEnabled) {
        QMessageBox::information(dialogParent(), tr("DataBase is locked"),
                                 tr("Adding music to the database is currently not allowed\nPlease uncheck lock!"),
                                 QMessageBox::Ok);
        return false;
    }
    FileDialog dialog(dialogParent());
    dialog.setNameFilters(
        {tr("Audio files (*.mp3 *.flac *.ogg *.wav)"), tr("Video files (*.mp4)"), tr("All files (*)")});
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.addOptionBoxes();
    if (dialog.exec() != QDialog::Accepted)
        return false;

    resetImportCounters();
    importList = dialog.selectedFiles();
    includeSubdirs = dialog.includeSubdirsBox->isChecked();
    importWithProgress();

    const QFileInfo first(importList.value(0));
    folder = first.isDir() ? importList.value(0) : first.absolutePath();
    return true;
}

void DbAccess::importPaths(const QStringList &paths, bool synchronous)
{
    resetImportCounters();
    importList = paths;
    if (!synchronous) {
        importWithProgress();
        return;
    }
    importProgress = nullptr;
    runImport();
    if (importedCount > 0)
        loadGenres();
    importDone = true;
    reportImportFailures(dialogParent());
}

void DbAccess::importWithProgress()
{
    ImportProgress progress(dialogParent());
    importProgress = &progress;
    ImportThread thread(this);
    importThread = &thread;
    thread.start(QThread::InheritPriority);
    progress.exec();
    // The dialog closes once the import has stopped; should anything else
    // end it early, the import is told to stop before it is waited for.
    progress.cancelled = true;
    thread.wait();
    importThread = nullptr;
    importProgress = nullptr;
}

QSqlDatabase DbAccess::importConnection() const
{
    return QSqlDatabase::database(importConnectionName, false);
}

bool DbAccess::importCancelled() const
{
    return importProgress && importProgress->cancelled.load();
}

void DbAccess::requestProgressMaximum(int maximum)
{
    if (!importProgress)
        return;
    QMetaObject::invokeMethod(
        importProgress, [progress = importProgress, maximum] { progress->setMaximum(maximum); },
        Qt::QueuedConnection);
}

void DbAccess::runImport(const QString &connectionName)
{
    importConnectionName = connectionName;
    QStringList files;
    for (const QString &entry : std::as_const(importList)) {
        if (importCancelled())
            break;
        if (isDriveRoot(entry)) {
            requestProgressMaximum(0);
            const QDir drive(entry);
            for (const QString &directory : drive.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
                if (importCancelled())
                    break;
                importDirectoryTree(drive.filePath(directory), includeSubdirs);
            }
        } else if (QFileInfo(entry).isDir()) {
            requestProgressMaximum(0);
            importDirectoryTree(entry, includeSubdirs);
        } else {
            files << entry;
        }
    }
    if (!files.isEmpty() && !importCancelled())
        importFiles(files);
    importConnectionName = QLatin1String(QSqlDatabase::defaultConnection);
}

// Two imports within one millisecond would share a stamp, and with it a
// table and a range of directory numbers: the later one moves on by a
// millisecond until its name is free.
QString DbAccess::createImportTable(int &base)
{
    const QSqlDatabase db = importConnection();
    QDateTime time = QDateTime::currentDateTime();
    QString table = importTableName(importStamp(time));
    while (tableExists(db, table)) {
        time = time.addMSecs(1);
        table = importTableName(importStamp(time));
    }
    base = importBaseNumber(table);
    execIgnoringFailure(db, QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,"
                                           "name text)").arg(quotedTableName(table)));
    return table;
}

void DbAccess::writeImportRow(QSqlQuery &insert, int dirId, int parentDirId, const QString &name)
{
    insert.addBindValue(dirId);
    insert.addBindValue(parentDirId);
    insert.addBindValue(name);
    insert.exec();
}

void DbAccess::importFiles(const QStringList &files)
{
    const QSqlDatabase db = importConnection();
    int base = 0;
    const QString table = createImportTable(base);
    {
        QSqlQuery root(db);
        root.prepare(QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,?,?)").arg(quotedTableName(table)));
        writeImportRow(root, base, -1, QFileInfo(files.first()).absolutePath());
    }
    requestProgressMaximum(files.size());
    InsertGroup group(db);
    QSqlQuery insert(db);
    insert.prepare(trackInsertStatement());
    for (const QString &file : files) {
        importFile(file, insert, base);
        group.fileDone();
        if (importCancelled())
            break;
    }
}

void DbAccess::importDirectoryTree(const QString &dir, bool recursive)
{
    QSqlDatabase db = importConnection();
    int base = 0;
    const QString table = createImportTable(base);
    const QString root = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    const QDirIterator::IteratorFlags depth = recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags;

    QMap<QString, int> directories{{root, 0}};
    QDirIterator directoryListing(root, QDir::Dirs | QDir::NoDotAndDotDot, depth);
    while (directoryListing.hasNext() && !importCancelled()) {
        const QString directory = directoryListing.next();
        if (!directories.contains(directory))
            directories.insert(directory, int(directories.size()));
    }

    QList<int> inserted(directories.size(), 0);
    QList<int> present(directories.size(), 0);
    int total = 0;
    {
        InsertGroup group(db);
        QSqlQuery insert(db);
        insert.prepare(trackInsertStatement());
        QDirIterator fileListing(root, QDir::Files | QDir::NoDotAndDotDot, depth);
        while (fileListing.hasNext()) {
            fileListing.next();
            const QFileInfo file = fileListing.fileInfo();
            if (!audioSuffixes.contains(file.suffix().toLower()))
                continue;
            const auto directory = directories.constFind(file.absolutePath());
            if (directory == directories.cend())
                continue;
            const int number = *directory;
            if (importFile(file.absoluteFilePath(), insert, base + number) != 0) {
                ++inserted[number];
                ++total;
            } else {
                ++present[number];
            }
            group.fileDone();
            if (importCancelled())
                break;
        }
    }

    if (total == 0) {
        queueValue(db, tableDropStatement, table);
        return;
    }

    QSet<QString> withSubdirectory;
    for (auto entry = directories.keyBegin(); entry != directories.keyEnd(); ++entry)
        withSubdirectory.insert(parentPath(*entry));
    QMap<QString, int> kept;
    for (auto entry = directories.cbegin(); entry != directories.cend(); ++entry) {
        const int number = entry.value();
        if (number == 0 || inserted.at(number) > 0 || withSubdirectory.contains(entry.key()))
            kept.insert(entry.key(), number);
    }

    db.transaction();
    {
        QSqlQuery row(db);
        row.prepare(QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,?,?)").arg(quotedTableName(table)));
        for (auto entry = kept.cbegin(); entry != kept.cend(); ++entry) {
            const int number = entry.value();
            if (number != 0 && inserted.at(number) == 0 && present.at(number) == 0)
                continue;
            const auto parent = kept.constFind(parentPath(entry.key()));
            writeImportRow(row, base + number, parent == kept.cend() ? -1 : base + parent.value(), entry.key());
        }
    }
    db.commit();
    pruneImportTable(table);
}

int DbAccess::importFile(const QString &path, QSqlQuery &insert, int dirIndex)
{
    if (!importConnection().isOpen())
        return 0;
    if (trackExists(path)) {
        ++skippedCount;
        return 0;
    }
    bindTrackValues(insert, path, dirIndex);
    int result = -1;
    if (insert.exec()) {
        result = insert.lastInsertId().toInt();
        ++importedCount;
    } else {
        failedFiles << path;
    }
    insert.finish();
    return result;
}

// The folder is stored as it was reached, not with links resolved: the
// import table names the same folders, and a track's folder must match
// its import's rows or the import loses them.
void DbAccess::bindTrackValues(QSqlQuery &insert, const QString &path, int dirIndex)
{
    QString readPath = path;
    TrackTags tags;
    const bool read = Id3Access::readTags(readPath, tags);
    const QFileInfo file(path);
    const QVariant none(QMetaType::fromType<QString>());
    const auto text = [read, &none](const QString &value) { return read ? QVariant(value) : none; };

    insert.bindValue(TrackField::Title, read ? tags.title : file.completeBaseName());
    insert.bindValue(TrackField::Artist, text(tags.artist));
    insert.bindValue(TrackField::Comment, text(tags.comment));
    insert.bindValue(TrackField::Genre, text(tags.genre));
    insert.bindValue(TrackField::Rating, read ? int(tags.rating) : 0);
    insert.bindValue(TrackField::SongLength, read ? int(tags.songLength) : 0);
    insert.bindValue(TrackField::PlayCount, read ? 0 : -1);
    insert.bindValue(TrackField::Album, text(tags.album));
    insert.bindValue(TrackField::Year, read ? int(tags.year) : 0);
    insert.bindValue(TrackField::Composer, text(tags.composer));
    insert.bindValue(TrackField::FilePath, read ? path : file.absoluteFilePath());
    insert.bindValue(TrackField::LastPlayed, 0);
    insert.bindValue(TrackField::Bitrate, read ? tags.bitrate : 0);
    insert.bindValue(TrackField::ReplayGain, 0);
    insert.bindValue(TrackField::Flags, hasMp4Suffix(file) ? 2 : 0);
    insert.bindValue(TrackField::Performer, text(tags.performer));
    insert.bindValue(TrackField::DirIndex, dirIndex);
    insert.bindValue(TrackField::Path, file.absolutePath());
}

bool DbAccess::trackExists(const QString &path)
{
    QSqlQuery query(importConnection());
    query.prepare(QStringLiteral("SELECT id FROM tracks WHERE filepath = ? COLLATE NOCASE"));
    query.addBindValue(path);
    return query.exec() && query.next();
}

void DbAccess::pruneImportTable(const QString &table)
{
    const QSqlDatabase db = importConnection();
    QStringList abandoned;
    {
        QSqlQuery rows(db);
        if (!rows.exec(QStringLiteral("SELECT name,id FROM ") + quotedTableName(table)))
            return;
        // The range holds the same prefix for the path index, which a LIKE
        // with a bound pattern cannot use: without it every row would cost
        // a scan of all tracks.
        QSqlQuery match(db);
        match.prepare(QStringLiteral("SELECT 1 FROM tracks WHERE path LIKE ? AND path >= ? COLLATE NOCASE "
                                     "AND path < ? COLLATE NOCASE LIMIT 1"));
        while (rows.next()) {
            const QString name = rows.value(0).toString();
            match.addBindValue(name + QLatin1Char('%'));
            match.addBindValue(name);
            match.addBindValue(name + QString::fromUcs4(U"\U0010FFFF", 1));
            if (match.exec() && !match.next())
                abandoned << QString::number(rows.value(1).toLongLong());
            match.finish();
        }
    }
    if (!abandoned.isEmpty())
        execIgnoringFailure(db, QStringLiteral("DELETE FROM %1 WHERE id IN (%2)")
                                    .arg(quotedTableName(table), abandoned.join(QLatin1Char(','))));
}

void DbAccess::reportImportFailures(QWidget *parent)
{
    if (failedFiles.isEmpty())
        return;
    constexpr int shown = 10;
    QString names = failedFiles.mid(0, shown).join(QLatin1Char('\n'));
    if (failedFiles.size() > shown)
        names += QStringLiteral("\n…");
    QMessageBox::warning(parent, tr("Import"),
                         tr("These files could not be added to the library:") + QLatin1Char('\n') + names);
}
