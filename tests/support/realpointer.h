#pragma once

#include <QList>
#include <QPoint>

#include <atomic>
#include <thread>

// Moves the X server's own pointer and presses its buttons (XTEST), so a drag
// runs the way a DJ's hand runs it: Qt's drag loop, the drop target's enter,
// move and drop events, all from real X input. Only on an X display (the
// tests' Xvfb); the offscreen platform has no pointer to move.
//
// A drag blocks the window's thread inside QDrag::exec, so the input comes
// from a thread of its own: start it, then wait on the window's thread for
// the result the drop should bring. Set the flag from the window's thread
// (a timer keeps running inside the drag loop), for example by looking for
// the source's QDrag child.
class RealPointer
{
public:
    RealPointer();
    ~RealPointer();
    RealPointer(const RealPointer &) = delete;
    RealPointer &operator=(const RealPointer &) = delete;

    // False where there is no X display with the XTEST extension.
    static bool available();

    // Presses the left button at the first point and moves through the
    // others in small steps. Before the last one it waits (up to 20 s) until
    // `dragRunning` says the drag loop has started, so no input reaches the
    // window before it; then lets go at the last point, and once more should
    // the drag still run two seconds later. Points are global screen
    // coordinates. Returns at once.
    void drag(const QList<QPoint> &path, const std::atomic<bool> &dragRunning);

private:
    std::thread input;
};
