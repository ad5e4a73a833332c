#include "soundopener.h"

#include "audio/soundengine.h"

#include <utility>

namespace {

// The player's track and a hand-over's track whose preload was not ready,
// or the next pre-listen request while the last one still opens.
constexpr int openThreads = 2;

} // namespace

SoundOpener::SoundOpener(QObject *parent)
    : QObject(parent)
{
    pool.setMaxThreadCount(openThreads);
}

SoundOpener::~SoundOpener()
{
    forgetAll();
    waitForOpens();
}

quint64 SoundOpener::open(std::shared_ptr<SoundEngine> engine, const QString &path, bool withEffects)
{
    const quint64 request = ++lastRequest;
    pool.start([this, engine = std::move(engine), path, withEffects, request]() mutable {
        SoundPtr sound = engine->openSound(path, withEffects);
        engine.reset();
        keep(request, std::move(sound));
        emit signal_opened(request, path);
    });
    return request;
}

// A forgotten request's sound goes at once, outside the lock: dropping it
// stops it in its engine.
void SoundOpener::keep(quint64 request, SoundPtr sound)
{
    const std::lock_guard guard(lock);
    if (request > forgottenUpTo)
        opened[request] = std::exchange(sound, nullptr);
}

SoundPtr SoundOpener::take(quint64 request)
{
    const std::lock_guard guard(lock);
    const auto found = opened.find(request);
    if (found == opened.end())
        return nullptr;
    SoundPtr sound = std::move(found->second);
    opened.erase(found);
    return sound;
}

void SoundOpener::forgetAll()
{
    std::map<quint64, SoundPtr> dropped;
    const std::lock_guard guard(lock);
    forgottenUpTo = lastRequest;
    dropped.swap(opened);
}

void SoundOpener::waitForOpens()
{
    pool.waitForDone();
}
