#include "mainwindowfixture.h"
#include "modalanswer.h"
#include "realpointer.h"
#include "tonewav.h"

#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/trackrecord.h"
#include "player/playstate.h"
#include "frame/doctitlebar.h"
#include "library/librarytables.h"
#include "library/trackcolumntable.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"
#include "views/quickquerytablewidget.h"
#include "views/quickqueryview.h"
#include "browser/cortinabutton.h"
#include "browser/cortinadlg.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "player/ntablewidget.h"
#include "player/playtabline.h"
#include "player/player.h"

#include <QCursor>
#include <QProcess>
#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QScrollBar>
#include <QSplitter>
#include <QScreen>
#include <QSplashScreen>
#include <QImage>
#include <QScopeGuard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <signal.h>

namespace {

// A track of the library with a real file of the given length.
int addTrack(const QTemporaryDir &music, const QString &title, int ms = 2000)
{
    const QString path = writeToneWav(music.filePath(title + QStringLiteral(".wav")), ms);
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, artist, songlen, filepath) VALUES (?, 'Orquesta', ?, ?)"));
    insert.addBindValue(title);
    insert.addBindValue(ms / 1000);
    insert.addBindValue(path);
    return insert.exec() ? insert.lastInsertId().toInt() : -1;
}

void addCortina(const QString &name, int trackId)
{
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO cortinas (name, dbid, songlen, filepath) "
                                  "SELECT ?, id, songlen, filepath FROM tracks WHERE id = ?"));
    insert.addBindValue(name);
    insert.addBindValue(trackId);
    QVERIFY(insert.exec());
}

QByteArray payloadOf(const QList<int> &ids)
{
    MusicInfoPayload payload;
    for (const int id : ids) {
        QSqlRecord record;
        TrackRecord::readById(id, record);
        payload.append(TrackRecord::toTrack(record));
    }
    return payload.toBytes();
}

QList<int> queuedIds(const Player *player)
{
    QList<int> ids;
    for (int row = 0; row < player->twQueued->rowCount(); ++row)
        ids.append(player->twQueued->trackIdAt(row));
    return ids;
}

int tracksInPlayer(const Player *player)
{
    return (player->twPlay->isEmpty() ? 0 : 1) + player->twQueued->rowCount();
}

// Watches for drags started by widgets of the window and ends each at once,
// counting them: a drag left running would take the next click as its drop.
class DragWatch
{
public:
    explicit DragWatch(QWidget *window)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, window] {
            if (!window->findChildren<QDrag *>().isEmpty()) {
                ++started;
                QDrag::cancel();
            }
        });
        timer.start();
    }

    int started = 0;

private:
    QTimer timer;
};

// The window manager's answers can take seconds on a busy machine.
constexpr int windowManagerMs = 30000;

// A window manager has taken over the screen once it owns the screen's
// manager selection; windows shown from then on are its own.
bool windowManagerHoldsTheScreen()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *connection = x11->connection();
    const char name[] = "WM_S0";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool held = owner && owner->owner != XCB_NONE;
    free(owner);
    free(atom);
    return held;
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// As the title bar's button does: the window manager maximises the window
// on its own and tells the program afterwards.
void maximiseFromTheWindowManager(const QWidget *window)
{
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atomNamed(connection, "_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = atomNamed(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[2] = atomNamed(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[3] = 2; // asked for by the user's own tool
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

// The docked panels reach the window's right and bottom edges: the layout
// has followed the window's size.
bool panelsFillTheWindow(const QMainWindow *window)
{
    QRect panels;
    for (const QDockWidget *panel : window->findChildren<QDockWidget *>()) {
        if (panel->isVisible() && !panel->isFloating())
            panels |= panel->geometry();
    }
    return panels.right() >= window->width() - 10 && panels.bottom() >= window->height() - 10;
}

} // namespace

// The DJ's evening on the whole window, on a real X display: the pointer
// moves, clicks and drags as a mouse does.
class TestEveningWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void cortinaClicksQueueAndPassingPointerDragsNothing();
    void lineTrackComesBackAfterRestart_data();
    void lineTrackComesBackAfterRestart();
    void firstDroppedTrackGoesIntoTheEmptyLine_data();
    void firstDroppedTrackGoesIntoTheEmptyLine();
    void listsFollowAFolderDeletedFromTheLibrary_data();
    void listsFollowAFolderDeletedFromTheLibrary();
    void quickSearchTitleBarCountsTheResults();
    void playlistSaveStartsInThePlaylistsFolder();
    void maximisedStartFillsTheScreen_data();
    void maximisedStartFillsTheScreen();
    void importTopFolderListsTheTracksBelowIt_data();
    void importTopFolderListsTheTracksBelowIt();
    void playerSplitterMovesBothWaysAfterARestart();

private:
    // The window manager, as on the DJ's desktop: it maximises the window.
    QProcess windowManager;
    std::unique_ptr<MainWindowFixture> fixture;
    std::unique_ptr<QTemporaryDir> music;
};

void TestEveningWindow::initTestCase()
{
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(windowManager.waitForStarted(), "openbox is needed: scripts/install-deps.sh installs it");
    // A window shown before the manager took over the screen would stay
    // unmanaged.
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerHoldsTheScreen(), windowManagerMs);
}

void TestEveningWindow::cleanupTestCase()
{
    windowManager.terminate();
    windowManager.waitForFinished();
}

void TestEveningWindow::init()
{
    music = std::make_unique<QTemporaryDir>();
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->start());
}

void TestEveningWindow::cleanup()
{
    fixture.reset();
    music.reset();
}

void TestEveningWindow::cortinaClicksQueueAndPassingPointerDragsNothing()
{
    Corvessa *window = fixture->window();
    const QStringList names{"Uno", "Dos", "Tres"};
    for (const QString &name : names)
        addCortina(name, addTrack(*music, name));
    window->cortinaPanel->reloadButtons();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QList<CortinaButton *> buttons = window->cortinaPanel->buttons();
    QCOMPARE(buttons.size(), 3);
    Player *player = window->player;

    DragWatch drags(window);
    // The pointer crosses every button with no button held.
    for (CortinaButton *button : buttons) {
        for (int x = 2; x < button->width(); x += 7) {
            QCursor::setPos(button->mapToGlobal(QPoint(x, button->height() / 2)));
            QTest::qWait(5);
        }
    }
    QTest::qWait(50);
    QCOMPARE(drags.started, 0);

    // Two clicks on each: each queues its cortina.
    for (CortinaButton *button : buttons) {
        for (int click = 0; click < 2; ++click) {
            const int before = tracksInPlayer(player);
            QCursor::setPos(button->mapToGlobal(button->rect().center()));
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            QTRY_COMPARE(tracksInPlayer(player), before + 1);
        }
    }
    QCOMPARE(drags.started, 0);
    QCOMPARE(player->twPlay->filePathAt(0), buttons.first()->filePath);
    QCOMPARE(player->twQueued->filePathAt(4), buttons.last()->filePath);
    QCOMPARE(player->twQueued->item(4, NTableWidget::TitleColumn)->text(), QStringLiteral("Tres"));

    // A press moved past the threshold with the left button held still drags.
    CortinaButton *first = buttons.first();
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(first, QPoint(20, 8));
    QTRY_COMPARE(drags.started, 1);
    QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
}

void TestEveningWindow::lineTrackComesBackAfterRestart_data()
{
    QTest::addColumn<bool>("playing");
    QTest::newRow("playing at the quit") << true;
    QTest::newRow("stopped in the line") << false;
}

// The DJ quits with a track in the line that has not played to its end: the
// next start has it at the head of the queue, before the rest.
void TestEveningWindow::lineTrackComesBackAfterRestart()
{
    QFETCH(bool, playing);
    Corvessa *window = fixture->window();
    const QList<int> ids{addTrack(*music, "Uno", 20000), addTrack(*music, "Dos"), addTrack(*music, "Tres")};
    Player *player = window->player;
    player->queueTrack(payloadOf(ids));
    QCOMPARE(player->twPlay->trackIdAt(0), ids[0]);
    if (playing) {
        player->on_pbPlay_clicked();
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    }
    {
        const ModalAnswer yes(QMessageBox::Yes);
        QVERIFY(window->close());
    }
    fixture->stop();

    QVERIFY(fixture->start());
    QCOMPARE(queuedIds(fixture->window()->player), ids);

    // Taken off the line, it stays off.
    player = fixture->window()->player;
    player->putNextTrack(0);
    QCOMPARE(player->twPlay->trackIdAt(0), ids[0]);
    player->twPlay->selectRow(0);
    player->twPlay->deleteSelectedItems(player->twPlay);
    fixture->stop();
    QVERIFY(fixture->start());
    QCOMPARE(queuedIds(fixture->window()->player), ids.mid(1));
}

void TestEveningWindow::firstDroppedTrackGoesIntoTheEmptyLine_data()
{
    QTest::addColumn<bool>("files");
    QTest::newRow("rows of the archive") << false;
    QTest::newRow("files of a file manager") << true;
}

// Three tracks dropped on the queue of an empty player: the first waits in
// the line for Play, two are queued, and one undo takes those two back.
void TestEveningWindow::firstDroppedTrackGoesIntoTheEmptyLine()
{
    QFETCH(bool, files);
    Corvessa *window = fixture->window();
    // In the same order by id and by title, whichever the archive sorts by.
    const QList<int> ids{addTrack(*music, "Alba"), addTrack(*music, "Brisa"), addTrack(*music, "Cielo")};
    QList<QString> paths;
    for (const int id : ids) {
        QSqlRecord record;
        QVERIFY(TrackRecord::readById(id, record));
        paths.append(TrackRecord::toTrack(record).filePath);
    }
    Player *player = window->player;
    NTableWidget *queue = player->twQueued;
    const auto dropOnQueue = [queue](const QMimeData *mime) {
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(queue->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(queue->viewport(), &drop);
        return drop.isAccepted();
    };
    if (files) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(paths[2])});
        QVERIFY(dropOnQueue(&mime));
    } else {
        QueryTableWidget *archive = window->archiveView->table();
        window->archiveView->refresh();
        for (int row = 0; row < 3; ++row)
            archive->setRowSelected(row, true);
        QueryTableWidget::setDragRunner([&dropOnQueue](QDrag *drag) {
            return dropOnQueue(drag->mimeData()) ? Qt::MoveAction : Qt::IgnoreAction;
        });
        const int dragged = archive->startTrackDrag(archive->visualItemRect(archive->item(0, 2)).center());
        QueryTableWidget::setDragRunner({});
        QCOMPARE(dragged, 3);
    }
    QCOMPARE(player->twPlay->filePathAt(0), paths[0]);
    QCOMPARE(queue->rowCount(), 2);
    QCOMPARE(queue->filePathAt(0), paths[1]);
    QCOMPARE(queue->filePathAt(1), paths[2]);
    QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
    QVERIFY(!player->isPlaying());

    queue->Undo();
    QCOMPARE(queue->rowCount(), 0);
    QCOMPARE(player->twPlay->filePathAt(0), paths[0]);

    // Play starts the line's track.
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(player->twPlay->filePathAt(0), paths[0]);
}

// "Delete from Database" on a folder of 4 of 45 tracks: the archive counts
// 41 at once and shows no row of a track that is gone.
void TestEveningWindow::listsFollowAFolderDeletedFromTheLibrary_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("open list") << false;
    // A locked list keeps its rows through library changes, not those of
    // tracks that have left the library.
    QTest::newRow("list locked from its title bar") << true;
}

void TestEveningWindow::listsFollowAFolderDeletedFromTheLibrary()
{
    QFETCH(bool, locked);
    Corvessa *window = fixture->window();
    const auto addInFolder = [](const QString &folder, int number) {
        QSqlQuery insert(databaseConnection);
        insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, path) VALUES (?, ?, ?)"));
        insert.addBindValue(QStringLiteral("%1 %2").arg(folder.section('/', -1)).arg(number));
        insert.addBindValue(QStringLiteral("%1/%2.mp3").arg(folder).arg(number));
        insert.addBindValue(folder);
        QVERIFY(insert.exec());
    };
    for (int i = 0; i < 41; ++i)
        addInFolder(QStringLiteral("/music/kept"), i);
    for (int i = 0; i < 4; ++i)
        addInFolder(QStringLiteral("/music/gone"), i);
    window->musicTree->reloadFileSystem();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->archiveView->refresh();
    QueryTableWidget *archive = window->archiveView->table();
    QCOMPARE(archive->totalRows, 45);
    QVERIFY(window->archiveView->windowTitle().contains(QStringLiteral(" 45 ")));
    // The last page, the gone tracks on it.
    QScrollBar *paging = window->archiveView->vScBar;
    paging->setValue(paging->maximum());
    QCOMPARE(archive->firstRow, 45 - archive->visibleRowCount());
    if (locked) {
        auto *lock = window->archiveView->titleBarWidget()->findChild<QPushButton *>(QStringLiteral("pbLock"));
        QVERIFY(lock && lock->isVisible());
        QTest::mouseClick(lock, Qt::LeftButton);
        QVERIFY(!window->archiveView->isInternalUpdateEnabled());
    }

    auto *tree = window->musicTree->findChild<TreeWidget *>();
    QVERIFY(tree);
    QTreeWidgetItem *gone = nullptr;
    for (QTreeWidgetItemIterator it(tree->branch(TreeWidget::Filesystem)); *it && !gone; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == QStringLiteral("/music/gone"))
            gone = *it;
    }
    QVERIFY(gone);
    editEnabled = true;
    {
        const ModalAnswer yes(QMessageBox::Yes);
        window->musicTree->runMenuCode(gone, MusicTree::DeleteFromLibrary);
    }
    QCOMPARE(archive->totalRows, 41);
    QVERIFY2(window->archiveView->windowTitle().contains(QStringLiteral(" 41 ")),
             qPrintable(window->archiveView->windowTitle()));
    QCOMPARE(paging->maximum(), 41 - archive->visibleRowCount());
    QVERIFY(archive->firstRow <= paging->maximum());
    for (int row = 0; row < archive->visibleRowCount(); ++row) {
        const QTableWidgetItem *title = archive->item(row, TrackField::Title);
        QVERIFY2(title && !title->text().isEmpty(), qPrintable(QString::number(row)));
        QVERIFY(!title->text().startsWith(QStringLiteral("gone")));
    }
}

// The caption the DJ sees is the dock's own title bar.
void TestEveningWindow::quickSearchTitleBarCountsTheResults()
{
    Corvessa *window = fixture->window();
    for (const QString &title : {QStringLiteral("Blue"), QStringLiteral("Moon"), QStringLiteral("Blue Moon")})
        fixture->addTrack(title);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (!window->quickQueryView->isVisible())
        window->toggleQuickSearch();
    QuickQueryTableWidget *table = window->quickQueryView->table();
    QLineEdit *title = table->searchEdit(TrackField::Title);
    QVERIFY(title);
    title->setText(QStringLiteral("moon"));
    emit title->editingFinished();
    auto *caption = window->quickQueryView->titleBarWidget()->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("Quick Search - 2 Results"));
    fixture->addTrack(QStringLiteral("Full Moon"));
    window->updatAllViews();
    QCOMPARE(caption->text(), QStringLiteral("Quick Search - 3 Results"));
}

// On the first evening the playlists folder does not exist yet: the save
// dialog still starts there, not in the program's folder.
void TestEveningWindow::playlistSaveStartsInThePlaylistsFolder()
{
    Corvessa *window = fixture->window();
    const QString previous = playlistsDirectory;
    playlistsDirectory = music->filePath(QStringLiteral("playlists"));
    window->player->queueTrack(payloadOf({addTrack(*music, "Uno"), addTrack(*music, "Dos")}));
    NTableWidget *queue = window->player->twQueued;
    queue->selectRow(0);
    QString shownFolder;
    {
        const ModalAnswer look([&shownFolder](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
            return true;
        });
        queue->saveSelectionAsPlaylist(queue->visualItemRect(queue->item(0, NTableWidget::TitleColumn)).center());
    }
    playlistsDirectory = previous;
    QCOMPARE(shownFolder, music->filePath(QStringLiteral("playlists")));
}

void TestEveningWindow::maximisedStartFillsTheScreen_data()
{
    QTest::addColumn<bool>("fromTitleBar");
    QTest::addColumn<bool>("lateWindowManager");
    QTest::newRow("window manager answers at once") << false << false;
    // As on a busy machine: the window manager maximises the window only
    // after the window has waited long for its size.
    QTest::newRow("window manager answers late") << false << true;
    QTest::newRow("maximised from the title bar") << true << false;
}

// The window was left maximised: the next start fills the screen with the
// panels, not only the normal size with the rest of the window black, and
// brings the panels back as they were.
void TestEveningWindow::maximisedStartFillsTheScreen()
{
    QFETCH(bool, fromTitleBar);
    QFETCH(bool, lateWindowManager);
    Corvessa *window = fixture->window();
    if (fromTitleBar) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, windowManagerMs));
        maximiseFromTheWindowManager(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->isMaximized(), windowManagerMs);
    } else {
        window->showMaximized();
    }
    const QRect screenArea = window->screen()->availableGeometry();
    QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().size(), screenArea.size(), windowManagerMs);
    QTRY_VERIFY_WITH_TIMEOUT(panelsFillTheWindow(window), windowManagerMs);
    {
        const ModalAnswer yes(QMessageBox::Yes);
        QVERIFY(window->close());
    }
    // As the layout was stored at the quit.
    const QRect playerArea = window->player->geometry();
    fixture->stop();

    const auto resumeWindowManager = qScopeGuard([this] { ::kill(pid_t(windowManager.processId()), SIGCONT); });
    if (lateWindowManager)
        QCOMPARE(::kill(pid_t(windowManager.processId()), SIGSTOP), 0);

    // As main() starts it: the splash screen's messages let the window
    // reach its maximised size while the panels are still being made (on a
    // large library that takes long enough for the window manager).
    {
        QPixmap picture(400, 200);
        picture.fill(Qt::darkBlue);
        QSplashScreen splash(picture);
        splash.show();
        QObject::connect(&splash, &QSplashScreen::messageChanged, [&screenArea] {
            if (mainWindow && mainWindow->isVisible())
                QVERIFY(QTest::qWaitFor([&] { return mainWindow->frameGeometry().size() == screenArea.size(); }));
        });
        splashScreen = &splash;
        const bool started = fixture->start();
        splashScreen = nullptr;
        QVERIFY(started);
    }
    if (lateWindowManager) {
        // Longer than the window lets its size settle before it lays out
        // its panels; the window manager's answer is what it must wait for.
        QTest::qWait(1500);
        ::kill(pid_t(windowManager.processId()), SIGCONT);
    }
    window = fixture->window();
    QVERIFY(QTest::qWaitForWindowExposed(window, windowManagerMs));
    QVERIFY(window->isMaximized());
    QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().size(), screenArea.size(), windowManagerMs);
    // The maximised layout comes back once the window has the screen's size,
    // not squeezed into the normal size and stretched afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(window->player->geometry(), playerArea, windowManagerMs);
    QCOMPARE(window->frameGeometry().size(), screenArea.size());
    QVERIFY(panelsFillTheWindow(window));
    const QRect inside = window->geometry();

    // What the screen shows: the window's right and bottom strips are drawn.
    const QRect strip(inside.width() - 300, inside.height() - 150, 290, 140);
    const QImage shown = window->screen()->grabWindow(0, inside.x() + strip.x(), inside.y() + strip.y(),
                                                      strip.width(), strip.height()).toImage();
    int black = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            black += shown.pixel(x, y) == qRgb(0, 0, 0);
    QVERIFY2(black < shown.width() * shown.height() / 2, qPrintable(QString::number(black)));

    // The normal size is still the one the window had before it was maximised.
    window->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), QSize(1280, 800), windowManagerMs);
}

void TestEveningWindow::importTopFolderListsTheTracksBelowIt_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("neighbour");
    QTest::newRow("plain name") << QStringLiteral("/music/newcomer") << QStringLiteral("/music/newcomer 2");
    QTest::newRow("wildcards and quotes")
        << QStringLiteral("/music/new_comer's 100%") << QStringLiteral("/music/newXcomer's 100% more");
}

// An import of a folder whose tracks lie in two subfolders: the DJ presses
// the import's entry under Imports and sees the tracks of both. A second
// import made a millisecond later, of a folder beside it, has directory
// numbers that overlap the first one's; none of its tracks shows.
void TestEveningWindow::importTopFolderListsTheTracksBelowIt()
{
    QFETCH(QString, folder);
    QFETCH(QString, neighbour);
    Corvessa *window = fixture->window();
    const QString import = importTableName(QStringLiteral("261218200000000"));
    const QString nextImport = importTableName(QStringLiteral("261218200000001"));
    const int base = importBaseNumber(import);
    const auto addDirectory = [](const QString &table, int id, int parent, const QString &path) {
        QSqlQuery create(databaseConnection);
        QVERIFY(create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id integer primary key, dirid integer, "
                                           "pdirid integer, name text)").arg(quotedTableName(table))));
        QSqlQuery insert(databaseConnection);
        insert.prepare(QStringLiteral("INSERT INTO %1 (dirid, pdirid, name) VALUES (?, ?, ?)").arg(quotedTableName(table)));
        insert.addBindValue(id);
        insert.addBindValue(parent);
        insert.addBindValue(path);
        QVERIFY(insert.exec());
    };
    const auto addTracks = [](const QString &directory, int directoryId) {
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
            QSqlQuery insert(databaseConnection);
            insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, path, diridx) VALUES (?, ?, ?, ?)"));
            insert.addBindValue(directory.section(QLatin1Char('/'), -1) + QLatin1Char(' ') + name);
            insert.addBindValue(directory + QLatin1Char('/') + name + QStringLiteral(".mp3"));
            insert.addBindValue(directory);
            insert.addBindValue(directoryId);
            QVERIFY(insert.exec());
        }
    };
    addDirectory(import, base, -1, folder);
    addDirectory(import, base + 1, base, folder + QStringLiteral("/cd1"));
    addDirectory(import, base + 2, base, folder + QStringLiteral("/cd2"));
    addTracks(folder + QStringLiteral("/cd1"), base + 1);
    addTracks(folder + QStringLiteral("/cd2"), base + 2);
    QCOMPARE(importBaseNumber(nextImport), base + 1);
    addDirectory(nextImport, base + 1, -1, neighbour);
    addTracks(neighbour, base + 1);

    window->musicTree->reloadImports();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->showImportsView();
    auto *tree = window->musicTree->findChild<TreeWidget *>();
    QVERIFY(tree);
    const auto entryOf = [tree](const QString &path) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(tree->branch(TreeWidget::Imports)); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() == path)
                return *it;
        }
        return nullptr;
    };
    const auto press = [tree](QTreeWidgetItem *entry) {
        for (QTreeWidgetItem *open = entry->parent(); open; open = open->parent())
            open->setExpanded(true);
        tree->scrollToItem(entry);
        const QPoint at = tree->visualItemRect(entry).center();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    const auto shownTitles = [window] {
        QStringList titles;
        QueryTableWidget *table = window->importsView->table();
        for (int row = 0; row < std::min(table->totalRows, table->rowCount()); ++row)
            titles << table->item(row, TrackField::Title)->text();
        titles.sort();
        return titles;
    };

    QTreeWidgetItem *top = entryOf(folder);
    QVERIFY(top);
    press(top);
    QTRY_VERIFY2(window->importsView->windowTitle().contains(folder.section(QLatin1Char('/'), -1)),
                 qPrintable(window->importsView->windowTitle()));
    QCOMPARE(window->importsView->table()->totalRows, 4);
    QCOMPARE(shownTitles(), QStringList({"cd1 a", "cd1 b", "cd2 a", "cd2 b"}));

    QTreeWidgetItem *firstDisc = entryOf(folder + QStringLiteral("/cd1"));
    QVERIFY(firstDisc);
    press(firstDisc);
    QTRY_COMPARE(window->importsView->table()->totalRows, 2);
    QCOMPARE(shownTitles(), QStringList({"cd1 a", "cd1 b"}));
}

// The DJ's way: the window maximised, the queue long, restarts in between
// that bring the stored layout and splitter back, then the handle between
// the player's lists dragged by the pointer up, down and up again. The
// panels along the bottom must not grow at each start until the player is
// squeezed to its smallest and the queue kept to three to five rows.
void TestEveningWindow::playerSplitterMovesBothWaysAfterARestart()
{
    if (!RealPointer::available())
        QSKIP("needs an X display with XTEST");
    Corvessa *window = fixture->window();
    QList<int> ids;
    for (int i = 0; i < 40; ++i)
        ids << addTrack(*music, QStringLiteral("T%1").arg(i), 1000);
    window->player->queueTrack(payloadOf(ids));
    window->showMaximized();
    const QRect screenArea = window->screen()->availableGeometry();
    QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().size(), screenArea.size(), windowManagerMs);
    QTRY_VERIFY_WITH_TIMEOUT(panelsFillTheWindow(window), windowManagerMs);
    QRect playerArea;
    for (int start = 0; start < 3; ++start) {
        {
            const ModalAnswer yes(QMessageBox::Yes);
            QVERIFY(fixture->window()->close());
        }
        // As the layout was stored at the first quit.
        if (start == 0)
            playerArea = fixture->window()->player->geometry();
        fixture->stop();
        QVERIFY(fixture->start());
        window = fixture->window();
        QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().size(), screenArea.size(), windowManagerMs);
        QTRY_COMPARE_WITH_TIMEOUT(window->player->geometry(), playerArea, windowManagerMs);
    }
    QCOMPARE(window->player->twQueued->rowCount(), 40);

    QSplitter *splitter = window->player->splitter;
    QSplitterHandle *handle = splitter->handle(1);
    // The input thread waits for the press to arrive before the last leg,
    // and for the release at its end.
    class HandleWatch : public QObject
    {
    public:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress) {
                held = true;
            } else if (event->type() == QEvent::MouseButtonRelease) {
                held = false;
                ++releases;
            }
            return false;
        }
        std::atomic<bool> held = false;
        int releases = 0;
    } watch;
    handle->installEventFilter(&watch);
    RealPointer pointer;
    const auto queueHeightAfterDrag = [&](int dy) {
        const QPoint from = handle->mapToGlobal(handle->rect().center());
        const int before = watch.releases;
        pointer.drag({from, from + QPoint(0, dy / 2), from + QPoint(0, dy)}, watch.held);
        if (!QTest::qWaitFor([&] { return watch.releases > before; }, 30000))
            return -1;
        QTest::qWait(100);
        return splitter->sizes().at(1);
    };
    const int rowHeight = window->player->twQueued->rowHeight(0);
    const int up = queueHeightAfterDrag(-300);
    const int down = queueHeightAfterDrag(400);
    const int upAgain = queueHeightAfterDrag(-300);
    const QString heights = QStringLiteral("%1 %2 %3, rows of %4").arg(up).arg(down).arg(upAgain).arg(rowHeight);
    QVERIFY2(up > 6 * rowHeight, qPrintable(heights));
    QVERIFY2(down < up - 3 * rowHeight, qPrintable(heights));
    QVERIFY2(upAgain > 6 * rowHeight, qPrintable(heights));
}

QTEST_MAIN(TestEveningWindow)
#include "tst_eveningwindow.moc"
