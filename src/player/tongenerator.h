#pragma once

#include "audio/sound.h"
#include "audio/soundsource.h"

#include <QObject>
#include <QPointer>

#include <vector>

class Player;
class QMessageBox;

// Test signals for the loudspeakers: a sine per channel, or noise, as a short
// 16-bit stereo buffer at 44100 Hz that the player's sound engine loops
// without a gap.
//
// The generator reaches the engine through the player that owns it, and
// keeps only the sound and the source it made: when the player changes its
// output device the old device really closes, and the generator's handles go
// inert (stop and deletion stay safe). GUI thread only.
class TonGenerator : public QObject
{
    Q_OBJECT

public:
    static constexpr int sampleRate = 44100;
    // The range of a tone. Above it the loudspeakers would play a mirror
    // frequency, and above 44100 Hz a period has no sample at all; below it
    // the two channels' whole periods would take hundreds of megabytes.
    static constexpr int lowestFrequency = 20;
    static constexpr int highestFrequency = sampleRate / 2;

    // An empty generator (for noise: makeNoise, then start).
    explicit TonGenerator(QObject *parent = nullptr);
    // Builds the two tones and starts them on the player's engine. Without a
    // player or an engine it tells the DJ, in one box at a time that waits
    // for nobody, and stays silent.
    TonGenerator(Player *player, int rightFrequency, int leftFrequency, float rightLevel, float leftLevel,
                 QObject *parent = nullptr);
    ~TonGenerator() override;

    // Interleaved PCM, left first, of whole periods of each channel's sine
    // (levels are factors of full scale, kept within 0 … 1; a frequency of 0
    // leaves its channel silent). Another frequency outside lowestFrequency …
    // highestFrequency is refused: the buffer is empty then.
    const std::vector<qint16> &makeTones(int rightFrequency, int leftFrequency, float rightLevel, float leftLevel);
    // 13200 frames of noise that is zero on average, within ±level × 32767.
    const std::vector<qint16> &makeNoise(float leftLevel, float rightLevel);

    // Plays the buffer looped on the player's engine, compressed like the
    // music when the player's compressor is on. Null without a buffer,
    // player or engine, or while it plays already.
    SoundPtr start(Player *player);
    // Stops the signal and forgets its buffer; does nothing when silent.
    void stop();

    const std::vector<qint16> &buffer() const { return pcm; }
    int frameCount() const { return int(pcm.size() / 2); }
    bool isPlaying() const { return sound != nullptr; }

    static constexpr int noiseFrames = 13200;

private:
    void release();
    static void tellNoEngine(Player *player);

    std::vector<qint16> pcm;
    SoundPtr sound;
    SoundSourcePtr source;
    static QPointer<QMessageBox> noEngineBox;
};
