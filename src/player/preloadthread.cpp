#include "preloadthread.h"

#include "audio/soundengine.h"

PreloadThread::PreloadThread(QObject *parent)
    : QThread(parent)
{
    qRegisterMetaType<SoundPtr>();
}

PreloadThread::~PreloadThread()
{
    wait();
}

bool PreloadThread::preload(std::shared_ptr<SoundEngine> onEngine, const QString &file, quint64 number)
{
    if (busy.load() || isRunning() || !onEngine || file.isEmpty())
        return false;
    busy = true;
    engine = std::move(onEngine);
    path = file;
    request = number;
    start();
    return true;
}

void PreloadThread::run()
{
    SoundPtr sound = engine->openSound(path, true);
    engine.reset();
    emit signal_preloaded(request, path, std::move(sound));
    busy = false;
}
