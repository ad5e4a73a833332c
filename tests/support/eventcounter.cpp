/*
 * Counts matching events, then defers to QObject's filter, whose false lets delivery continue.
 */
#include "eventcounter.h"

EventCounter::EventCounter(QEvent::Type type)
    : counted(type)
{
}

bool EventCounter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == counted)
        ++count;
    return QObject::eventFilter(watched, event);
}
