#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// Stands in for the player's tick while long work runs: a 10 ms timer on
// the window's thread that stores the queue in the library on every run, as
// the player does, and keeps the longest time from one run to the next (its
// own write included). A worker that holds the library's write lock, or work
// that keeps the window's thread, both show as a long gap.
//
// On a loaded machine the window's thread also waits for a free processor
// now and then; the kernel counts that time for each thread (its run-queue
// delay), so a test can tell it from pauses our work causes.
class EveningTick : public QObject
{
public:
    // On the named connection of the window's thread (the default one).
    explicit EveningTick(const QString &connection = QString());
    ~EveningTick() override;

    // Lets the window settle first: what was waiting to be shown (the first
    // paint of a whole main window) is not the work measured.
    void start();
    void stop();

    qint64 longestGapMs() const { return longest; }
    // The longest gap less the time the window's thread waited for a
    // processor within it: what tests compare with the tick of 100 ms.
    qint64 longestOwnGapMs() const { return longestOwn; }
    int ticks() const { return runs; }

    // True in the test run that leaves the measuring tests to a run of
    // their own (CTest's "_alone" entries, which nothing runs beside): a
    // parallel run would measure the other tests' load, not the work.
    static bool measuredElsewhere();
    void print(const char *work) const;
    int failedWrites() const { return failures; }

private:
    void tick();
    void endGap();
    qint64 runQueueDelayNs() const;

    const QString connectionName;
    QTimer timer;
    QElapsedTimer sinceLast;
    QString schedStatFile;
    qint64 delayAtLast = 0;
    qint64 longest = 0;
    qint64 longestOwn = 0;
    int runs = 0;
    int failures = 0;
};
