#include "tagfilerewrite.h"

#include "checkedfilestream.h"
#include "hiddenfile.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

std::function<bool(TagFileRewrite::Step)> TagFileRewrite::faultSeam;

namespace {

using Kind = TagFileRewrite::Kind;
using Step = TagFileRewrite::Step;

constexpr auto accuracy = TagLib::AudioProperties::Average;

bool seamLets(Step step)
{
    return !TagFileRewrite::faultSeam || TagFileRewrite::faultSeam(step);
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd(fd)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    const int fd;
};

std::unique_ptr<TagLib::File> openAs(Kind kind, TagLib::IOStream *stream)
{
    switch (kind) {
    case Kind::Mpeg:
        return std::make_unique<TagLib::MPEG::File>(stream, TagLib::ID3v2::FrameFactory::instance(), true, accuracy);
    case Kind::Flac:
        return std::make_unique<TagLib::FLAC::File>(stream, TagLib::ID3v2::FrameFactory::instance(), true, accuracy);
    case Kind::Mp4:
        return std::make_unique<TagLib::MP4::File>(stream, true, accuracy);
    }
    return nullptr;
}

// What the audio of a file looks like to the tag library; a copy that reads
// back with anything else lost or damaged part of its audio.
struct AudioShape
{
    int lengthMs = 0;
    int bitrate = 0;
    int sampleRate = 0;
    int channels = 0;
    friend bool operator==(const AudioShape &, const AudioShape &) = default;
};

// An MP3 or FLAC file without a sample rate holds no audio the tag library
// found (an empty or garbled file): nothing to put tags on. A video without
// sound is still a video.
std::optional<AudioShape> shapeOf(Kind kind, const TagLib::File &file)
{
    const TagLib::AudioProperties *properties = file.isValid() ? file.audioProperties() : nullptr;
    if (!properties || (kind != Kind::Mp4 && properties->sampleRate() <= 0))
        return std::nullopt;
    return AudioShape{properties->lengthInMilliseconds(), properties->bitrate(), properties->sampleRate(),
                      properties->channels()};
}

// Opens the copy, changes and saves it: Done, Open or Save. `shape` gets
// what its audio looked like before.
Step changeCopy(const HiddenFile &copy, Kind kind, const TagFileRewrite::Edit &edit, std::optional<AudioShape> &shape)
{
    CheckedFileStream stream(copy.fd, copy.name, false);
    const std::unique_ptr<TagLib::File> file = openAs(kind, &stream);
    shape = shapeOf(kind, *file);
    if (!shape || stream.failed())
        return Step::Open;
    edit(TagFileRewrite::Tags(kind, *file));
    if (!seamLets(Step::Save) || !file->save() || stream.failed())
        return Step::Save;
    return Step::Done;
}

bool readsBack(const HiddenFile &copy, Kind kind, const AudioShape &shape)
{
    CheckedFileStream stream(copy.fd, copy.name, true);
    const std::unique_ptr<TagLib::File> file = openAs(kind, &stream);
    return shapeOf(kind, *file) == shape && !stream.failed();
}

} // namespace

TagFileRewrite::Tags::Tags(Kind kind, TagLib::File &file)
    : kind(kind)
    , file(file)
{
}

TagLib::Tag *TagFileRewrite::Tags::combined() const
{
    return file.tag();
}

TagLib::ID3v2::Tag *TagFileRewrite::Tags::id3v2() const
{
    switch (kind) {
    case Kind::Mpeg:
        return static_cast<TagLib::MPEG::File &>(file).ID3v2Tag(true);
    case Kind::Flac:
        return static_cast<TagLib::FLAC::File &>(file).ID3v2Tag(true);
    case Kind::Mp4:
        break;
    }
    return nullptr;
}

TagFileRewrite::Step TagFileRewrite::rewrite(const QString &path, Kind kind, const Edit &edit)
{
    // Links resolved: the file written is the one the link points to, and
    // its copy lies on the same disk.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat original {};
    if (target.isEmpty() || stat(targetName.constData(), &original) != 0 || !S_ISREG(original.st_mode))
        return Step::Open;
    if (!HiddenFile::mayReplace(targetName, original) || !seamLets(Step::Permission))
        return Step::Permission;

    // Never blocks, even if a pipe took the file's place meanwhile.
    const Descriptor source(open(targetName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (source.fd < 0 || fstat(source.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return Step::Open;
    HiddenFile copy(QFileInfo(target).absolutePath(), ".corvessa-tags-");
    if (copy.fd < 0 || !seamLets(Step::Copy) || !copy.copyFrom(source.fd, opened.st_size))
        return Step::Copy;

    std::optional<AudioShape> shape;
    if (const Step changed = changeCopy(copy, kind, edit, shape); changed != Step::Done)
        return changed;
    if (!seamLets(Step::ReadBack) || !readsBack(copy, kind, *shape))
        return Step::ReadBack;
    if (!copy.takeOver(opened) || !seamLets(Step::Sync) || fdatasync(copy.fd) != 0)
        return Step::Sync;
    if (!seamLets(Step::Rename) || !copy.placeAt(targetName))
        return Step::Rename;
    HiddenFile::syncFolder(QFileInfo(target).absolutePath());
    return Step::Done;
}

QString TagFileRewrite::reason(Step step)
{
    switch (step) {
    case Step::Done:
        break;
    case Step::Open:
        return tr("it cannot be read as an audio file");
    case Step::Permission:
        return tr("the file is write-protected");
    case Step::Copy:
        return tr("its folder takes no copy (write-protected or full)");
    case Step::Save:
        return tr("the tags could not be saved");
    case Step::ReadBack:
        return tr("the changed copy did not read back whole");
    case Step::Sync:
        return tr("the changed copy could not be stored");
    case Step::Rename:
        return tr("the changed copy could not take its place");
    }
    return QString();
}
