/*
 * Builds a real Player on a temporary library and checks what a right-click in its lists offers
 * and what each chosen entry does to the line, the queue, the history and the stored queue. A test
 * sends a context menu event through rightClick, which swaps in a menu runner that picks an entry
 * by text, and then reads the player's tables, its signals or the database. Qt Test calls init and
 * cleanup around every test function and data row, so each starts from the same queue and may
 * change it freely. The engine factory, menu runner, folder chooser and property popup are static
 * hooks that outlive a player, so whoever sets one has to put it back. Sounds start
 * asynchronously, which is why playback states are awaited with the QTRY macros.
 */
#include "modalanswer.h"
#include "steppedengines.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "browser/dexportmusic.h"
#include "library/tags/trackpropertydlg.h"
#include "player/historytable.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// The right-click menus of the player's three lists. The line holds "Line";
// the queue "Milonga" (library id 11), "Vals" (12), a file outside the
// library and a stop marker; the history, when asked for, copies of the first
// two queue rows. Menus run through the player's menu runner, which records
// the entries and chooses one by its text.
class TestPlayerMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void entries_data();
    void entries();
    void historyPropertiesShowTheClickedRow();
    void playNowWhileATrackPlays_data();
    void playNowWhileATrackPlays();
    void playNowWithoutSoundOutputKeepsTheQueue();
    void undoAfterPlayNow_data();
    void undoAfterPlayNow();
    void playNowOfAFileThatDoesNotOpen();
    void trackNotInTheLibrary_data();
    void trackNotInTheLibrary();
    void collectSaveExportAndRemove();

private:
    void makePlayer();
    void fillHistory();
    NTableWidget *table(const QString &name) const;
    QPoint cellCentre(const NTableWidget *list, int row) const;
    // Right-clicks the row (-1: below the rows) and chooses `entry` (empty:
    // none); returns the entries offered, empty when no menu opened.
    QStringList rightClick(NTableWidget *list, int row, const QString &entry = QString());
    QList<int> selectedRows(const NTableWidget *list) const;
    static void selectRows(NTableWidget *list, const QList<int> &rows);

    QTemporaryDir files;
    std::unique_ptr<TestLibrary> library;
    // Has no parent widget: cleanup deletes it, and the test that needs a second player deletes
    // the first itself.
    Player *player = nullptr;
    NullOutput *output = nullptr;
    QString lineFile;
    QString outsideFile;
};

void TestPlayerMenus::initTestCase()
{
    QVERIFY(files.isValid());
    lineFile = writeToneWav(files.filePath(QStringLiteral("line.wav")), 4000);
    outsideFile = writeToneWav(files.filePath(QStringLiteral("outside.wav")), 4000);
}

void TestPlayerMenus::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // The file name is derived from the id, so id 11 is stored with the path 11.wav in the
    // temporary folder. Tests use the same rule to name a queued track's file.
    for (const auto &[id, title] : {std::pair{11, "Milonga"}, std::pair{12, "Vals"}})
        TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, filepath) VALUES (?, ?, ?)"),
                         {id, QString::fromLatin1(title), files.filePath(QStringLiteral("%1.wav").arg(id))});
    writeToneWav(files.filePath(QStringLiteral("11.wav")), 4000);
    writeToneWav(files.filePath(QStringLiteral("12.wav")), 4000);
    // Set before makePlayer, so that the player built there gets stepped engines.
    Player::engineFactory = steppedEngines(output);
    editEnabled = true;
    makePlayer();
}

void TestPlayerMenus::makePlayer()
{
    player = new Player(nullptr);
    player->init();
    // With this timer stopped, its periodic work cannot run between a test's steps.
    // playNowWhileATrackPlays counts on that when it sets playedTicks to a value right at the
    // limit.
    player->playTimer->stop();
    player->resize(500, 900);
    player->show();
    // The lists need their final layout first, because clicks are aimed at positions computed from
    // visible cells.
    QVERIFY(QTest::qWaitForWindowExposed(player));
    MusicInfoPayload payload;
    const auto add = [&payload](const QString &title, int id, const QString &path) {
        TrackItem track;
        track.title = title;
        track.filePath = path;
        track.length = QStringLiteral("0:04");
        track.trackId = id;
        payload.append(track);
    };
    // The first track queued moves on into the empty line, so five are added and four stay. The
    // tests address those by row: 0 Milonga, 1 Vals, 2 Outside, 3 the stop marker. An id of -1
    // marks a file outside the library.
    add(QStringLiteral("Line"), -1, lineFile);
    add(QStringLiteral("Milonga"), 11, files.filePath(QStringLiteral("11.wav")));
    add(QStringLiteral("Vals"), 12, files.filePath(QStringLiteral("12.wav")));
    add(QStringLiteral("Outside"), -1, outsideFile);
    add(QStringLiteral("-- Stop here --"), NTableWidget::StopMarkerId, QString());
    player->queueTrack(payload.toBytes());
    // A failure here leaves makePlayer but not the test calling it, so later row checks may fail
    // as a consequence.
    QCOMPARE(player->twQueued->rowCount(), 4);
}

void TestPlayerMenus::cleanup()
{
    // The runner installed by rightClick refers to a local list of that call and must not serve a
    // later menu. The one put back opens the menu for real.
    Player::menuRunner = [](QMenu *menu, const QPoint &at) { return menu->exec(at); };
    // The player works on the library's database, so it goes before the library does.
    delete player;
    player = nullptr;
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    library.reset();
}

// Appends copies of queue rows 0 and 1 in that order, so Vals ends up in the history's last row
// and Milonga in the one above it. The queue must still hold its starting rows.
void TestPlayerMenus::fillHistory()
{
    for (int row : {0, 1}) {
        QList<QTableWidgetItem *> items;
        QVERIFY(player->twQueued->copyRowItems(row, items) > 0);
        player->twDone->addRow(items);
    }
}

NTableWidget *TestPlayerMenus::table(const QString &name) const
{
    return player->findChild<NTableWidget *>(name);
}

QPoint TestPlayerMenus::cellCentre(const NTableWidget *list, int row) const
{
    // Two pixels above the lower edge of the viewport. This lies below the rows only while they do
    // not fill the list, which the tall window and the short queue ensure.
    if (row < 0)
        return QPoint(20, list->viewport()->height() - 2);
    // In viewport coordinates, as both the context menu event and the drop in undoAfterPlayNow
    // need it.
    return list->visualRect(list->model()->index(row, NTableWidget::TitleColumn)).center();
}

QStringList TestPlayerMenus::rightClick(NTableWidget *list, int row, const QString &entry)
{
    QStringList offered;
    // Takes the place of QMenu::exec, so no menu opens and nothing blocks. Like exec it returns
    // the chosen action, or null when none was picked.
    Player::menuRunner = [&offered, entry](QMenu *menu, const QPoint &) -> QAction * {
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            // A separator would show up here as an empty text, so the lists expected in
            // entries_data also say that there is none.
            offered << action->text();
            // The text has to match exactly. An entry that is not offered chooses nothing and
            // raises no error here; the caller notices by the missing effect.
            if (action->text() == entry)
                chosen = action;
        }
        return chosen;
    };
    const QPoint at = cellCentre(list, row);
    // No mouse press comes before this event, so a change of selection is the work of the menu
    // handling and not of Qt's own click handling.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    // Delivered synchronously: the runner has filled the list of entries by the time this returns.
    QApplication::sendEvent(list->viewport(), &click);
    return offered;
}

// Callers compare the result with ascending lists, so the order of the rows counts as well as the
// rows themselves.
QList<int> TestPlayerMenus::selectedRows(const NTableWidget *list) const
{
    QList<int> rows;
    list->collectSelectedRows(list->selectedItems(), rows, 1);
    return rows;
}

void TestPlayerMenus::selectRows(NTableWidget *list, const QList<int> &rows)
{
    // Select without Clear adds each row to what is already selected, so {0, 3} ends with both
    // rows selected. Calling selectRow in turn could leave just the last one.
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// ---- What the menus offer ------------------------------------------------------------

void TestPlayerMenus::entries_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("withHistory");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("clickedRow");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QStringList>("expected");
    // Compared for the queue alone; the rows for the other lists leave it empty.
    QTest::addColumn<QList<int>>("selectedAfter");

    const QString remove = QStringLiteral("Remove from Queue");
    const QString archiv = QStringLiteral("Add to Archiv");
    const QString save = QStringLiteral("Save to Playlist");
    const QString quick = QStringLiteral("Add to Quick Collection");
    const QString exportMusic = QStringLiteral("Export Music+Playlist");
    const QString playNow = QStringLiteral("Play now");
    const QString properties = QStringLiteral("Properties");
    const QString show = QStringLiteral("Show in Filesystem");
    const QString again = QStringLiteral("Queue again");
    using Rows = QList<int>;

    // The archive entry is missing although editing is unlocked, since both tracks are in the
    // library already.
    QTest::newRow("queue: two library tracks") << "twQueued" << false << Rows{0, 1} << 1 << true
                                               << QStringList{remove, save, exportMusic, quick} << Rows{0, 1};
    QTest::newRow("queue: with an outside file, unlocked")
        << "twQueued" << false << Rows{1, 2} << 2 << true << QStringList{remove, archiv, save, exportMusic, quick} << Rows{1, 2};
    QTest::newRow("queue: with an outside file, locked")
        << "twQueued" << false << Rows{1, 2} << 2 << false << QStringList{remove, save, exportMusic, quick} << Rows{1, 2};
    // The stop marker has no library id, so it brings up the archive entry just as an outside file
    // does.
    QTest::newRow("queue: with the stop marker, unlocked")
        << "twQueued" << false << Rows{0, 3} << 3 << true << QStringList{remove, archiv, save, exportMusic, quick} << Rows{0, 3};
    // A single row adds the three entries that need one definite track. Nothing was selected
    // before, so the click itself selects row 0.
    QTest::newRow("queue: one library track")
        << "twQueued" << false << Rows{} << 0 << true
        << QStringList{remove, save, exportMusic, quick, playNow, properties, show} << Rows{0};
    // Rows 0 and 1 are dropped from the selection and row 2 takes their place, so the menu acts on
    // the clicked row. As that is the outside file, the archive entry is there.
    QTest::newRow("queue: an unselected row clicked")
        << "twQueued" << false << Rows{0, 1} << 2 << true
        << QStringList{remove, archiv, save, exportMusic, quick, playNow, properties, show} << Rows{2};
    QTest::newRow("queue: below the rows, nothing selected")
        << "twQueued" << false << Rows{} << -1 << true << QStringList{} << Rows{};
    // A click on empty space keeps the selection, and the menu is offered for it.
    QTest::newRow("queue: below the rows, rows selected")
        << "twQueued" << false << Rows{0, 1} << -1 << true << QStringList{remove, save, exportMusic, quick} << Rows{0, 1};
    QTest::newRow("history: empty") << "twDone" << false << Rows{} << 0 << true << QStringList{} << Rows{};
    // Unlike the queue, the history offers the archive entry for library tracks too, and places it
    // after the export. Only the lock takes it away, as the next row shows.
    QTest::newRow("history: two rows, unlocked")
        << "twDone" << true << Rows{} << -2 << true << QStringList{again, save, exportMusic, archiv, quick} << Rows{};
    QTest::newRow("history: one row, locked")
        << "twDone" << true << Rows{} << -3 << false << QStringList{again, save, exportMusic, quick, properties, show} << Rows{};
    QTest::newRow("play line") << "twPlay" << false << Rows{} << 0 << false << QStringList{properties, show}
                               << Rows{};
}

// The history's rows grow from the bottom: -2 and -3 name the last and the
// row before it, and "two rows" selects both.
void TestPlayerMenus::entries()
{
    QFETCH(QString, list);
    QFETCH(bool, withHistory);
    QFETCH(QList<int>, selected);
    QFETCH(int, clickedRow);
    QFETCH(bool, unlocked);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, selectedAfter);
    NTableWidget *clicked = table(list);
    if (withHistory)
        fillHistory();
    // Read after fillHistory, because the placeholders -2 and -3 are resolved against the filled
    // table.
    const int last = clicked->rowCount() - 1;
    if (clickedRow == -2) {
        selected = {last - 1, last};
        clickedRow = last;
    } else if (clickedRow == -3) {
        clickedRow = last - 1;
    }
    selectRows(clicked, selected);
    // Makes sure the starting selection took hold, so that a wrong selection afterwards can be put
    // down to the click. The history case with two selected rows is left out.
    if (list == QLatin1String("twQueued") || selected.isEmpty())
        QCOMPARE(selectedRows(clicked), selected);
    // Set before the click, since the entries offered depend on it.
    editEnabled = unlocked;
    QCOMPARE(rightClick(clicked, clickedRow), expected);
    if (list == QLatin1String("twQueued"))
        QCOMPARE(selectedRows(clicked), selectedAfter);
}

// With another row selected the history keeps it; Properties shows the track
// under the click.
void TestPlayerMenus::historyPropertiesShowTheClickedRow()
{
    fillHistory();
    auto *popup = new TrackPropertyDlg(player);
    TrackPropertyDlg::setProgramPopup(popup);
    const int last = player->twDone->rowCount() - 1;
    // Selects Vals while the click goes to Milonga above it. The title shown then tells whether
    // the clicked or the selected row was used.
    player->twDone->selectRow(last);
    // Seven entries: the six of the locked single-row case plus the archive entry, as editing is
    // unlocked here.
    QCOMPARE(rightClick(player->twDone, last - 1, QStringLiteral("Properties")).size(), 7);
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("label_title"))->text(), QStringLiteral("Title:\t Milonga"));
    QCOMPARE(selectedRows(player->twDone), QList<int>{last});
    // The popup is a child of the player and is destroyed with it in cleanup, so the static
    // pointer is cleared first.
    TrackPropertyDlg::setProgramPopup(nullptr);
}

// ---- Play now -----------------------------------------------------------------------

void TestPlayerMenus::playNowWhileATrackPlays_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("toHistory");
    // The two rows straddle the limit: 150 ticks are still too few for the history, 151 are
    // enough.
    QTest::newRow("played long enough") << 151 << true;
    QTest::newRow("only started") << 150 << false;
}

// The track that played goes to the history but is not counted in the
// library; queue row 3 plays.
void TestPlayerMenus::playNowWhileATrackPlays()
{
    QFETCH(int, ticks);
    QFETCH(bool, toHistory);
    player->on_pbPlay_clicked();
    QTRY_VERIFY(player->isPlaying());
    // Written directly, so the test need not play for that long.
    player->playedTicks = quint32(ticks);
    QSignalSpy counted(player, &Player::signal_dbHistoryChanged);

    rightClick(player->twQueued, 2, QStringLiteral("Play now"));
    // The old track has already stopped when rightClick returns, as playNowOfAFileThatDoesNotOpen
    // checks, so this waits for the new one.
    QTRY_VERIFY(player->isPlaying());
    QCOMPARE(player->currentSlot->path, outsideFile);
    QCOMPARE(player->twPlay->filePathAt(0), outsideFile);
    QCOMPARE(player->twQueued->rowCount(), 3);
    // The marker moved up from row 3 to row 2 when the outside file left the queue.
    QCOMPARE(player->twQueued->trackIdAt(2), int(NTableWidget::StopMarkerId));
    QCOMPARE(player->twDone->playedCount, toHistory ? 1 : 0);
    if (toHistory)
        QCOMPARE(player->twDone->filePathAt(player->twDone->rowCount() - 1), lineFile);
    // Stays at zero even in the case where the track enters the history.
    QCOMPARE(counted.size(), 0);
    // Stored at once with the track now in the line first: a crash during
    // it brings it back.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue")).toString(),
             QStringLiteral("-1,11,12,-2"));
}

void TestPlayerMenus::playNowWithoutSoundOutputKeepsTheQueue()
{
    delete player;
    // The first player's stored queue would otherwise be there for the second one, whose
    // makePlayer expects exactly four rows.
    TestLibrary::run(QStringLiteral("DELETE FROM currqueue"));
    // A null engine stands for a sound output that cannot be set up. It has to be in place before
    // the new player is built.
    Player::engineFactory = [](const QString &) { return std::shared_ptr<SoundEngine>(); };
    makePlayer();
    // Must exist before the click: the warning is modal and would hold up rightClick until someone
    // answers it.
    const ModalAnswer warning(QMessageBox::Ok);
    rightClick(player->twQueued, 0, QStringLiteral("Play now"));
    QCOMPARE(warning.text, QStringLiteral("The audio interface is not set up correctly\nPlease check your configuration"));
    // Nothing may have moved: the chosen track is still queued and the line keeps its own.
    QCOMPARE(player->twQueued->rowCount(), 4);
    QCOMPARE(player->twPlay->filePathAt(0), lineFile);
}

void TestPlayerMenus::undoAfterPlayNow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("stored");
    // The stored queue starts with the track playing in the line.
    QTest::newRow("a row below the drop") << 3 << "Milonga,Vals,-- Stop here --" << "-1,11,12,-2";
    // The queue is Milonga, X, Vals, Outside, marker. Playing row 0 shifts X from row 1 to row 0,
    // and undo still has to find it there. What remains is stored as 11 for the line, then 12, -1
    // and -2.
    QTest::newRow("a row above the drop") << 0 << "Vals,Outside,-- Stop here --" << "11,12,-1,-2";
    // Nothing of the drop is left to take back: Ctrl+Z takes back the change
    // before it, the tracks queued at the start.
    QTest::newRow("the dropped row") << 1 << "" << "13";
}

// X dropped at row 1, then "Play now" on a row; Ctrl+Z takes back the drop
// of X and nothing else, and the stored queue follows.
void TestPlayerMenus::undoAfterPlayNow()
{
    QFETCH(int, row);
    QFETCH(QString, after);
    QFETCH(QString, stored);
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, filepath) VALUES (13, 'X', ?)"),
                     {files.filePath(QStringLiteral("13.wav"))});
    writeToneWav(files.filePath(QStringLiteral("13.wav")), 4000);
    MusicInfoPayload payload;
    TrackItem x;
    x.title = QStringLiteral("X");
    x.filePath = files.filePath(QStringLiteral("13.wav"));
    x.trackId = 13;
    payload.append(x);
    QMimeData mime;
    mime.setData(MusicInfoPayload::mimeType, payload.toBytes());
    const QPoint at = cellCentre(player->twQueued, 1);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Called directly with the position, without a simulated drag. Row 1 is the target, so X lands
    // between Milonga and Vals.
    player->twQueued->handleDrop(&drop, at);
    QCOMPARE(player->twQueued->item(1, NTableWidget::TitleColumn)->text(), QStringLiteral("X"));

    rightClick(player->twQueued, row, QStringLiteral("Play now"));
    QTRY_VERIFY(player->isPlaying());
    // Playing a row is not itself a step to undo: the track taken into the line does not come back
    // to the queue.
    QTest::keyClick(player->twQueued, Qt::Key_Z, Qt::ControlModifier);
    QStringList titles;
    for (int queued = 0; queued < player->twQueued->rowCount(); ++queued)
        titles << player->twQueued->item(queued, NTableWidget::TitleColumn)->text();
    QCOMPARE(titles.join(QLatin1Char(',')), after);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT content FROM currqueue")).toString(), stored);
}

// The chosen track does not open: the track that played has stopped, the
// file is named once, and the player waits in its error state with the
// track in the line, as after any failed start.
void TestPlayerMenus::playNowOfAFileThatDoesNotOpen()
{
    const QString broken = files.filePath(QStringLiteral("12.wav"));
    // Removed after the track was queued, so the failure comes when the sound is opened and not
    // when the row is added.
    QVERIFY(QFile::remove(broken));
    player->on_pbPlay_clicked();
    QTRY_VERIFY(player->isPlaying());
    rightClick(player->twQueued, 1, QStringLiteral("Play now"));
    // Checked without waiting, because the old track stops during the click. The error state is
    // awaited, as the new start fails later.
    QVERIFY(!player->isPlaying());
    QTRY_COMPARE(player->playbackState(), int(STATE_ERROR));
    QCOMPARE(player->twPlay->filePathAt(0), broken);
    QCOMPARE(player->twQueued->rowCount(), 3);
    // A second box would mean that the same failed start was reported twice.
    QCOMPARE(player->findChildren<FlashMessageBox *>().size(), 1);
}

// ---- Properties and Show in Filesystem -----------------------------------------------

void TestPlayerMenus::trackNotInTheLibrary_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("idText");
    QTest::addColumn<QList<int>>("shownInTree");
    // Row 0 keeps id 11 after the test has deleted that track, so the id is still passed on to the
    // navigator.
    QTest::newRow("deleted from the library") << 0 << QString() << QList<int>{11};
    QTest::newRow("file outside the library") << 2 << QString() << QList<int>{};
    QTest::newRow("stop marker") << 3 << QString() << QList<int>{};
    // Vals is still in the library and the text begins with its id, so reading just the leading
    // digits would find a track. The cell counts as holding no id at all.
    QTest::newRow("id cell holding text") << 1 << "12 OR 1=1" << QList<int>{};
}

// Properties tells the DJ. Show in Filesystem leaves a track deleted
// meanwhile to the navigator, which tells the DJ itself, and has nothing to
// show for the others.
void TestPlayerMenus::trackNotInTheLibrary()
{
    QFETCH(int, row);
    QFETCH(QString, idText);
    QFETCH(QList<int>, shownInTree);
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id = 11"));
    if (!idText.isEmpty())
        player->twQueued->item(row, NTableWidget::IdColumn)->setText(idText);
    auto *popup = new TrackPropertyDlg(player);
    TrackPropertyDlg::setProgramPopup(popup);
    QSignalSpy shown(player, &Player::signal_showTrackInTree);
    {
        // The scope limits the answering to Properties; the later Show in Filesystem is expected
        // to open no box.
        const ModalAnswer information(QMessageBox::Ok);
        rightClick(player->twQueued, row, QStringLiteral("Properties"));
        QCOMPARE(information.title, QStringLiteral("Show track properties"));
        QCOMPARE(information.text, QStringLiteral("Track not found in database , deleted?"));
    }
    QVERIFY(popup->isHidden());
    rightClick(player->twQueued, row, QStringLiteral("Show in Filesystem"));
    QList<int> ids;
    for (const QList<QVariant> &arguments : std::as_const(shown))
        ids << arguments.first().toInt();
    // Comparing the whole list also proves that the signal came no more than once.
    QCOMPARE(ids, shownInTree);
    TrackPropertyDlg::setProgramPopup(nullptr);
}

// ---- The entries that act on rows ------------------------------------------------------

void TestPlayerMenus::collectSaveExportAndRemove()
{
    NTableWidget *queue = player->twQueued;
    // Milonga and the stop marker stay selected through all the steps below, since a click on a
    // selected row keeps the selection. The marker has neither record nor file, so each entry must
    // yield Milonga alone.
    selectRows(queue, {0, 3});
    QSignalSpy collected(player, &Player::signal_addToQuickCollection);
    rightClick(queue, 0, QStringLiteral("Add to Quick Collection"));
    QCOMPARE(collected.size(), 1);
    const auto records = collected.first().first().value<QList<QSqlRecord>>();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value(QStringLiteral("title")).toString(), QStringLiteral("Milonga"));

    const QString playlist = files.filePath(QStringLiteral("Tanda.m3u"));
    QSignalSpy saved(queue, &NTableWidget::signal_playlistSaved);
    {
        const ModalAnswer answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            // Returning false tells the helper that this window was not the one to answer.
            if (!dialog)
                return false;
            ModalAnswer::chooseFile(dialog, playlist);
            // QFileDialog declares accept as protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
            return true;
        });
        rightClick(queue, 3, QStringLiteral("Save to Playlist"));
    }
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().at(1).toString(), playlist);
    QFile written(playlist);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // One path and one line end: the marker leaves no line in the playlist.
    QCOMPARE(written.readAll(), (files.filePath(QStringLiteral("11.wav")) + QLatin1Char('\n')).toUtf8());

    const QTemporaryDir stick;
    DExportMusic::setFolderChooser([&stick](QWidget *, const QString &, const QString &) { return stick.path(); });
    rightClick(queue, 0, QStringLiteral("Export Music+Playlist"));
    // The chooser refers to the local folder, so it is taken out before that goes away.
    DExportMusic::setFolderChooser(nullptr);
    QVERIFY(QFile::exists(stick.filePath(QStringLiteral("11.wav"))));
    QVERIFY(QFile::exists(stick.filePath(QStringLiteral("export.m3u"))));

    // Both selected rows go, not just the clicked one, which leaves Vals (12) and the outside file
    // (-1).
    rightClick(queue, 0, QStringLiteral("Remove from Queue"));
    QCOMPARE(queue->rowCount(), 2);
    QCOMPARE(queue->trackIdAt(0), 12);
    QCOMPARE(queue->trackIdAt(1), -1);
    // One undo has to bring back both rows, as they were removed in one action.
    player->undo_clicked();
    QCOMPARE(queue->rowCount(), 4);
}

QTEST_MAIN(TestPlayerMenus)
#include "tst_playermenus.moc"
