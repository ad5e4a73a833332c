#include "keyboardgrab.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

KeyboardGrab &KeyboardGrab::instance()
{
    static KeyboardGrab grabber;
    return grabber;
}

void KeyboardGrab::dropGoneOwners()
{
    std::erase_if(owners, [](const QPointer<QWidget> &widget) { return widget.isNull(); });
}

void KeyboardGrab::grab(QWidget *owner)
{
    KeyboardGrab &grabber = instance();
    if (!owner)
        return;
    std::erase(grabber.owners, QPointer<QWidget>(owner));
    grabber.owners.emplace_back(owner);
    if (!grabber.installed) {
        qApp->installEventFilter(&grabber);
        grabber.installed = true;
    }
}

void KeyboardGrab::release(QWidget *owner)
{
    KeyboardGrab &grabber = instance();
    std::erase(grabber.owners, QPointer<QWidget>(owner));
    grabber.dropGoneOwners();
}

QWidget *KeyboardGrab::owner()
{
    KeyboardGrab &grabber = instance();
    grabber.dropGoneOwners();
    return grabber.owners.empty() ? nullptr : grabber.owners.back().data();
}

// A dialog or menu open over the owner's window answers its own keys, as it
// would under a real grab: Escape closes the box, Return presses its button.
bool KeyboardGrab::isBlockedByOtherWindow(const QWidget *target)
{
    const QWidget *blocking = QApplication::activePopupWidget();
    if (!blocking)
        blocking = QApplication::activeModalWidget();
    return blocking && blocking != target->window();
}

bool KeyboardGrab::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!watched->isWidgetType())
        return false;
    QWidget *target = owner();
    if (!target || redirecting || isBlockedByOtherWindow(target))
        return false;
    if (watched == target) {
        reachedOwner = event;
        return false;
    }
    // The owner is asked once; an unclaimed question travels on to the
    // focus widget's parents as usual.
    const QWidget *focus = QApplication::focusWidget();
    if (type == QEvent::ShortcutOverride && focus && watched != focus)
        return false;
    // A key event the owner ignored travels on to its parents, through this
    // filter again: it stays on that way.
    if (event == reachedOwner && static_cast<QWidget *>(watched)->isAncestorOf(target))
        return false;
    redirecting = true;
    QCoreApplication::sendEvent(target, event);
    redirecting = false;
    // The shortcut that the owner did not claim still works; a key press or
    // release goes no further than the owner.
    if (type != QEvent::ShortcutOverride)
        event->accept();
    return true;
}
