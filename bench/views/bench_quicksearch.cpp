// The quick search on a library of 100,000 tracks, its table 40 rows high,
// against the bare work in the same run: the statement as the search builds
// it, with its ORDER BY and its count, run through plain sqlite3 calls on a
// second connection, the first page set on a plain QTableWidget. Both sides
// are timed up to the drawn page. Best of five for every figure.
// - an artist term (about 100 hits), title + genre, a global term (about
//   1,000 hits), a term without hits and one that matches almost everything;
// - the dock's refresh after a library change;
// - "Search Similar" shown in a query view.
//
//   bench_quicksearch [track count, default 100000]
#include "benchcorpus.h"
#include "barepage.h"
#include "benchtiming.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/querytype.h"
#include "frame/trackrecord.h"
#include "library/trackcolumntable.h"
#include "views/liketerms.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"
#include "views/quickquerytablewidget.h"
#include "views/quickqueryview.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace BenchTiming;

namespace {

constexpr int shownRows = BarePage::shownRows;

// The bare side: the count and the ordered statement, the first page set on
// a plain table and drawn.
class Bare : public BarePage
{
public:
    explicit Bare(const QString &file)
        : BarePage(file)
    {
        table.resize(3600, table.verticalHeader()->defaultSectionSize() * (shownRows + 2));
        table.show();
    }

    int search(const QString &sql)
    {
        const int total = count(sql);
        int row = 0;
        table.setUpdatesEnabled(false);
        run(sql + QStringLiteral(" ORDER BY id COLLATE NOCASE asc"), [this, &row](sqlite3_stmt *statement) {
            for (int column = 0; column < QueryTableWidget::ColumnCount; ++column)
                table.item(row, column)->setText(columnText(statement, column));
            return ++row <= shownRows;
        });
        for (; row <= shownRows; ++row) {
            for (int column = 0; column < QueryTableWidget::ColumnCount; ++column)
                table.item(row, column)->setText(QString());
        }
        table.setUpdatesEnabled(true);
        table.setWindowTitle(QStringLiteral("Quick Search - %1 Results").arg(total));
        table.viewport()->repaint();
        return total;
    }
};

struct Search
{
    const char *name;
    bool global;
    QList<std::pair<int, QString>> fields;
};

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
    std::printf("tracks: %d\n", trackCount);

    QMainWindow window;
    QSqlDatabase db = QSqlDatabase::database();
    auto *dock = new QuickQueryView(&window, &db, QStringLiteral("QuickQuery"));
    auto *query1 = new NQueryView(&window, &db, QStringLiteral("Query1"));
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.addDockWidget(Qt::BottomDockWidgetArea, query1);
    QuickQueryTableWidget *table = dock->table();
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    window.resize(3600, 2 * rowHeight * (shownRows + 4));
    window.show();
    dock->setMinimumHeight(rowHeight * (shownRows + 4));
    QCoreApplication::processEvents();
    std::printf("rows shown: %d\n", table->visibleRowCount());
    Bare bare(library.file());
    // Shown and exposed, so that both sides really draw.
    QCoreApplication::processEvents();

    const auto report = [](const char *name, double ours, double plain, int hits) {
        std::printf("%s: %.3f ms (bare %.3f ms), ratio %.2f (limit 1.2), %d hits\n", name, ours, plain,
                    ours / plain, hits);
    };
    const auto fill = [table](const Search &search) {
        table->setGlobalSearch(search.global);
        table->clearSearchEdits();
        for (const auto &[column, text] : search.fields)
            table->searchEdit(column)->setText(text);
    };

    const Search searches[] = {
        {"artist term", false, {{TrackField::Artist, QStringLiteral("artist 976")}}},
        {"title + genre", false, {{TrackField::Title, QStringLiteral("title 12")}, {TrackField::Genre, QStringLiteral("tango")}}},
        {"global term", true, {{TrackField::Title, QStringLiteral("artist 97")}}},
        {"no hits", false, {{TrackField::Artist, QStringLiteral("nobody")}}},
        {"almost everything", false, {{TrackField::Title, QStringLiteral("title")}}},
    };
    for (const Search &search : searches) {
        fill(search);
        const QString sql = table->searchStatement();
        const auto [ours, plain] = bestOfBoth(
            [&] {
                table->storedSql.clear();
                return milliseconds([&] {
                    table->on_editFinished();
                    table->viewport()->repaint();
                });
            },
            [&] { return milliseconds([&] { bare.search(sql); }); });
        report(search.name, ours, plain, table->totalRows);
    }

    // The refresh after a library change: one more track of the artist.
    fill(searches[0]);
    table->on_editFinished();
    const QString artistSql = table->searchStatement();
    QSqlQuery(db).exec(QStringLiteral("UPDATE tracks SET artist='Artist 976' WHERE id=5"));
    const auto [refreshOurs, refreshBare] = bestOfBoth(
        [&] {
            return milliseconds([&] {
                dock->refresh();
                table->viewport()->repaint();
            });
        },
        [&] { return milliseconds([&] { bare.search(artistSql); }); });
    report("refresh after a library change", refreshOurs, refreshBare, table->totalRows);

    // "Search Similar" on artist 976, shown in Query1.
    QString text = QStringLiteral("Artist 976");
    QString group;
    buildLikeTerms(text, group, "artist");
    const QString similar = TrackRecord::selectWhere(group + QStringLiteral(" AND id!=976  "));
    const auto [similarOurs, similarBare] = bestOfBoth(
        [&] {
            return milliseconds([&] {
                query1->setQuery(QStringLiteral("Search similar artist like \"artist 976\""), similar,
                                 QueryType::UserQuery);
                query1->table()->viewport()->repaint();
            });
        },
        [&] { return milliseconds([&] { bare.search(similar); }); });
    report("Search Similar in Query1", similarOurs, similarBare, query1->table()->totalRows);
    return 0;
}
