/*
 * Finds a window on the X11 display by its title and asks the window manager to minimise it or
 * bring it back. searchIfWanted stores what find returns in lumavoWindow; minimize and restore
 * first go through checkedDisplay, which checks listing and title again, then send their requests
 * over Qt's own connection and flush it. Away from X11, x11Display gives nothing, so the searches
 * end with 0 and the actions with false.
 */
#include "frame/lumavowindow.h"

#include "frame/globals.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int maxTitleLength = 100;
constexpr quint32 iconicState = 3;
constexpr quint32 sourceIsPager = 2;

// xcb hands out replies allocated with malloc and leaves them to the caller, so they must go to
// free and not to delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

// The connection is Qt's and must not be closed here.
struct XServer
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
};

// The iterator starts at the first screen, so root is that screen's root window.
std::optional<XServer> x11Display()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t *connection = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    return XServer{connection, screen->root};
}

// Waits for a round trip to the server. The 0 lets the server create an atom it does not know yet,
// so none comes back only when the request fails.
xcb_atom_t atom(const XServer &display, const char *name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        display.connection, xcb_intern_atom(display.connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length limit counts 32-bit units: 1 << 16 allows 65,536 * 4 = 262,144 bytes. A failed
// request, an absent property and one of another type than asked for all end as an empty array.
QByteArray property(const XServer &display, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        display.connection, xcb_get_property(display.connection, 0, window, name, type, 0, 1 << 16), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<xcb_window_t> clientList(const XServer &display)
{
    const QByteArray bytes = property(display, display.root, atom(display, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    // The division keeps whole window numbers only: 8 bytes give two entries, an empty property
    // none.
    QList<xcb_window_t> windows(bytes.size() / int(sizeof(xcb_window_t)));
    if (!windows.isEmpty())
        std::memcpy(windows.data(), bytes.constData(), windows.size() * sizeof(xcb_window_t));
    return windows;
}

QString title(const XServer &display, xcb_window_t window)
{
    const QByteArray modern = property(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"));
    if (!modern.isEmpty())
        return QString::fromUtf8(modern);
    // The older property may come in several text encodings, so any type is accepted and its bytes
    // are read as Latin-1.
    return QString::fromLatin1(property(display, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY));
}

bool isListedLumavo(const XServer &display, xcb_window_t window)
{
    // The list is checked first, so a window that is gone costs no title requests.
    return clientList(display).contains(window) && LumavoWindow::isLumavoTitle(title(display, window));
}

void sendToWindowManager(const XServer &display, xcb_window_t window, xcb_atom_t type, quint32 first, quint32 second)
{
    // The zeroed message leaves the data fields beyond the first two at 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    // Sent to the root window with both substructure masks, since that is where a window manager
    // listens for such requests.
    xcb_send_event(display.connection, 0, display.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

// The kept window, checked again; forgotten when it is no longer the display.
std::optional<XServer> checkedDisplay()
{
    const std::optional<XServer> display = x11Display();
    if (!display || lumavoWindow == 0 || !isListedLumavo(*display, xcb_window_t(lumavoWindow))) {
        lumavoWindow = 0;
        return std::nullopt;
    }
    return display;
}

} // namespace

// The length counts UTF-16 units: 100 pass, 101 do not. The match is case-sensitive.
bool LumavoWindow::isLumavoTitle(const QString &title)
{
    return !title.isEmpty() && title.size() <= maxTitleLength && title.contains(QLatin1String("Lumavo"));
}

WId LumavoWindow::find()
{
    const std::optional<XServer> display = x11Display();
    if (!display)
        return 0;
    const QList<xcb_window_t> windows = clientList(*display);
    for (const xcb_window_t window : windows) {
        if (isLumavoTitle(title(*display, window)))
            return window;
    }
    return 0;
}

bool LumavoWindow::isLumavo(WId window)
{
    const std::optional<XServer> display = x11Display();
    return display && window != 0 && isListedLumavo(*display, xcb_window_t(window));
}

void LumavoWindow::searchIfWanted()
{
    // A number already kept is not checked here; minimize and restore do that and reset it to 0,
    // after which the next call searches again.
    if (lumavoWindow == 0 && minimizeLumavoForVideo)
        lumavoWindow = find();
}

// ICCCM: a window is iconified by asking the window manager.
bool LumavoWindow::minimize()
{
    const std::optional<XServer> display = checkedDisplay();
    if (!display)
        return false;
    sendToWindowManager(*display, xcb_window_t(lumavoWindow), atom(*display, "WM_CHANGE_STATE"), iconicState, 0);
    // xcb only queues requests, so without the flush the message could wait in the buffer.
    xcb_flush(display->connection);
    return true;
}

// Mapping brings an iconified window back; the activation request raises
// it where the window manager does not.
bool LumavoWindow::restore()
{
    const std::optional<XServer> display = checkedDisplay();
    if (!display)
        return false;
    xcb_map_window(display->connection, xcb_window_t(lumavoWindow));
    sendToWindowManager(*display, xcb_window_t(lumavoWindow), atom(*display, "_NET_ACTIVE_WINDOW"), sourceIsPager,
                        XCB_CURRENT_TIME);
    xcb_flush(display->connection);
    return true;
}
