/*
 * Checks how the program finds another program's display window by its title, keeps its number in
 * the global lumavoWindow, and minimises or restores it around videos. WindowManagerPeer plays the
 * other side over its own X connection: it makes titled windows, publishes the client list and
 * reads the requests sent to the root window. The search also depends on the global
 * minimizeLumavoForVideo, and init() resets both globals before each case. Most cases skip
 * themselves off X11. main() creates a myApplication in place of QTEST_MAIN, because one case
 * casts the application object to that type.
 */
#include "frame/globals.h"
#include "frame/lumavowindow.h"
#include "frame/myapplication.h"
#include "player/player.h"
#include "player/vlcadapter.h"
#include "testlibrary.h"
#include "videopeerprocess.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Goes by Qt's platform plugin and not by whether an X server can be reached, so it is false under
// the offscreen plugin even when DISPLAY is set.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Plays the window manager on the test's X display: it makes windows, lists
// them in _NET_CLIENT_LIST and receives the requests sent to the manager.
class WindowManagerPeer
{
public:
    // A null name means the display in DISPLAY. The connection is separate from Qt's, so the
    // program under test sees these windows as those of a foreign client.
    WindowManagerPeer()
        : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~WindowManagerPeer()
    {
        // Gives up the root events so that the next case's peer can claim them. The sync inside
        // setClientList makes sure the server has handled both changes before the connection
        // closes, which also destroys the windows made here.
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &noEvents);
        setClientList({});
        xcb_disconnect(connection);
    }

    // The window is never mapped; it only has a number and titles. A null title leaves its
    // property unset, which is not the same as an empty title.
    xcb_window_t window(const QByteArray &modernTitle, const QByteArray &oldTitle = QByteArray())
    {
        const xcb_window_t id = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!modernTitle.isNull())
            setTitle(id, modernTitle);
        // The older title property has type STRING, which is Latin-1, while the newer one holds
        // UTF-8.
        if (!oldTitle.isNull())
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                uint32_t(oldTitle.size()), oldTitle.constData());
        sync();
        return id;
    }

    void setTitle(xcb_window_t window, const QByteArray &title)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            uint32_t(title.size()), title.constData());
        sync();
    }

    // With format 32 the length counts windows, not bytes. An empty list leaves the property in
    // place with nothing in it.
    void setClientList(const QList<xcb_window_t> &windows)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                            uint32_t(windows.size()), windows.constData());
        sync();
    }

    // Requests to a window manager go to the clients that select these events on the root, so
    // awaitRequest finds nothing unless this ran first. Only one client at a time may hold the
    // redirect mask, so the display must have no other window manager.
    void manageRoot()
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        sync();
    }

    // The first request of this type for the window within a second; its
    // first data word, or -1 when none came.
    qint64 awaitRequest(const char *type, xcb_window_t window)
    {
        const xcb_atom_t wanted = atom(type);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1000) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection);
            if (!event) {
                // Waiting this way keeps Qt's event loop running while the peer polls.
                QTest::qWait(10);
                continue;
            }
            // Wider than the unsigned 32-bit data word, so no word can be mistaken for the -1 that
            // means no match.
            qint64 data = -1;
            // The top bit marks events that another client sent, as these requests are, and has to
            // be masked off before comparing the type.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == wanted && message->window == window)
                    data = message->data.data32[0];
            }
            // The caller owns each polled event. Those that do not match are dropped here, so a
            // later call cannot find them.
            std::free(event);
            if (data >= 0)
                return data;
        }
        return -1;
    }

private:
    // The 0 makes the server create a name it does not know yet, so the order in which the peer
    // and the program first use a name does not matter.
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }

    // Waits for the reply to a query whose content is not used. The server handles one
    // connection's requests in order, so once it answers, all earlier changes are visible to Qt's
    // connection.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t *connection;
    xcb_window_t root = 0;
    const uint32_t noEvents = 0;
};

// The prefix takes 7 bytes, so a length of 100 adds 93 letters and 101 adds 94. The length must be
// at least 7.
QByteArray titleOfLength(int length)
{
    QByteArray title("Lumavo ");
    return title.append(QByteArray(length - title.size(), 'x'));
}

} // namespace

class TestLumavoWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void nothingIsFoundOffX11();
    void findsTheDisplayByItsTitle();
    void searchesOnlyWhileWantedAndUnknown();
    void minimisesAndRestoresThroughTheWindowManager();
    void windowNumberTakenByAnotherWindowIsForgotten();
    void displayQueryStartsTheSearch();
    void videosMinimiseTheDisplay();
};

void TestLumavoWindow::init()
{
    lumavoWindow = 0;
    minimizeLumavoForVideo = false;
}

void TestLumavoWindow::nothingIsFoundOffX11()
{
    if (onX11())
        QSKIP("the X11 cases below cover this platform");
    minimizeLumavoForVideo = true;
    QCOMPARE(LumavoWindow::find(), WId(0));
    LumavoWindow::searchIfWanted();
    QCOMPARE(lumavoWindow, WId(0));
    // A made-up number: minimize() must refuse it and set the global back to 0.
    lumavoWindow = 42;
    QVERIFY(!LumavoWindow::minimize());
    QCOMPARE(lumavoWindow, WId(0));
}

void TestLumavoWindow::findsTheDisplayByItsTitle()
{
    if (!onX11())
        QSKIP("needs an X display");
    WindowManagerPeer peer;
    const xcb_window_t editor = peer.window("Editor");
    const xcb_window_t tooLong = peer.window(titleOfLength(101));
    const xcb_window_t untitled = peer.window(QByteArray());
    const xcb_window_t longest = peer.window(titleOfLength(100));
    const xcb_window_t lowerCase = peer.window("lumavo");
    // Only the older title is set, with two bytes that are Latin-1 and not valid UTF-8.
    const xcb_window_t oldStyle = peer.window(QByteArray(), "Lumavo 2 \xb7 B\xfchne");

    // Only the last window fits: the others have a wrong title, 101 characters, no title, or the
    // name in lower case. In the next list two windows fit and the earlier one wins.
    peer.setClientList({editor, tooLong, untitled, lowerCase, longest});
    QCOMPARE(LumavoWindow::find(), WId(longest));
    peer.setClientList({editor, tooLong, oldStyle, longest});
    QCOMPARE(LumavoWindow::find(), WId(oldStyle));
    peer.setClientList({editor, tooLong, untitled, lowerCase});
    QCOMPARE(LumavoWindow::find(), WId(0));
    peer.setClientList({});
    QCOMPARE(LumavoWindow::find(), WId(0));
}

void TestLumavoWindow::searchesOnlyWhileWantedAndUnknown()
{
    if (!onX11())
        QSKIP("needs an X display");
    WindowManagerPeer peer;
    const xcb_window_t first = peer.window("Lumavo");
    const xcb_window_t second = peer.window("Lumavo");
    peer.setClientList({first});

    // A matching window is listed, but init() left the wish off, so no search may happen.
    LumavoWindow::searchIfWanted();
    QCOMPARE(lumavoWindow, WId(0));
    minimizeLumavoForVideo = true;
    LumavoWindow::searchIfWanted();
    QCOMPARE(lumavoWindow, WId(first));

    // A new search would now find the second window first. The known number must stay.
    peer.setClientList({second, first});
    LumavoWindow::searchIfWanted();
    QCOMPARE(lumavoWindow, WId(first));
}

void TestLumavoWindow::minimisesAndRestoresThroughTheWindowManager()
{
    if (!onX11())
        QSKIP("needs an X display");
    WindowManagerPeer peer;
    const xcb_window_t display = peer.window("Lumavo Now Playing");
    peer.setClientList({peer.window("Editor"), display});
    // Has to come before minimize(), or the request would go out with nobody listening.
    peer.manageRoot();
    minimizeLumavoForVideo = true;
    LumavoWindow::searchIfWanted();
    QCOMPARE(lumavoWindow, WId(display));

    QVERIFY(LumavoWindow::minimize());
    QCOMPARE(peer.awaitRequest("WM_CHANGE_STATE", display), 3);   // IconicState
    QVERIFY(LumavoWindow::restore());
    // Only the arrival counts here, so any data word will do.
    QVERIFY(peer.awaitRequest("_NET_ACTIVE_WINDOW", display) >= 0);
}

// X hands out the numbers of closed windows again.
void TestLumavoWindow::windowNumberTakenByAnotherWindowIsForgotten()
{
    if (!onX11())
        QSKIP("needs an X display");
    WindowManagerPeer peer;
    const xcb_window_t display = peer.window("Lumavo");
    peer.setClientList({display});
    peer.manageRoot();
    minimizeLumavoForVideo = true;
    LumavoWindow::searchIfWanted();
    QVERIFY(LumavoWindow::isLumavo(display));

    // The number stays and the title changes, as if another window had taken the number over.
    peer.setTitle(display, "Terminal");
    QVERIFY(!LumavoWindow::isLumavo(display));
    QVERIFY(!LumavoWindow::minimize());
    QCOMPARE(lumavoWindow, WId(0));
    // Takes the full second, since only the lack of a request can prove that none was sent.
    QCOMPARE(peer.awaitRequest("WM_CHANGE_STATE", display), -1);

    peer.setTitle(display, "Lumavo");
    // The failed minimize() cleared the number, so it is set again by hand. This time the title
    // fits but the window is missing from the client list.
    lumavoWindow = display;
    peer.setClientList({});
    QVERIFY(!LumavoWindow::restore());
    QCOMPARE(lumavoWindow, WId(0));
}

// The application object answers the display and looks for its window on
// each query; without a main window every answer is 0.
void TestLumavoWindow::displayQueryStartsTheSearch()
{
    QTemporaryDir folder;
    auto *application = static_cast<myApplication *>(QCoreApplication::instance());
    QVERIFY(application->startNowPlayingServer(folder.filePath(QStringLiteral("corvessa-dj"))));
    std::unique_ptr<WindowManagerPeer> peer;
    xcb_window_t display = 0;
    // Off X11 the display number stays 0, which is also what the search must leave in the global,
    // so the last check holds on both kinds of platform.
    if (onX11()) {
        peer = std::make_unique<WindowManagerPeer>();
        display = peer->window("Lumavo");
        peer->setClientList({display});
    }
    minimizeLumavoForVideo = true;

    QLocalSocket client;
    client.connectToServer(application->nowPlayingServer()->socketPath());
    client.write("104 0\n3034 0\n");
    // Two answers of a digit and a line break make 4 bytes. Reading sooner could catch only the
    // first.
    QTRY_VERIFY(client.bytesAvailable() >= 4);
    QCOMPARE(client.readAll(), QByteArray("0\n0\n"));
    QCOMPARE(lumavoWindow, WId(display));
}

// The player hands a video to the outside video program (a peer program):
// the display goes down when it starts and at its first position, and comes
// back at its end and at a stop.
void TestLumavoWindow::videosMinimiseTheDisplay()
{
    if (!onX11())
        QSKIP("needs an X display");
    TestLibrary library;
    QVERIFY(library.open());
    WindowManagerPeer peer;
    const xcb_window_t display = peer.window("Lumavo");
    peer.setClientList({display});
    peer.manageRoot();
    minimizeLumavoForVideo = true;
    LumavoWindow::searchIfWanted();
    QTemporaryDir folder;
    VideoPeerProcess videoSide;
    QVERIFY(videoSide.start(folder.filePath(QStringLiteral("corvessa-dj"))));
    VlcAdapter link(1);
    // Declared after the link and so destroyed before it, because the player is handed a plain
    // pointer to the link.
    auto player = std::make_unique<Player>(nullptr);
    player->init();
    // Without the timer the player ticks only when the case calls timetick(), so the second
    // minimise request can be tied to that call.
    player->playTimer->stop();
    player->setVideoLink(&link);

    player->queueFile(QStringLiteral("/videos/clip.mp4"));
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QCOMPARE(peer.awaitRequest("WM_CHANGE_STATE", display), 3);   // IconicState
    videoSide.order("fields 1 200 1");
    // The peer's answer is awaited so that the tick below finds the new values in place.
    QCOMPARE(videoSide.awaitLine("ok"), QByteArray("ok"));
    player->timetick();
    QCOMPARE(peer.awaitRequest("WM_CHANGE_STATE", display), 3);
    // Calls the handler directly, as if the video had reached its end.
    player->onVideoFinished(VlcAdapter::VideoOver);
    QTRY_COMPARE(player->playbackState(), int(STATE_FINISHED));
    QVERIFY(peer.awaitRequest("_NET_ACTIVE_WINDOW", display) >= 0);
    QVERIFY(link.stop());
    QVERIFY(peer.awaitRequest("_NET_ACTIVE_WINDOW", display) >= 0);
}

// The video link's memory key and server lie in the temporary folder: one of
// its own keeps parallel runs apart.
int main(int argc, char **argv)
{
    // Set before the application object exists, so everything it creates already uses this folder.
    // Being declared first, the folder also outlives the application.
    QTemporaryDir runFolder;
    qputenv("TMPDIR", runFolder.path().toLocal8Bit());
    myApplication application(argc, argv);
    TestLumavoWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lumavowindow.moc"
