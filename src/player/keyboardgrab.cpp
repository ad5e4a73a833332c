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

bool KeyboardGrab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (!watched->isWidgetType())
        return false;
    QWidget *target = owner();
    if (!target || redirecting)
        return false;
    if (watched == target) {
        reachedOwner = event;
        return false;
    }
    // A key event the owner ignored travels on to its parents, through this
    // filter again: it stays on that way.
    if (event == reachedOwner && static_cast<QWidget *>(watched)->isAncestorOf(target))
        return false;
    redirecting = true;
    QCoreApplication::sendEvent(target, event);
    redirecting = false;
    // The widget it was meant for passes it on no further.
    event->accept();
    return true;
}
