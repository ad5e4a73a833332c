/*
 * Runs one scan at a time on a worker thread. startLoad ends the former scan before it stores the
 * new job, and run copies that job, passes the lead-in on as soon as it is known, draws the
 * growing waveform and reports the result under its ticket.
 */
#include "waveloadthread.h"

#include "leadingate.h"

WaveLoadThread::WaveLoadThread(LeadInGate &gate, quint64 silenceThreshold, QObject *parent)
    : QThread(parent), gate(gate), silenceThreshold(silenceThreshold)
{
    qRegisterMetaType<WaveScanResult>();
}

WaveLoadThread::~WaveLoadThread()
{
    stopLoad();
}

void WaveLoadThread::startLoad(int newTicket, const QString &newPath, quint64 newClaim)
{
    stopLoad();
    ticket = newTicket;
    path = newPath;
    claim = newClaim;
    stopRequest = false;
    start(QThread::InheritPriority);
}

void WaveLoadThread::stopLoad()
{
    if (!isRunning())
        return;
    stopRequest = true;
    wait();
    // Cleared only after the wait, or the scan could miss the request.
    stopRequest = false;
}

void WaveLoadThread::run()
{
    const int scanTicket = ticket;
    const QString scanPath = path;
    const quint64 scanClaim = claim;
    int nextPoint = 0;
    WaveScan scan(scanPath, silenceThreshold.load(), &stopRequest);
    const WaveScanResult result = scan.prescanTrack(
        [this, scanTicket, scanClaim, &scanPath](int skipStartMs) {
            gate.giveLeadIn(scanClaim, scanPath, skipStartMs);
            emit leadInFound(scanTicket, skipStartMs);
        },
        [this, &nextPoint](const std::vector<qint16> &wave, size_t expectedValues) {
            if (drawer)
                nextPoint = drawer(wave, expectedValues, nextPoint);
        });
    // Drawn once more over the whole bar at the waveform's final size: a
    // length that promised more than a cut file held left the line short.
    if (drawer && result.waveform && !result.stopped)
        drawer(*result.waveform, result.waveform->size(), 0);
    // Reached after a stopped or failed scan too, so the claim is given back each time.
    gate.give(scanClaim);
    emit loaded(scanTicket, result);
}
