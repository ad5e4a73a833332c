/*
 * Puts a QueryTableWidget and its paging bar into a real window and fills or reads the tracks
 * table for tests. The host takes the default database connection, so the test library must be
 * open before a host is made or a helper called. The helpers write to the database directly and
 * tell no table, so rows are normally added before a query is shown.
 */
#include "querytablehost.h"

#include "testlibrary.h"

#include "frame/trackrecord.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QStringList>
#include <QTest>

QueryTableHost::QueryTableHost(int visibleRows, const QString &group)
{
    // The layout sits on the window, which owns table and bar and deletes them; the public
    // pointers are valid as long as the host lives.
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new QueryTableWidget(&window);
    bar = new QScrollBar(Qt::Vertical, &window);
    layout->addWidget(table);
    layout->addWidget(bar);
    QSqlDatabase db = QSqlDatabase::database();
    table->init(&db, group, QString(), bar);
    window.show();
    showRows(visibleRows);
}

void QueryTableHost::showRows(int visibleRows)
{
    // Wide enough that no horizontal scroll bar takes a row away.
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    // For 20 rows of 30 pixels this makes 20 * 30 + 30 + 15 = 645 pixels. The half row keeps small
    // differences in frame height from changing the number of full rows.
    window.resize(3600, rowHeight * (visibleRows + 1) + rowHeight / 2);
    // Lets the resize reach the table before the caller looks at its rows.
    QCoreApplication::processEvents();
}

namespace QueryTableTesting {

QString allTracksSql()
{
    return QStringLiteral("SELECT %1 FROM tracks").arg(TrackRecord::readColumns);
}

void addTracks(int count)
{
    // One transaction for all rows, since SQLite would otherwise commit each insert by itself,
    // which is slow for large counts.
    QSqlDatabase::database().transaction();
    for (int id = 1; id <= count; ++id) {
        TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, artist, songlen, filepath, playcount, "
                                        "lastplayed, replaygain, year, rating, flags, bitrate) "
                                        "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 2001, 0, 0, 128)"),
                         {id, QStringLiteral("Track %1").arg(10000 - id),
                          QStringLiteral("Artist %1").arg(id % 7), 1000 - id,
                          QStringLiteral("/music/%1.mp3").arg(id)});
    }
    QSqlDatabase::database().commit();
}

void addTrack(const QVariantList &namesAndValues)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Takes two entries at a time; a last name without a value is ignored. {"id", 20, "title",
    // "Milonga"} becomes (id,title) VALUES (?,?), with the values bound and the names put into the
    // SQL as they are.
    for (qsizetype i = 0; i + 1 < namesAndValues.size(); i += 2) {
        names << namesAndValues[i].toString();
        marks << QStringLiteral("?");
        values << namesAndValues[i + 1];
    }
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (%1) VALUES (%2)").arg(names.join(','), marks.join(',')),
                     values);
}

QString tracksChecksum()
{
    // The text itself is returned, not a hash, so a failed comparison shows the values. quote()
    // turns NULL into a word; a bare NULL would make the whole joined row NULL. The inner ORDER BY
    // keeps the text independent of the order of storage.
    return TestLibrary::scalar(QStringLiteral("SELECT group_concat(quote(dummy)||quote(id)||quote(title)||"
                                              "quote(artist)||quote(comment)||quote(genre)||quote(rating)||"
                                              "quote(songlen)||quote(playcount)||quote(album)||quote(year)||"
                                              "quote(composer)||quote(filepath)||quote(lastplayed)||"
                                              "quote(bitrate)||quote(replaygain)||quote(flags)||"
                                              "quote(performer), ';') FROM (SELECT * FROM tracks ORDER BY id)"))
        .toString();
}

QString cellText(const QueryTableWidget *table, int row, int column)
{
    const QTableWidgetItem *cell = table->item(row, column);
    return cell ? cell->text() : QString();
}

}
