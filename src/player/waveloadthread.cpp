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

void WaveLoadThread::startLoad(int newTicket, const QString &newPath)
{
    stopLoad();
    ticket = newTicket;
    path = newPath;
    stopRequest = false;
    start(QThread::InheritPriority);
}

void WaveLoadThread::stopLoad()
{
    if (!isRunning())
        return;
    stopRequest = true;
    wait();
    stopRequest = false;
}

void WaveLoadThread::run()
{
    const int scanTicket = ticket;
    WaveScan scan(path, silenceThreshold.load(), &stopRequest);
    const WaveScanResult result = scan.run([this, scanTicket](int skipStartMs) {
        gate.give();
        emit leadInFound(scanTicket, skipStartMs);
    });
    gate.give();
    emit loaded(scanTicket, result);
}
