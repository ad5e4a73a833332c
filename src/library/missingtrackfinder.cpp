/*
 * Compares the library's track rows with the files on disk and writes the outcome back as play
 * counts or deletions. scan() only reads, and hands out ids in the form markMissing() and
 * deleteTracks() take. The writing slots share runForEach(), which handles a whole list in one
 * transaction.
 */
#include "missingtrackfinder.h"

#include "library/workerconnection.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace {

// The page's bar moves this often; more would only cost the window's thread.
constexpr int rowsBetweenProgress = 100;

const QString clearMarksStatement = QStringLiteral("UPDATE tracks SET playcount=0 WHERE playcount=-1");

} // namespace

MissingTrackFinder::MissingTrackFinder(const QString &libraryFile)
    : libraryFile(libraryFile)
{
}

MissingTrackFinder::~MissingTrackFinder() = default;

void MissingTrackFinder::cancel()
{
    cancelled.store(true, std::memory_order_relaxed);
}

QSqlDatabase MissingTrackFinder::library()
{
    // Made here and not in the constructor, because a Qt database connection may be used only on
    // the thread that made it.
    if (!connection)
        connection = std::make_unique<WorkerConnection>(libraryFile);
    return connection->database();
}

void MissingTrackFinder::scan()
{
    const QSqlDatabase db = library();
    QSqlQuery count(db);
    // A failed count gives 0 and the scan goes on, as only the progress total depends on it.
    const int total = count.exec(QStringLiteral("SELECT COUNT(*) FROM tracks")) && count.next() ? count.value(0).toInt() : 0;
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT filepath,id FROM tracks"))) {
        emit scanFailed();
        return;
    }
    QList<int> missing;
    int read = 0;
    while (rows.next()) {
        if (isCancelled()) {
            emit scanCancelled();
            return;
        }
        if (!QFileInfo::exists(rows.value(0).toString()))
            missing << rows.value(1).toInt();
        if (++read % rowsBetweenProgress == 0)
            emit progress(read, total);
    }
    // With 250 rows the loop reports 100 and 200; this brings the bar to its end.
    emit progress(total, total);
    emit scanned(missing);
}

void MissingTrackFinder::markMissing(const QList<int> &ids)
{
    emit written(runForEach(QStringLiteral("UPDATE tracks SET playcount=-1 WHERE id=?"), ids, true));
}

void MissingTrackFinder::deleteTracks(const QList<int> &ids)
{
    emit written(runForEach(QStringLiteral("DELETE FROM tracks WHERE id=?"), ids, false));
}

void MissingTrackFinder::clearMarks()
{
    // Without ids the statement is not prepared, so it may be empty and only the clearing runs.
    emit written(runForEach(QString(), {}, true));
}

// All or nothing: a half-marked library would name the wrong tracks missing.
bool MissingTrackFinder::runForEach(const QString &statement, const QList<int> &ids, bool clearMarksFirst)
{
    QSqlDatabase db = library();
    if (!db.transaction())
        return false;
    bool ok = !clearMarksFirst || QSqlQuery(db).exec(clearMarksStatement);
    if (ok && !ids.isEmpty()) {
        QSqlQuery query(db);
        ok = query.prepare(statement);
        for (auto id = ids.cbegin(); ok && id != ids.cend(); ++id) {
            // After an exec() the next addBindValue() starts again at the first placeholder, so
            // one prepared query serves the whole list.
            query.addBindValue(*id);
            ok = query.exec();
        }
    }
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}
