#include "orderedtrackids.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

OrderedTrackIds::~OrderedTrackIds()
{
    release();
}

sqlite3 *OrderedTrackIds::handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool OrderedTrackIds::start(const QSqlDatabase &db, const QString &sql, const QString &orderTerm)
{
    release();
    database = db;
    ids.clear();
    complete = false;
    const QString order = orderTerm.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderTerm;
    // Asked through a sub-select, the library sorts and reads only what the
    // order needs and may walk an index; a text that does not nest (or lacks
    // the order's column in its own list) runs as it stands.
    const bool prepared = prepare(QStringLiteral("SELECT id FROM (") + sql + QLatin1Char(')') + order, 0)
                          || prepare(sql + order, 1);
    if (!prepared)
        return false;
    if (!step() && !complete) {
        release();
        return false;
    }
    return true;
}

bool OrderedTrackIds::prepare(const QString &text, int column)
{
    sqlite3 *db = handleOf(database);
    if (!db)
        return false;
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &prepared, nullptr) != SQLITE_OK || !prepared) {
        sqlite3_finalize(prepared);
        return false;
    }
    statement = prepared;
    statementText = text;
    idColumn = column;
    return true;
}

// One row further: false at the end of the result (then `complete`) and on
// a failure (the ids so far stay).
bool OrderedTrackIds::step()
{
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int(statement, idColumn));
        return true;
    }
    complete = result == SQLITE_DONE;
    release();
    return false;
}

bool OrderedTrackIds::restart()
{
    if (statementText.isEmpty() || !prepare(statementText, idColumn))
        return false;
    ids.clear();
    complete = false;
    return true;
}

bool OrderedTrackIds::read(int count)
{
    if (knownCount() >= count)
        return true;
    if (complete)
        return false;
    int target = count;
    if (!statement) {
        // Running the statement again costs every row before the window:
        // reading ahead keeps a slow walk down the list from paying it each time.
        target = std::max(count, 2 * knownCount());
        if (!restart())
            return false;
    }
    while (knownCount() < target && step()) {
    }
    return knownCount() >= count;
}

int OrderedTrackIds::find(int id)
{
    const auto found = std::find(ids.cbegin(), ids.cend(), id);
    if (found != ids.cend())
        return int(found - ids.cbegin());
    if (complete || (!statement && !restart()))
        return -1;
    while (step()) {
        if (ids.back() == id)
            return knownCount() - 1;
    }
    return -1;
}

void OrderedTrackIds::release()
{
    if (statement)
        sqlite3_finalize(std::exchange(statement, nullptr));
}

void OrderedTrackIds::swap(OrderedTrackIds &other) noexcept
{
    std::swap(database, other.database);
    std::swap(statementText, other.statementText);
    std::swap(idColumn, other.idColumn);
    std::swap(statement, other.statement);
    ids.swap(other.ids);
    std::swap(complete, other.complete);
}
