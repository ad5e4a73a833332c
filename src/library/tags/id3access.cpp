#include "id3access.h"

#include "frame/shortpath.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

namespace {

enum class FileKind { Mpeg, Flac, OggVorbis, Wave, Mp4, Unknown };

enum class ReadResult { Read, NoAudio };

constexpr auto accuracy = TagLib::AudioProperties::Average;

FileKind kindOf(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("mp3"))
        return FileKind::Mpeg;
    if (suffix == QLatin1String("flac") || suffix == QLatin1String("fla"))
        return FileKind::Flac;
    if (suffix == QLatin1String("ogg"))
        return FileKind::OggVorbis;
    if (suffix == QLatin1String("wav"))
        return FileKind::Wave;
    if (suffix == QLatin1String("mp4"))
        return FileKind::Mp4;
    return FileKind::Unknown;
}

// A directory, a pipe or a device named like an audio file is no file: the
// tag library would read nothing from the first and wait forever on the rest.
bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QByteArray tagLibName(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

QString fromTagText(const TagLib::String &text)
{
    // to8Bit copies; toCString would cache in the string, which another
    // copy of it may share.
    const std::string utf8 = text.to8Bit(true);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool hasProperties(const TagLib::File &file)
{
    return file.isValid() && file.audioProperties();
}

// The tag library gives an empty or cut-off MPEG or WAV file, or one without
// any MPEG frame, audio properties all zero: that is no audio. (A video
// without sound is still a video: MP4 files need only their properties.)
bool hasAudio(const TagLib::File &file)
{
    return hasProperties(file) && file.audioProperties()->sampleRate() > 0;
}

// The record's 16-bit fields hold a value too large for them as the largest
// they can: a 47-hour recording is "very long", never 10 hours.
quint16 clampedTo16Bits(long long value)
{
    return quint16(std::clamp<long long>(value, 0, std::numeric_limits<quint16>::max()));
}

void readAudioProperties(const TagLib::File &file, TrackTags &tags)
{
    const TagLib::AudioProperties *properties = file.audioProperties();
    tags.songLength = clampedTo16Bits(properties->lengthInSeconds());
    tags.bitrate = properties->bitrate();
}

void readGenericTag(const TagLib::Tag &tag, TrackTags &tags)
{
    tags.title = fromTagText(tag.title());
    tags.artist = fromTagText(tag.artist());
    tags.album = fromTagText(tag.album());
    tags.year = clampedTo16Bits(tag.year());
    tags.comment = fromTagText(tag.comment());
    tags.genre = fromTagText(tag.genre());
}

const TagLib::ID3v2::Frame *firstFrame(const TagLib::ID3v2::Tag &tag, const char *frameId)
{
    const TagLib::ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto found = frames.find(frameId);
    if (found == frames.end() || found->second.isEmpty())
        return nullptr;
    return found->second.front();
}

QString firstFrameText(const TagLib::ID3v2::Tag &tag, const char *frameId)
{
    const TagLib::ID3v2::Frame *frame = firstFrame(tag, frameId);
    return frame ? fromTagText(frame->toString()) : QString();
}

quint16 ratingOf(const TagLib::ID3v2::Tag &tag)
{
    const auto *popularimeter = dynamic_cast<const TagLib::ID3v2::PopularimeterFrame *>(firstFrame(tag, "POPM"));
    return popularimeter ? quint16(popularimeter->rating()) : 0;
}

// The date of an ID3v2.4 tag is its TDRC frame; a tagger that wrote the
// ID3v2.3 year frame TYER into it instead still means a year.
QString dateText(const TagLib::ID3v2::Tag &tag)
{
    const QString recorded = firstFrameText(tag, "TDRC");
    return recorded.isEmpty() ? firstFrameText(tag, "TYER") : recorded;
}

// A year outside 1900..2050 is often a date text the tag library could not
// parse ("(c) 1998 Label"): its first four digits in a row are the year.
quint16 yearWithDateFallback(const TagLib::ID3v2::Tag &tag, quint16 year)
{
    if (year < 1900 || year > 2050) {
        const QRegularExpression fourDigits(QStringLiteral("\\d{4}"));
        const QRegularExpressionMatch match = fourDigits.match(dateText(tag));
        if (match.hasMatch())
            year = match.captured().toUShort();
    }
    return year < 1900 ? 0 : year;
}

// Each field the ID3v2 tag leaves empty is taken from the ID3v1 tag: a tag
// editor that wrote only a comment into a new ID3v2 tag left the title,
// artist and album in the old one. The year too, when the ID3v2 tag has no
// date at all (one it has but cannot be read stays none).
void fillFromId3v1(const TagLib::ID3v2::Tag &id3v2, const TagLib::Tag &id3v1, TrackTags &tags)
{
    const auto fill = [](QString &field, const TagLib::String &text) {
        if (field.isEmpty())
            field = fromTagText(text);
    };
    fill(tags.title, id3v1.title());
    fill(tags.artist, id3v1.artist());
    fill(tags.album, id3v1.album());
    fill(tags.comment, id3v1.comment());
    fill(tags.genre, id3v1.genre());
    if (dateText(id3v2).isEmpty())
        tags.year = yearWithDateFallback(id3v2, clampedTo16Bits(id3v1.year()));
}

void readId3v2Frames(const TagLib::ID3v2::Tag &tag, TrackTags &tags)
{
    tags.rating = ratingOf(tag);
    tags.composer = firstFrameText(tag, "TCOM");
    tags.performer = firstFrameText(tag, "TPE2");
    tags.year = yearWithDateFallback(tag, tags.year);
}

// The reader opens files read-only: it never writes, and a file it may not
// change still reads. The encoded name lives as long as the stream.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &name)
        : fileName(tagLibName(name))
        , stream(fileName.constData(), true)
    {
    }

    TagLib::IOStream *get() { return &stream; }

private:
    const QByteArray fileName;
    TagLib::FileStream stream;
};

void readTagsOf(const TagLib::File &file, const TagLib::Tag *genericTag, const TagLib::ID3v2::Tag *id3v2, TrackTags &tags)
{
    readAudioProperties(file, tags);
    if (genericTag)
        readGenericTag(*genericTag, tags);
    if (id3v2)
        readId3v2Frames(*id3v2, tags);
}

// The texts come from the ID3v2 tag, and those it lacks from the ID3v1 tag.
ReadResult readMpeg(const QString &name, TrackTags &tags)
{
    ReadOnlyFile stream(name);
    TagLib::MPEG::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), true, accuracy);
    if (!hasAudio(file))
        return ReadResult::NoAudio;
    const TagLib::ID3v2::Tag *id3v2 = file.ID3v2Tag(true);
    readTagsOf(file, id3v2, id3v2, tags);
    if (file.hasID3v1Tag())
        fillFromId3v1(*id3v2, *file.ID3v1Tag(), tags);
    return ReadResult::Read;
}

// The texts come from the combined tag, Vorbis comment first, so that the
// usual FLAC file without an ID3v2 tag reads with its titles; rating,
// composer, performer and the date fallback come from the ID3v2 tag.
ReadResult readFlac(const QString &name, TrackTags &tags)
{
    ReadOnlyFile stream(name);
    TagLib::FLAC::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), true, accuracy);
    if (!hasAudio(file))
        return ReadResult::NoAudio;
    const TagLib::ID3v2::Tag *id3v2 = file.ID3v2Tag(true);
    readTagsOf(file, file.tag(), id3v2, tags);
    return ReadResult::Read;
}

ReadResult readOggVorbis(const QString &name, TrackTags &tags)
{
    ReadOnlyFile stream(name);
    TagLib::Ogg::Vorbis::File file(stream.get(), true, accuracy);
    if (!hasAudio(file))
        return ReadResult::NoAudio;
    readTagsOf(file, file.tag(), nullptr, tags);
    return ReadResult::Read;
}

ReadResult readWave(const QString &name, TrackTags &tags)
{
    tags.title = QFileInfo(name).completeBaseName();
    ReadOnlyFile stream(name);
    TagLib::RIFF::WAV::File file(stream.get(), true, accuracy);
    if (!hasAudio(file))
        return ReadResult::NoAudio;
    tags.year = 0;
    readAudioProperties(file, tags);
    return ReadResult::Read;
}

ReadResult readByKind(FileKind kind, const QString &name, TrackTags &tags)
{
    switch (kind) {
    case FileKind::Mpeg:
        return readMpeg(name, tags);
    case FileKind::Flac:
        return readFlac(name, tags);
    case FileKind::OggVorbis:
        return readOggVorbis(name, tags);
    case FileKind::Wave:
        return readWave(name, tags);
    case FileKind::Mp4:
    case FileKind::Unknown:
        break;
    }
    return ReadResult::NoAudio;
}

std::unique_ptr<TagLib::MP4::File> openMp4(const QString &path)
{
    return std::make_unique<TagLib::MP4::File>(tagLibName(path).constData(), true, accuracy);
}

} // namespace

bool Id3Access::readTags(QString &path, TrackTags &tags)
{
    if (!isFile(path))
        return false;
    QString name = path;
    for (bool retried = false;; retried = true) {
        const FileKind kind = kindOf(name);
        if (kind == FileKind::Mp4)
            return readBasicTags(path, tags);
        if (kind == FileKind::Unknown)
            return false;
        if (readByKind(kind, name, tags) == ReadResult::Read) {
            if (kind != FileKind::Wave)
                path = name;
            return true;
        }
        if (retried) {
            if (kind != FileKind::Wave) {
                tags.songLength = 0;
                tags.bitrate = -1;
            }
            return false;
        }
        name = toShortPath(path);
    }
}

bool Id3Access::readBasicTags(const QString &path, TrackTags &tags)
{
    tags.title = QFileInfo(path).completeBaseName();
    tags.artist.clear();
    tags.album.clear();
    tags.comment.clear();
    tags.genre.clear();
    tags.year = 0;
    tags.songLength = 0;
    tags.bitrate = -1;
    const std::unique_ptr<TagLib::MP4::File> file = openTagFile(path);
    if (!file || !hasProperties(*file))
        return false;
    readAudioProperties(*file, tags);
    // The tag library gives every MP4 file a tag; an empty one is no tag, and
    // the title stays the file name.
    const TagLib::Tag *tag = file->tag();
    if (tag && !tag->isEmpty())
        readGenericTag(*tag, tags);
    return true;
}

std::unique_ptr<TagLib::MP4::File> Id3Access::openTagFile(const QString &path)
{
    if (!isFile(path))
        return nullptr;
    std::unique_ptr<TagLib::MP4::File> file = openMp4(path);
    if (file->isValid())
        return file;
    return openMp4(toShortPath(path));
}
