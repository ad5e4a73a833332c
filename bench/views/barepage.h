#pragma once

#include "views/querytablewidget.h"

#include <QByteArray>
#include <QString>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <sqlite3.h>

#include <functional>

// The bare side of the track-list benchmarks: plain sqlite3 statements on a
// read-only connection of its own, and a plain table of one page of rows
// (the list's 40 and the one partly shown) for them to fill.
class BarePage
{
public:
    static constexpr int shownRows = 40;

    explicit BarePage(const QString &file)
    {
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        table.setColumnCount(QueryTableWidget::ColumnCount);
        table.setRowCount(shownRows + 1);
        for (int row = 0; row <= shownRows; ++row) {
            for (int column = 0; column < QueryTableWidget::ColumnCount; ++column)
                table.setItem(row, column, new QTableWidgetItem);
        }
    }
    ~BarePage() { sqlite3_close(db); }
    BarePage(const BarePage &) = delete;
    BarePage &operator=(const BarePage &) = delete;

    // The count of what a "SELECT … FROM …" statement finds.
    int count(const QString &sql)
    {
        int total = 0;
        run(QStringLiteral("SELECT COUNT(*) ") + sql.mid(sql.indexOf(QLatin1String("FROM"))),
            [&total](sqlite3_stmt *statement) {
                total = sqlite3_column_int(statement, 0);
                return false;
            });
        return total;
    }

    // Steps the statement while onRow returns true.
    void run(const QString &sql, const std::function<bool(sqlite3_stmt *)> &onRow)
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW && onRow(statement)) {
        }
        sqlite3_finalize(statement);
    }

    static QString columnText(sqlite3_stmt *statement, int column)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }

    QTableWidget table;

private:
    sqlite3 *db = nullptr;
};
