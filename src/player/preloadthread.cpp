/*
 * Opens and scans one file at a time on a worker thread. begin refuses a new request until run is
 * over, so the request fields set before start need no lock. The results are shared under
 * resultLock and carry their request's number. run stores them before it emits, so the receiver
 * can already collect them with takeSound and takeScan.
 */
#include "preloadthread.h"

#include "leadingate.h"

#include "frame/globals.h"
#include "audio/soundengine.h"

#include <algorithm>
#include <utility>

PreloadThread::PreloadThread(QObject *parent)
    : QThread(parent)
{
}

PreloadThread::~PreloadThread()
{
    // Without the stop request, wait would last until a running scan came to its own end.
    cancel();
    wait();
    const std::lock_guard locker(resultLock);
    result.reset();
}

SoundPtr PreloadThread::takeSound(quint64 number)
{
    const std::lock_guard locker(resultLock);
    // A mismatch leaves the stored sound in place for the request it belongs to.
    if (number != resultRequest)
        return {};
    return std::exchange(result, nullptr);
}

WaveScanResult PreloadThread::takeScan(quint64 number)
{
    const std::lock_guard locker(resultLock);
    if (number != resultRequest)
        return {};
    return std::exchange(scanResult, WaveScanResult());
}

bool PreloadThread::begin(const QString &file, quint64 number)
{
    // isRunning covers the moment after run clears busy but before the thread has ended, when
    // start would do nothing.
    if (busy.load() || isRunning() || file.isEmpty())
        return false;
    busy = true;
    stopRequest = false;
    path = file;
    request = number;
    threshold = quint64(std::max(silenceThreshold, 0));
    return true;
}

bool PreloadThread::preload(std::shared_ptr<SoundEngine> onEngine, const QString &file, quint64 number,
                            bool effects)
{
    if (!onEngine || !begin(file, number))
        return false;
    engine = std::move(onEngine);
    withEffects = effects;
    openSound = true;
    gate = nullptr;
    start();
    return true;
}

bool PreloadThread::prescan(const QString &file, quint64 number, LeadInGate *leadInGate, quint64 claim,
                            quint64 silenceThreshold)
{
    if (!begin(file, number))
        return false;
    // Set after begin, which would overwrite it with its own value.
    threshold = silenceThreshold;
    openSound = false;
    gate = leadInGate;
    gateClaim = claim;
    start();
    return true;
}

void PreloadThread::cancel()
{
    stopRequest = true;
}

// The scan of a file that did not open would only repeat the failure.
void PreloadThread::run()
{
    SoundPtr sound;
    if (openSound) {
        sound = engine->openSound(path, withEffects);
        engine.reset();
    }
    WaveScanResult scan;
    if (sound || !openSound) {
        scan = WaveScan(path, threshold, &stopRequest).prescanTrack([this](int skipStartMs) {
            if (gate)
                gate->giveLeadIn(gateClaim, path, skipStartMs);
        });
    }
    // Given back even when the scan reported no lead-in, so the claim does not outlast the
    // request.
    if (gate)
        gate->give(gateClaim);
    // A cancel can come after the file was opened; the sound is then let go here instead of
    // waiting for takeSound.
    if (stopRequest.load())
        sound.reset();
    {
        const std::lock_guard locker(resultLock);
        result = std::move(sound);
        scanResult = std::move(scan);
        resultRequest = request;
    }
    emit signal_preloaded(request, path);
    busy = false;
}
