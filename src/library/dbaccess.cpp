/*
 * Opens the SQLite library behind the global databaseConnection, maintains it at start and brings
 * music in through an importer. open() leads in a fixed order: it connects, settles an unfinished
 * path move, drops queued and empty tables, adds the track table and indexes, runs the queued
 * actions, creates the other tables and relocates import roots. loadGenres fills the genre list
 * and the counts from one query and signals only when the counts changed. Imports run on a thread
 * behind a dialog or directly on the caller's thread, while path moves work on a connection of
 * their own.
 */
#include "dbaccess.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/splashmessage.h"
#include "library/dbversion.h"
#include "library/drivelayout.h"
#include "library/filedialog.h"
#include "library/importprogress.h"
#include "library/importthread.h"
#include "library/librarytables.h"
#include "library/pathrelocation.h"
#include "library/remapjournal.h"
#include "library/tags/rewriterecord.h"
#include "library/trackcolumntable.h"
#include "library/workerconnection.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// Plain "create table" fails on a table that exists, and createTables ignores that failure, so
// running these at each start is harmless. For the same reason a column added here reaches new
// libraries only; an existing table keeps its old columns.
const QString fixedTableStatements[] = {
    QStringLiteral("create table playlists (id integer primary key,name varchar(50),filepath varchar(255))"),
    QStringLiteral("create table userqueries (id integer primary key,name varchar(50),titleq TEXT,commentq TEXT,"
                   "albumq TEXT,artistq TEXT,genreq TEXT,ratingq varchar(10),yearq TEXT,flags integer,qtext TEXT,"
                   "composerq TEXT,playcountq integer,performerq TEXT)"),
};

// deldelay and delaction hold the work queued for the next start. They are created late in open(),
// so in a new library dropDelayedTables and runDelayedActions find no table and return early.
const QString laterTableStatements[] = {
    QStringLiteral("create table cortinas (id integer primary key,name varchar(50),dbid integer,songlen integer,"
                   "filepath varchar(255))"),
    QStringLiteral("create table deldelay (id integer primary key,deltablename TEXT)"),
    QStringLiteral("create table delaction (id integer primary key,action TEXT)"),
    QStringLiteral("create table currqueue (id integer primary key,content TEXT)"),
};


void closeDefaultConnection()
{
    databaseConnection.close();
    // The global handle must let go of the connection before removeDatabase, or Qt warns that the
    // connection is still in use and queries on it stop working.
    databaseConnection = QSqlDatabase();
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

// Opening a file succeeds even when it is no library, cannot be written or
// is held by another program; taking the write lock once shows all three.
QSqlError writeAccessError(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    // IMMEDIATE asks for the write lock at once; a plain BEGIN would put it off to the first write
    // and so succeed on a read-only or locked file.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return query.lastError();
    query.exec(QStringLiteral("ROLLBACK"));
    return QSqlError();
}

// For statements whose failure is expected or does no harm, such as creating a table that is
// already there. Do not use it where the caller needs the result.
void execIgnoringFailure(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    query.exec(statement);
}


} // namespace

DbAccess::DbAccess(QObject *parent)
    : QObject(parent)
    , importWorker(new Importer(this))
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

// Null before setDialogParent and again once that window is deleted, since the pointer is guarded;
// message boxes then simply have no parent.
QWidget *DbAccess::dialogParent() const
{
    return dialogParentWidget;
}

QString DbAccess::columnLabel(int column)
{
    // The range tests stand first so that the table is never read outside its rows.
    if (column < 0 || column >= trackColumnCount || *TrackColumnTable[column].label == '\0')
        return QString();
    const char *label = TrackColumnTable[column].label;
    return QCoreApplication::translate("DbAccess", label);
}

QString DbAccess::libraryFilePath(const QString &libraryArgument)
{
    const QFileInfo library(libraryArgument);
    const QString folder = libraryArgument.isEmpty() ? dataDirectory : library.absolutePath();
    const QString name = libraryArgument.isEmpty()
        ? appSettings->value(QStringLiteral("main/dbname"), QStringLiteral("archive.db3")).toString()
        : library.fileName();
    if (folder.isEmpty())
        return name;
    // A folder that is the root already ends in a slash: "/lib.db3" gives "/" + "/" + "lib.db3",
    // and the replacement turns "//lib.db3" back into "/lib.db3".
    QString path = folder + QLatin1Char('/') + name;
    path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

bool DbAccess::open(const QString &libraryArgument)
{
    loadGenreColors();
    // The folder of a library named on the command line becomes the data directory, so a later
    // libraryFilePath without an argument builds on it too.
    if (!libraryArgument.isEmpty())
        dataDirectory = QFileInfo(libraryArgument).absolutePath();
    const QString file = libraryFilePath(libraryArgument);
    if (!openConnection(file))
        return false;
    // Set only after the connection stands, because whileEventsGoOn has its worker open this very
    // file.
    openedFile = file;
    importWorker->setLibraryFile(file);
    // A path move the last run did not finish (it was killed, or the
    // computer lost power) is put back before anything reads a path.
    RemapJournal(databaseConnection).settle();

    showSplashMessage(tr("Cleanup Database"));
    // A tag write or MP3 repair the last run did not finish left its hidden
    // copy beside the music.
    RewriteRecord::removeLeftovers();
    // Empty tables go before createTables runs, so the history table it adds for this run, empty
    // at first, is not among them.
    dropDelayedTables();
    dropHistoryTables();
    dropEmptyImportTables();

    execIgnoringFailure(databaseConnection, tracksTableStatement());
    QSqlQuery dbinfo(databaseConnection);
    // The statement succeeds only when dbinfo was absent. An existing library therefore keeps the
    // version it already stores instead of being stamped with this program's.
    if (dbinfo.exec(QStringLiteral("create table dbinfo ( id integer primary key, name TEXT, val TEXT )")))
        writeDbVersion(programVersion, databaseConnection);

    showSplashMessage(tr("Create Indexes"));
    createDefaultIndexes();
    execIgnoringFailure(databaseConnection, trackFileIndexStatement());

    showSplashMessage(tr("Process delayed actions"));
    runDelayedActions();

    createTables();

    showSplashMessage(tr("Relocate Import Pathes"));
    relocateImportRoots();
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
    // Collects the failure of either step, opening or taking the write lock, so that both end in
    // the same message and the same false.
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

QStringList DbAccess::historyTablesInUse(const QDate &today) const
{
    // The two names differ when a run goes on past midnight: plays still go into the table of the
    // day it started, while today's name is already another. On the first day the list holds one
    // name twice.
    return {historyTableName(today), historyTable};
}

void DbAccess::createTables()
{
    for (const QString &statement : fixedTableStatements)
        execIgnoringFailure(databaseConnection, statement);
    // The name is fixed here for the whole run, so later plays do not change tables when the date
    // does.
    historyTable = historyTableName(QDate::currentDate());
    execIgnoringFailure(databaseConnection, QStringLiteral("create table %1 (id integer primary key,playid integer)")
                                                .arg(quotedTableName(historyTable)));
    for (const QString &statement : laterTableStatements)
        execIgnoringFailure(databaseConnection, statement);
}

void DbAccess::dropDelayedTables()
{
    // The names are read into a list and the query is destroyed at the end of the inner block,
    // because SQLite refuses to drop a table while a SELECT on the same connection is still open.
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
    // Emptying the queue in the same transaction as the drops means a run that dies in between
    // loses neither: the next start finds the tables and their queue entries again.
    execIgnoringFailure(databaseConnection, QStringLiteral("DELETE FROM deldelay"));
    databaseConnection.commit();
}

void DbAccess::runDelayedActions()
{
    QStringList actions;
    // VACUUM cannot run inside a transaction, so it is only noted here and run last, once, however
    // often it was queued. The other actions keep the order in which they were read.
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
    // The queue is emptied whether its actions succeeded or not, so a statement that fails is not
    // repeated at every start.
    execIgnoringFailure(databaseConnection, QStringLiteral("DELETE FROM delaction"));
    if (compactionWanted) {
        showSplashMessage(tr("Compact Database"));
        // Trimming rewrites track rows, so it comes before the compaction; it has committed its
        // transaction by the time VACUUM starts.
        trimGenreNames();
        execIgnoringFailure(databaseConnection, QStringLiteral("VACUUM"));
    }
}

void DbAccess::dropHistoryTables()
{
    dropEmptyTables(QStringLiteral("history_"));
}

void DbAccess::dropEmptyImportTables()
{
    dropEmptyTables(QStringLiteral("import_"));
}

void DbAccess::dropEmptyTables(const QString &namePrefix)
{
    // Names are gathered first and dropped afterwards, when no counting query is open any more. A
    // table whose count fails is left alone, since only a count that was read and is zero marks it
    // as empty.
    QStringList emptyTables;
    for (const QString &name : tableNamesWithPrefix(databaseConnection, namePrefix)) {
        QSqlQuery count(databaseConnection);
        if (count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTableName(name)) && count.next()
            && count.value(0).toInt() == 0)
            emptyTables << name;
    }
    for (const QString &name : std::as_const(emptyTables))
        execIgnoringFailure(databaseConnection, QStringLiteral("DROP TABLE ") + quotedTableName(name));
}

bool DbAccess::queueTableDrop(const QString &table)
{
    // The leading :: reaches the free function of the same name; without it the lookup would stop
    // at this one-parameter method.
    return ::queueTableDrop(databaseConnection, table);
}

bool DbAccess::queueDelayedAction(const QString &sql)
{
    return ::queueDelayedAction(databaseConnection, sql);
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
    // count(genre) does not count NULL, so the group of tracks with a NULL genre yields 0: it
    // enters counts under the "not set" label but stays out of the genres list.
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
    // SQLite's default order compares bytes and puts "Vals" before "tango"; this sort brings
    // "tango" first.
    std::sort(genres.begin(), genres.end(), caseInsensitiveLessThan);

    // Equal sizes alone prove nothing. If {Tango 5, Vals 2} becomes {Tango 5, Milonga 2}, both
    // maps have two entries, but the old one gives 0 for Milonga, which differs from 2, so the
    // change is seen. Without a change nothing is signalled and listeners are spared a refresh.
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
        bool isNumber = false;
        // Read as a 64-bit number because a colour with its alpha byte set, such as 4278190080, is
        // too large for an int. Only the lower three bytes are used: 16711680 gives red 255, green
        // 0, blue 0.
        const auto rgb = static_cast<QRgb>(appSettings->value(QStringLiteral("color")).toLongLong(&isNumber));
        // A colour that is no number would read as black and paint the
        // genre's rows black under black text.
        if (genre.isEmpty() || !isNumber)
            continue;
        genreColors.insert(genre, QColor(qRed(rgb), qGreen(rgb), qBlue(rgb)));
    }
    // Must be reached on every path, or later settings would be looked up inside the genrecolor
    // array; the loop therefore skips entries and does not return.
    appSettings->endArray();
}

void DbAccess::trimGenreNames()
{
    loadGenres();
    databaseConnection.transaction();
    QSqlQuery update(databaseConnection);
    update.prepare(QStringLiteral("UPDATE tracks SET genre=? WHERE genre=?"));
    // Names that differ only in outer blanks merge: "Vals " with 3 tracks and "Vals" with 10
    // become "Vals" with 13. genreCounts itself stays stale until the loadGenres below.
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

QString DbAccess::trackInsertStatement()
{
    return Importer::trackInsertStatement();
}

const QStringList &DbAccess::importList() const
{
    return importWorker->list();
}

bool DbAccess::includeSubdirs() const
{
    return importWorker->includeSubdirs();
}

void DbAccess::setIncludeSubdirs(bool on)
{
    importWorker->setIncludeSubdirs(on);
}

int DbAccess::importedCount() const
{
    return importWorker->importedCount();
}

int DbAccess::skippedCount() const
{
    return importWorker->skippedCount();
}

bool DbAccess::importDone() const
{
    return importWorker->isDone();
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

    importWorker->prepare(dialog.selectedFiles());
    importWorker->setIncludeSubdirs(dialog.includeSubdirsBox->isChecked());
    importWithProgress();

    const QString first = importWorker->list().value(0);
    // The caller gets the folder of the first entry only, even when several were chosen; after a
    // refused or cancelled dialog its string is unchanged.
    folder = QFileInfo(first).isDir() ? first : QFileInfo(first).absolutePath();
    return true;
}

void DbAccess::importPaths(const QStringList &paths, bool synchronous)
{
    // Inside a batch the synchronous flag has no effect: the paths wait for the last ImportBatch
    // to end and are then imported with the dialog.
    if (importBatches > 0) {
        batchedPaths += paths;
        return;
    }
    importWorker->prepare(paths);
    if (!synchronous) {
        importWithProgress();
        return;
    }
    // No dialog takes part here, so nothing reacts to the end of the import; the genres must be
    // reloaded and failures reported by hand below.
    watchImport(nullptr);
    runImport();
    if (importedCount() > 0)
        loadGenres();
    importWorker->finish();
    reportImportFailures(dialogParent());
}

DbAccess::ImportBatch::ImportBatch(DbAccess &library)
    : library(library)
{
    ++library.importBatches;
}

DbAccess::ImportBatch::~ImportBatch()
{
    // Batches may nest: with two alive, the inner one brings the count from 2 to 1 and leaves the
    // paths, the outer one brings it to 0 and imports them. The count must fall before importPaths
    // is called, which would otherwise only gather the paths again.
    if (--library.importBatches > 0 || library.batchedPaths.isEmpty())
        return;
    // The shared list is emptied before the import, because the dialog runs an event loop in which
    // a new batch could start gathering.
    QStringList paths = std::exchange(library.batchedPaths, {});
    paths.removeDuplicates();
    library.importPaths(paths, false);
}

void DbAccess::importWithProgress()
{
    ImportProgress progress(importWorker->counters(), dialogParent());
    // The dialog is connected before the thread starts, so that no signal of the import is missed.
    watchImport(&progress);
    ImportThread importThread(importWorker);
    runningThread = &importThread;
    importThread.start(QThread::InheritPriority);
    progress.exec();
    // The dialog closes once the import has stopped; should anything else
    // end it early, the import is told to stop before it is waited for.
    progress.cancelled = true;
    importThread.wait();
    // Thread and dialog live on this stack frame, so the pointers to them are cleared before it
    // ends, and only after the thread has been waited for.
    runningThread = nullptr;
    watchImport(nullptr);
}

ImportProgress *DbAccess::importProgress() const
{
    return progressDialog;
}

void DbAccess::watchImport(ImportProgress *progress)
{
    // Only the importer's signals to the old dialog are cut here; the connection from the dialog
    // to this object ends when the dialog is destroyed.
    if (progressDialog)
        disconnect(importWorker, nullptr, progressDialog, nullptr);
    progressDialog = progress;
    if (!progress)
        return;
    // The signal can come from the import thread; queued, the bar is changed on the dialog's own
    // thread.
    connect(importWorker, &Importer::progressMaximum, progress, &ImportProgress::setMaximum, Qt::QueuedConnection);
    connect(progress, &ImportProgress::importEnded, this, [this, progress] {
        loadGenres();
        reportImportFailures(progress);
    });
}

void DbAccess::runImport(const QString &connectionName)
{
    importWorker->run(connectionName);
}

void DbAccess::importDirectoryTree(const QString &dir, bool recursive)
{
    importWorker->importDirectoryTree(dir, recursive);
}

int DbAccess::importFile(const QString &path, QSqlQuery &insert, int dirIndex)
{
    return importWorker->importFile(path, insert, dirIndex);
}

bool DbAccess::trackExists(const QString &path)
{
    return importWorker->trackExists(path);
}

void DbAccess::pruneImportTable(const QString &table)
{
    importWorker->pruneImportTable(table);
}

void DbAccess::reportImportFailures(QWidget *parent)
{
    const QStringList failedFiles = importWorker->failedFiles();
    if (failedFiles.isEmpty())
        return;
    constexpr int shown = 10;
    QString names = failedFiles.mid(0, shown).join(QLatin1Char('\n'));
    // Ten failures are listed in full; with eleven, ten names and the dots appear.
    if (failedFiles.size() > shown)
        names += QStringLiteral("\n…");
    QMessageBox::warning(parent, tr("Import"),
                         tr("These files could not be added to the library:") + QLatin1Char('\n') + names);
}

void DbAccess::setDriveLayout(std::shared_ptr<const DriveLayout> layout)
{
    driveLayout = std::move(layout);
}

void DbAccess::relocateImportRoots()
{
    PathRelocation(databaseConnection, driveLayout).relocateImportRoots();
}

bool DbAccess::relocateCollections(const QString &oldRoot, const QString &newRoot, int minDir, int maxDir)
{
    return PathRelocation(databaseConnection, driveLayout)
        .relocateCollections(PathRewrite(oldRoot, newRoot), minDir, maxDir);
}

PathMove DbAccess::moveImport(const QString &importTable, const QString &oldRoot, const QString &newRoot)
{
    // The work must use the connection it is handed: it runs on another thread, and Qt allows a
    // connection to be used only in the thread that created it.
    return whileEventsGoOn([&](const QSqlDatabase &db) {
        return PathRelocation(db, driveLayout).moveImport(importTable, oldRoot, newRoot);
    });
}

PathMove DbAccess::moveFolderEverywhere(const QString &oldFolder, const QString &newFolder)
{
    return whileEventsGoOn([&](const QSqlDatabase &db) {
        return PathRelocation(db, driveLayout).moveFolderEverywhere(oldFolder, newFolder);
    });
}

// Rewriting the paths of a whole library takes about a second; the player's
// timer must not wait for it. A library the worker could not open was not
// looked at: nothing says its paths are as they were.
PathMove DbAccess::whileEventsGoOn(const std::function<PathMove(const QSqlDatabase &)> &work) const
{
    PathMove done = PathMove::Unfinished;
    runWhileEventsGoOn(openedFile, [&done, &work](const QSqlDatabase &db) { done = work(db); });
    return done;
}

void DbAccess::relocateCollectionFiles(const QString &table, QStringList &files)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PathRelocation::FileSearch search =
        PathRelocation(databaseConnection, driveLayout).relocateCollectionFiles(table, files);
    QApplication::restoreOverrideCursor();
    // One file found is enough to keep the box away, even if others are still missing.
    if (search.relocated > 0 || search.missing.isEmpty())
        return;
    // A collection on a drive that is not plugged in can name hundreds of
    // files; the box must still fit on the screen.
    constexpr int shown = 20;
    QString text;
    if (search.missing.size() == 1) {
        text = tr("The file: \n") + search.missing.first();
    } else {
        text = tr("The files:\n");
        for (const QString &file : search.missing.mid(0, shown))
            text += file + QLatin1Char('\n');
        if (search.missing.size() > shown)
            text += QStringLiteral("…\n");
    }
    text += tr("\n - cannot be automatically relocated\nYou should save the collection into a playlist\n"
               "and review/reimport it manually!");
    QMessageBox::information(dialogParent(), tr("Automatic Relocation failed"), text, QMessageBox::Ok);
}
