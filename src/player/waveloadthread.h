#pragma once

#include "wavescan.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

class LeadInGate;

// The panel's worker that scans the track the player opens or starts. It
// owns its state: the player hands it a ticket (which slot, which opening)
// and a path, and hears back through signals, queued to the GUI thread. It
// never touches a slot itself, so a slot reset while a scan runs cannot
// corrupt it; a result whose ticket is stale is simply dropped by the player.
class WaveLoadThread : public QThread
{
    Q_OBJECT

public:
    // Draws what is known of a waveform into the panel's bar from a point on
    // and returns the first point it could not draw yet; `totalValues` is the
    // size the waveform will have. Called on the scanning thread.
    using WaveDrawer = std::function<int(const std::vector<qint16> &values, size_t totalValues, int firstPoint)>;

    WaveLoadThread(LeadInGate &gate, quint64 silenceThreshold, QObject *parent = nullptr);
    ~WaveLoadThread() override;

    // Stops a running scan first (it ends without a result), then scans;
    // the scan gives the gate's `claim` back.
    void startLoad(int ticket, const QString &path, quint64 claim);
    // Ends a running scan and waits for it; the thread then is idle.
    void stopLoad();
    void setSilenceThreshold(quint64 threshold) { silenceThreshold = threshold; }
    // Set while the thread is idle; the scans draw through it from then on.
    void setDrawer(WaveDrawer newDrawer) { drawer = std::move(newDrawer); }

signals:
    void leadInFound(int ticket, int skipStartMs);
    void loaded(int ticket, const WaveScanResult &result);

protected:
    void run() override;

private:
    LeadInGate &gate;
    std::atomic<quint64> silenceThreshold;
    std::atomic<bool> stopRequest{false};
    // Written only while the thread is idle.
    int ticket = 0;
    QString path;
    quint64 claim = 0;
    WaveDrawer drawer;
};
