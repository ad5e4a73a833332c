#pragma once

#include <QString>

#include <mutex>

// The one permit that a track's scan holds until it knows where the track's
// sound begins. Opening a track claims it for that track's scan, at once:
// nothing waits for the scan before it, which was stopped and may still be
// finishing a long read. From then on only the newest claim's scan gives it
// back, at the end of the silent lead-in and again when it ends in any way;
// an older scan's give does nothing. The player looks on a timer whether it
// is free before it starts the track. Any thread.
class LeadInGate
{
public:
    using Claim = quint64;

    Claim claim();
    void give(Claim claim);
    // Gives the permit back together with where the file's sound begins, so
    // whoever finds the permit free finds the lead-in with it (a queued
    // report could come after). An older claim's lead-in is kept too: it is
    // the file's all the same.
    void giveLeadIn(Claim claim, const QString &path, int skipStartMs);
    // The lead-in last given for this file; -1 when none was.
    int leadInOf(const QString &path) const;
    bool isFree() const;

private:
    mutable std::mutex lock;
    Claim lastClaim = 0;
    bool free = true;
    QString lastPath;
    int lastLeadInMs = -1;
};
