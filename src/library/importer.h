#pragma once

#include "library/tagreadahead.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QFileInfo;
class QSqlQuery;

// The import of folders and files into the library: one row in tracks per
// audio or video file, and one import table per import naming the folders
// its files came from.
//
// Thread contract: the list, the options and the library file are set on
// the GUI thread while no import runs. run() and the
// functions it calls run on one thread (the import thread, or the caller's
// for an import without a dialog), on a connection of that thread. The
// counters may be read from any thread at any time; the list of failed
// files once the done flag is seen set. A folder's tags are read ahead on a
// thread of the import's own (TagReadAhead).
class Importer : public QObject
{
    Q_OBJECT

public:
    // What the import shares with its progress dialog.
    struct Counters
    {
        std::atomic<int> imported{0};   // files inserted into tracks; written by the import
        std::atomic<int> skipped{0};    // files tracks already had; written by the import
        // Set by the dialog's Cancel, read by the import before each file.
        std::atomic<bool> cancelled{false};
        // Set last by the import, with release order: whoever sees it set
        // (acquire) sees every write of the import.
        std::atomic<bool> done{false};
    };

    // Where the last import's time went on its thread, in nanoseconds:
    // listing folders, looking files up in the library, reading tags (for a
    // folder: waiting for the read-ahead), writing the library. Written by
    // the import; read once the done flag is seen set.
    struct TimeSplit
    {
        qint64 walk = 0;
        qint64 lookup = 0;
        qint64 tags = 0;
        qint64 insert = 0;
        qint64 total = 0;
    };

    explicit Importer(QObject *parent = nullptr);
    ~Importer() override;

    // A new import of `paths`, in the order given: counters and failures
    // back to none, not cancelled, not done.
    void prepare(const QStringList &paths);
    const QStringList &list() const { return paths; }
    void setIncludeSubdirs(bool on) { subdirsIncluded = on; }
    bool includeSubdirs() const { return subdirsIncluded; }
    // The file a worker opens its own connection to.
    void setLibraryFile(const QString &file) { library = file; }
    QString libraryFile() const { return library; }

    // Imports the list with every statement on the named connection, which
    // belongs to the calling thread.
    void run(const QString &connectionName);
    // Sets the done flag: the import's last write.
    void finish();

    // The parts of run(); called on their own they work on the default
    // connection.
    void importDirectoryTree(const QString &dir, bool recursive);
    // 0 when the connection is not open or the file is already in the
    // library, -1 when its insert failed, otherwise the new track id.
    int importFile(const QString &path, QSqlQuery &insert, int dirIndex);
    // Whether tracks has the file under exactly this path.
    bool trackExists(const QString &path);
    void pruneImportTable(const QString &table);

    static QString trackInsertStatement();

    const Counters &counters() const { return count; }
    Counters &counters() { return count; }
    int importedCount() const { return count.imported.load(); }
    int skippedCount() const { return count.skipped.load(); }
    bool isDone() const { return count.done.load(std::memory_order_acquire); }
    // The files found but not added: inserts the library refused, and files
    // whose names (or whose folders' names) Qt cannot hold. With the two
    // counts they make up every file the import found.
    QStringList failedFiles() const { return failures; }
    TimeSplit timeSplit() const { return split; }

signals:
    // The progress bar's maximum: 0 for a busy bar while folders are read,
    // the file count for a list of files. Emitted on the import's thread.
    void progressMaximum(int maximum);

private:
    struct Statements;
    class FolderRows;

    // Runs `work` with the import's statements: those of the running import,
    // or for a call outside one, statements on the default connection for
    // the length of the call.
    template<typename Work>
    auto withStatements(Work work);

    bool cancelled() const;
    void startClock();
    // Adds the time since the last charge to `phase`.
    void charge(qint64 &phase);
    QString createImportTable(int &base);
    void importFiles(const QStringList &files);
    void listUndecodableFiles(const QStringList &folders, bool recursive);
    bool skipIfPresent(const QString &path);
    int insertTrack(const QString &path, QSqlQuery &insert, int dirIndex);
    int insertReadTrack(const TagReadAhead::File &file, QSqlQuery &insert, int dirIndex);
    void bindTrackValues(QSqlQuery &insert, const TagReadAhead::File &track, int dirIndex);

    QStringList paths;
    bool subdirsIncluded = false;
    QString library;
    Counters count;
    QStringList failures;
    std::unique_ptr<Statements> statements;
    TimeSplit split;
    QElapsedTimer phaseClock;
    qint64 phaseMark = 0;
};

// Whether a file is a video by its suffix ("mp4" in any case).
bool hasMp4Suffix(const QFileInfo &file);
// Whether the import takes a file of this suffix (audio and video, any case).
bool hasImportSuffix(const QFileInfo &file);
// The player's test for a video track: ".mp4" anywhere in the path.
bool pathContainsMp4(const QString &path);
// A drive root: the root folder of a mounted volume, such as "/".
bool isDriveRoot(const QString &path);
