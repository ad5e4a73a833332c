#pragma once

#include "audio/sound.h"

#include <QMetaType>
#include <QThread>

#include <atomic>
#include <memory>

class SoundEngine;

// Opens the first queued track ahead of time, paused, so that the hand-over
// at the end of a track finds it ready. It never touches the player's slots:
// the opened sound goes back to the GUI thread by a queued signal, tagged
// with the request number, and the player takes it only when it still wants
// that file.
class PreloadThread : public QThread
{
    Q_OBJECT

public:
    explicit PreloadThread(QObject *parent);
    ~PreloadThread() override;

    // Starts a preload unless one still runs; the engine is held only while
    // the file opens.
    bool preload(std::shared_ptr<SoundEngine> engine, const QString &path, quint64 request);

    // True from the start to the end of a preload.
    bool isBusy() const { return busy.load(); }

signals:
    void signal_preloaded(quint64 request, const QString &path, SoundPtr sound);

protected:
    void run() override;

private:
    std::atomic<bool> busy{false};
    std::shared_ptr<SoundEngine> engine;
    QString path;
    quint64 request = 0;
};

Q_DECLARE_METATYPE(SoundPtr)
