#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <utility>

class WorkerConnection;

// A selected track for "Check && Fix MP3": its row, its file and the genre
// the library holds for it.
struct Mp3RepairTarget
{
    int id = 0;
    QString path;
    QString genre;
};

struct Mp3RepairResult
{
    int rebuilt = 0;
    QStringList checked;        // every MP3 file looked at
    QStringList failed;         // a rebuild was due and failed: still damaged
    QString report;             // the check's lines for every file
    // Old and new genre of each row whose tags were read again.
    QList<std::pair<QString, QString>> genreMoves;
    bool cancelled = false;
};

// A library track whose MP3 stream has problems.
struct Mp3Damage
{
    QString path;
    int folder = 0;
    QString title;
};

// Checks MP3 files on a thread of its own, with its own connection to the
// library: a rebuild of ten damaged 12 MB files, or the analysis of one long
// file, must not hold the window's thread while a track plays. Move it to
// its thread before calling its slots (queued); it reports by signals.
class Mp3CheckWorker : public QObject
{
    Q_OBJECT

public:
    explicit Mp3CheckWorker(const QString &libraryFile);
    ~Mp3CheckWorker() override;

    // From any thread: the work ends after the file in hand; a cancelled
    // worker stays so.
    void cancel();
    bool isCancelled() const { return cancelled.load(std::memory_order_relaxed); }

public slots:
    // Every MP3 track of the library is analysed; nothing is changed.
    void findDamaged();
    // Each MP3 file of `targets` is checked and, when damaged, rebuilt; once
    // a file was rebuilt, the tags of every target are read again into the
    // library.
    void repair(const QList<Mp3RepairTarget> &targets);

signals:
    void progress(int done, int total);
    // The library could not be read, for `reason` (the database's words):
    // nothing was looked at.
    void searchFailed(const QString &reason);
    // What was found; `complete` is false when Cancel ended the search.
    void searched(const QList<Mp3Damage> &damaged, bool complete);
    void repaired(const Mp3RepairResult &result);

private:
    QSqlDatabase library();
    void reloadTags(const QList<Mp3RepairTarget> &targets, Mp3RepairResult &result);

    const QString libraryFile;
    // Made on the worker's thread by the first slot, ended there with it.
    std::unique_ptr<WorkerConnection> connection;
    std::atomic<bool> cancelled{false};
};

// A check worker on a thread of its own for as long as this object lives.
// Ending it cancels the worker and waits for the file in hand.
class Mp3CheckThread
{
public:
    explicit Mp3CheckThread(const QString &libraryFile);
    ~Mp3CheckThread();
    Mp3CheckThread(const Mp3CheckThread &) = delete;
    Mp3CheckThread &operator=(const Mp3CheckThread &) = delete;

    Mp3CheckWorker *worker() const { return checker; }

private:
    QThread thread;
    Mp3CheckWorker *checker;    // lives on `thread`, deleted there
};

Q_DECLARE_METATYPE(Mp3RepairTarget)
Q_DECLARE_METATYPE(Mp3RepairResult)
Q_DECLARE_METATYPE(Mp3Damage)
