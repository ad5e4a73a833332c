#pragma once

#include "wavescan.h"

#include "audio/sound.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class VlcAdapter;

// One playback slot of the player: the track of the play line, or the next
// queued track opened ahead of time. The GUI thread owns the slot's fields;
// the sound itself is held under the slot's own lock, so the engine's threads
// and the tag writer's questions never see it half replaced.
class PlayTrack
{
public:
    // Drops the sound (stopped first: a slot never leaves a sound playing
    // that nobody controls) and returns the fields a new track starts from.
    void reset();

    SoundPtr sound() const;
    bool hasSound() const { return sound() != nullptr; }
    void setSound(SoundPtr newSound);
    // Stops and lets go of the sound; the other fields stay.
    void dropSound();

    // The scan's waveform: per 100 ms block the peak of the left and of the
    // right channel, 0 … 32767. A scan publishes a whole new one; a reader
    // keeps the one it took while the next replaces it. Null: not scanned.
    using Waveform = std::vector<qint16>;
    std::shared_ptr<const Waveform> waveform() const;
    void setWaveform(std::shared_ptr<const Waveform> wave);
    // What a scan of this slot's file learnt. A failure keeps a lead-in
    // found before it and leaves the tail unknown; a stopped scan leaves the
    // tail unknown too, so the file is scanned again. The scan's loudness
    // gain replaces the slot's only when `withGain` (automatic gain is on).
    void takeScan(const WaveScanResult &scan, bool withGain);
    // The slot's file was scanned to its end: its waveform and silences are
    // that file's, not those of a track the slot held before.
    bool isScannedThrough() const { return skipEndMs != -1 && waveform() && scannedPath == path; }

    // The sound's length, which turns exact once the engine has counted a
    // file that opened with an estimate; once the sound is dropped, the
    // length it had last. A video's come from the video player. GUI thread.
    qint64 length() const;
    // The sound's play position, 0 without a sound.
    qint64 position() const;
    // What is left to play, never below 0.
    qint64 remaining() const;

    int id = -1;
    QString path;
    int skipStartMs = -1;   // end of the silent lead-in; -1 not known
    int skipEndMs = -1;     // start of the silent tail; -1 not known
    int gainDb = 0;
    double gainFactor = 1.0;
    double volume = 0.5;
    float rms = 0.0f;       // the scan's RMS level; kept by reset
    qint16 peak = 0;        // the scan's largest block peak
    bool scanOk = true;
    bool isVideo = false;
    // The sound was started: Play after a pause or Stop resumes it. A new
    // sound waits for its whole start. GUI thread.
    bool soundStarted = false;
    QString message;
    // The link that plays the slot's video.
    QPointer<VlcAdapter> videoLink;

private:
    mutable std::mutex lock;
    SoundPtr heldSound;
    std::shared_ptr<const Waveform> publishedWave;
    qint64 lengthMs = 0;    // of the sound held last
    // The file the waveform was scanned from.
    QString scannedPath;
};
