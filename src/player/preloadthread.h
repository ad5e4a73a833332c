#pragma once

#include "audio/sound.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class SoundEngine;

// Opens the first queued track ahead of time, paused, so that the hand-over
// at the end of a track finds it ready. It never touches the player's slots:
// a queued signal tells the GUI thread that the request is done, and the
// player takes the opened sound with takeSound only when it still wants that
// file. The sound waits here under a lock rather than travelling inside the
// signal, so that it is never copied or dropped by Qt's event queue on
// another thread.
class PreloadThread : public QThread
{
    Q_OBJECT

public:
    explicit PreloadThread(QObject *parent);
    ~PreloadThread() override;

    // Starts a preload unless one still runs; the engine is held only while
    // the file opens. A sound opened without effects has no compressor.
    bool preload(std::shared_ptr<SoundEngine> engine, const QString &path, quint64 request, bool withEffects);

    // True from the start to the end of a preload.
    bool isBusy() const { return busy.load(); }

    // The sound opened for this request, once; empty for any other request.
    SoundPtr takeSound(quint64 request);

signals:
    void signal_preloaded(quint64 request, const QString &path);

protected:
    void run() override;

private:
    std::atomic<bool> busy{false};
    std::shared_ptr<SoundEngine> engine;
    QString path;
    quint64 request = 0;
    bool withEffects = true;

    std::mutex resultLock;
    SoundPtr result;
    quint64 resultRequest = 0;
};
