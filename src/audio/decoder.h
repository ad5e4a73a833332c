#pragma once

#include <QString>

#include <functional>
#include <memory>

// A decoder of one audio file (or of PCM data in memory) into interleaved
// float frames of its own channel count and rate. Used by one thread at a
// time: opened by the caller, then read and sought on the engine's decoder
// thread.
class Decoder
{
public:
    virtual ~Decoder();

    // When a length that only a read of the whole file gives (an Ogg Vorbis
    // file damaged before its end, an MP3 without a trustworthy length
    // header) is counted: at open, or later by countLength while the sound
    // already plays.
    enum class Counting { AtOpen, Later };
    // Returns true once the count is no longer wanted.
    using Cancelled = std::function<bool()>;

    // The decoder for a file: chosen by suffix, then by content. Null when
    // no decoder can open the file, or it holds no audio, or its length
    // cannot be known. With Counting::Later a file whose length takes the
    // whole file opens at once with an estimated length, and reads and seeks
    // on up to where it really ends.
    static std::unique_ptr<Decoder> open(const QString &path, Counting counting = Counting::AtOpen);
    // The exact length of a file, counted by a decoder of its own; -1 when
    // the file cannot be counted or `cancelled` said so first.
    static qint64 countLength(const QString &path, const Cancelled &cancelled);

    int channels() const;
    int sampleRate() const;
    qint64 lengthFrames() const;
    bool isLengthEstimated() const;
    // The exact length, counted by another decoder of the same file: reads
    // and seeks keep within it from now on.
    void takeExactLength(qint64 frames);

    // Up to `frames` frames; 0 at the end of the stream or on an error that
    // ends it (a file damaged in the middle ends there).
    virtual int read(float *interleaved, int frames) = 0;
    virtual bool seek(qint64 frame) = 0;

protected:
    void setFormat(int channels, int sampleRate, qint64 lengthFrames);
    void markLengthEstimated();
    // A format a player can use: some channels, a rate, some frames.
    bool hasUsableFormat() const;
    // A frame a seek may aim at: within the length, or anywhere ahead while
    // the length is an estimate.
    bool mayHold(qint64 frame) const;
    // The length counted by reading on from where the decoder stands (at the
    // start after open); -1 when cancelled or the file ends in an error.
    virtual qint64 countFrames(const Cancelled &cancelled);

private:
    int channelCount = 0;
    int rate = 0;
    qint64 length = 0;
    bool estimated = false;
};
