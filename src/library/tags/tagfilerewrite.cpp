#include "tagfilerewrite.h"

#include "checkedfilestream.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

std::function<bool(TagFileRewrite::Step)> TagFileRewrite::faultSeam;

namespace {

using Kind = TagFileRewrite::Kind;
using Step = TagFileRewrite::Step;

constexpr auto accuracy = TagLib::AudioProperties::Average;
constexpr size_t copyChunk = 1 << 20;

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

// The hidden copy beside the file: its name has no audio suffix, so no
// import or folder view takes it for a track. Removed again unless it took
// the file's place.
class HiddenCopy
{
public:
    explicit HiddenCopy(const QString &folder)
        : name(QFile::encodeName(folder + QStringLiteral("/.corvessa-tags-XXXXXX")))
        , fd(mkostemp(name.data(), O_CLOEXEC))
    {
    }
    ~HiddenCopy()
    {
        if (fd >= 0)
            close(fd);
        if (fd >= 0 && !placed)
            unlink(name.constData());
    }
    HiddenCopy(const HiddenCopy &) = delete;
    HiddenCopy &operator=(const HiddenCopy &) = delete;

    bool placeAt(const QByteArray &target)
    {
        placed = rename(name.constData(), target.constData()) == 0;
        return placed;
    }

    QByteArray name;
    const int fd;

private:
    bool placed = false;
};

bool copyByReading(int from, int to, off_t done, off_t size)
{
    std::vector<char> buffer(copyChunk);
    while (done < size) {
        const ssize_t count = pread(from, buffer.data(), buffer.size(), done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        for (ssize_t written = 0; written < count;) {
            const ssize_t stored = pwrite(to, buffer.data() + written, size_t(count - written), done + written);
            if (stored < 0 && errno == EINTR)
                continue;
            if (stored <= 0)
                return false;
            written += stored;
        }
        done += count;
    }
    return true;
}

// Lets the kernel copy (or share the blocks, where the file system can);
// falls back to reading and writing where it cannot.
bool copyWhole(int from, int to, off_t size)
{
    off_t done = 0;
    while (done < size) {
        const ssize_t count = copy_file_range(from, nullptr, to, nullptr, size_t(size - done), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return copyByReading(from, to, done, size);
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

// The write bits count, even for a user (root) whom the system would let
// write anyway: a file the DJ protected stays as it is.
bool mayWrite(const QByteArray &name, const struct stat &status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
        && faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0;
}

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
Step changeCopy(const HiddenCopy &copy, Kind kind, const TagFileRewrite::Edit &edit, std::optional<AudioShape> &shape)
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

bool readsBack(const HiddenCopy &copy, Kind kind, const AudioShape &shape)
{
    CheckedFileStream stream(copy.fd, copy.name, true);
    const std::unique_ptr<TagLib::File> file = openAs(kind, &stream);
    return shapeOf(kind, *file) == shape && !stream.failed();
}

// The copy becomes the file: same permissions and, where allowed, owner.
bool takeOver(const HiddenCopy &copy, const struct stat &original)
{
    if (fchmod(copy.fd, original.st_mode & 07777) != 0)
        return false;
    if (fchown(copy.fd, original.st_uid, original.st_gid) != 0 && errno != EPERM)
        return false;
    return true;
}

// Makes the new name last through a power cut. The file is already whole
// either way (old or new), so a folder that cannot be synced is no failure.
void syncFolder(const QString &folder)
{
    const Descriptor directory(open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.fd >= 0)
        fsync(directory.fd);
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
    if (!mayWrite(targetName, original) || !seamLets(Step::Permission))
        return Step::Permission;

    // Never blocks, even if a pipe took the file's place meanwhile.
    const Descriptor source(open(targetName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (source.fd < 0 || fstat(source.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return Step::Open;
    HiddenCopy copy(QFileInfo(target).absolutePath());
    if (copy.fd < 0 || !seamLets(Step::Copy) || !copyWhole(source.fd, copy.fd, opened.st_size))
        return Step::Copy;

    std::optional<AudioShape> shape;
    if (const Step changed = changeCopy(copy, kind, edit, shape); changed != Step::Done)
        return changed;
    if (!seamLets(Step::ReadBack) || !readsBack(copy, kind, *shape))
        return Step::ReadBack;
    if (!takeOver(copy, opened) || !seamLets(Step::Sync) || fdatasync(copy.fd) != 0)
        return Step::Sync;
    if (!seamLets(Step::Rename) || !copy.placeAt(targetName))
        return Step::Rename;
    syncFolder(QFileInfo(target).absolutePath());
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
