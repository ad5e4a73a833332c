#pragma once

#include <QEvent>
#include <QObject>

// Counts the events of one type that reach the objects it is installed on
// as an event filter; it lets them all through.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type);

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QEvent::Type counted;
};
