#pragma once

#include <QString>

#include <memory>

// A decoder of one audio file (or of PCM data in memory) into interleaved
// float frames of its own channel count and rate. Used by one thread at a
// time: opened by the caller, then read and sought on the engine's decoder
// thread.
class Decoder
{
public:
    virtual ~Decoder();

    // The decoder for a file: chosen by suffix, then by content. Null when
    // no decoder can open the file, or it holds no audio, or its length
    // cannot be known.
    static std::unique_ptr<Decoder> open(const QString &path);

    int channels() const;
    int sampleRate() const;
    qint64 lengthFrames() const;

    // Up to `frames` frames; 0 at the end of the stream or on an error that
    // ends it (a file damaged in the middle ends there).
    virtual int read(float *interleaved, int frames) = 0;
    virtual bool seek(qint64 frame) = 0;

protected:
    void setFormat(int channels, int sampleRate, qint64 lengthFrames);
    // A format a player can use: some channels, a rate, some frames.
    bool hasUsableFormat() const;

private:
    int channelCount = 0;
    int rate = 0;
    qint64 length = 0;
};
