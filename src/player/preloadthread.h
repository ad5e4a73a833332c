#pragma once

#include "wavescan.h"

#include "audio/sound.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class LeadInGate;
class SoundEngine;

// Opens the first queued track ahead of time, paused, and scans it for its
// silences, waveform and loudness, so that the hand-over at the end of a
// track finds it ready. It also scans, without opening it, a track that was
// queued into an empty player and waits there for Play. It never touches the
// player's slots: a queued signal tells the GUI thread that the request is
// done, and the player takes the opened sound and the scan with takeSound and
// takeScan only when it still wants that file. They wait here under a lock
// rather than travelling inside the signal, so that a sound is never copied or
// dropped by Qt's event queue on another thread.
class PreloadThread : public QThread
{
    Q_OBJECT

public:
    explicit PreloadThread(QObject *parent);
    ~PreloadThread() override;

    // Starts a preload unless one still runs; the engine is held only while
    // the file opens. A sound opened without effects has no compressor.
    bool preload(std::shared_ptr<SoundEngine> engine, const QString &path, quint64 request, bool withEffects);
    // Starts a scan of a file without opening it, unless a request still
    // runs. The scan gives the `claim` of `gate` back, with the lead-in, as
    // soon as it knows where the file's sound begins, and at its end.
    bool prescan(const QString &path, quint64 request, LeadInGate *gate, quint64 claim, quint64 silenceThreshold);
    // Ends a running request early: its scan stops, its results are empty.
    void cancel();

    // True from the start to the end of a request.
    bool isBusy() const { return busy.load(); }

    // The sound opened for this request, once; empty for any other request.
    SoundPtr takeSound(quint64 request);
    // The scan of this request, once; not `ok` for any other request.
    WaveScanResult takeScan(quint64 request);

signals:
    void signal_preloaded(quint64 request, const QString &path);

protected:
    void run() override;

private:
    bool begin(const QString &path, quint64 request);

    std::atomic<bool> busy{false};
    std::atomic<bool> stopRequest{false};
    std::shared_ptr<SoundEngine> engine;
    LeadInGate *gate = nullptr;
    quint64 gateClaim = 0;
    QString path;
    quint64 request = 0;
    bool withEffects = true;
    bool openSound = true;
    quint64 threshold = 0;

    std::mutex resultLock;
    SoundPtr result;
    WaveScanResult scanResult;
    quint64 resultRequest = 0;
};
