#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <thread>

// Stands in for the player's tick while long work runs: a 10 ms timer on
// the window's thread that stores the queue in the library on every run, as
// the player does, and keeps the longest time from one run to the next (its
// own write included). A worker that holds the library's write lock, or work
// that keeps the window's thread, both show as a long gap.
//
// A loaded machine can stop the whole process now and then; a thread of its
// own that only sleeps measures those stalls, so a test can tell them from
// pauses of the window's thread.
class EveningTick : public QObject
{
public:
    // On the named connection of the window's thread (the default one).
    explicit EveningTick(const QString &connection = QString());
    ~EveningTick() override;

    void start();
    void stop();

    qint64 longestGapMs() const { return longest; }
    // The longest stall the sleeping thread saw beyond its own sleep.
    qint64 longestStallMs() const { return stall.load(); }
    // The longest gap less what the machine took from every thread: what
    // tests compare with the tick of 100 ms.
    qint64 longestOwnGapMs() const { return std::max<qint64>(0, longest - longestStallMs()); }
    int ticks() const { return runs; }

    // Whether the tests compare the gaps with the tick: only when
    // CORVESSA_TIMING_CHECKS is set, on a machine not shared with other
    // work (a loaded machine pauses the window's thread for hundreds of
    // milliseconds on its own). The gaps are always printed.
    static bool timingChecked();
    void print(const char *work) const;
    int failedWrites() const { return failures; }

private:
    void tick();
    void watchStalls();

    const QString connectionName;
    QTimer timer;
    QElapsedTimer sinceLast;
    qint64 longest = 0;
    int runs = 0;
    int failures = 0;
    std::atomic<qint64> stall{0};
    std::atomic<bool> watching{false};
    std::thread stallWatch;
};
