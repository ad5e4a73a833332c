#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>

class ImportProgress;
class ImportThread;
class QFileInfo;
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
    // (synchronous: on the calling thread, without a dialog).
    bool addMusic(QString &folder);
    void importPaths(const QStringList &paths, bool synchronous);
    // Imports importList on the named connection, which belongs to the
    // calling thread.
    void runImport(const QString &connectionName = QLatin1String(QSqlDatabase::defaultConnection));
    void importDirectoryTree(const QString &dir, bool recursive);
    int importFile(const QString &path, QSqlQuery &insert, int dirIndex);
    bool trackExists(const QString &path);
    static QString trackInsertStatement();
    void pruneImportTable(const QString &table);
    // A warning naming the files whose insert failed, when there are any.
    void reportImportFailures(QWidget *parent);

    QMap<QString, int> genreCounts;
    QMap<QString, QColor> genreColors;
    QStringList genres;
    QString historyTable;
    // Written by the import only; the progress dialog polls them.
    std::atomic<int> importedCount{0};
    std::atomic<int> skippedCount{0};
    ImportProgress *importProgress = nullptr;
    ImportThread *importThread = nullptr;
    QStringList importList;
    bool includeSubdirs = false;
    // Set last by the import, with release order: whoever sees it set sees
    // every write of the import.
    std::atomic<bool> importDone{false};

    // The library file opened; workers open their own connections to it.
    QString libraryFile() const { return openedFile; }

signals:
    void signal_dbchanged();

private:
    static QString libraryFilePath(const QString &libraryArgument);
    bool openConnection(const QString &file);
    void createTables();
    void createDefaultIndexes();
    void dropEmptyTables(const QString &namePattern);
    static bool queueValue(QSqlDatabase db, const QString &statement, const QString &value);

    void resetImportCounters();
    void importWithProgress();
    QSqlDatabase importConnection() const;
    bool importCancelled() const;
    void requestProgressMaximum(int maximum);
    QString createImportTable(int &base);
    void importFiles(const QStringList &files);
    void writeImportRow(QSqlQuery &insert, int dirId, int parentDirId, const QString &name);
    void bindTrackValues(QSqlQuery &insert, const QString &path, int dirIndex);

    QString openedFile;
    QPointer<QWidget> dialogParentWidget;
    QString importConnectionName = QLatin1String(QSqlDatabase::defaultConnection);
    QStringList failedFiles;
};

// Whether a file is a video by its suffix ("mp4" in any case).
bool hasMp4Suffix(const QFileInfo &file);
// The player's test for a video track: ".mp4" anywhere in the path.
bool pathContainsMp4(const QString &path);
// A drive root: the root folder of a mounted volume, such as "/".
bool isDriveRoot(const QString &path);

// Orders genre names without regard to case (lower-case UTF-16 comparison).
bool caseInsensitiveLessThan(const QString &left, const QString &right);
