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

bool LeadInGate::isFree() const
{
    std::lock_guard guard(lock);
    return free;
}
