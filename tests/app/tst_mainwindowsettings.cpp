/*
 * Drives the whole main window together with its settings file: values are written before the
 * start and looked up afterwards, the window is closed with a prepared answer and started again,
 * and calls meant for all views are checked table by table. Each test builds its own
 * MainWindowFixture; a restart is stop() followed by start() on the same fixture, after which the
 * window has to be fetched anew. tablesOf supplies the tables for the checks across the views. The
 * program-wide globals outlive a fixture, so loadedValues changes them before it starts the
 * window.
 */
#include "mainwindowfixture.h"
#include "modalanswer.h"

#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/translations.h"
#include "browser/cortinadlg.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "player/player.h"
#include "views/collectiontable.h"
#include "views/collectionview.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"
#include "views/quickquerytablewidget.h"
#include "views/quickqueryview.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QTranslator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QAbstractButton>
#include <QTest>


namespace {

// Every view of the window with its table, the extra views last.
QList<QueryTableWidget *> tablesOf(Corvessa *w)
{
    // Nine fixed views come first, then one table for each extra collection view. The list is a
    // snapshot, so it has to be taken after addExtraCollectionView to include the new view.
    QList<QueryTableWidget *> tables{w->archiveView->table(), w->queryView1->table(), w->queryView2->table(),
                                     w->collectionView1->table(), w->collectionView2->table(),
                                     w->quickQueryView->table(), w->genreView->table(),
                                     w->importsView->table(), w->historyView->table()};
    for (CollectionView *view : std::as_const(w->extraCollectionViews))
        tables << view->table();
    return tables;
}

QString tableName(QueryTableWidget *table)
{
    // The object name sits on the view that holds the table, so the table must have a parent. The
    // name only labels failure messages.
    return table->parentWidget()->objectName();
}

// A value the main window mirrors from the settings, by the name of its global.
QVariant programWideValue(const QString &name)
{
    if (name == "guiThreadPriority") return guiThreadPriority;
    // load() takes the plain value out, which is what the variant has to hold for the comparison.
    if (name == "writeTagsToDbOnly") return writeTagsToDbOnly.load();
    if (name == "enableFixMp3") return enableFixMp3;
    if (name == "silenceThreshold") return silenceThreshold;
    if (name == "showGridLines") return showGridLines;
    if (name == "videoApp") return videoApp;
    if (name == "videoAppParam") return videoAppParam;
    if (name == "minimizeLumavoForVideo") return minimizeLumavoForVideo;
    if (name == "speedControlEnabled") return speedControlEnabled;
    if (name == "ownGenresOnly") return ownGenresOnly;
    if (name == "blendType") return blendType;
    if (name == "blendSpeed") return blendSpeed;
    // A name missing from the chain gives an invalid variant, so a new row in loadedValues_data
    // with a new global needs a line here as well.
    return QVariant();
}

// Moves every global that programWideValue knows away from what the previous start left. Numbers
// and strings get values that no row of loadedValues expects, -1 and "unset"; a flag has no third
// value, so it is inverted.
void clearProgramWideValues()
{
    guiThreadPriority = -1;
    writeTagsToDbOnly = !writeTagsToDbOnly;
    enableFixMp3 = !enableFixMp3;
    silenceThreshold = -1;
    showGridLines = !showGridLines;
    videoApp = videoAppParam = QStringLiteral("unset");
    minimizeLumavoForVideo = !minimizeLumavoForVideo;
    speedControlEnabled = !speedControlEnabled;
    ownGenresOnly = !ownGenresOnly;
    blendType = blendSpeed = -1;
}

} // namespace

class TestMainWindowSettings : public QObject
{
    Q_OBJECT

private slots:
    void loadedValues_data();
    void loadedValues();
    void openNavigatorBranchesComeBack();
    void silenceThreshold_data();
    void silenceThreshold();

    void closeNoKeepsRunningAndWritesNothing();
    void closeYesSavesAndRestartRestores();
    void frozenSettingsCloseWithoutQuestion();

    void colorsReachEveryView();
    void fontReachesEveryView();
    void editLockReachesEveryView();
    void preListenColumnLeavesExtraViewsAlone();
    void headerLayoutSkipsItsSender();
    void libraryChangesRequeryUnlockedVisibleViews();
    void tableChangeReachesEveryView();
    void playedMarksRunNoQuery();
    void finishedTrackRefreshesViews();

    void maximisedLayoutComesBack();
    void busyViewIsReported();
    void cornerButtonTogglesQuickSearch();
    void suspendSavesOnlyTheWindow();
};

void TestMainWindowSettings::loadedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("global");
    QTest::addColumn<QVariant>("expected");

    // An invalid variant stands for a key that is absent from the settings: loadedValues writes a
    // value only when it is valid, so these rows check the default.
    const QVariant none;
    QTest::newRow("priority default") << "main/highprio" << none << "guiThreadPriority" << QVariant(7);
    QTest::newRow("priority high") << "main/highprio" << QVariant(true) << "guiThreadPriority" << QVariant(6);
    QTest::newRow("tags to db default") << "main/writeID3InDBOnly" << none << "writeTagsToDbOnly" << QVariant(false);
    QTest::newRow("tags to db") << "main/writeID3InDBOnly" << QVariant(true) << "writeTagsToDbOnly" << QVariant(true);
    QTest::newRow("fix mp3 default") << "main/enableFixMp3" << none << "enableFixMp3" << QVariant(false);
    QTest::newRow("fix mp3") << "main/enableFixMp3" << QVariant(true) << "enableFixMp3" << QVariant(true);
    // The grid is the one flag here that is on by default, so its second row stores false where
    // the other flags store true.
    QTest::newRow("grid default") << "main/showgrid" << none << "showGridLines" << QVariant(true);
    QTest::newRow("no grid") << "main/showgrid" << QVariant(false) << "showGridLines" << QVariant(false);
    QTest::newRow("video app default") << "main/videoApp" << none << "videoApp" << QVariant(QString());
    QTest::newRow("video app") << "main/videoApp" << QVariant("/usr/bin/vlc") << "videoApp" << QVariant("/usr/bin/vlc");
    QTest::newRow("video param default") << "main/videoAppParam" << none << "videoAppParam" << QVariant("$FILE");
    QTest::newRow("video param") << "main/videoAppParam" << QVariant("-f $FILE") << "videoAppParam"
                                 << QVariant("-f $FILE");
    QTest::newRow("minimise default") << "main/videoMinimLumavo" << none << "minimizeLumavoForVideo" << QVariant(false);
    QTest::newRow("minimise") << "main/videoMinimLumavo" << QVariant(true) << "minimizeLumavoForVideo" << QVariant(true);
    QTest::newRow("speed default") << "main/speedctrl" << none << "speedControlEnabled" << QVariant(false);
    QTest::newRow("speed") << "main/speedctrl" << QVariant(true) << "speedControlEnabled" << QVariant(true);
    QTest::newRow("own genres default") << "main/ownGenres" << none << "ownGenresOnly" << QVariant(false);
    QTest::newRow("own genres") << "main/ownGenres" << QVariant(true) << "ownGenresOnly" << QVariant(true);
    QTest::newRow("blend type default") << "main/blendType" << none << "blendType" << QVariant(1);
    QTest::newRow("blend type line") << "main/blendType" << QVariant(0) << "blendType" << QVariant(0);
    // Any other type is the curve, as the blend page shows it.
    QTest::newRow("blend type 3 is the curve") << "main/blendType" << QVariant(3) << "blendType" << QVariant(1);
    // The speed is kept within 1 to 4: a stored 9 is loaded as 4 and a stored 0 as 1, while a
    // missing key gives 2.
    QTest::newRow("blend speed default") << "main/blendSpeed" << none << "blendSpeed" << QVariant(2);
    QTest::newRow("blend speed") << "main/blendSpeed" << QVariant(4) << "blendSpeed" << QVariant(4);
    QTest::newRow("blend speed too high") << "main/blendSpeed" << QVariant(9) << "blendSpeed" << QVariant(4);
    QTest::newRow("blend speed zero") << "main/blendSpeed" << QVariant(0) << "blendSpeed" << QVariant(1);
}

void TestMainWindowSettings::loadedValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, global);
    QFETCH(QVariant, expected);

    MainWindowFixture fixture;
    if (stored.isValid())
        fixture.writeSetting(key, stored);
    // This has to happen before start(), which loads the globals; afterwards it would overwrite
    // the values under test.
    clearProgramWideValues();
    QVERIFY(fixture.start());
    QCOMPARE(programWideValue(global), expected);
}

void TestMainWindowSettings::silenceThreshold_data()
{
    QTest::addColumn<int>("decibels");
    QTest::addColumn<int>("threshold");
    // The decibels are limited to the range from -96 to 0 before they become a threshold. So 20
    // and 120 both give the 1 << 27 (134217728) of 0 dB, and -200 gives the 0 of -96 dB.
    QTest::newRow("-50 dB") << -50 << 1300;
    QTest::newRow("0 dB") << 0 << (1 << 27);
    QTest::newRow("-96 dB") << -96 << 0;
    QTest::newRow("+20 dB is taken as 0 dB") << 20 << (1 << 27);
    QTest::newRow("+120 dB is taken as 0 dB") << 120 << (1 << 27);
    QTest::newRow("-200 dB is taken as -96 dB") << -200 << 0;
}

void TestMainWindowSettings::silenceThreshold()
{
    QFETCH(int, decibels);
    QFETCH(int, threshold);
    MainWindowFixture fixture;
    fixture.writeSetting(QStringLiteral("Player1/silencethreshold"), decibels);
    QVERIFY(fixture.start());
    // The leading colons pick the global; within this class the bare name means the test method.
    QCOMPARE(::silenceThreshold, threshold);
}

void TestMainWindowSettings::closeNoKeepsRunningAndWritesNothing()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    // Changes still held in memory are written out first, so that a later difference in the bytes
    // can only come from the attempt to close.
    appSettings->sync();
    const QByteArray before = fixture.settingsFileBytes();

    // The answer has to be prepared before close(), because the question is modal and close() does
    // not return until it is answered.
    ModalAnswer::press(QMessageBox::No);
    // close() returns false when the window refuses the close event, which is how No has to end.
    QVERIFY(!fixture.window()->close());
    QVERIFY(fixture.window()->isVisible());
    // Without a second sync a changed value could still wait in memory and the file would look
    // untouched.
    appSettings->sync();
    QCOMPARE(fixture.settingsFileBytes(), before);
}

void TestMainWindowSettings::closeYesSavesAndRestartRestores()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    window->resize(1500, 950);
    window->addDockWidget(Qt::RightDockWidgetArea, window->cortinaPanel);
    window->queryView1->setQuery(QStringLiteral("Tangos"), QStringLiteral("SELECT dummy,id,title FROM tracks"), 1005);
    fixture.addTrack(QStringLiteral("Poema"));
    QSqlQuery collection(databaseConnection);
    // The table behind the extra view is created by hand and gets one row, so the row count of 1
    // after the restart shows that the restored view has really queried it.
    QVERIFY(collection.exec(QStringLiteral("CREATE TABLE \"coll_Warm-up\" (id integer primary key, filepath varchar(255), "
                                           "diridx integer, title varchar(255))")));
    QVERIFY(collection.exec(QStringLiteral("INSERT INTO \"coll_Warm-up\" (filepath) VALUES ('/music/Poema.mp3')")));
    window->addExtraCollectionView(QStringLiteral("coll_Warm-up"), 1002, 0);
    // The name is set directly, without loading a sheet; closing has to save whatever the member
    // holds.
    window->styleName = QStringLiteral("none");

    ModalAnswer::press(QMessageBox::Yes);
    QVERIFY(window->close());
    QVERIFY(appSettings->contains(QStringLiteral("main/geometry")));
    // The window was only resized, never maximised, so the saved flag has to be false.
    QCOMPARE(appSettings->value(QStringLiteral("main/maxi")).toBool(), false);
    QCOMPARE(appSettings->value(QStringLiteral("main/style")).toString(), QStringLiteral("none"));
    QVERIFY(appSettings->contains(QStringLiteral("CortinaDlg/geometry")));
    // The first window has to be gone before the second start. The pointer taken from the fixture
    // is not valid beyond this line and is fetched again below.
    fixture.stop();

    QVERIFY(fixture.start());
    window = fixture.window();
    // From here on everything comes from the settings file and the database: size, docking side,
    // the query with its name, the extra view and the style.
    QCOMPARE(window->size(), QSize(1500, 950));
    QCOMPARE(window->dockWidgetArea(window->cortinaPanel), Qt::RightDockWidgetArea);
    QCOMPARE(window->queryView1->queryName(), QStringLiteral("Tangos"));
    QVERIFY(window->queryView1->isVisible());
    QCOMPARE(window->extraCollectionViews.size(), 1);
    QCOMPARE(window->extraCollectionViews[0]->listName(), QStringLiteral("coll_Warm-up"));
    QCOMPARE(window->extraCollectionViews[0]->table()->totalRows, 1);
    QCOMPARE(window->styleName, QStringLiteral("none"));
}

// The navigator's open branches, Filesystem among them, are open again at
// the next start of the whole window, in German as in English.
void TestMainWindowSettings::openNavigatorBranchesComeBack()
{
    MainWindowFixture fixture;
    fixture.writeSetting(QStringLiteral("main/treeflags"), 2);
    // The language is installed before start(), so that the branches of the navigator get their
    // German names when the window is built.
    Translations::installAtStart(QStringLiteral("de"));
    // Translators and default locale belong to the whole process. The guard resets them on every
    // way out, also when a failing check returns early, so that the tests after this one do not
    // run in German.
    const auto english = qScopeGuard([] {
        appTranslator.reset();
        qtTranslator.reset();
        QLocale::setDefault(QLocale::system());
    });
    QVERIFY(fixture.start());
    fixture.addTrack(QStringLiteral("Poema"));
    fixture.window()->musicTree->reloadFileSystem();
    fixture.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window()));
    TreeWidget *tree = fixture.window()->musicTree->tree();
    tree->branch(TreeWidget::Filesystem)->setExpanded(true);
    tree->branch(TreeWidget::Playlists)->setExpanded(true);
    ModalAnswer::press(QMessageBox::Yes);
    QVERIFY(fixture.window()->close());
    // The branches are saved under their displayed names, here the German ones. Playlists comes
    // first although Filesystem was expanded first, so the list does not follow the order of
    // opening.
    QCOMPARE(appSettings->value(QStringLiteral("Querytree/ExpandedItems")).toStringList(),
             (QStringList{QStringLiteral("Playlisten"), QStringLiteral("Dateisystem")}));
    fixture.stop();

    QVERIFY(fixture.start());
    fixture.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window()));
    // The old tree went away with the first window, so the pointer is taken anew. The translators
    // are still installed, and the saved German names can be matched.
    tree = fixture.window()->musicTree->tree();
    QVERIFY(tree->branch(TreeWidget::Playlists)->isExpanded());
    QVERIFY(tree->branch(TreeWidget::Filesystem)->isExpanded());
}

void TestMainWindowSettings::frozenSettingsCloseWithoutQuestion()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    appSettings->sync();
    const QByteArray before = fixture.settingsFileBytes();
    // Frozen settings have to make closing silent and leave the file alone. The resize after this
    // line gives the window a change that an ordinary close would save.
    appSettings->frozen = true;
    fixture.window()->resize(900, 600);

    // No question may open: nothing answers it.
    QVERIFY(fixture.window()->close());
    // The comparison waits until the window is gone, so that it also covers anything written while
    // the program part is taken down.
    fixture.stop();
    QCOMPARE(fixture.settingsFileBytes(), before);
}

void TestMainWindowSettings::colorsReachEveryView()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    // An extra view is added first, so that the loop also covers a view that was not there at the
    // start.
    window->addExtraCollectionView(QStringLiteral("Extra"), 1002, 0);
    QColor background(10, 20, 30), alternate(40, 50, 60), text(200, 210, 220);
    // The last argument switches the grid lines off, which the loop checks together with the three
    // colours.
    window->setTabColorsForAll(&background, &alternate, &text, false);
    for (QueryTableWidget *table : tablesOf(window)) {
        QCOMPARE(table->background1, background);
        QCOMPARE(table->background2, alternate);
        QCOMPARE(table->textBrush.color(), text);
        QVERIFY2(!table->showGrid(), qPrintable(tableName(table)));
    }
}

void TestMainWindowSettings::fontReachesEveryView()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    window->addExtraCollectionView(QStringLiteral("Extra"), 1002, 0);
    QFont font(QStringLiteral("DejaVu Serif"), 15);
    // The call has to reach the window itself, the navigator and the player besides the tables, so
    // all of them are checked for the 15 points.
    window->setFontForAll(font);
    QCOMPARE(window->font().pointSize(), 15);
    for (QueryTableWidget *table : tablesOf(window))
        QVERIFY2(table->font().pointSize() == 15, qPrintable(tableName(table)));
    QCOMPARE(window->musicTree->font().pointSize(), 15);
    QCOMPARE(window->player->font().pointSize(), 15);
}

void TestMainWindowSettings::editLockReachesEveryView()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    window->addExtraCollectionView(QStringLiteral("Extra"), 1002, 0);
    window->setEditEnabledForAll(false);
    for (QueryTableWidget *table : tablesOf(window)) {
        QVERIFY2(!table->isEditable(), qPrintable(tableName(table)));
        // The lock must show in Qt's own edit triggers too, not just in the table's flag;
        // otherwise a double click or a key could still open an editor.
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    window->setEditEnabledForAll(true);
    for (QueryTableWidget *table : tablesOf(window))
        QVERIFY2(table->isEditable(), qPrintable(tableName(table)));
}

void TestMainWindowSettings::preListenColumnLeavesExtraViewsAlone()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    CollectionView *extra = window->addExtraCollectionView(QStringLiteral("Extra"), 1002, 0);
    window->showPreListenColumnForAll(false);
    for (QueryTableWidget *table : tablesOf(window)) {
        const bool isExtra = table == extra->table();
        // The comparison checks both directions at once: the extra table must still show the
        // column, and every other table must have lost it.
        QVERIFY2(table->isIconColumnVisible() == isExtra, qPrintable(tableName(table)));
    }
    // A query run later keeps the column hidden.
    window->archiveView->refresh();
    QVERIFY(window->archiveView->table()->isColumnHidden(0));
    // Showing it again makes no difference between the views, so the loop expects the column in
    // all of them, the extra one included.
    window->showPreListenColumnForAll(true);
    for (QueryTableWidget *table : tablesOf(window))
        QVERIFY(table->isIconColumnVisible());
    QVERIFY(!window->archiveView->table()->isColumnHidden(0));
}

void TestMainWindowSettings::headerLayoutSkipsItsSender()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    window->addExtraCollectionView(QStringLiteral("Extra"), 1002, 0);
    QueryTableWidget *sender = window->queryView1->table();
    // The layout is taken from another table than the sender, so that finding it under the
    // sender's own key would mean that the sender was not skipped.
    const QByteArray layout = window->archiveView->table()->horizontalHeader()->saveState();
    // The signal is emitted by hand and carries the table itself, which is how the receiver knows
    // whom to leave out.
    emit sender->signal_setHeaderLayout(layout, sender);
    // The extra views keep theirs inside their own group.
    for (QueryTableWidget *table : tablesOf(window)) {
        QString key = table->settingsGroupName() + QStringLiteral("/header");
        // The group of an extra view starts with "xcoll", and its key lies one level deeper:
        // "xcoll.../header" becomes extraViewsGroup, a slash and then that key.
        if (key.startsWith(QLatin1String("xcoll")))
            key.prepend(extraViewsGroup + QLatin1Char('/'));
        const bool written = appSettings->value(key).toByteArray() == layout;
        // One check serves both cases: the layout must be stored for every table but the sender,
        // and must not be stored for the sender.
        QVERIFY2(written == (table != sender), qPrintable(tableName(table)));
    }
}

// Hidden views and locked views wait; the genre view follows the library
// even when locked.
void TestMainWindowSettings::libraryChangesRequeryUnlockedVisibleViews()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    const QString all = QStringLiteral("SELECT dummy,id,title FROM tracks");
    window->queryView1->setQuery(QStringLiteral("Locked"), all, 1005);
    // The lock comes after setQuery, so the view has its query and only the later update is held
    // back.
    window->queryView1->setInternalUpdateEnabled(false);
    window->queryView2->setQuery(QStringLiteral("Hidden"), all, 1005);
    window->queryView2->hide();
    window->genreView->setQuery(QStringLiteral("Genre"), all, 1004);
    window->genreView->setInternalUpdateEnabled(false);
    // Neither locked nor hidden, this view is the plain case that has to follow the change.
    window->importsView->setQuery(QStringLiteral("Import"), all, 1007);

    // The track is added after all the queries have run on a library without it. A count of 1
    // therefore proves a new query, and a count of 0 proves that the view was left waiting.
    fixture.addTrack(QStringLiteral("Poema"));
    window->updatAllViews();
    QCOMPARE(window->archiveView->table()->totalRows, 1);
    QCOMPARE(window->importsView->table()->totalRows, 1);
    QCOMPARE(window->genreView->table()->totalRows, 1);
    QCOMPARE(window->queryView1->table()->totalRows, 0);
    QCOMPARE(window->queryView2->table()->totalRows, 0);
    // Painting must be switched on again once the update is over, or the window would stay frozen
    // on the screen.
    QVERIFY(window->updatesEnabled());
}

void TestMainWindowSettings::tableChangeReachesEveryView()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    CollectionView *extra = window->addExtraCollectionView(QStringLiteral("Extra"), 1002, 0);
    fixture.addTrack(QStringLiteral("Poema"));
    // The signal comes from a table made after the start, so this also checks that
    // addExtraCollectionView connects new tables. The archive view has to pick up the track in
    // response.
    emit extra->table()->signal_dataInDBchanged();
    QCOMPARE(window->archiveView->table()->totalRows, 1);
}

void TestMainWindowSettings::playedMarksRunNoQuery()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    fixture.addTrack(QStringLiteral("Poema"));
    fixture.window()->updatAllViewsB();
    // The library holds one track by now, but the view still counts 0, which shows that
    // updatAllViewsB did not run its query again.
    QCOMPARE(fixture.window()->archiveView->table()->totalRows, 0);
    QVERIFY(fixture.window()->updatesEnabled());
}

void TestMainWindowSettings::finishedTrackRefreshesViews()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    fixture.addTrack(QStringLiteral("Poema"));
    // No track is played; the player's signal is emitted by hand. The count is compared at once
    // and without polling, so the views have to be refreshed before emit returns.
    emit fixture.window()->player->signal_dbHistoryChanged(1, 180);
    QCOMPARE(fixture.window()->archiveView->table()->totalRows, 1);
}

// With the navigator beside the player, the squeeze of the side panels makes
// the screen drop and restore the maximised state once more.
void TestMainWindowSettings::maximisedLayoutComesBack()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    window->showMaximized();
    // The screen confirms a change of the window state later, so each change is awaited before the
    // next step.
    QTRY_VERIFY(window->isMaximized());
    window->addDockWidget(Qt::RightDockWidgetArea, window->musicTree);
    // This is the arrangement with the navigator on the right. The window has to keep it by itself
    // when it leaves the maximised state, and the bytes must match exactly.
    const QByteArray arrangedMaximised = window->saveState(0);

    window->showNormal();
    QTRY_VERIFY(!window->isMaximized());
    QCOMPARE(window->maximizedState, arrangedMaximised);
    // In the normal state the navigator moves to the left, so the two arrangements differ and the
    // return of the maximised one can be seen by the docking side.
    window->addDockWidget(Qt::LeftDockWidgetArea, window->musicTree);

    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    // Right after maximising the navigator is still on the left, because the kept arrangement is
    // applied a little later; the next line polls until it has moved to the right.
    QCOMPARE(window->dockWidgetArea(window->musicTree), Qt::LeftDockWidgetArea);
    QTRY_COMPARE(window->dockWidgetArea(window->musicTree), Qt::RightDockWidgetArea);
    QVERIFY(window->updatesEnabled());
}

void TestMainWindowSettings::busyViewIsReported()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    QVERIFY(!window->isAnyViewBusy());
    fixture.addTrack(QStringLiteral("Poema"));
    // The refresh brings the added track into row 0, so that there is a cell to edit.
    window->archiveView->refresh();
    QueryTableWidget *table = window->archiveView->table();
    // The DJ edits a title in its cell.
    table->editItem(table->item(0, 2));
    QVERIFY(window->isAnyViewBusy());
    // The editor is the widget sitting on the cell's index. Escape has to go to that widget, not
    // to the table, and closes it without storing the text.
    QTest::keyClick(table->indexWidget(table->model()->index(0, 2)), Qt::Key_Escape);
    QVERIFY(!window->isAnyViewBusy());
}

void TestMainWindowSettings::cornerButtonTogglesQuickSearch()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    // Only direct children are searched, which keeps buttons deeper inside the table out of the
    // result; the corner button of a table view is its direct child.
    auto *corner = window->archiveView->table()->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(corner);
    // The state at the start is read rather than assumed, so the test holds either way: the first
    // click inverts it and the second brings it back.
    const bool shown = window->quickQueryView->isVisible();
    corner->click();
    QCOMPARE(window->quickQueryView->isVisible(), !shown);
    corner->click();
    QCOMPARE(window->quickQueryView->isVisible(), shown);
}

void TestMainWindowSettings::suspendSavesOnlyTheWindow()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    window->queryView1->setQuery(QStringLiteral("Tangos"), QStringLiteral("SELECT dummy,id FROM tracks"), 1005);
    // The method is called by name through the meta-object, so it has to stay known there under
    // this name with one bool; otherwise invokeMethod returns false and the check fails.
    QVERIFY(QMetaObject::invokeMethod(window, "prepareForSleep", Q_ARG(bool, true)));
    QVERIFY(appSettings->contains(QStringLiteral("main/geometry")));
    QVERIFY(appSettings->contains(QStringLiteral("main/windowState")));
    QVERIFY(appSettings->contains(QStringLiteral("main/maxi")));
    // The query set above must not appear in the settings, which shows that the views are not
    // saved along with the window.
    QVERIFY(!appSettings->contains(QStringLiteral("Query1/lastQuery")));

    // The key is removed so that the call with false would be noticed if it wrote the geometry
    // again.
    appSettings->remove(QStringLiteral("main/geometry"));
    QVERIFY(QMetaObject::invokeMethod(window, "prepareForSleep", Q_ARG(bool, false)));
    QVERIFY(!appSettings->contains(QStringLiteral("main/geometry")));
}

QTEST_MAIN(TestMainWindowSettings)
#include "tst_mainwindowsettings.moc"
