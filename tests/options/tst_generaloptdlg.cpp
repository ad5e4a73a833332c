/*
 * Runs the Database page inside a real OptionDialog and judges it by the rows it leaves in the
 * library, the state of its buttons and the message boxes it opens. Each test prepares tables,
 * files or globals first, then builds the dialog, then clicks, with a ModalAnswer already waiting
 * where a box is expected. Index and compact jobs are looked for in delaction, and tables to be
 * dropped in deldelay. The search for missing files goes on after the click returns, so those
 * tests wait for missingSearchFinished before they read the result.
 */
#include "modalanswer.h"
#include "optionsfixture.h"

#include "frame/globals.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "options/generaloptdlg.h"
#include "options/miscdlg.h"
#include "options/optiondialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The Database page on the main window's library: what it queues for the
// next start, the missing files, the histories, the playlists folder and the
// empty imports, and when its buttons can be used.
class TestGeneralOptDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rebuildIndexesQueuesDropsThenTickedCreates_data();
    void rebuildIndexesQueuesDropsThenTickedCreates();
    void queuedJobsStayQueuedInLaterDialogs();
    void lockedLibraryDisablesEveryButton();
    void findMissing_data();
    void findMissing();
    void cancelStopsTheSearchForMissingFiles();
    void cancelWhileTheResultIsOnItsWayStillHolds();
    void removeAllHistoriesAcrossMidnight();
    void rescanReadsThePlaylistsFolder();
    void rescanAnsweredNoChangesNothing();
    void emptyImportsAreRemoved();

private:
    static QStringList column(const QString &statement);
    static int addTrack(const QString &file, int playCount);
    static QPushButton *button(const QWidget &page, const char *name)
    {
        return page.findChild<QPushButton *>(QLatin1String(name));
    }
    QString file(const QString &name) const { return QDir(folder.path()).filePath(name); }
    void makeFile(const QString &path) const;

    std::unique_ptr<OptionsFixture> fixture;
    // Made once for the whole run and not emptied between tests, so files made by one test are
    // still there for the next. No test may create gone.mp3, which has to stay missing.
    QTemporaryDir folder;
};

void TestGeneralOptDlg::init()
{
    fixture = std::make_unique<OptionsFixture>();
    QVERIFY(fixture->window());
    // Static, so it outlasts the dialogs and the fixture: a job queued in one test would leave its
    // button disabled in the next.
    GeneralOptDlg::pendingMaintenance = 0;
    editEnabled = true;
    playlistsDirectory = file(QStringLiteral("playlists"));
    QDir().mkpath(playlistsDirectory);
}

void TestGeneralOptDlg::cleanup()
{
    // One test replaces this function with a shifted date; the real clock has to be back before
    // another test runs.
    GeneralOptDlg::currentDate = [] { return QDate::currentDate(); };
    fixture.reset();
}

// Returns the first column of all rows as text. A statement that fails gives an empty list, just
// as a query without rows does.
QStringList TestGeneralOptDlg::column(const QString &statement)
{
    QStringList values;
    QSqlQuery query(databaseConnection);
    if (query.exec(statement)) {
        while (query.next())
            values << query.value(0).toString();
    }
    return values;
}

// Adds a track and returns its id. The path is bound and not pasted into the statement, so it may
// contain quotes. A play count of -1 is how the library marks a missing file.
int TestGeneralOptDlg::addTrack(const QString &path, int playCount)
{
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, playcount) VALUES ('t', ?, ?)"));
    insert.addBindValue(path);
    insert.addBindValue(playCount);
    insert.exec();
    return insert.lastInsertId().toInt();
}

// Makes an empty file together with the folders above it. A QVERIFY that fails here marks the test
// as failed but returns only from this helper.
void TestGeneralOptDlg::makeFile(const QString &path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile made(path);
    QVERIFY(made.open(QIODevice::WriteOnly));
}

void TestGeneralOptDlg::rebuildIndexesQueuesDropsThenTickedCreates_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("created");
    // The flags are compared as the text in dbinfo, in decimal: the four bits of the second row
    // add up to 4 + 1024 + 128 + 2048, so "3204".
    QTest::addColumn<QString>("flags");

    QTest::newRow("none") << QStringList() << QStringList() << QStringLiteral("0");
    // Ticked in the form's order, created in the page's.
    QTest::newRow("some") << QStringList{QStringLiteral("cbIFilePath"), QStringLiteral("cbIPerformer"),
                                         QStringLiteral("cbIAlbum"), QStringLiteral("cbIPath")}
                          << QStringList{QStringLiteral("album"), QStringLiteral("performer"), QStringLiteral("path"),
                                         QStringLiteral("filepath")}
                          << QString::number(0x004 | 0x400 | 0x080 | 0x800);
}

void TestGeneralOptDlg::rebuildIndexesQueuesDropsThenTickedCreates()
{
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, created);
    QFETCH(QString, flags);
    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
    const GeneralOptDlg &page = *dialog.databasePage();
    // The library's own indexes are ticked as found.
    for (const char *name : {"cbITitle", "cbIArtist", "cbIComment", "cbIGenre", "cbIRating", "cbIPath"})
        QVERIFY(page.findChild<QCheckBox *>(QLatin1String(name))->isChecked());
    QVERIFY(!page.findChild<QCheckBox *>(QStringLiteral("cbIAlbum"))->isChecked());
    QVERIFY(!page.findChild<QCheckBox *>(QStringLiteral("cbITitle"))->toolTip().isEmpty());
    // Sets all boxes, not just the listed ones, because the indexes found in the library are
    // ticked already and would be created as well.
    for (QCheckBox *box : page.findChildren<QCheckBox *>())
        box->setChecked(ticked.contains(box->objectName()));

    // Has to exist before the click: the message box opens and is answered while click() is still
    // running.
    ModalAnswer ok(QMessageBox::Ok);
    button(page, "pbBuildIndex")->click();
    QCOMPARE(ok.text, QStringLiteral("The requested actions will be processed at the next startup"));
    QStringList expected;
    // The same drops are queued in both rows, whatever is ticked. They must stand before the
    // creates, since CREATE INDEX fails in SQLite while an index of that name exists.
    for (const char *name : {"title", "artist", "comment", "genre", "rating", "songlen", "playcount", "album", "year",
                             "composer", "filepath", "lastplayed", "bitrate", "replaygain", "flags", "performer"})
        expected << QStringLiteral("DROP INDEX i_%1").arg(QLatin1String(name));
    for (const QString &name : created)
        expected << QStringLiteral("CREATE INDEX i_%1 ON tracks (%1 COLLATE NOCASE ASC)").arg(name);
    QCOMPARE(column(QStringLiteral("SELECT action FROM delaction ORDER BY id")), expected);
    QCOMPARE(column(QStringLiteral("SELECT val FROM dbinfo WHERE name='IndexFlags'")), QStringList{flags});
    QVERIFY(!button(page, "pbBuildIndex")->isEnabled());
    // Each job is held back on its own: queuing the indexes leaves compacting available.
    QVERIFY(button(page, "pbCompact")->isEnabled());
}

// Queued once, a job's button stays off in every later dialog of the run.
void TestGeneralOptDlg::queuedJobsStayQueuedInLaterDialogs()
{
    {
        // The inner block destroys this dialog, so the later one can know of the queued jobs only
        // from state kept outside it.
        OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
        ModalAnswer ok(QMessageBox::Ok);
        button(*dialog.databasePage(), "pbCompact")->click();
        button(*dialog.databasePage(), "pbDelHistory")->click();
    }
    // Deleting the histories leaves nothing in delaction; its tables are queued in deldelay, as
    // removeAllHistoriesAcrossMidnight() checks.
    QCOMPARE(column(QStringLiteral("SELECT action FROM delaction")), QStringList{QStringLiteral("VACUUM")});
    OptionDialog later(fixture->window(), OptionDialog::DatabasePage);
    const GeneralOptDlg &page = *later.databasePage();
    QVERIFY(!button(page, "pbCompact")->isEnabled());
    QVERIFY(!button(page, "pbDelHistory")->isEnabled());
    QVERIFY(button(page, "pbBuildIndex")->isEnabled());
    QVERIFY(button(page, "pbRemMissing")->isEnabled());
}

void TestGeneralOptDlg::lockedLibraryDisablesEveryButton()
{
    // Set before the dialog is built, because the buttons are checked straight after construction
    // with no other event in between.
    editEnabled = false;
    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
    const QList<QPushButton *> buttons = dialog.databasePage()->findChildren<QPushButton *>();
    // Without the count, the loop below would pass on an empty list. A button added to the page
    // has to be counted here.
    QCOMPARE(buttons.size(), 6);
    for (const QPushButton *pageButton : buttons)
        QVERIFY2(!pageButton->isEnabled(), qPrintable(pageButton->objectName()));
    QVERIFY(!dialog.miscPage()->findChild<QPushButton *>(QStringLiteral("pbSearchDefMP3"))->isEnabled());
    editEnabled = true;
}

// With Yes the two missing tracks are deleted and compacting is queued. With No they stay, and
// their play counts 7 and 2 both become -1. In the last row no track is missing, so the box only
// has to be closed with Ok.
void TestGeneralOptDlg::findMissing_data()
{
    QTest::addColumn<bool>("withMissing");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes deletes") << true << QMessageBox::Yes;
    QTest::newRow("no marks") << true << QMessageBox::No;
    QTest::newRow("nothing missing") << false << QMessageBox::Ok;
}

// One file there but marked missing from before, two gone (one on a drive
// that is not mounted).
void TestGeneralOptDlg::findMissing()
{
    QFETCH(bool, withMissing);
    QFETCH(QMessageBox::StandardButton, answer);
    makeFile(file(QStringLiteral("here.mp3")));
    const int here = addTrack(file(QStringLiteral("here.mp3")), -1);
    QList<int> gone;
    if (withMissing)
        gone = {addTrack(file(QStringLiteral("gone.mp3")), 7), addTrack(QStringLiteral("/media/unmounted/x.mp3"), 2)};
    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);

    // The question's default is No: Return does not delete.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    ModalAnswer answering([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        // Read before the click, which closes the box.
        if (box->defaultButton())
            defaultButton = box->standardButton(box->defaultButton());
        box->button(answer)->click();
        return true;
    });
    // The spy is connected before the search starts. wait() runs the event loop, and the question
    // is asked and answered in there, so the answering object must still exist at that point.
    QSignalSpy finished(dialog.databasePage(), &GeneralOptDlg::missingSearchFinished);
    button(*dialog.databasePage(), "pbRemMissing")->click();
    QVERIFY(finished.wait(20000));

    // Marks of an earlier search are cleared when new ones are set or none are
    // due; deleting leaves them.
    const QString kept = withMissing && answer == QMessageBox::Yes ? QStringLiteral("-1") : QStringLiteral("0");
    QCOMPARE(column(QStringLiteral("SELECT playcount FROM tracks WHERE id=%1").arg(here)), QStringList{kept});
    // The one track that is there is left out by its id; what remains are the missing ones, in the
    // order they were added.
    const QStringList left = column(QStringLiteral("SELECT playcount FROM tracks WHERE id<>%1 ORDER BY id").arg(here));
    const bool compactQueued = GeneralOptDlg::pendingMaintenance & GeneralOptDlg::CompactQueued;
    if (!withMissing) {
        QVERIFY(left.isEmpty());
        QVERIFY(!compactQueued);
    } else if (answer == QMessageBox::Yes) {
        QCOMPARE(defaultButton, QMessageBox::No);
        QVERIFY(left.isEmpty());
        QVERIFY(compactQueued);
        QCOMPARE(column(QStringLiteral("SELECT action FROM delaction")), QStringList{QStringLiteral("VACUUM")});
        QVERIFY(!button(*dialog.databasePage(), "pbCompact")->isEnabled());
    } else {
        QCOMPARE(left, (QStringList{QStringLiteral("-1"), QStringLiteral("-1")}));
        QVERIFY(!compactQueued);
    }
    QVERIFY(button(*dialog.databasePage(), "pbRemMissing")->isEnabled());
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("pbOk"))->isEnabled());
    // isVisible() would be false for any child of a dialog that is not on screen, so the bar's own
    // hidden state is asked instead.
    QVERIFY(dialog.databasePage()->findChild<QProgressBar *>(QStringLiteral("progress"))->isHidden());
}

// While it looks, only the dialog's Cancel can be used; it stops the search
// and keeps the dialog open, nothing is asked and nothing written.
void TestGeneralOptDlg::cancelStopsTheSearchForMissingFiles()
{
    // One transaction for all the inserts, as SQLite would otherwise commit each of the 5000 by
    // itself, which is slow. The large number gives the search enough work to be cancelled in the
    // middle.
    databaseConnection.transaction();
    for (int i = 0; i < 5000; ++i)
        addTrack(QStringLiteral("/media/unmounted/%1.mp3").arg(i), 3);
    databaseConnection.commit();
    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
    GeneralOptDlg &page = *dialog.databasePage();
    QSignalSpy finished(&page, &GeneralOptDlg::missingSearchFinished);
    ModalAnswer anyBox(QMessageBox::Yes);
    button(page, "pbRemMissing")->click();

    // No event loop runs between the click and reject(), so a result cannot be handled in the
    // meantime and the states gathered here are those of a running search.
    QStringList offDuringSearch;
    const QTabWidget *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("optionTab"));
    for (int index = 0; index < tabs->count(); ++index) {
        if (!tabs->tabBar()->isTabEnabled(index))
            offDuringSearch << tabs->widget(index)->objectName();
    }
    QList<QPushButton *> buttons = page.findChildren<QPushButton *>();
    for (const char *name : {"pbOk", "pbApply", "pbCancel"})
        buttons << dialog.findChild<QPushButton *>(QLatin1String(name));
    for (const QPushButton *pushButton : buttons) {
        if (!pushButton->isEnabled())
            offDuringSearch << pushButton->objectName();
    }
    offDuringSearch.sort();
    // pbCancel is gathered above but not expected, which is the check that it stays usable. The
    // other names come from the dialog itself, so a new tab or page button is covered without a
    // change here. Both lists are sorted because they are filled in different orders.
    QStringList expected{QStringLiteral("pbApply"), QStringLiteral("pbOk")};
    for (const QPushButton *pageButton : page.findChildren<QPushButton *>())
        expected << pageButton->objectName();
    for (int index = 0; index < tabs->count(); ++index) {
        if (tabs->widget(index) != &page)
            expected << tabs->widget(index)->objectName();
    }
    expected.sort();
    QCOMPARE(offDuringSearch, expected);

    dialog.reject();
    QVERIFY(finished.wait(20000));
    // Had a box come up, it would have been answered with Yes and its text kept.
    QVERIFY(anyBox.text.isEmpty());
    QVERIFY(!dialog.result());
    // A single 3 rules out both outcomes: a marked track would add -1, and if all had been deleted
    // the list would be empty.
    QCOMPARE(column(QStringLiteral("SELECT DISTINCT playcount FROM tracks")), QStringList{QStringLiteral("3")});
    QVERIFY(button(page, "pbRemMissing")->isEnabled());
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("pbOk"))->isEnabled());
}

// The bar reaches its end only once the scan has looked at every row and
// its result is posted: a Cancel given then finds nothing left to stop and
// must still hold.
void TestGeneralOptDlg::cancelWhileTheResultIsOnItsWayStillHolds()
{
    const int gone = addTrack(file(QStringLiteral("gone.mp3")), 3);
    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
    GeneralOptDlg &page = *dialog.databasePage();
    QSignalSpy finished(&page, &GeneralOptDlg::missingSearchFinished);
    ModalAnswer anyBox(QMessageBox::Yes);
    const QProgressBar *bar = page.findChild<QProgressBar *>(QStringLiteral("progress"));
    // Cancels from inside the bar's own signal, which is the latest moment before the result
    // arrives. It has to be connected before the click. The test for a value above 0 keeps an
    // empty bar, where value and maximum are both 0, from counting as the end.
    connect(bar, &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value > 0 && value == bar->maximum())
            dialog.reject();
    });
    button(page, "pbRemMissing")->click();

    QVERIFY(finished.wait(20000));
    QCOMPARE(anyBox.text, QString());
    QVERIFY(!dialog.result());
    // The count is still 3, so the track was neither marked with -1 nor deleted, although a
    // question would have been answered with Yes.
    QCOMPARE(column(QStringLiteral("SELECT playcount FROM tracks WHERE id=%1").arg(gone)), QStringList{QStringLiteral("3")});
    QVERIFY(button(page, "pbRemMissing")->isEnabled());
}

// The evening began yesterday and goes on after midnight: its table and
// today's stay, and so do their entries in the navigator.
void TestGeneralOptDlg::removeAllHistoriesAcrossMidnight()
{
    // The page is told that today is tomorrow, which makes the table the fixture opened
    // yesterday's. The third table lies 30 days back and is the only one that may go.
    const QDate today = QDate::currentDate().addDays(1);
    const QString old = historyTableName(today.addDays(-30));
    for (const QString &table : {old, historyTableName(today)}) {
        QSqlQuery(databaseConnection)
            .exec(QStringLiteral("CREATE TABLE %1 (id integer primary key,playid integer)").arg(quotedTableName(table)));
    }
    MusicTree *tree = fixture->window()->musicTree;
    historyEnabled = true;
    QTreeWidgetItem *history = tree->tree()->branch(TreeWidget::History);
    // Takes out whatever the branch holds, so that loadHistory() fills it from nothing and the
    // count below is exact.
    qDeleteAll(history->takeChildren());
    tree->loadHistory();
    // The old table, the running evening's and today's.
    QCOMPARE(history->childCount(), 3);
    // Captured by value, because the function stays in place after this test has returned, until
    // cleanup() replaces it.
    GeneralOptDlg::currentDate = [today] { return today; };

    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
    button(*dialog.databasePage(), "pbDelHistory")->click();
    // The table is queued for deletion, while its entry in the navigator goes at once.
    QCOMPARE(column(QStringLiteral("SELECT deltablename FROM deldelay")), QStringList{old});
    QStringList kept;
    for (int i = 0; i < history->childCount(); ++i)
        kept << history->child(i)->data(0, Qt::UserRole).toString();
    kept.sort();
    QCOMPARE(kept, (QStringList{dbAccess->historyTable, historyTableName(today)}));
    QVERIFY(!button(*dialog.databasePage(), "pbDelHistory")->isEnabled());
}

// Names with quotes, commas, letters beyond ASCII and several dots; a
// subfolder; a link back to the folder itself is not followed.
void TestGeneralOptDlg::rescanReadsThePlaylistsFolder()
{
    QSqlQuery(databaseConnection).exec(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('old', '/x/old.m3u')"));
    const QDir playlists(playlistsDirectory);
    // A name ends at its first dot, so a.b.c.m3u is listed as "a". The text file must not be
    // listed, and the playlist in sub shows that subfolders are read. The row inserted above
    // stands for a playlist whose file is gone.
    for (const QString &name : {QStringLiteral("Rock 'n' Roll, \"live\".m3u"), QStringLiteral("a.b.c.m3u"),
                                QStringLiteral("sub/Ñandú.m3u"), QStringLiteral("notes.txt")})
        makeFile(playlists.filePath(name));
    // The link can only be made once sub exists, which makeFile() saw to. If it were followed, the
    // same playlists would turn up again under a longer path and the exact comparison below would
    // fail.
    QVERIFY(QFile::link(playlistsDirectory, playlists.filePath(QStringLiteral("sub/loop"))));

    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
    ModalAnswer yes(QMessageBox::Yes);
    button(*dialog.databasePage(), "pbRescanPls")->click();
    QStringList rows;
    QSqlQuery query(databaseConnection);
    QVERIFY(query.exec(QStringLiteral("SELECT name, filepath FROM playlists ORDER BY name")));
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
    // The rows come in the order of the character codes: capital R before small a, and the Ñ after
    // both.
    QCOMPARE(rows, (QStringList{QStringLiteral("Rock 'n' Roll, \"live\"|") + playlists.filePath(QStringLiteral("Rock 'n' Roll, \"live\".m3u")),
                                QStringLiteral("a|") + playlists.filePath(QStringLiteral("a.b.c.m3u")),
                                QStringLiteral("Ñandú|") + playlists.filePath(QStringLiteral("sub/Ñandú.m3u"))}));
    QTreeWidgetItem *branch = fixture->window()->musicTree->tree()->branch(TreeWidget::Playlists);
    QStringList shown;
    // Walks the whole branch, since a playlist may sit below a folder entry. It is a std::function
    // because the lambda has to call itself by name.
    std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            shown << item->child(i)->text(0);
            collect(item->child(i));
        }
    };
    collect(branch);
    QVERIFY2(shown.contains(QStringLiteral("a")) && !shown.contains(QStringLiteral("old")), qPrintable(shown.join(',')));
}

void TestGeneralOptDlg::rescanAnsweredNoChangesNothing()
{
    QSqlQuery(databaseConnection).exec(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('old', '/x/old.m3u')"));
    // A playlist that a rescan would add: had the folder been read in spite of the No, the table
    // would hold "new" as well.
    makeFile(QDir(playlistsDirectory).filePath(QStringLiteral("new.m3u")));
    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
    ModalAnswer no(QMessageBox::No);
    button(*dialog.databasePage(), "pbRescanPls")->click();
    QCOMPARE(no.title, QStringLiteral("Rescan Playlist directory"));
    QCOMPARE(column(QStringLiteral("SELECT name FROM playlists")), QStringList{QStringLiteral("old")});
}

void TestGeneralOptDlg::emptyImportsAreRemoved()
{
    // Each import holds a single folder row and no other, which is what counts as empty here. The
    // marker %1 is replaced in both places, so import_1 gets the folder /m/import_1.
    for (const QString &table : {QStringLiteral("import_1"), QStringLiteral("import_2")}) {
        QSqlQuery(databaseConnection)
            .exec(QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,name text)").arg(table));
        QSqlQuery(databaseConnection)
            .exec(QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (1,-1,'/m/%1')").arg(table));
    }
    OptionDialog dialog(fixture->window(), OptionDialog::DatabasePage);
    ModalAnswer ok(QMessageBox::Ok);
    button(*dialog.databasePage(), "pbRemEmptyImports")->click();
    QCOMPARE(ok.text, QStringLiteral("Removed 2 empty Imports."));
    // Imports already queued must not be found again: the second click reports none, and each
    // table stands in deldelay just once.
    button(*dialog.databasePage(), "pbRemEmptyImports")->click();
    QCOMPARE(ok.text, QStringLiteral("Found no empty Imports."));
    QCOMPARE(column(QStringLiteral("SELECT deltablename FROM deldelay ORDER BY deltablename")),
             (QStringList{QStringLiteral("import_1"), QStringLiteral("import_2")}));
}

QTEST_MAIN(TestGeneralOptDlg)
#include "tst_generaloptdlg.moc"
