#pragma once

#include "library/tags/pendingtagupdate.h"
#include "library/tags/tagwritewarning.h"

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The tag-writing thread: tag writes to a file that a player has open wait
// in its queue. The players wake it whenever they drop a sound or start
// another; it then pauses one second and carries out the writes that were
// waiting; a file that still plays keeps its job for the next wake. Queued
// writes are never dropped: the library lock pauses the thread and keeps
// them, and closing the program carries them out once playback has stopped.
// One object for the whole run (`updateTagThread`), created and destroyed
// by main(); the static functions work on it, queue, wake and report from
// any thread, stop, resume and finish from the GUI thread only.
class UpdateTagThread : public QThread
{
    Q_OBJECT

public:
    UpdateTagThread();
    ~UpdateTagThread() override;   // stops and waits for a write in progress

    static void queueText(int code, const QString &path, const QString &text);
    static void queueNumber(int code, const QString &path, int number);
    static void wake();

    // Ends the thread after the write in progress and keeps its queue;
    // `terminate`: wait until it has ended. Nothing is written until
    // resumeThread(), or the close.
    static void stopThread(bool terminate);
    static void resumeThread();
    static void ensureRunning();

    // At the close, once the players have let go of their files: stops the
    // thread and carries out the queued writes at once, for at most
    // `timeLimitMs`. Returns a line per file that kept its old tags.
    static QStringList finishPendingWrites(int timeLimitMs = closeTimeLimitMs);

    // A write that failed, on either thread: the DJ sees it in a red box.
    static void reportFailure(const QString &path, const QString &reason);
    // GUI thread: failures while held are shown together at the release.
    static void holdFailureReports(bool hold);

    int queuedCount() const;
    QList<PendingTagUpdate> queued() const;
    int passCount() const { return passes; }

    static constexpr int closeTimeLimitMs = 5000;
    // The pause after a wake; tests shorten it.
    static inline std::atomic<int> pauseMs{1000};

signals:
    void signal_writeFailed(const QString &path, const QString &reason);

protected:
    void run() override;

private:
    void append(const PendingTagUpdate &update);
    bool takeFirst(PendingTagUpdate &update);
    QList<PendingTagUpdate> takeAll();
    void pause();
    void endRunning();
    void carryOutPass();
    void carryOutPasses();
    void waitForEnd();

    QSemaphore semaphore;
    std::atomic<bool> running{false};
    QList<PendingTagUpdate> queue;
    mutable QMutex queueLock;

    std::atomic<bool> paused{false};
    // Standard types: a QMutex released inside QWaitCondition::wait() looks
    // still held to a thread checker.
    std::mutex pauseLock;
    std::condition_variable pauseEnd;
    std::atomic<int> passes{0};
    std::atomic<bool> ended{false};
    TagWriteWarning warning;
};
