#pragma once

#include <QColor>
#include <QDate>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "library/importer.h"

class DriveLayout;
enum class PathMove;
class ImportProgress;
class ImportThread;
class QSqlQuery;
class QWidget;

// The program's library: opens the library file at start-up, creates what
// the schema lacks, carries out the maintenance queued for the next start,
// keeps the genre list of the library and imports folders and files.
class DbAccess : public QObject
{
    Q_OBJECT

public:
    explicit DbAccess(QObject *parent = nullptr);
    ~DbAccess() override;

    // The window the library's messages and dialogs belong to; none until
    // the main window hands itself over.
    void setDialogParent(QWidget *parent);
    QWidget *dialogParent() const;

    // Opens the library ("-d" argument, or empty for "main/dbname") and runs
    // the start-up maintenance. False, after telling the user, when the
    // library cannot be opened and written.
    bool open(const QString &libraryArgument);

    // The library file that opening with this "-d" argument (or none) uses:
    // the argument, or "main/dbname" in dataDirectory.
    static QString libraryFilePath(const QString &libraryArgument);

    // The translated header label of a TrackColumnTable row (0 to 19).
    static QString columnLabel(int column);

    void dropDelayedTables();
    void runDelayedActions();
    void dropHistoryTables();
    void dropEmptyImportTables();
    // Queued here, carried out at the next start.
    bool queueTableDrop(const QString &table);
    bool queueDelayedAction(const QString &sql);

    // The genre list. loadGenres runs on the GUI thread; called from another
    // thread it is carried out there, queued.
    void loadGenres();
    bool hasGenre(const QString &genre) const;
    void loadGenreColors();
    void trimGenreNames();

    // The import. addMusic asks for files or directories and imports them on
    // the import thread behind the progress dialog; importPaths takes a list
    // (synchronous: on the calling thread, without a dialog). The rest hands
    // on to the importer, which owns the import's list, options and counters.
    bool addMusic(QString &folder);
    void importPaths(const QStringList &paths, bool synchronous);
    // While one lives, importPaths gathers the paths it is given; when the
    // last one ends, they are imported together on the import thread behind
    // one progress dialog: a selection of several playlists, a collection
    // file or a folder of them shows one dialog and never holds the window.
    class ImportBatch
    {
    public:
        explicit ImportBatch(DbAccess &library);
        ~ImportBatch();
        ImportBatch(const ImportBatch &) = delete;
        ImportBatch &operator=(const ImportBatch &) = delete;

    private:
        DbAccess &library;
    };
    // Imports the import list on the named connection, which belongs to the
    // calling thread.
    void runImport(const QString &connectionName = QLatin1String(QSqlDatabase::defaultConnection));
    void importDirectoryTree(const QString &dir, bool recursive);
    int importFile(const QString &path, QSqlQuery &insert, int dirIndex);
    bool trackExists(const QString &path);
    static QString trackInsertStatement();
    void pruneImportTable(const QString &table);
    // A warning naming the files whose insert failed, when there are any.
    void reportImportFailures(QWidget *parent);

    Importer &importer() { return *importWorker; }
    const QStringList &importList() const;
    bool includeSubdirs() const;
    void setIncludeSubdirs(bool on);
    int importedCount() const;
    int skippedCount() const;
    bool importDone() const;
    // Connects a progress dialog to the import's bar, and reloads the genres
    // and reports failures when it sees the import end; null for an import
    // without a dialog.
    void watchImport(ImportProgress *progress);
    ImportProgress *importProgress() const;
    ImportThread *importThread() const { return runningThread; }

    // Finding music that moved (another drive, another folder). The drives
    // looked at are the machine's mounted volumes, read at each search,
    // unless a layout was set here.
    void setDriveLayout(std::shared_ptr<const DriveLayout> layout);
    // At start: each import whose root folder is gone follows it to the
    // first other volume that holds the same folder.
    void relocateImportRoots();
    // The collection rows whose folder number lies from minDir to maxDir,
    // and the cortinas, follow a folder that moved. False, with nothing
    // changed outside the caller's transaction, when a statement failed.
    bool relocateCollections(const QString &oldRoot, const QString &newRoot, int minDir, int maxDir);
    // `files` holds the paths of a collection table's rows: each missing one
    // is looked for on the other volumes and, when found, replaced here and
    // in the table. When none is found, the user is told which are missing.
    void relocateCollectionFiles(const QString &table, QStringList &files);
    // The path remap: an import's root, or a folder everywhere in the
    // library, moved. Written whole or, when a statement fails or the
    // program dies, not at all (see RemapJournal), on a connection and
    // thread of its own and in short steps, so the player's writes never
    // wait long; until it is done this thread handles its events, apart
    // from the user's input, also after a quit.
    PathMove moveImport(const QString &importTable, const QString &oldRoot, const QString &newRoot);
    PathMove moveFolderEverywhere(const QString &oldFolder, const QString &newFolder);

    QMap<QString, int> genreCounts;
    QMap<QString, QColor> genreColors;
    QStringList genres;
    // The table this run records its plays into: the day it started.
    QString historyTable;
    // The history tables no maintenance may drop: today's and this run's.
    QStringList historyTablesInUse(const QDate &today) const;

    // The library file opened; workers open their own connections to it.
    QString libraryFile() const { return openedFile; }

signals:
    void signal_dbchanged();

private:
    PathMove whileEventsGoOn(const std::function<PathMove(const QSqlDatabase &)> &work) const;
    bool openConnection(const QString &file);
    void createTables();
    void createDefaultIndexes();
    void dropEmptyTables(const QString &namePattern);

    void importWithProgress();

    QString openedFile;
    QPointer<QWidget> dialogParentWidget;
    Importer *importWorker;
    QPointer<ImportProgress> progressDialog;
    ImportThread *runningThread = nullptr;
    std::shared_ptr<const DriveLayout> driveLayout;
    int importBatches = 0;
    QStringList batchedPaths;
};

// Orders genre names without regard to case (lower-case UTF-16 comparison).
bool caseInsensitiveLessThan(const QString &left, const QString &right);
