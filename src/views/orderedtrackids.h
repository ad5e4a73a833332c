#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The track ids of one query in its order, read forward only and only as far
// as a view has asked for them. A view of a late page of 100,000 tracks thus
// holds one integer per row before it, not a copy of every row. The statement
// is left open only between `read` and `release`: an open read pins the
// library's WAL snapshot and keeps a table from being dropped. GUI thread
// only, on the library's default connection.
class OrderedTrackIds
{
public:
    OrderedTrackIds() = default;
    ~OrderedTrackIds();
    OrderedTrackIds(const OrderedTrackIds &) = delete;
    OrderedTrackIds &operator=(const OrderedTrackIds &) = delete;

    // Prepares the ids of `sql` in the order of `orderTerm` (a column name
    // followed by "COLLATE NOCASE" and a direction, or none) and reads the
    // first one. Only the ids are asked for where the text allows it;
    // otherwise the text itself runs and its second column is read. False,
    // with the ids held so far kept, when the text does not run.
    bool start(const QSqlDatabase &db, const QString &sql, const QString &orderTerm);

    // Reads until row `count - 1` is known or the result ends, a little
    // further when the statement must be run again; false when the result
    // holds fewer rows.
    bool read(int count);
    // Reads until `id` is found; its row, or -1.
    int find(int id);
    // Finishes the statement, keeping the ids read.
    void release();

    int idAt(int row) const { return ids[size_t(row)]; }
    int knownCount() const { return int(ids.size()); }
    bool isComplete() const { return complete; }

    void swap(OrderedTrackIds &other) noexcept;

    // The SQLite connection behind an open Qt connection, or null.
    static sqlite3 *handleOf(const QSqlDatabase &db);

private:
    bool prepare(const QString &text, int column);
    bool step();
    bool restart();

    QSqlDatabase database;
    QString statementText;
    int idColumn = 0;
    sqlite3_stmt *statement = nullptr;
    std::vector<int> ids;
    bool complete = false;
};
