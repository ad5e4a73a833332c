/*
 * Drags the mouse through a list of screen points with fake X input, from a thread of its own.
 * drag starts the thread, which opens its own X connection, presses at the first point, walks the
 * path in small steps and releases at the last. The caller's atomic flag is the only state the two
 * threads share, so it must stay alive until the thread has ended; the destructor and the next
 * drag both wait for that.
 */
#include "realpointer.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// An X connection separate from Qt's own, so the input thread can send events while the window's
// thread sits in the drag loop.
class XTestConnection
{
public:
    XTestConnection() : connection(xcb_connect(nullptr, nullptr))
    {
        // xcb_connect returns an object even when it fails, so the error is asked for here, and
        // the destructor may disconnect in either case.
        if (xcb_connection_has_error(connection))
            return;
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_test_id);
        usable = extension && extension->present;
    }
    ~XTestConnection() { xcb_disconnect(connection); }

    bool isUsable() const { return usable; }

    void moveTo(QPoint at) { fake(XCB_MOTION_NOTIFY, 0, at); }
    void press(QPoint at) { fake(XCB_BUTTON_PRESS, 1, at); }
    void release(QPoint at) { fake(XCB_BUTTON_RELEASE, 1, at); }

private:
    // For motion, detail 0 means absolute coordinates; for a button it is the button's number, 1
    // being the left. Positions count from the root window of the first screen.
    void fake(uint8_t type, uint8_t detail, QPoint at)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
        // xcb buffers requests; without the flush the pauses between steps would pass before the
        // server saw any of them.
        xcb_flush(connection);
    }

    xcb_connection_t *connection;
    bool usable = false;
};

// Qt starts a drag only once the pointer moved past the drag distance, and
// its drag loop picks the target from the motion it sees: small steps with
// pauses between them, as a hand makes them.
void moveInSteps(XTestConnection &x, QPoint from, QPoint to)
{
    constexpr int steps = 12;
    for (int step = 1; step <= steps; ++step) {
        // Counted from the start each time, so rounding does not add up: over 100 pixels, step 1
        // lands on 8 and step 12 exactly on 100.
        x.moveTo(from + (to - from) * step / steps);
        std::this_thread::sleep_for(25ms);
    }
}

bool waitFor(const std::atomic<bool> &flag, bool value, std::chrono::milliseconds limit)
{
    for (auto waited = 0ms; flag != value; waited += 10ms) {
        if (waited > limit)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

void followPath(const QList<QPoint> &path, const std::atomic<bool> *dragRunning)
{
    XTestConnection x;
    if (!x.isUsable() || path.size() < 2)
        return;
    x.moveTo(path.first());
    std::this_thread::sleep_for(100ms);
    x.press(path.first());
    std::this_thread::sleep_for(100ms);
    // Stops one point short of the end; a path of two points has no step here, and its whole way
    // is walked after the wait.
    for (qsizetype i = 1; i + 1 < path.size(); ++i)
        moveInSteps(x, path.at(i - 1), path.at(i));
    // The result is not looked at: after 20 s without a drag the path is still finished and the
    // button released, so it does not stay pressed.
    waitFor(*dragRunning, true, 20s);
    moveInSteps(x, path.at(path.size() - 2), path.last());
    std::this_thread::sleep_for(150ms);
    x.release(path.last());
    if (!waitFor(*dragRunning, false, 2s)) {
        x.press(path.last());
        x.release(path.last());
    }
}

} // namespace

RealPointer::RealPointer() = default;

RealPointer::~RealPointer()
{
    if (input.joinable())
        input.join();
}

bool RealPointer::available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && XTestConnection().isUsable();
}

void RealPointer::drag(const QList<QPoint> &path, const std::atomic<bool> &dragRunning)
{
    // Assigning to a thread that is still joinable would end the program, so an earlier drag is
    // waited for first. The new thread gets a copy of the path but only the address of the flag.
    if (input.joinable())
        input.join();
    input = std::thread(followPath, path, &dragRunning);
}
