#pragma once

#include "views/querytablewidget.h"

#include <QScrollBar>
#include <QString>
#include <QVariantList>
#include <QWidget>

// A track table with its paging bar in a window of its own, sized to show a
// given number of rows, on the library the test opened.
class QueryTableHost
{
public:
    explicit QueryTableHost(int visibleRows = 20, const QString &group = QStringLiteral("TestView"));

    // Makes the table show that many rows, the partly shown one not counted.
    void showRows(int visibleRows);
    QueryTableWidget *operator->() const { return table; }

    QWidget window;
    QScrollBar *bar = nullptr;
    QueryTableWidget *table = nullptr;
};

namespace QueryTableTesting {

// "SELECT <the 18 columns> FROM tracks"
QString allTracksSql();
// Adds tracks 1..count titled "Track <10000 - id>" with a length of 1000 - id
// seconds, in one transaction.
void addTracks(int count);
// Adds one track with these values for its columns (name, value pairs).
void addTrack(const QVariantList &namesAndValues);
// Every value of table "tracks", to see that showing never writes.
QString tracksChecksum();
// The text of a cell, empty for a missing item.
QString cellText(const QueryTableWidget *table, int row, int column);

}
