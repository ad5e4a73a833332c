#include "leadingate.h"

#include <chrono>

bool LeadInGate::take(int timeoutMs)
{
    std::unique_lock guard(lock);
    if (!freed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return free; }))
        return false;
    free = false;
    return true;
}

void LeadInGate::give()
{
    {
        std::lock_guard guard(lock);
        free = true;
    }
    freed.notify_all();
}

void LeadInGate::giveLeadIn(const QString &path, int skipStartMs)
{
    {
        std::lock_guard guard(lock);
        lastPath = path;
        lastLeadInMs = skipStartMs;
        free = true;
    }
    freed.notify_all();
}

int LeadInGate::leadInOf(const QString &path) const
{
    std::lock_guard guard(lock);
    return path == lastPath ? lastLeadInMs : -1;
}

bool LeadInGate::isFree() const
{
    std::lock_guard guard(lock);
    return free;
}
