/*
 * Reads audio through libsndfile and keeps position in step with the file handle. Seeks use
 * sf_seek where the file allows it; otherwise frames are decoded and thrown away, in the open file
 * or in a second handle that replaces the first only once it has reached its target.
 */
#include "audio/sndfiledecoder.h"

#include <QFile>

#include <sndfile.h>

#include <vector>

namespace {

SNDFILE *openFile(const QString &path, SF_INFO &info)
{
    return sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
}

} // namespace

std::unique_ptr<SndfileDecoder> SndfileDecoder::open(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = openFile(path, info);
    if (!file)
        return nullptr;
    // The decoder owns the handle from here, so rejecting the format below also closes the file.
    std::unique_ptr<SndfileDecoder> decoder(new SndfileDecoder(path, file, info.seekable != 0));
    decoder->setFormat(info.channels, info.samplerate, info.frames);
    return decoder->hasUsableFormat() ? std::move(decoder) : nullptr;
}

SndfileDecoder::SndfileDecoder(const QString &path, SNDFILE *file, bool seekable)
    : path(path), file(file), seekable(seekable)
{
}

SndfileDecoder::~SndfileDecoder()
{
    sf_close(file);
}

int SndfileDecoder::read(float *interleaved, int frames)
{
    const int made = int(sf_readf_float(file, interleaved, frames));
    position += made;
    return made;
}

// A seek that fails leaves the decoder where it was.
bool SndfileDecoder::seek(qint64 frame)
{
    if (frame < 0 || frame > lengthFrames())
        return false;
    if (!seekable)
        return seekByReading(frame);
    if (sf_seek(file, frame, SEEK_SET) != frame)
        return false;
    position = frame;
    return true;
}

bool SndfileDecoder::seekByReading(qint64 frame)
{
    const qint64 from = position;
    // From 1000 to 5000, 4000 frames are skipped in the open file; a target of 200 goes straight
    // to a fresh handle.
    if (frame >= position) {
        position += skip(file, frame - position);
        if (position == frame)
            return true;
    }
    // Also tried when the skip forward ended short.
    if (SNDFILE *fresh = openAt(frame)) {
        replaceFile(fresh, frame);
        return true;
    }
    // The failed skip has moved the file, so it is put back. If that fails too, position still
    // matches the handle, because it counted the frames skipped.
    if (position != from)
        if (SNDFILE *back = openAt(from))
            replaceFile(back, from);
    return false;
}

// The file opened again and decoded up to `frame`; null when that fails.
SNDFILE *SndfileDecoder::openAt(qint64 frame) const
{
    SF_INFO info{};
    SNDFILE *fresh = openFile(path, info);
    // The channel count is compared before skipping: skip() sizes its buffer by this decoder's
    // channels, and a file changed on disk to more channels would overrun it.
    if (fresh && (info.channels != channels() || skip(fresh, frame) != frame)) {
        sf_close(fresh);
        return nullptr;
    }
    return fresh;
}

qint64 SndfileDecoder::skip(SNDFILE *from, qint64 frames) const
{
    // Decoding in chunks keeps the memory bounded however far the target lies.
    constexpr qint64 chunkFrames = 4096;
    std::vector<float> scratch(size_t(chunkFrames) * size_t(channels()));
    qint64 skipped = 0;
    while (skipped < frames) {
        const sf_count_t made = sf_readf_float(from, scratch.data(), std::min(chunkFrames, frames - skipped));
        if (made <= 0)
            break;
        skipped += made;
    }
    return skipped;
}

void SndfileDecoder::replaceFile(SNDFILE *other, qint64 at)
{
    sf_close(file);
    file = other;
    position = at;
}
