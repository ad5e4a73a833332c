#pragma once

#include "audio/sound.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <map>
#include <memory>
#include <mutex>

class SoundEngine;

// Opens sound files off the window's thread. An open may take long: it reads
// the file's start (and every page header of an Ogg file), and a sleeping
// disk first spins up. A length that takes the whole file comes later, from
// the engine, without holding the open. The owner
// asks with open() and hears of the end through signal_opened, queued to its
// thread; it takes the sound with take() only when it still wants that
// request. The sound waits here under a lock rather than travelling inside
// the signal, so it is never copied or dropped by Qt's event queue. The
// owner's thread calls every method; the opens run on the opener's threads.
class SoundOpener : public QObject
{
    Q_OBJECT

public:
    explicit SoundOpener(QObject *parent);
    // Waits for the opens under way; sounds nobody took are dropped.
    ~SoundOpener() override;

    // Starts opening `path` paused on `engine`, which the open holds until
    // the file is open. Returns the request's number (never 0).
    quint64 open(std::shared_ptr<SoundEngine> engine, const QString &path, bool withEffects);
    // The sound of a reported request, once; null when the file did not open
    // or the request was forgotten. Take every reported request, also those
    // no longer wanted: that drops their sounds.
    SoundPtr take(quint64 request);
    // No request so far is wanted any more: their sounds are dropped, now or
    // when their opens end.
    void forgetAll();
    // Returns once no open runs, so that no open holds an engine any more.
    void waitForOpens();

signals:
    void signal_opened(quint64 request, const QString &path);

private:
    void keep(quint64 request, SoundPtr sound);

    QThreadPool pool;
    std::mutex lock;
    std::map<quint64, SoundPtr> opened;
    quint64 lastRequest = 0;
    quint64 forgottenUpTo = 0;
};
