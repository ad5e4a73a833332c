/*
 * Jobs wait in a locked queue and one thread writes them in passes, each started by a semaphore
 * permit. Queueing starts the thread if needed but releases no permit, so jobs rest until wake()
 * or resumeThread(). Clearing `running` ends the thread's loop, while `paused` keeps
 * ensureRunning() from starting it again, so a lasting stop needs both. Failures leave through a
 * signal to the warning box. At the close the thread is stopped first, and the caller writes what
 * is left.
 */
#include "updatetagthread.h"

#include "frame/globals.h"
#include "frame/playingfiles.h"
#include "library/tags/id3access.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>

UpdateTagThread::UpdateTagThread()
{
    // Queued, because the signal may come from the tag thread while the box and its timer belong
    // to the thread that created this object.
    connect(this, &UpdateTagThread::signal_writeFailed, &warning, &TagWriteWarning::collect, Qt::QueuedConnection);
}

UpdateTagThread::~UpdateTagThread()
{
    paused = true;
    endRunning();
    waitForEnd();
}

// ---- Queue -------------------------------------------------------------------

void UpdateTagThread::append(const PendingTagUpdate &update)
{
    const QMutexLocker locker(&queueLock);
    queue.append(update);
}

bool UpdateTagThread::takeFirst(PendingTagUpdate &update)
{
    const QMutexLocker locker(&queueLock);
    if (queue.isEmpty())
        return false;
    update = queue.takeFirst();
    return true;
}

QList<PendingTagUpdate> UpdateTagThread::takeAll()
{
    const QMutexLocker locker(&queueLock);
    // Taken and emptied under one lock, so a job appended meanwhile is either in the returned list
    // or still in the queue.
    return std::exchange(queue, {});
}

int UpdateTagThread::queuedCount() const
{
    const QMutexLocker locker(&queueLock);
    return int(queue.size());
}

QList<PendingTagUpdate> UpdateTagThread::queued() const
{
    const QMutexLocker locker(&queueLock);
    return queue;
}

void UpdateTagThread::queueText(int code, const QString &path, const QString &text)
{
    if (!updateTagThread)
        return;
    ensureRunning();
    updateTagThread->append({code, path, text, 0});
}

void UpdateTagThread::queueNumber(int code, const QString &path, int number)
{
    if (!updateTagThread)
        return;
    ensureRunning();
    updateTagThread->append({code, path, QString(), number});
}

void UpdateTagThread::wake()
{
    // No permit is released for an empty queue; otherwise each idle wake would be saved up as a
    // later pass.
    if (!updateTagThread || updateTagThread->paused || updateTagThread->queuedCount() == 0)
        return;
    updateTagThread->semaphore.release();
}

// ---- Starting and stopping ------------------------------------------------------

// Told under the pause's lock, so a thread about to pause sees it.
void UpdateTagThread::endRunning()
{
    {
        const std::lock_guard<std::mutex> locker(pauseLock);
        running = false;
    }
    // The thread may be in either of two waits: the notification ends the pause, the permit ends
    // the acquire. After both it reads `running` and returns.
    pauseEnd.notify_all();
    semaphore.release();
}

void UpdateTagThread::ensureRunning()
{
    UpdateTagThread *thread = updateTagThread;
    // The tag thread must not get further when it calls this itself: it would wait for its own
    // end.
    if (!thread || QThread::currentThread() == thread || thread->paused)
        return;
    if (thread->isRunning() && thread->running)
        return;
    // Told to stop and not yet ended: at most one write away.
    thread->waitForEnd();
    // Set before the start, or the loop would find it false after its first permit and return.
    thread->running = true;
    thread->start();
    thread->setPriority(QThread::LowPriority);
}

void UpdateTagThread::stopThread(bool terminate)
{
    UpdateTagThread *thread = updateTagThread;
    if (!thread)
        return;
    thread->paused = true;
    if (!thread->isRunning())
        return;
    thread->endRunning();
    if (terminate)
        thread->waitForEnd();
}

void UpdateTagThread::resumeThread()
{
    UpdateTagThread *thread = updateTagThread;
    if (!thread)
        return;
    // Cleared first, since ensureRunning() does nothing while it is set. The permit below then
    // starts a pass for the kept jobs without waiting for a player's wake.
    thread->paused = false;
    if (thread->queuedCount() == 0)
        return;
    ensureRunning();
    thread->semaphore.release();
}

// ---- The thread -----------------------------------------------------------------

void UpdateTagThread::pause()
{
    std::unique_lock<std::mutex> locker(pauseLock);
    pauseEnd.wait_for(locker, std::chrono::milliseconds(pauseMs.load()), [this] { return !running; });
}

// Only the jobs there at the start: a job whose file still plays goes back
// to the queue and waits for the next wake instead of spinning.
void UpdateTagThread::carryOutPass()
{
    ++passes;
    const int count = queuedCount();
    PendingTagUpdate update;
    // `running` is tested before a job is taken, so a stop between two writes leaves the remaining
    // jobs in the queue.
    for (int i = 0; i < count && running && takeFirst(update); ++i) {
        const TagWriteResult result = Id3Access::writeField(update);
        if (result.outcome == TagWriteResult::Failed)
            reportFailure(update.path, result.reason);
    }
}

// QThread::wait() meets the ending thread inside Qt, where a thread checker
// does not see it; this release and acquire make the hand-over of the
// thread's members visible to it too.
void UpdateTagThread::waitForEnd()
{
    wait();
    (void)ended.load(std::memory_order_acquire);
}

void UpdateTagThread::run()
{
    carryOutPasses();
    ended.store(true, std::memory_order_release);
}

void UpdateTagThread::carryOutPasses()
{
    for (;;) {
        semaphore.acquire();
        if (!running)
            return;
        pause();
        if (!running)
            return;
        carryOutPass();
    }
}

// ---- Reports and the close ---------------------------------------------------------

void UpdateTagThread::reportFailure(const QString &path, const QString &reason)
{
    if (updateTagThread)
        emit updateTagThread->signal_writeFailed(path, reason);
}

void UpdateTagThread::holdFailureReports(bool hold)
{
    if (updateTagThread)
        updateTagThread->warning.hold(hold);
}

QStringList UpdateTagThread::finishPendingWrites(int timeLimitMs)
{
    UpdateTagThread *thread = updateTagThread;
    if (!thread)
        return {};
    stopThread(true);
    QHash<QString, QString> notWritten;
    QStringList order;
    const auto keep = [&](const QString &path, const QString &reason) {
        // The first reason for a file is kept: two failed fields of one file give one line.
        if (!notWritten.contains(path)) {
            notWritten.insert(path, reason);
            order.append(path);
        }
    };
    QElapsedTimer clock;
    clock.start();
    // The queue is emptied into a list first, so a job put back during the loop is not tried again
    // and the loop ends.
    for (const PendingTagUpdate &update : thread->takeAll()) {
        // Checked between writes only, so one begun in time is finished even past the limit. Later
        // jobs go back to the queue and are reported.
        if (clock.elapsed() >= timeLimitMs) {
            thread->append(update);
            keep(update.path, tr("no time was left to write it"));
            continue;
        }
        const TagWriteResult result = Id3Access::writeField(update);
        if (result.outcome == TagWriteResult::Failed)
            keep(update.path, result.reason);
        else if (result.outcome == TagWriteResult::Queued)
            keep(update.path, tr("it was still playing"));
    }
    QStringList lines;
    for (const QString &path : order)
        lines.append(TagWriteWarning::describe(path, notWritten.value(path)));
    return lines;
}
