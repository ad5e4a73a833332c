#include "preloadthread.h"

#include "audio/soundengine.h"

#include <utility>

PreloadThread::PreloadThread(QObject *parent)
    : QThread(parent)
{
}

PreloadThread::~PreloadThread()
{
    wait();
    const std::lock_guard locker(resultLock);
    result.reset();
}

SoundPtr PreloadThread::takeSound(quint64 number)
{
    const std::lock_guard locker(resultLock);
    if (number != resultRequest)
        return {};
    return std::exchange(result, nullptr);
}

bool PreloadThread::preload(std::shared_ptr<SoundEngine> onEngine, const QString &file, quint64 number,
                            bool effects)
{
    if (busy.load() || isRunning() || !onEngine || file.isEmpty())
        return false;
    busy = true;
    engine = std::move(onEngine);
    path = file;
    request = number;
    withEffects = effects;
    start();
    return true;
}

void PreloadThread::run()
{
    SoundPtr sound = engine->openSound(path, withEffects);
    engine.reset();
    {
        const std::lock_guard locker(resultLock);
        result = std::move(sound);
        resultRequest = request;
    }
    emit signal_preloaded(request, path);
    busy = false;
}
