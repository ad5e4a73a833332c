// The track table on a library of 100,000 tracks, 40 rows shown, against the
// bare work in the same run: the same SQL with its ORDER BY run through plain
// sqlite3 calls on a second connection, and the page set as texts and
// brushes on a plain QTableWidget. Best of five for every figure.
// - the archive's first page, count included;
// - sorting by length (no index) and by title (indexed);
// - Control+End, against stepping to that row;
// - 200 random paging-bar values, against "LIMIT 41 OFFSET n" (medians);
// - a refresh at row 0 and at row 90,000, against the count and one page;
// - setColors with a refill and markPlayedRows at row 50,000, against
//   "LIMIT 41 OFFSET 50000";
// - the peak memory growth of paging five views to their ends.
//
//   bench_querytable [track count, default 100000]
#include "benchcorpus.h"
#include "barepage.h"
#include "benchtiming.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/trackrecord.h"
#include "views/orderedtrackids.h"
#include "views/querytablewidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QScrollBar>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace BenchTiming;

namespace {

constexpr int shownRows = BarePage::shownRows;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
}

// A table with its paging bar, sized to show 40 rows.
struct View
{
    explicit View(const QString &group)
    {
        auto *layout = new QHBoxLayout(&window);
        table = new QueryTableWidget(&window);
        bar = new QScrollBar(&window);
        layout->addWidget(table);
        layout->addWidget(bar);
        QSqlDatabase db = QSqlDatabase::database();
        table->init(&db, group, QString(), bar);
        window.show();
        const int rowHeight = table->verticalHeader()->defaultSectionSize();
        window.resize(3600, rowHeight * (shownRows + 1) + rowHeight / 2);
        QCoreApplication::processEvents();
    }
    QWidget window;
    QueryTableWidget *table = nullptr;
    QScrollBar *bar = nullptr;
};

// The bare side: the page set on a plain table.
class Bare : public BarePage
{
public:
    using BarePage::BarePage;

    // Steps over `skip` rows, then sets the next 41 rows on the table.
    void page(const QString &sql, int skip)
    {
        int row = -skip;
        run(sql, [this, &row](sqlite3_stmt *statement) {
            if (row >= 0)
                setRow(row, statement);
            return ++row <= shownRows;
        });
    }

private:
    void setRow(int row, sqlite3_stmt *statement)
    {
        table.setUpdatesEnabled(false);
        for (int column = 0; column < QueryTableWidget::ColumnCount; ++column) {
            QTableWidgetItem *cell = table.item(row, column);
            cell->setText(columnText(statement, column));
            cell->setBackground(row % 2 ? Qt::white : Qt::lightGray);
            cell->setForeground(Qt::black);
        }
        table.setUpdatesEnabled(true);
    }
};

QString ordered(const QString &sql, const char *column)
{
    return sql + QStringLiteral(" order by %1 COLLATE NOCASE asc").arg(QLatin1String(column));
}

void sortBy(QueryTableWidget *table, int column)
{
    table->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
    table->on_sectionHeaderClicked(column);
}

// What the library connection's page cache holds: SQLite's, shared by every
// view and bounded by the connection's cache_size.
long pageCacheKiB()
{
    int used = 0;
    int highWater = 0;
    sqlite3_db_status(OrderedTrackIds::handleOf(QSqlDatabase::database()), SQLITE_DBSTATUS_CACHE_USED, &used,
                      &highWater, 0);
    return used / 1024;
}

long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestLibrary library;
    const int trackCount = BenchCorpus::openTrackLibrary(library, argc, argv);
    if (trackCount == 0)
        return 1;
    const QString sql = QStringLiteral("SELECT %1 FROM tracks").arg(TrackRecord::readColumns);
    print("tracks", trackCount, "");

    // Memory first, before anything else has raised the peak. The five
    // windows are shown and painted before the count starts: their pixels
    // are no cost of paging.
    {
        std::vector<std::unique_ptr<View>> views;
        for (int i = 0; i < 5; ++i)
            views.push_back(std::make_unique<View>(QStringLiteral("Memory%1").arg(i)));
        QCoreApplication::processEvents();
        const long peakBefore = BenchCorpus::peakMemoryKiB();
        const long residentBefore = residentKiB();
        const long cacheBefore = pageCacheKiB();
        for (const auto &memoryView : views) {
            memoryView->table->setQuery(sql, 1006, -1);
            memoryView->bar->setValue(memoryView->bar->maximum());
        }
        QCoreApplication::processEvents();
        const long residentGrowth = residentKiB() - residentBefore;
        const long cacheGrowth = pageCacheKiB() - cacheBefore;
        print("five views paged to their ends, peak RSS growth", double(BenchCorpus::peakMemoryKiB() - peakBefore) / 1024, "MB");
        print("five views paged to their ends, RSS growth", double(residentGrowth) / 1024, "MB");
        print("  of which the library connection's page cache", double(cacheGrowth) / 1024, "MB");
    }

    View view(QStringLiteral("Bench"));
    QueryTableWidget *table = view.table;
    Bare bare(library.file());

    const auto report = [](const char *name, double ours, double plain, double limit) {
        std::printf("%s: %.3f ms (bare %.3f ms), ratio %.2f (limit %.1f)\n", name, ours, plain, ours / plain, limit);
    };

    // The first page of the archive, count included.
    const auto [firstOurs, firstBare] = bestOfBoth(
        [&] { return milliseconds([&] { table->setQuery(sql, 1006, -1); }); },
        [&] {
            return milliseconds([&] {
                bare.count(sql);
                bare.page(ordered(sql, "id"), 0);
            });
        });
    report("first page", firstOurs, firstBare, 1.3);

    // Sorting.
    for (const auto &[column, name, limit] : {std::tuple{7, "songlen", 1.3}, std::tuple{2, "title", 3.0}}) {
        const auto [ours, plain] =
            bestOfBoth([&] { return milliseconds([&] { sortBy(table, column); }); },
                       [&] { return milliseconds([&] { bare.page(ordered(sql, name), 0); }); });
        report(column == 7 ? "sort by length" : "sort by title", ours, plain, limit);
    }
    sortBy(table, 1);

    // Control+End from a fresh first page.
    const int lastFirstRow = trackCount - table->visibleRowCount();
    const auto [endOurs, endBare] = bestOfBoth(
        [&] {
            table->setQuery(sql, 1006, -1);
            return milliseconds([&] { view.bar->setValue(view.bar->maximum()); });
        },
        [&] { return milliseconds([&] { bare.page(ordered(sql, "id"), lastFirstRow); }); });
    report("Control+End", endOurs, endBare, 1.5);

    // 200 random values of the paging bar.
    std::vector<int> values;
    QRandomGenerator random(4711);
    for (int i = 0; i < 200; ++i)
        values.push_back(int(random.bounded(lastFirstRow + 1)));
    double slowest = 0;
    const auto [randomOurs, randomBare] = bestOfBoth(
        [&] {
            table->setQuery(sql, 1006, -1);
            std::vector<double> times;
            for (int value : values) {
                times.push_back(milliseconds([&] { view.bar->setValue(value); }));
                slowest = std::max(slowest, times.back());
            }
            return median(times);
        },
        [&] {
            std::vector<double> times;
            for (int value : values)
                times.push_back(
                    milliseconds([&] { bare.page(sql + QStringLiteral(" LIMIT 41 OFFSET %1").arg(value), 0); }));
            return median(times);
        });
    report("random paging, median", randomOurs, randomBare, 1.0);
    print("random paging, slowest", slowest, "ms");

    // The refresh after a played track.
    for (const auto &[row, limit] : {std::pair{0, 1.3}, std::pair{trackCount / 10 * 9, 1.5}}) {
        view.bar->setValue(row);
        const auto [ours, plain] = bestOfBoth(
            [&] {
                return milliseconds([&] {
                    table->requery(true, true);
                    table->fillVisibleRows(-1);
                });
            },
            [&] {
                return milliseconds([&] {
                    bare.count(sql);
                    bare.page(sql + QStringLiteral(" LIMIT 41 OFFSET %1").arg(row), 0);
                });
            });
        report(row == 0 ? "refresh at row 0" : "refresh at row 90000", ours, plain, limit);
    }

    // Colours and played marks at row 50,000.
    const int middle = trackCount / 2;
    view.bar->setValue(middle);
    QColor light(240, 240, 240), dark(220, 220, 230), text(Qt::black);
    const auto pagePlain = [&] {
        return milliseconds([&] { bare.page(sql + QStringLiteral(" LIMIT 41 OFFSET %1").arg(middle), 0); });
    };
    const auto [coloursOurs, coloursBare] = bestOfBoth(
        [&] {
            return milliseconds([&] {
                table->setColors(&light, &dark, &text, true, QStringLiteral("Bench"));
                table->fillVisibleRows(-1);
            });
        },
        pagePlain);
    report("setColors with a refill at row 50000", coloursOurs, coloursBare, 1.5);
    const auto [marksOurs, marksBare] =
        bestOfBoth([&] { return milliseconds([&] { table->markPlayedRows(); }); }, pagePlain);
    report("markPlayedRows at row 50000", marksOurs, marksBare, 1.5);
    return 0;
}
