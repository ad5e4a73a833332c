/*
 * Drives the navigator tree's drag and drop with Qt events and checks the outcome in the files,
 * the library database, the tree's entries and the views. Outgoing drags start from mouse moves
 * sent to the viewport and end in a replaceable drag runner, because a real drag would block in an
 * event loop of its own. Incoming drags go through sendDrag(), which calls the tree's protected
 * handlers and reports whether they accepted the event. Tests first write files and library rows,
 * then call startShown(), then look up the entries they drag or drop on. The drag runner belongs
 * to the tree class and not to one tree, so it has to be set and removed around each test.
 */
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/playlistreference.h"
#include "frame/querytype.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/librarytables.h"
#include "views/collectiontable.h"
#include "views/collectionview.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using Fixture = NavigatorFixture;

namespace {

// A file that cannot be opened yields the marker "<missing>", which a comparison can tell apart
// from an empty file and shows in the failure message.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What one drag carried: its formats' data and its picture.
struct DragSeen
{
    // Stays empty when the drag carries no playlist reference.
    QString playlist;
    QStringList trackPaths;
    QSize pictureSize;
};

// Copies everything out of the drag, because the recording runner schedules the drag for deletion
// and its mime data goes with it.
DragSeen seen(const QDrag *drag)
{
    DragSeen result;
    const QMimeData *mime = drag->mimeData();
    if (mime->hasFormat(PlaylistReference::mimeType))
        result.playlist = PlaylistReference::fromBytes(mime->data(PlaylistReference::mimeType));
    // There is no format check here: QMimeData::data() returns an empty array for a missing
    // format, so fromBytes() is then given no bytes.
    for (const MusicInfoPayload::Entry &entry : MusicInfoPayload::fromBytes(mime->data(MusicInfoPayload::mimeType)).entries)
        result.trackPaths << entry.track.filePath;
    result.pictureSize = drag->pixmap().size();
    return result;
}

// Ordering by id shows the rows in the order the table keeps them, so tests can check where
// dropped tracks were added. The table name goes into the text in quoted form because SQL cannot
// bind a table name as a value.
QStringList collectionPaths(const QString &table)
{
    QStringList paths;
    QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT filepath FROM %1 ORDER BY id").arg(quotedTableName(table)));
    while (query.next())
        paths << query.value(0).toString();
    return paths;
}

// A move has no button that caused it, hence NoButton, while the held left button goes into the
// buttons state. The local point is passed as the global position too, so that one is not a real
// screen coordinate.
QMouseEvent leftButtonMove(const QPoint &position)
{
    return QMouseEvent(QEvent::MouseMove, position, position, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
}

// The tree's drag handlers, reached directly: the application routes a
// synthesized move or drop only to the widget that took the last enter.
struct DragHandlers : TreeWidget
{
    using TreeWidget::dragEnterEvent;
    using TreeWidget::dragLeaveEvent;
    using TreeWidget::dragMoveEvent;
    using TreeWidget::dropEvent;
};

// A drag event of `type` with this data at the entry's centre (or at an
// empty spot below every entry); true when the tree accepted it.
bool sendDrag(TreeWidget *tree, QEvent::Type type, const QMimeData *mime, const QTreeWidgetItem *item)
{
    // The rectangle is in viewport coordinates, which is what the drag handlers receive. Without
    // an item the point lies 2 pixels above the bottom edge, which is an empty spot as long as the
    // entries do not fill the whole height.
    const QPoint position = item ? tree->visualItemRect(item).center() : QPoint(5, tree->viewport()->height() - 2);
    if (type == QEvent::DragEnter) {
        // A using-declaration names the base class's own function, so the member pointer taken
        // through DragHandlers applies to a plain TreeWidget without a cast, and the call is still
        // dispatched virtually.
        QDragEnterEvent event(position, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        // The event starts out refused, so a true result can come only from the handler accepting
        // it. The other branches do the same.
        event.ignore();
        (tree->*&DragHandlers::dragEnterEvent)(&event);
        return event.isAccepted();
    }
    if (type == QEvent::DragMove) {
        QDragMoveEvent event(position, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        (tree->*&DragHandlers::dragMoveEvent)(&event);
        return event.isAccepted();
    }
    // A leave event has neither a position nor data, so `mime` and `item` play no part here.
    if (type == QEvent::DragLeave) {
        QDragLeaveEvent event;
        event.ignore();
        (tree->*&DragHandlers::dragLeaveEvent)(&event);
        return event.isAccepted();
    }
    // Any type other than enter, move and leave is delivered as a drop.
    QDropEvent event(position, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    (tree->*&DragHandlers::dropEvent)(&event);
    return event.isAccepted();
}

// Builds a track payload from bare ids, kept in order and with duplicates. The paths are
// deliberately unlike those in the library: id 3 becomes /elsewhere/3.mp3, so a drop that stored
// the payload's path instead of looking up the id would show in collectionPaths().
std::unique_ptr<QMimeData> tracksData(const QList<int> &trackIds)
{
    MusicInfoPayload payload;
    for (int id : trackIds) {
        TrackItem track;
        track.trackId = id;
        track.filePath = QStringLiteral("/elsewhere/%1.mp3").arg(id);
        payload.append(track);
    }
    auto mime = std::make_unique<QMimeData>();
    mime->setData(MusicInfoPayload::mimeType, payload.toBytes());
    return mime;
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus _data. init() and cleanup() run around every single row, so no row sees the files,
// library or drags of another.
class TestNavigatorDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void movePlaylistFileKeepsTheOnlyCopy_data();
    void movePlaylistFileKeepsTheOnlyCopy();
    void highlightColor_data();
    void highlightColor();
    void aDragStartsPastFivePixelsOncePerPress_data();
    void aDragStartsPastFivePixelsOncePerPress();
    void whatEachEntryDrags_data();
    void whatEachEntryDrags();
    void tracksAreHighlightedOnlyOverCollections();
    void droppedTracksJoinTheCollection();
    void aDraggedPlaylistMovesIntoAFolder_data();
    void aDraggedPlaylistMovesIntoAFolder();
    void aForeignPlaylistReferenceIsRefused();
    void viewsFollowTheirListAcrossARestart();
    void aRefusedDropIsToldAndNotTaken();

private:
    MusicTree *startShown();
    // Every drag the tree starts is recorded here instead of running.
    QList<DragSeen> drags;
    std::unique_ptr<Fixture> fixture;
};

// The fixture is built anew and the list emptied before the runner is set, so whatever `drags`
// holds later was started by the current row.
void TestNavigatorDragDrop::init()
{
    fixture = std::make_unique<Fixture>();
    drags.clear();
    TreeWidget::setDragRunner([this](QDrag *drag) {
        drags << seen(drag);
        // The tree's code that started the drag is still on the call stack here, so the drag is
        // released later from the event loop and not deleted on the spot.
        drag->deleteLater();
    });
}

// The runner outlives any one tree and captures this object, or locals of a test that put in its
// own. It is taken out before the fixture goes, so that no later drag can call a lambda whose
// captures are gone.
void TestNavigatorDragDrop::cleanup()
{
    TreeWidget::setDragRunner({});
    fixture.reset();
}

// Starts the navigator in a shown window, which gives the entries a layout and therefore real
// positions for the mouse and drag events.
MusicTree *TestNavigatorDragDrop::startShown()
{
    MusicTree *navigator = fixture->start();
    fixture->window().resize(400, 900);
    fixture->window().show();
    // Entries under a closed parent have no visual rectangle, so the branches are opened here. The
    // loop relies on the Branch values running without gaps from Searches to Filesystem. Deeper
    // folders stay as they are, and a test that aims at an entry inside one has to open it itself.
    for (int branch = TreeWidget::Searches; branch <= TreeWidget::Filesystem; ++branch)
        navigator->tree()->branch(TreeWidget::Branch(branch))->setExpanded(true);
    return navigator;
}


// Sunday/Late.m3u moved into a folder; Monday already has a Late.m3u of
// its own.
void TestNavigatorDragDrop::movePlaylistFileKeepsTheOnlyCopy_data()
{
    // `source` and `targetFolder` are relative to the playlists folder, and the target keeps its
    // closing slash because the test appends the file name directly to it.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("targetFolder");
    QTest::addColumn<bool>("moved");
    QTest::newRow("into another folder") << "Sunday/Late.m3u" << "Friday/" << true;
    QTest::newRow("onto the folder that holds it") << "Sunday/Late.m3u" << "Sunday/" << false;
    QTest::newRow("onto a folder with that name") << "Sunday/Late.m3u" << "Monday/" << false;
    QTest::newRow("a playlist whose row is gone") << "" << "Friday/" << false;
}

void TestNavigatorDragDrop::movePlaylistFileKeepsTheOnlyCopy()
{
    QFETCH(QString, source);
    QFETCH(QString, targetFolder);
    QFETCH(bool, moved);
    const QString root = fixture->playlists() + QLatin1Char('/');
    const QString late = root + QStringLiteral("Sunday/Late.m3u");
    Fixture::writeFile(late, "/m/late.mp3\n");
    Fixture::writeFile(root + QStringLiteral("Monday/Late.m3u"), "/m/monday.mp3\n");
    // No file is written into Friday, so the folder has to be made on its own.
    QDir().mkpath(root + QStringLiteral("Friday"));
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Late', ?)"), {late});
    // The row without a source must pass an empty string. Joining it to the root would name the
    // playlists folder itself.
    const QString file = source.isEmpty() ? QString() : root + source;

    // movePlaylistFile() takes the folder by reference and leaves the full target path in it, so
    // it needs a variable of its own.
    QString folder = root + targetFolder;
    QCOMPARE(TreeWidget::movePlaylistFile(file, folder), moved);

    const QString target = root + targetFolder + QFileInfo(file).fileName();
    // The path is filled in even when the move is refused: Monday/ becomes Monday/Late.m3u with
    // `moved` false. For the empty source the file name is empty too, so the folder is expected
    // back unchanged as Friday/.
    QCOMPARE(folder, target);
    // Whatever the outcome, the playlist's content must exist at exactly the path the library
    // names. After a refused move that is still Sunday/Late.m3u, and Monday's file of the same
    // name keeps its own content.
    const QString kept = moved ? target : late;
    QCOMPARE(fileBytes(kept), QByteArray("/m/late.mp3\n"));
    QCOMPARE(fileBytes(root + QStringLiteral("Monday/Late.m3u")), QByteArray("/m/monday.mp3\n"));
    QCOMPARE(QFileInfo::exists(late), !moved);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT filepath FROM playlists")).toString(), kept);
}

// The expected colours match subtracting the packed RGB number from 0x808080 as one value, not
// channel by channel. For grey 32 that is 0x808080 - 0x202020 = 0x606060, or 96 in each channel.
// For white the result is negative and its low 24 bits are 0x808081, which gives the 129 in blue.
void TestNavigatorDragDrop::highlightColor_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("highlight");
    QTest::newRow("white text borrows into blue") << QColor(255, 255, 255) << QColor(128, 128, 129);
    QTest::newRow("black text") << QColor(0, 0, 0) << QColor(128, 128, 128);
    QTest::newRow("dark grey text") << QColor(32, 32, 32) << QColor(96, 96, 96);
    QTest::newRow("no style colour reads as black") << QColor() << QColor(128, 128, 128);
}

void TestNavigatorDragDrop::highlightColor()
{
    QFETCH(QColor, text);
    QFETCH(QColor, highlight);
    QCOMPARE(TreeWidget::highlightColor(text), highlight);
}

// The distance is the straight line and must be more than 5 once cut to a whole number. In the
// first row 3 and 4 give exactly 5 and no drag, though their sum of 7 would pass.
void TestNavigatorDragDrop::aDragStartsPastFivePixelsOncePerPress_data()
{
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("drags");
    QTest::newRow("3 right, 4 down: 5") << QPoint(3, 4) << false;
    QTest::newRow("5 down") << QPoint(0, 5) << false;
    QTest::newRow("6 right") << QPoint(6, 0) << true;
    QTest::newRow("5 right, 4 down: 6.4 cut to 6") << QPoint(5, 4) << true;
}

void TestNavigatorDragDrop::aDragStartsPastFivePixelsOncePerPress()
{
    QFETCH(QPoint, move);
    // This local hides the member of the same name, which is why the recorded drags are reached
    // through this->drags below.
    QFETCH(bool, drags);
    const QString file = fixture->playlists() + QStringLiteral("/Late.m3u");
    Fixture::writeFile(file);
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Late', ?)"), {file});
    MusicTree *navigator = startShown();
    TreeWidget *tree = navigator->tree();
    QTreeWidgetItem *late = Fixture::findEntry(tree->branch(TreeWidget::Playlists), QStringLiteral("Late"));
    const QPoint press = tree->visualItemRect(late).center();
    // The event goes to the viewport, since a scroll area gets its mouse input through it, and the
    // position is in the viewport's coordinates.
    QMouseEvent pressed(QEvent::MouseButtonPress, press, tree->viewport()->mapToGlobal(press), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &pressed);

    QMouseEvent first = leftButtonMove(press + move);
    QApplication::sendEvent(tree->viewport(), &first);
    QCOMPARE(this->drags.size(), drags ? 1 : 0);
    if (!drags)
        return;
    QCOMPARE(this->drags[0].playlist, file);
    // The button is still held and the pointer is 20 pixels further on, well past the threshold,
    // yet the count must stay at 1 until there is another press.
    QMouseEvent further = leftButtonMove(press + move + QPoint(20, 0));
    QApplication::sendEvent(tree->viewport(), &further);
    QCOMPARE(this->drags.size(), 1);
}

// Tracks are relative to the Music folder, and an empty list means that no drag may start at all.
// An empty entry name selects the first genre, whose label the row then need not know.
void TestNavigatorDragDrop::whatEachEntryDrags_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("tracks");
    QTest::newRow("a leaf folder: its existing files") << "Swing" << QStringList{"Swing/a.mp3", "Swing/c.mp3"};
    QTest::newRow("a collection: its order") << "Order" << QStringList{"Swing/c.mp3", "Swing/a.mp3"};
    QTest::newRow("a folder with sub folders") << "Music" << QStringList();
    QTest::newRow("New Collection") << "New Collection" << QStringList();
    QTest::newRow("a collection of missing files") << "Gone" << QStringList();
    QTest::newRow("a genre") << "" << QStringList();
    QTest::newRow("an empty collection") << "Empty" << QStringList();
}

// The picture of a track drag is the list's name, 6 pixels wider than its text.
void TestNavigatorDragDrop::whatEachEntryDrags()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, tracks);
    const QString music = fixture->folder() + QStringLiteral("/Music/");
    // Swing/b.mp3 is added to the library but not written to disk, so a drag has to leave it out.
    // It is also the sole track of coll_Gone, which therefore has nothing to drag.
    for (const char *name : {"Swing/a.mp3", "Swing/b.mp3", "Swing/c.mp3"}) {
        if (qstrcmp(name, "Swing/b.mp3") != 0)
            Fixture::writeFile(music + QLatin1String(name), "x");
        Fixture::addTrack(music + QLatin1String(name), QStringLiteral("Swing"));
    }
    // The order is the reverse of the file names, so the result tells the collection's own order
    // from a sorted one.
    Fixture::createCollection(QStringLiteral("coll_Order"), {music + "Swing/c.mp3", music + "Swing/b.mp3", music + "Swing/a.mp3"});
    Fixture::createCollection(QStringLiteral("coll_Gone"), {music + "Swing/b.mp3"});
    Fixture::createCollection(QStringLiteral("coll_Empty"), {});
    MusicTree *navigator = startShown();
    TreeWidget *tree = navigator->tree();
    QTreeWidgetItem *item = entry.isEmpty() ? tree->branch(TreeWidget::Genres)->child(0) : nullptr;
    // The branches are searched in enum order and the first match wins. The loop is skipped when a
    // genre was already picked.
    for (int branch = TreeWidget::Searches; branch <= TreeWidget::Filesystem && !item; ++branch)
        item = Fixture::findEntry(tree->branch(TreeWidget::Branch(branch)), entry);
    QVERIFY(item);
    tree->setCurrentItem(item);
    // Sets the press position directly instead of sending a press, which could select another
    // entry. The move to (20, 20) is about 26 pixels away from (1, 1), so distance cannot be what
    // holds a drag back.
    tree->pressPos = QPoint(1, 1);

    QMouseEvent move = leftButtonMove(QPoint(20, 20));
    QApplication::sendEvent(tree->viewport(), &move);

    if (tracks.isEmpty()) {
        QVERIFY(drags.isEmpty());
        return;
    }
    QCOMPARE(drags.size(), 1);
    QStringList expected;
    for (const QString &track : std::as_const(tracks))
        expected << music + track;
    QCOMPARE(drags[0].trackPaths, expected);
    // A folder entry keeps the string drawn in the picture in column 0's user data, the other
    // draggable entries in column 1's.
    const QString label = item->type() == TreeWidget::FolderItem ? item->data(0, Qt::UserRole).toString()
                                                                 : item->data(1, Qt::UserRole).toString();
    QCOMPARE(drags[0].pictureSize.width(), QFontMetrics(tree->font()).boundingRect(label).width() + 6);
}

// Tracks light up a collection in the style's highlight and give its
// background back when they move on; the closed Collections opens.
void TestNavigatorDragDrop::tracksAreHighlightedOnlyOverCollections()
{
    // The collection can stay empty and the dragged id 1 need not exist, because this test hovers
    // and leaves but makes no drop.
    Fixture::createCollection(QStringLiteral("coll_Evening"), {});
    Fixture::writeFile(fixture->playlists() + QStringLiteral("/Sunday/Late.m3u"));
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Late', ?)"),
                     {fixture->playlists() + QStringLiteral("/Sunday/Late.m3u")});
    MusicTree *navigator = startShown();
    TreeWidget *tree = navigator->tree();
    // Fixes the text colour so that the expected highlight does not depend on the platform's
    // style: 128 - 32 = 96 in each channel.
    tree->textColor = QColor(32, 32, 32);
    QTreeWidgetItem *collections = tree->branch(TreeWidget::Collections);
    QTreeWidgetItem *evening = Fixture::findEntry(collections, QStringLiteral("coll_Evening"));
    QTreeWidgetItem *sunday = Fixture::findEntry(tree->branch(TreeWidget::Playlists), QStringLiteral("Sunday"));
    // QTreeWidget emits itemChanged for a changed background as well as for an edited text. The
    // spy must stay empty to the end, so that highlighting is not taken for a rename.
    QSignalSpy renames(tree, &QTreeWidget::itemChanged);
    const auto mime = tracksData({1});

    QVERIFY(sendDrag(tree, QEvent::DragEnter, mime.get(), evening));
    QVERIFY(sendDrag(tree, QEvent::DragMove, mime.get(), evening));
    QCOMPARE(evening->background(0).color(), QColor(96, 96, 96));
    // Moving straight to a refused entry, with no leave event in between, must still clear the
    // highlight of the collection before it.
    QVERIFY(!sendDrag(tree, QEvent::DragMove, mime.get(), sunday));
    QCOMPARE(evening->background(0), QBrush());
    QCOMPARE(sunday->background(0), QBrush());
    QVERIFY(sendDrag(tree, QEvent::DragMove, mime.get(), evening));
    QVERIFY(sendDrag(tree, QEvent::DragLeave, mime.get(), nullptr));
    QCOMPARE(evening->background(0), QBrush());

    collections->setExpanded(false);
    // The branch itself takes no tracks, so the move is refused and nothing is highlighted, but
    // hovering must still open it to make its collections reachable.
    QVERIFY(!sendDrag(tree, QEvent::DragMove, mime.get(), collections));
    QVERIFY(collections->isExpanded());
    QCOMPARE(collections->background(0), QBrush());
    QVERIFY(renames.isEmpty());
}

// Stop markers and tracks outside the library are left out; the view that
// shows the collection lists the new rows, the other view stays.
void TestNavigatorDragDrop::droppedTracksJoinTheCollection()
{
    Fixture::createCollection(QStringLiteral("coll_Evening"), {QStringLiteral("/m/first.mp3")});
    Fixture::createCollection(QStringLiteral("coll_Other"), {});
    const int a = Fixture::addTrack(QStringLiteral("/m/a.mp3"));
    const int b = Fixture::addTrack(QStringLiteral("/m/b.mp3"));
    MusicTree *navigator = startShown();
    // The panel decides which signal is expected: a list shown in Collection2 is reopened through
    // openCollectionList, one in Collection1 through openUserCollectionList.
    Fixture::setShownList(fixture->addPanel("Collection2"), QStringLiteral("coll_Evening"), QueryType::Collection);
    Fixture::setShownList(fixture->addPanel("Collection1"), QStringLiteral("coll_Other"), QueryType::Collection);
    QSignalSpy second(navigator, &MusicTree::openCollectionList);
    QSignalSpy first(navigator, &MusicTree::openUserCollectionList);
    TreeWidget *tree = navigator->tree();
    QTreeWidgetItem *evening = Fixture::findEntry(tree->branch(TreeWidget::Collections), QStringLiteral("coll_Evening"));
    // From b, -2, a, -1, 999, b the two negative markers drop out, and so does 999, which is
    // neither of the added tracks. That leaves b, a, b after the existing row, with the repeated b
    // kept.
    const auto mime = tracksData({b, -2, a, -1, 999, b});

    QVERIFY(sendDrag(tree, QEvent::DragMove, mime.get(), evening));
    QVERIFY(sendDrag(tree, QEvent::Drop, mime.get(), evening));

    QCOMPARE(collectionPaths(QStringLiteral("coll_Evening")),
             QStringList({"/m/first.mp3", "/m/b.mp3", "/m/a.mp3", "/m/b.mp3"}));
    QCOMPARE(evening->background(0), QBrush());
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0], QVariantList({QStringLiteral("coll_Evening"), QueryType::Collection, 0}));
    QVERIFY(first.isEmpty());

    // A drop on the empty spot is accepted but must add nothing, and neither may the locked drop
    // after it. The final count of 4 covers both.
    QVERIFY(sendDrag(tree, QEvent::Drop, mime.get(), nullptr));
    editEnabled = false;
    QVERIFY(!sendDrag(tree, QEvent::DragMove, mime.get(), evening));
    QVERIFY(!sendDrag(tree, QEvent::Drop, mime.get(), evening));
    QCOMPARE(collectionPaths(QStringLiteral("coll_Evening")).size(), 4);
}

void TestNavigatorDragDrop::aDraggedPlaylistMovesIntoAFolder_data()
{
    // `sunday` lists the entries expected under Sunday after the drop, in display order, and
    // `file` is where Gamma must then be, both on disk and in the library.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("sunday");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("told");  // in the red box; empty: no box
    const QStringList untouched{"Alpha", "Beta", "kappa"};
    QTest::newRow("between Beta and kappa") << "Sunday" << QStringList{"Alpha", "Beta", "Gamma", "kappa"}
                                            << "Sunday/Gamma.m3u" << "";
    QTest::newRow("onto its own folder") << "Monday" << untouched << "Monday/Gamma.m3u" << "";
    QTest::newRow("onto a folder holding its name")
        << "Friday" << untouched << "Monday/Gamma.m3u" << "\"Gamma\" could not be moved, and it stays where it "
                                                           "was: a file or folder named \"Gamma.m3u\" is already there";
    QTest::newRow("onto a collection") << "coll_Evening" << untouched << "Monday/Gamma.m3u" << "";
    QTest::newRow("while the library is locked") << "Sunday" << untouched << "Monday/Gamma.m3u" << "";
    QTest::newRow("the library refuses the new path") << "Sunday" << untouched << "Monday/Gamma.m3u" << "disk full";
}

void TestNavigatorDragDrop::aDraggedPlaylistMovesIntoAFolder()
{
    QFETCH(QString, target);
    QFETCH(QStringList, sunday);
    QFETCH(QString, file);
    QFETCH(QString, told);
    const QString root = fixture->playlists() + QLatin1Char('/');
    for (const char *name : {"Sunday/Alpha/x.m3u", "Sunday/Beta.m3u", "Sunday/kappa.m3u", "Monday/Gamma.m3u",
                             "Friday/Gamma.m3u"}) {
        // Each file's content is its own starting path, so the bytes found later tell which file
        // ended up where.
        Fixture::writeFile(root + QLatin1String(name), name);
        TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES (?, ?)"),
                         {QFileInfo(QLatin1String(name)).completeBaseName(), root + QLatin1String(name)});
    }
    Fixture::createCollection(QStringLiteral("coll_Evening"), {});
    // The row's tag chooses the setup: "refuses" here and "locked" below. Rewording a tag without
    // these words would silently turn its row into a plain move.
    const bool refused = QByteArray(QTest::currentDataTag()).contains("refuses");
    // The trigger aborts every update of playlists, so the library step of the move fails. The
    // expected result is the file back in Monday and the trigger's text in the message.
    if (refused)
        TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON playlists "
                                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    MusicTree *navigator = startShown();
    editEnabled = !QByteArray(QTest::currentDataTag()).contains("locked");
    TreeWidget *tree = navigator->tree();
    QTreeWidgetItem *playlists = tree->branch(TreeWidget::Playlists);
    // Searched inside Monday and not in the whole branch, because Friday holds a Gamma too.
    QTreeWidgetItem *gamma = Fixture::findEntry(Fixture::findEntry(playlists, QStringLiteral("Monday")),
                                                QStringLiteral("Gamma"));
    QTreeWidgetItem *targetItem = target.startsWith(QLatin1String("coll_"))
                                      ? Fixture::findEntry(tree->branch(TreeWidget::Collections), target)
                                      : Fixture::findEntry(playlists, target);
    for (QTreeWidgetItem *item : {gamma, targetItem})
        item->parent()->setExpanded(true);
    tree->setCurrentItem(gamma);
    tree->pressPos = QPoint(1, 1);
    QSignalSpy renames(tree, &QTreeWidget::itemChanged);
    bool dropped = false;
    // Replaces the recording runner and plays the whole drag inside the tree's own mouse move
    // handling, just as a real drag would run. The handlers thus see a drag which this tree has
    // started and not yet finished.
    TreeWidget::setDragRunner([&](QDrag *drag) {
        sendDrag(tree, QEvent::DragEnter, drag->mimeData(), targetItem);
        sendDrag(tree, QEvent::DragMove, drag->mimeData(), targetItem);
        dropped = sendDrag(tree, QEvent::Drop, drag->mimeData(), targetItem);
        drag->deleteLater();
    });

    QMouseEvent move = leftButtonMove(QPoint(20, 20));
    QApplication::sendEvent(tree->viewport(), &move);

    // Among these rows the file ends up in Sunday in just the one that succeeds, so its path also
    // tells whether the drop should have been accepted.
    QCOMPARE(dropped, file.startsWith(QLatin1String("Sunday")));
    // Unlocked again before the restart, so the locked row affects nothing but its drop.
    editEnabled = true;
    QCOMPARE(Fixture::childTexts(Fixture::findEntry(playlists, QStringLiteral("Sunday"))), sunday);
    QCOMPARE(fileBytes(root + file), QByteArray("Monday/Gamma.m3u"));
    QCOMPARE(fileBytes(root + QStringLiteral("Friday/Gamma.m3u")), QByteArray("Friday/Gamma.m3u"));
    // The row is found by its id, because the name Gamma occurs twice and the path is the very
    // thing being checked.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT filepath FROM playlists WHERE id = ?"),
                                 {gamma->data(0, Qt::UserRole)})
                 .toString(),
             root + file);
    // Moving the entry within the tree must not look like an edit of its text either.
    QVERIFY(renames.isEmpty());
    QVERIFY2(told.isEmpty() ? fixture->flashTexts().isEmpty() : fixture->flashTexts().contains(told),
             qPrintable(fixture->flashTexts()));
    // The next start lists the playlist in the folder that holds its file.
    const QString id = gamma->data(0, Qt::UserRole).toString();
    navigator = fixture->restart();
    const QTreeWidgetItem *listed = Fixture::findEntry(navigator->tree()->branch(TreeWidget::Playlists), id);
    QVERIFY(listed);
    // The first part of the path is the folder's name: Sunday/Gamma.m3u gives Sunday.
    QCOMPARE(listed->parent()->text(0), file.section(QLatin1Char('/'), 0, 0));
}

// A reference that no drag of this tree carries could name any file.
void TestNavigatorDragDrop::aForeignPlaylistReferenceIsRefused()
{
    const QString file = fixture->playlists() + QStringLiteral("/Monday/Gamma.m3u");
    Fixture::writeFile(file, "x");
    Fixture::writeFile(fixture->playlists() + QStringLiteral("/Sunday/Beta.m3u"));
    for (const QString &path : {file, fixture->playlists() + QStringLiteral("/Sunday/Beta.m3u")})
        TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('p', ?)"), {path});
    MusicTree *navigator = startShown();
    TreeWidget *tree = navigator->tree();
    QTreeWidgetItem *sunday = Fixture::findEntry(tree->branch(TreeWidget::Playlists), QStringLiteral("Sunday"));
    // The reference is well formed and names a listed playlist. The same move from Monday to
    // Sunday succeeds when the tree itself starts the drag, so the refusal must come from there
    // being no such drag.
    QMimeData mime;
    mime.setData(PlaylistReference::mimeType, PlaylistReference::toBytes(file));

    QVERIFY(!sendDrag(tree, QEvent::DragEnter, &mime, sunday));
    QVERIFY(!sendDrag(tree, QEvent::DragMove, &mime, sunday));
    QVERIFY(!sendDrag(tree, QEvent::Drop, &mime, sunday));
    QCOMPARE(fileBytes(file), QByteArray("x"));
}

// The view reopens its collection at the next start, before the DJ opens
// anything in the navigator: a drop on the collection's entry shows in it,
// and deleting the collection empties it.
void TestNavigatorDragDrop::viewsFollowTheirListAcrossARestart()
{
    const QString first = fixture->folder() + QStringLiteral("/m/first.mp3");
    const QString a = fixture->folder() + QStringLiteral("/m/a.mp3");
    for (const QString &file : {first, a})
        Fixture::writeFile(file);
    Fixture::addTrack(first);
    const int aId = Fixture::addTrack(a);
    Fixture::createCollection(QStringLiteral("coll_Evening"), {first});
    MusicTree *navigator = startShown();
    CollectionView *view = fixture->addCollectionView(QStringLiteral("Collection2"));
    // Looks the entry up anew on each call, since the restart replaces the tree and the deletion
    // removes the entry. A pointer kept across either would dangle.
    const auto evening = [this] {
        return Fixture::findEntry(fixture->navigator()->tree()->branch(TreeWidget::Collections),
                                  QStringLiteral("coll_Evening"));
    };
    TreeWidget *tree = navigator->tree();
    // The click below needs the entry inside the visible part of the viewport.
    tree->scrollToItem(evening());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(40, tree->visualItemRect(evening()).center().y()));
    QCOMPARE(view->listName(), QStringLiteral("coll_Evening"));
    QCOMPARE(view->table()->totalRows, 1);

    // The navigator and the view are fetched again, because the earlier pointers belong to the
    // session before the restart.
    navigator = fixture->restart();
    navigator->show();
    view = fixture->collectionView(QStringLiteral("Collection2"));
    QVERIFY(view->isVisible());
    QCOMPARE(view->listName(), QStringLiteral("coll_Evening"));
    // startShown() opened the branches of the earlier tree; this one needs Collections opened for
    // the entry to have a position to drop on.
    navigator->tree()->branch(TreeWidget::Collections)->setExpanded(true);
    const auto mime = tracksData({aId});
    QVERIFY(sendDrag(navigator->tree(), QEvent::DragMove, mime.get(), evening()));
    QVERIFY(sendDrag(navigator->tree(), QEvent::Drop, mime.get(), evening()));
    QCOMPARE(collectionPaths(QStringLiteral("coll_Evening")), (QStringList{first, a}));
    // The view has not been opened by hand since the restart, so the count going from 1 to 2 shows
    // that it knows which list it displays and reloads it after the drop.
    QCOMPARE(view->table()->totalRows, 2);

    navigator->runMenuCode(evening(), MusicTree::DeleteEntry);
    QVERIFY(!evening());
    QCOMPARE(view->listName(), QString());
    QCOMPARE(view->table()->totalRows, 0);
}

// A refused insert stores none of the dropped tracks, the drop is not taken
// and the DJ is told why.
void TestNavigatorDragDrop::aRefusedDropIsToldAndNotTaken()
{
    Fixture::createCollection(QStringLiteral("coll_Evening"), {QStringLiteral("/m/first.mp3")});
    const int a = Fixture::addTrack(QStringLiteral("/m/a.mp3"));
    const int b = Fixture::addTrack(QStringLiteral("/m/b.mp3"));
    // The trigger rejects a.mp3 alone. As b comes first in the payload, its insert succeeds before
    // a's fails, so finding just first.mp3 afterwards shows that the rows already added were
    // undone.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"coll_Evening\" "
                                    "WHEN NEW.filepath = '/m/a.mp3' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    MusicTree *navigator = startShown();
    QSignalSpy reopened(navigator, &MusicTree::openCollectionList);
    QTreeWidgetItem *evening =
        Fixture::findEntry(navigator->tree()->branch(TreeWidget::Collections), QStringLiteral("coll_Evening"));
    const auto mime = tracksData({b, a});

    // Hovering is still accepted, because the refusal comes from the database and shows up when
    // the rows are inserted.
    QVERIFY(sendDrag(navigator->tree(), QEvent::DragMove, mime.get(), evening));
    QVERIFY(!sendDrag(navigator->tree(), QEvent::Drop, mime.get(), evening));

    QCOMPARE(collectionPaths(QStringLiteral("coll_Evening")), QStringList{QStringLiteral("/m/first.mp3")});
    QVERIFY2(fixture->flashTexts().contains(QStringLiteral("disk full")), qPrintable(fixture->flashTexts()));
    // Nothing was stored, so no view may be asked to reload the collection.
    QVERIFY(reopened.isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestNavigatorDragDrop)
#include "tst_navigatordragdrop.moc"
