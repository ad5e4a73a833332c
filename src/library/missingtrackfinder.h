#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <memory>

class WorkerConnection;

// Looks for the tracks whose file is gone and writes what the DJ decided
// about them, on a thread of its own with its own connection to the
// library: a stat of a hundred thousand files and ten thousand updates must
// not hold the window's thread while a track plays. Move it to its thread
// before calling its slots (queued); it reports by signals. A file that
// cannot be reached (an unmounted drive) counts as missing.
class MissingTrackFinder : public QObject
{
    Q_OBJECT

public:
    explicit MissingTrackFinder(const QString &libraryFile);
    ~MissingTrackFinder() override;

    // From any thread: the scan ends after the row in hand and reports
    // scanCancelled instead of scanned; a cancelled finder stays so.
    void cancel();
    bool isCancelled() const { return cancelled.load(std::memory_order_relaxed); }

public slots:
    void scan();
    // A play count of -1 is the library's mark of a track whose file is
    // missing: earlier marks go and these come in one transaction.
    void markMissing(const QList<int> &ids);
    void deleteTracks(const QList<int> &ids);
    void clearMarks();

signals:
    void progress(int read, int total);
    // The statement could not run: nothing was looked at.
    void scanFailed();
    void scanCancelled();
    void scanned(const QList<int> &missing);
    void written(bool ok);

private:
    QSqlDatabase library();
    bool runForEach(const QString &statement, const QList<int> &ids, bool clearMarksFirst);

    const QString libraryFile;
    // Made on the worker's thread by the first slot, ended there with the
    // finder.
    std::unique_ptr<WorkerConnection> connection;
    std::atomic<bool> cancelled{false};
};
