#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>

// The one permit that a track's scan holds until it knows where the track's
// sound begins. Opening a track takes it; the scan gives it back at the end
// of the silent lead-in and again when it ends in any way; the player looks
// on a timer whether it is free before it starts the track. Giving back an
// already free permit does nothing, so there is never more than one,
// whichever threads give it back at once. Any thread.
class LeadInGate
{
public:
    // False when the permit did not come free within the time: the caller
    // goes on with what it knows instead of stalling the music.
    bool take(int timeoutMs);
    void give();
    // Gives the permit back together with where the file's sound begins, so
    // whoever finds the permit free finds the lead-in with it (a queued
    // report could come after).
    void giveLeadIn(const QString &path, int skipStartMs);
    // The lead-in last given for this file; -1 when none was.
    int leadInOf(const QString &path) const;
    bool isFree() const;

private:
    mutable std::mutex lock;
    std::condition_variable freed;
    bool free = true;
    QString lastPath;
    int lastLeadInMs = -1;
};
