/*
 * Chooses a decoder for a sound file and holds the format data that decoders share. open() goes by
 * the file's suffix first and looks at its first bytes only when that fails, so a file with the
 * wrong suffix can still be opened. A length may be just an estimate; countLength() then opens the
 * file anew and counts, and takeExactLength() replaces the estimate with an exact figure.
 */
#include "audio/decoder.h"

#include "audio/flacdecoder.h"
#include "audio/mp3decoder.h"
#include "audio/sndfiledecoder.h"
#include "audio/vorbisdecoder.h"

#include <QFile>
#include <QFileInfo>

namespace {

enum class Format { Unknown, Mpeg, Flac, Vorbis, Sndfile };

Format formatOfSuffix(const QString &path)
{
    // Lower case makes "Song.MP3" match as well; only the part after the last dot counts.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mp3") || suffix == QLatin1String("mp2") || suffix == QLatin1String("mp1")
        || suffix == QLatin1String("mpga"))
        return Format::Mpeg;
    if (suffix == QLatin1String("flac") || suffix == QLatin1String("fla"))
        return Format::Flac;
    if (suffix == QLatin1String("ogg") || suffix == QLatin1String("oga"))
        return Format::Vorbis;
    if (suffix == QLatin1String("wav") || suffix == QLatin1String("wave") || suffix == QLatin1String("aif")
        || suffix == QLatin1String("aiff") || suffix == QLatin1String("aifc"))
        return Format::Sndfile;
    return Format::Unknown;
}

// MPEG audio has no magic of its own, so whatever is not one of the others
// is tried as MPEG.
Format formatOfContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Format::Unknown;
    const QByteArray head = file.read(12);
    if (head.startsWith("fLaC"))
        return Format::Flac;
    if (head.startsWith("OggS"))
        return Format::Vorbis;
    // WAV files start with RIFF, or RF64 when very large, and AIFF files with FORM.
    if (head.startsWith("RIFF") || head.startsWith("RF64") || head.startsWith("FORM"))
        return Format::Sndfile;
    return head.isEmpty() ? Format::Unknown : Format::Mpeg;
}

// Only the MPEG and Vorbis decoders are given the counting mode. Unknown yields null, which open()
// takes as a failure like any other.
std::unique_ptr<Decoder> openAs(Format format, const QString &path, Decoder::Counting counting)
{
    switch (format) {
    case Format::Mpeg:
        return Mp3Decoder::open(path, counting);
    case Format::Flac:
        return FlacDecoder::open(path);
    case Format::Vorbis:
        return VorbisDecoder::open(path, counting);
    case Format::Sndfile:
        return SndfileDecoder::open(path);
    case Format::Unknown:
        break;
    }
    return nullptr;
}

} // namespace

Decoder::~Decoder() = default;

int Decoder::channels() const
{
    return channelCount;
}

int Decoder::sampleRate() const
{
    return rate;
}

qint64 Decoder::lengthFrames() const
{
    return length;
}

bool Decoder::isLengthEstimated() const
{
    return estimated;
}

void Decoder::takeExactLength(qint64 frames)
{
    length = frames;
    estimated = false;
}

// Clears the estimate mark, so a decoder with an estimated length must call markLengthEstimated()
// after this, not before.
void Decoder::setFormat(int channels, int sampleRate, qint64 lengthFrames)
{
    channelCount = channels;
    rate = sampleRate;
    length = lengthFrames;
    estimated = false;
}

void Decoder::markLengthEstimated()
{
    estimated = true;
}

// An estimate may be too low, so it sets no upper limit. With an exact length of 1000, frame 1000
// still passes, as the position just past the last frame, and 1001 does not.
bool Decoder::mayHold(qint64 frame) const
{
    return frame >= 0 && (estimated || frame <= length);
}

// Right only where the length is already exact: it returns the stored figure without decoding, so
// a decoder that estimates needs its own count.
qint64 Decoder::countFrames(const Cancelled &)
{
    return length;
}

// A file with no frames is refused here as well.
bool Decoder::hasUsableFormat() const
{
    return channelCount >= 1 && rate > 0 && length > 0;
}

std::unique_ptr<Decoder> Decoder::open(const QString &path, Counting counting)
{
    const Format bySuffix = formatOfSuffix(path);
    if (std::unique_ptr<Decoder> decoder = openAs(bySuffix, path, counting))
        return decoder;
    const Format byContent = formatOfContent(path);
    // The decoder for this format has already failed, so a second try would gain nothing. A file
    // unknown by both suffix and content ends here too.
    if (byContent == bySuffix)
        return nullptr;
    return openAs(byContent, path, counting);
}

// Opened as the sound was, so the same decoder counts what it would play. A
// count no longer wanted does not even open the file (an Ogg file's pages
// are all read at open).
qint64 Decoder::countLength(const QString &path, const Cancelled &cancelled)
{
    if (cancelled())
        return -1;
    const std::unique_ptr<Decoder> counter = open(path, Counting::Later);
    if (!counter)
        return -1;
    // Only an estimate costs a count; a length known exactly at opening is returned at once.
    return counter->isLengthEstimated() ? counter->countFrames(cancelled) : counter->lengthFrames();
}
