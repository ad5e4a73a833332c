/*
 * Analyses and rebuilds MP3 files on a worker thread and takes their tags back into the library.
 * findDamaged() walks the library's rows, while repair() works through a given selection and calls
 * reloadTags() once something was rebuilt. Both loops look at the one atomic cancel flag between
 * files. Mp3CheckThread moves the worker to its thread, starts it, and ends both in its
 * destructor.
 */
#include "mp3checkworker.h"

#include "library/tagreload.h"
#include "library/tags/mp3check.h"
#include "library/workerconnection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// Rebuild a damaged file and give it back its times; the file as it was
// stays beside it with ".org".
constexpr unsigned repairOptions = Mp3Rebuild | Mp3RestoreTimes;

bool isMp3File(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0;
}

} // namespace

Mp3CheckWorker::Mp3CheckWorker(const QString &libraryFile)
    : libraryFile(libraryFile)
{
}

Mp3CheckWorker::~Mp3CheckWorker() = default;

void Mp3CheckWorker::cancel()
{
    cancelled.store(true, std::memory_order_relaxed);
}

QSqlDatabase Mp3CheckWorker::library()
{
    if (!connection)
        connection = std::make_unique<WorkerConnection>(libraryFile);
    return connection->database();
}

void Mp3CheckWorker::findDamaged()
{
    const QSqlDatabase db = library();
    // SQLite's LIKE ignores ASCII letter case by default, so "A.MP3" is found too, in line with
    // isMp3File().
    const QString mp3Rows = QStringLiteral(" FROM tracks WHERE filepath LIKE '%.mp3'");
    QSqlQuery count(db);
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!db.isOpen()) {
        emit searchFailed(db.lastError().text());
        return;
    }
    if (!count.exec(QStringLiteral("SELECT COUNT(*)") + mp3Rows) || !count.next()) {
        emit searchFailed(count.lastError().text());
        return;
    }
    if (!rows.exec(QStringLiteral("SELECT filepath,diridx,title") + mp3Rows)) {
        emit searchFailed(rows.lastError().text());
        return;
    }
    const int total = count.value(0).toInt();
    QList<Mp3Damage> damaged;
    int checked = 0;
    while (!isCancelled() && rows.next()) {
        const QString path = rows.value(0).toString();
        if (analyseMp3File(path) != 0)
            damaged.append({path, rows.value(1).toInt(), rows.value(2).toString()});
        emit progress(++checked, total);
    }
    emit searched(damaged, !isCancelled());
}

void Mp3CheckWorker::repair(const QList<Mp3RepairTarget> &targets)
{
    Mp3RepairResult result;
    // The stream writes into result.report, so `result` is declared first and outlives it.
    QTextStream report(&result.report);
    report.setEncoding(QStringConverter::Utf8);
    QStringList files;
    for (const Mp3RepairTarget &target : targets) {
        // Other files are dropped before the loop so that the progress total counts only files to
        // check: five targets with two FLAC files give 3.
        if (isMp3File(target.path))
            files << target.path;
    }
    for (const QString &path : std::as_const(files)) {
        if (isCancelled())
            break;
        const int outcome = checkAndFixMp3File(path, 0, repairOptions, &report);
        result.checked << path;
        // Only 1 counts as rebuilt and only a negative outcome as failed; a file with another
        // outcome is listed just in `checked`.
        if (outcome == 1)
            ++result.rebuilt;
        else if (outcome < 0)
            result.failed << path;
        emit progress(int(result.checked.size()), int(files.size()));
    }
    report.flush();
    result.cancelled = isCancelled();
    // This runs after a cancel too, as files rebuilt before it have already changed on disk. It
    // passes all targets, not only the MP3 files.
    if (result.rebuilt > 0)
        reloadTags(targets, result);
    emit repaired(result);
}

// The files are read first; then the rows change together in one short
// transaction, and the player's own writes wait for one brief commit only.
void Mp3CheckWorker::reloadTags(const QList<Mp3RepairTarget> &targets, Mp3RepairResult &result)
{
    QList<std::pair<const Mp3RepairTarget *, TrackTags>> reread;
    for (const Mp3RepairTarget &target : targets) {
        // A target whose tags cannot be read is left out, and its row stays as it is. The stored
        // pointers refer into `targets`, which must not change meanwhile.
        if (std::optional<TrackTags> tags = TagReload::read(target.path))
            reread.append({&target, std::move(*tags)});
    }
    QSqlDatabase db = library();
    const bool ownTransaction = beginWriteTransaction(db);
    {
        TagReload reload(db);
        for (const auto &[target, tags] : std::as_const(reread)) {
            if (reload.write(target->id, tags) && tags.genre != target->genre)
                result.genreMoves.append({target->genre, tags.genre});
        }
    }
    // Only a transaction begun here is ended here; otherwise the commit is left to whoever opened
    // it.
    if (ownTransaction && !db.commit())
        db.rollback();
}

Mp3CheckThread::Mp3CheckThread(const QString &libraryFile)
    : checker(new Mp3CheckWorker(libraryFile))
{
    checker->moveToThread(&thread);
    // The worker has no parent, so it can change threads. Qt carries out its deferred deletion as
    // the thread ends, which also ends its connection on the right thread.
    QObject::connect(&thread, &QThread::finished, checker, &QObject::deleteLater);
    thread.start();
}

Mp3CheckThread::~Mp3CheckThread()
{
    // quit() takes effect only when the running slot returns, so the flag is set first; otherwise
    // wait() could last for the whole list.
    checker->cancel();
    thread.quit();
    thread.wait();
}
