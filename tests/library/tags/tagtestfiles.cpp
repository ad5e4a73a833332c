/*
 * Builds small MP4 files box by box and edits tags through TagLib, so that tests can decide
 * exactly what the tag reader finds. The MP4 is put together from the inside out, as a box's size
 * is known only once its body is complete. Edits open the file, change the tag and save it within
 * one call, so the result can be read back by path straight afterwards. A separate guard lowers
 * root's file access while it lives, so that file permissions also bind a test run as root.
 */
#include "tagtestfiles.h"

#include "frame/trackrecord.h"
#include "library/tags/id3access.h"

#include <QFile>
#include <QSqlField>

#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>

#include <sys/fsuid.h>
#include <unistd.h>

namespace TagTestFiles {

namespace {

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

QByteArray bigEndian16(quint16 value)
{
    // Widened to 32 bits, the value sits in the last two of the four bytes.
    return bigEndian32(value).mid(2);
}

QByteArray box(const char *type, const QByteArray &body)
{
    // The size includes the eight bytes of size and type: a body of 64 bytes gives 72.
    return bigEndian32(quint32(body.size() + 8)) + QByteArray(type, 4) + body;
}

QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}

// A 3x3 identity matrix in 16.16 and 2.30 fixed point, as movie and track
// headers carry it.
QByteArray unityMatrix()
{
    // Nine numbers of four bytes, 36 in all: 0x10000 is 1 in 16.16, and the final 0x40000000 is 1
    // in 2.30.
    return bigEndian32(0x10000) + zeros(12) + bigEndian32(0x10000) + zeros(12) + bigEndian32(0x40000000);
}

// The elementary stream descriptor of an AAC track: the tag library takes the
// average bitrate from its decoder configuration.
QByteArray aacDescriptor(quint32 bitsPerSecond)
{
    // The bitrate stands here twice, as the maximum and as the average. This part has 17 bytes and
    // the stream descriptor around it 25; both are below 128, so one byte is enough for each
    // length.
    const QByteArray decoderConfig = QByteArray("\x40\x15", 2) + zeros(3) + bigEndian32(bitsPerSecond)
        + bigEndian32(bitsPerSecond) + QByteArray("\x05\x02\x12\x10", 4);
    const QByteArray elementaryStream = QByteArray("\x00\x01\x00", 3) + char(0x04) + char(decoderConfig.size())
        + decoderConfig + QByteArray("\x06\x01\x02", 3);
    return zeros(4) + char(0x03) + char(elementaryStream.size()) + elementaryStream;
}

QByteArray mediaTrack(const char *handlerType, quint32 sampleRate, quint32 seconds, quint32 bitsPerSecond)
{
    // The duration counts in the movie header's units, which writeMp4 sets to 1000 a second; in 32
    // bits that reaches about 49 days.
    const QByteArray trackHeader = box("tkhd", bigEndian32(7) + zeros(8) + bigEndian32(1) + zeros(4)
                                                   + bigEndian32(seconds * 1000) + zeros(8) + zeros(4)
                                                   + bigEndian16(0x100) + zeros(2) + unityMatrix() + zeros(8));
    // Counted in milliseconds, so that days fit in the 32-bit duration.
    const QByteArray mediaHeader = box("mdhd", zeros(12) + bigEndian32(1000) + bigEndian32(seconds * 1000)
                                                   + bigEndian16(0x55c4) + zeros(2));
    const QByteArray handler = box("hdlr", zeros(8) + QByteArray(handlerType, 4) + zeros(13));
    // The sample rate is in 16.16 fixed point, 44100 becoming 0xAC440000, so it has to stay below
    // 65536.
    const QByteArray sampleEntry = box("mp4a", zeros(6) + bigEndian16(1) + zeros(8) + bigEndian16(2) + bigEndian16(16)
                                                   + zeros(4) + bigEndian32(sampleRate << 16)
                                                   + box("esds", aacDescriptor(bitsPerSecond)));
    // The sample tables have no entries: the track's length stands in the headers alone, and its
    // bitrate in the descriptor.
    const QByteArray sampleTable = box("stbl", box("stsd", zeros(4) + bigEndian32(1) + sampleEntry)
                                                   + box("stts", zeros(8)) + box("stsc", zeros(8))
                                                   + box("stsz", zeros(12)) + box("stco", zeros(8)));
    const QByteArray mediaInfo = box("minf", box("smhd", zeros(8)) + sampleTable);
    return box("trak", trackHeader + box("mdia", mediaHeader + handler + mediaInfo));
}

bool saveFile(TagLib::File &file)
{
    // A file that TagLib could not parse is left unsaved.
    return file.isValid() && file.save();
}

} // namespace

bool writeMp4(const QString &path, int seconds, Mp4Track track)
{
    const quint32 sampleRate = 44100;
    const quint32 bitsPerSecond = 128000;
    const QByteArray fileType = box("ftyp", QByteArray("M4A ") + zeros(4) + QByteArray("M4A isommp42"));
    const QByteArray movieHeader = box("mvhd", zeros(12) + bigEndian32(1000) + bigEndian32(quint32(seconds) * 1000)
                                                   + bigEndian32(0x10000) + bigEndian16(0x100) + zeros(10)
                                                   + unityMatrix() + zeros(24) + bigEndian32(2));
    // The two kinds of track differ in the handler type only; a "vide" track keeps the audio
    // sample entry.
    const QByteArray movie = box("moov", movieHeader + mediaTrack(track == Mp4Track::Sound ? "soun" : "vide", sampleRate, quint32(seconds), bitsPerSecond));
    const QByteArray bytes = fileType + movie + box("mdat", zeros(64));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeMp4Tag(const QString &path, const AudioFixture &texts)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    TagLib::Tag *tag = file.tag();
    if (!tag)
        return false;
    tag->setTitle(toTagText(texts.title));
    tag->setArtist(toTagText(texts.artist));
    tag->setAlbum(toTagText(texts.album));
    tag->setComment(toTagText(texts.comment));
    tag->setGenre(toTagText(texts.genre));
    tag->setYear(unsigned(texts.year));
    return saveFile(file);
}

bool copyFixture(const QString &fixtureName, const QString &target)
{
    QFile::remove(target);
    // QFile::copy takes over the source's permissions, so they are set here to let the owner write
    // even when the fixture is read-only.
    return QFile::copy(AudioFixtures::path(fixtureName), target)
        && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool editId3v2(const QString &path, const std::function<void(TagLib::ID3v2::Tag &)> &edit)
{
    const QByteArray name = QFile::encodeName(path);
    if (path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) {
        TagLib::MPEG::File file(name.constData());
        // With true, TagLib makes a tag where the file has none, so the edit has one to work on.
        edit(*file.ID3v2Tag(true));
        // Without duplication: the ID3v1 tag would fill what the edit cleared.
        return file.isValid()
            && file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                         TagLib::File::DoNotDuplicate);
    }
    // Any suffix other than ".mp3" is opened as FLAC, where an ID3v2 tag can stand beside the
    // format's own comments.
    TagLib::FLAC::File file(name.constData());
    edit(*file.ID3v2Tag(true));
    return saveFile(file);
}

void setTextFrame(TagLib::ID3v2::Tag &tag, const char *frameId, const QString &text)
{
    // addFrame adds without replacing, so the old frames go first. An empty text leaves a frame
    // with empty text, not a missing one.
    tag.removeFrames(frameId);
    auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(frameId, TagLib::String::UTF8);
    frame->setText(toTagText(text));
    // The tag takes ownership and deletes the frame later, so the pointer has to be released here.
    tag.addFrame(frame.release());
}

void addPopularimeter(TagLib::ID3v2::Tag &tag, int rating)
{
    // Earlier popularimeters stay, so two calls leave two frames in the tag.
    auto frame = std::make_unique<TagLib::ID3v2::PopularimeterFrame>();
    frame->setRating(rating);
    tag.addFrame(frame.release());
}

TagLib::String toTagText(const QString &text)
{
    // toStdString gives UTF-8, which has to be named because TagLib otherwise takes the bytes as
    // Latin-1.
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

TrackTags tagsOf(const QString &path)
{
    QString name = path;
    TrackTags tags;
    Id3Access::readTags(name, tags);
    return tags;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

UnprivilegedFileAccess::UnprivilegedFileAccess()
    : runningAsRoot(geteuid() == 0)
{
    if (!runningAsRoot)
        return;
    setfsgid(nobody);
    setfsuid(nobody);
    // These calls report no error but return the id in force before them, so a second call with
    // the same id shows whether the first took effect. On Linux the ids belong to the calling
    // thread; threads already running keep theirs.
    active = setfsgid(nobody) == int(nobody) && setfsuid(nobody) == int(nobody);
}

UnprivilegedFileAccess::~UnprivilegedFileAccess()
{
    if (!runningAsRoot)
        return;
    // The effective user has stayed root all along, which is what permits the way back to 0.
    setfsuid(0);
    setfsgid(0);
}

QSqlRecord trackRecord(const QMap<int, QVariant> &values)
{
    QSqlRecord record;
    const QStringList names = TrackRecord::readColumns.split(QLatin1Char(','));
    for (int column = 0; column < names.size(); ++column) {
        QSqlField field(names[column], QMetaType::fromType<QString>());
        // The map's keys are positions in readColumns. A column without a value gets a null string
        // instead of being left out, so later columns keep their positions.
        field.setValue(values.value(column, QVariant(QMetaType::fromType<QString>())));
        record.append(field);
    }
    return record;
}

} // namespace TagTestFiles
