/*
 * Hands out rising claim numbers under one mutex; after claims 1 and 2, a give from 1 leaves the
 * gate closed and a give from 2 opens it.
 */
#include "leadingate.h"

LeadInGate::Claim LeadInGate::claim()
{
    const std::lock_guard guard(lock);
    free = false;
    return ++lastClaim;
}

void LeadInGate::give(Claim claim)
{
    const std::lock_guard guard(lock);
    if (claim == lastClaim)
        free = true;
}

void LeadInGate::giveLeadIn(Claim claim, const QString &path, int skipStartMs)
{
    const std::lock_guard guard(lock);
    lastPath = path;
    lastLeadInMs = skipStartMs;
    if (claim == lastClaim)
        free = true;
}

int LeadInGate::leadInOf(const QString &path) const
{
    const std::lock_guard guard(lock);
    // One path is remembered, so a lead-in for another file makes this one answer -1.
    return path == lastPath ? lastLeadInMs : -1;
}

bool LeadInGate::isFree() const
{
    const std::lock_guard guard(lock);
    return free;
}
