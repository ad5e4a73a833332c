/*
 * Drives a track table through its header and the header's column menu, then compares the widget
 * with the settings, where each list keeps its header under its own group name. init opens a
 * library before each test and cleanup closes it after, and each test builds its tables in
 * between. Menu entries are addressed by the number in their data: 1 to 17 for the columns, 18 for
 * handing the layout to the other lists. Two tests share the group Query2 and both expect it to
 * hold no header at first, so a stored header must not outlast its test.
 */
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"
#include "library/trackcolumntable.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using namespace QueryTableTesting;

// The column menu of the track lists and the header layout they keep.
class TestQueryColumnMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuEntries();
    void hiddenColumnKeptOverRestart_data();
    void hiddenColumnKeptOverRestart();
    void oneStorePerBurstOfResizes();
    void widerListStoresNothing();
    void setForAllListsResortsTheOthers();
    void labelsFollowTheLanguage();

private:
    std::unique_ptr<TestLibrary> library;
};

namespace {

// Finds an entry by its number and not by its text, so it works in any language. The callers use
// the result without a check: a number the menu lacks gives null and ends the run.
QAction *menuAction(QueryTableWidget *table, int data)
{
    const QList<QAction *> actions = table->headerMenu->actions();
    for (QAction *action : actions) {
        if (action->data().toInt() == data)
            return action;
    }
    return nullptr;
}

void broadcastLayouts(std::initializer_list<QueryTableWidget *> tables)
{
    // Each table is connected to itself as well: three tables make nine connections. The sender
    // therefore gets its own layout back and has to take it without a new query.
    for (QueryTableWidget *from : tables) {
        for (QueryTableWidget *to : tables)
            QObject::connect(from, &QueryTableWidget::signal_setHeaderLayout, to,
                             &QueryTableWidget::setHeaderLayout);
    }
}

} // namespace

void TestQueryColumnMenu::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
}

void TestQueryColumnMenu::cleanup()
{
    library.reset();
}

void TestQueryColumnMenu::menuEntries()
{
    QueryTableHost host(10);
    const QList<QAction *> actions = host->headerMenu->actions();
    QCOMPARE(actions.size(), 18);
    // Column 0 has no entry, so column n sits at index n - 1: column 17 is actions[16], and the
    // entry for all lists follows at index 17 with the number 18.
    for (int column = 1; column <= 17; ++column) {
        QAction *action = actions[column - 1];
        QCOMPARE(action->text(), DbAccess::columnLabel(column));
        QCOMPARE(action->data().toInt(), column);
        QVERIFY(action->isCheckable());
        QVERIFY(action->isChecked());
    }
    QCOMPARE(actions.last()->text(), QStringLiteral("Set for all Lists"));
    QCOMPARE(actions.last()->data().toInt(), 18);
    QVERIFY(!actions.last()->icon().isNull());
}

void TestQueryColumnMenu::hiddenColumnKeptOverRestart_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");

    QTest::newRow("query view") << "Query1" << "Query1/header";
    QTest::newRow("extra collection view") << "xcoll2" << "xcollections/xcoll2/header";
}

// Stored at once, where the view reads it at the next start.
void TestQueryColumnMenu::hiddenColumnKeptOverRestart()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    {
        // The block ends the first table before the second is built, which can then know of the
        // hidden column from the settings alone.
        QueryTableHost host(10, group);
        menuAction(host.table, TrackField::Title)->trigger();
        QVERIFY(host->isColumnHidden(TrackField::Title));
        QCoreApplication::processEvents();
        QVERIFY(!menuAction(host.table, TrackField::Title)->isChecked());
    }
    QVERIFY(appSettings->contains(key));
    // For "Query1" both keys are the same. "xcollections/xcoll2/header" does not start with
    // "xcoll2", so there the plain key "xcoll2/header" must be absent.
    QCOMPARE(appSettings->contains(group + QStringLiteral("/header")), key.startsWith(group));
    appSettings->sync();

    const bool extra = group.startsWith(QLatin1String("xcoll"));
    // The table reads its header while it is built, relative to the open settings group. The group
    // is closed again right after, as it would prefix every later key.
    if (extra)
        appSettings->beginGroup(extraViewsGroup);
    QueryTableHost restarted(10, group);
    if (extra)
        appSettings->endGroup();
    QVERIFY(restarted->isColumnHidden(TrackField::Title));
    QVERIFY(!restarted->isColumnHidden(TrackField::Artist));
}

void TestQueryColumnMenu::oneStorePerBurstOfResizes()
{
    QueryTableHost host(10, QStringLiteral("Query2"));
    QSignalSpy stores(&host->headerSaveTimer, &QTimer::timeout);
    // Five widths, 100 to 140, without a return to the event loop: the timer cannot fire in
    // between, and 140 is the one to be stored.
    for (int width = 100; width < 150; width += 10)
        host->horizontalHeader()->resizeSection(TrackField::Artist, width);
    QVERIFY(!appSettings->contains(QStringLiteral("Query2/header")));
    QTRY_COMPARE(stores.size(), 1);
    // Leaves a second, late store the time to show up.
    QTest::qWait(150);
    QCOMPARE(stores.size(), 1);
    // A bare header with the same number of columns decodes the stored bytes, so the width comes
    // from the settings and not from the live table.
    QHeaderView stored(Qt::Horizontal);
    QTableWidget model(0, QueryTableWidget::ColumnCount);
    stored.setModel(model.model());
    QVERIFY(stored.restoreState(appSettings->value(QStringLiteral("Query2/header")).toByteArray()));
    QCOMPARE(stored.sectionSize(TrackField::Artist), 140);
}

// The sender's layout goes to every other list; each sorted differently
// sorts its result again and starts from the top.
// A wider window stretches the last column and redraws the icon column; the
// DJ changed nothing.
void TestQueryColumnMenu::widerListStoresNothing()
{
    QueryTableHost host(10, QStringLiteral("Query2"));
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.table));
    QSignalSpy stores(&host->headerSaveTimer, &QTimer::timeout);
    // The last column on screen, which need not be the one with the highest number once columns
    // are moved.
    const int lastColumn = host->horizontalHeader()->logicalIndex(host->horizontalHeader()->count() - 1);
    const int before = host->horizontalHeader()->sectionSize(lastColumn);
    host->resize(host->width() + 300, host->height());
    // Proves that the stretch took place; without it, no store would prove nothing.
    QTRY_VERIFY(host->horizontalHeader()->sectionSize(lastColumn) > before);
    QTest::qWait(250);
    QCOMPARE(stores.size(), 0);
    QVERIFY(!appSettings->contains(QStringLiteral("Query2/header")));
}

void TestQueryColumnMenu::setForAllListsResortsTheOthers()
{
    addTracks(60);
    QueryTableHost sender(10, QStringLiteral("Query1"));
    QueryTableHost other(10, QStringLiteral("Archive_Viewer"));
    QueryTableHost alike(10, QStringLiteral("Genres"));
    for (QueryTableHost *host : {&sender, &other, &alike})
        QVERIFY((*host)->setQuery(allTracksSql(), 1006, -1));
    broadcastLayouts({sender.table, other.table, alike.table});
    for (QueryTableHost *host : {&sender, &alike}) {
        (*host)->horizontalHeader()->setSortIndicator(TrackField::Artist, Qt::DescendingOrder);
        (*host)->on_sectionHeaderClicked(TrackField::Artist);
    }
    // Both are scrolled after the sorting, so that a jump to the top and a page that stays can be
    // told apart.
    other.bar->setValue(30);
    alike.bar->setValue(20);
    sender->setColumnHidden(TrackField::Comment, true);
    // Made after the sorting above, so it counts only what the menu command causes.
    QSignalSpy senderStops(sender.table, &QueryTableWidget::signal_hideAndStop);

    menuAction(sender.table, 18)->trigger();

    QCOMPARE(other->sortColumn, int(TrackField::Artist));
    QCOMPARE(other->sortOrder, Qt::DescendingOrder);
    QCOMPARE(other->firstRow, 0);
    QCOMPARE(other.bar->value(), 0);
    QCOMPARE(cellText(other.table, 0, TrackField::Artist), QStringLiteral("Artist 6"));
    QVERIFY(other->isColumnHidden(TrackField::Comment));
    QCOMPARE(appSettings->value(QStringLiteral("Archive_Viewer/header")).toByteArray(),
             sender->horizontalHeader()->saveState());
    // Sorted alike already: it stays on its page.
    QCOMPARE(alike->firstRow, 20);
    QVERIFY(alike->isColumnHidden(TrackField::Comment));
    QCOMPARE(senderStops.size(), 0);
}

// The header and the column menu take the new language at once.
void TestQueryColumnMenu::labelsFollowTheLanguage()
{
    QueryTableHost host(10);
    const QString english = host->horizontalHeaderItem(TrackField::Title)->text();
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/translations/corvessa_de.qm")));
    QCoreApplication::installTranslator(&german);
    const QString translated = QCoreApplication::translate("DbAccess", "Title");
    // If both texts were equal, the checks below would pass without any change of the labels.
    QVERIFY(translated != english);
    // Qt posts the language change to the widgets, so the header follows only once the event loop
    // runs.
    QTRY_COMPARE(host->horizontalHeaderItem(TrackField::Title)->text(), translated);
    QCOMPARE(menuAction(host.table, TrackField::Title)->text(), translated);
    QCOMPARE(menuAction(host.table, 18)->text(), QStringLiteral("Für alle Listen übernehmen"));
    for (int column = 0; column < QueryTableWidget::ColumnCount; ++column)
        QCOMPARE(host->horizontalHeaderItem(column)->text(), DbAccess::columnLabel(column));
    QCoreApplication::removeTranslator(&german);
    QTRY_COMPARE(host->horizontalHeaderItem(TrackField::Title)->text(), english);
}

QTEST_MAIN(TestQueryColumnMenu)
#include "tst_querycolumnmenu.moc"
