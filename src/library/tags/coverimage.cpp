/*
 * Finds the cover picture of an audio file by its suffix and hands it out either decoded into a
 * pixmap or as the encoded bytes. Both public loaders go through findCover, which returns the
 * bytes together with the result that loadCoverImage reports. The ID3v2 search stands apart so
 * that it also serves callers that already hold a tag.
 */
#include "coverimage.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>

namespace {

void decodeInto(const TagLib::ByteVector &data, QPixmap *out)
{
    *out = QPixmap();
    out->loadFromData(reinterpret_cast<const uchar *>(data.data()), data.size());
}

// Read-only: showing a cover never changes the file. A directory or a pipe
// named like an audio file is no file; the tag library would wait on a pipe.
class CoverSource
{
public:
    explicit CoverSource(const QString &path)
        : fileName(QFile::encodeName(QFileInfo(path).absoluteFilePath()))
        , stream(fileName.constData(), true)
        , readable(QFileInfo(path).isFile() && stream.isOpen())
    {
    }

    TagLib::IOStream *get() { return readable ? &stream : nullptr; }

private:
    // The members are initialised in this order: the stream opens the name above it, and the last
    // one asks the stream whether it is open.
    const QByteArray fileName;
    TagLib::FileStream stream;
    const bool readable;
};

// What a file holds for loadCoverImage: its result, and the picture found.
struct CoverLookup
{
    // The defaults mean "no picture, but no complaint": this is what an empty lookup returns for
    // other file types and for MP3 files without an ID3v2 tag.
    bool result = true;
    bool found = false;
    TagLib::ByteVector data;
};

CoverLookup findMpegCover(const QString &path)
{
    CoverSource source(path);
    if (!source.get())
        return {};
    // The source is declared before the file, so it outlives the file that reads through it. The
    // last argument skips the audio properties, which a cover does not need.
    TagLib::MPEG::File file(source.get(), TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid() || !file.hasID3v2Tag())
        return {};
    const ApicPicture picture = findApicPicture(file.ID3v2Tag());
    if (!picture.found)
        return {false, false, {}};
    return {true, true, picture.data};
}

const TagLib::FLAC::Picture *flacCover(const TagLib::List<TagLib::FLAC::Picture *> &pictures)
{
    for (const TagLib::FLAC::Picture *picture : pictures) {
        if (picture->type() == TagLib::FLAC::Picture::FrontCover)
            return picture;
    }
    // Without a front cover the first picture stands in, whatever its type.
    return pictures.isEmpty() ? nullptr : pictures.front();
}

CoverLookup findFlacCover(const QString &path)
{
    CoverSource source(path);
    if (!source.get())
        return {false, false, {}};
    TagLib::FLAC::File file(source.get(), TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid())
        return {false, false, {}};
    const TagLib::FLAC::Picture *picture = flacCover(file.pictureList());
    if (!picture)
        return {false, false, {}};
    // The picture belongs to the file object, which ends with this function, so its data is
    // returned by value.
    return {true, true, picture->data()};
}

CoverLookup findCover(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mp3"))
        return findMpegCover(path);
    if (suffix == QLatin1String("flac"))
        return findFlacCover(path);
    return {};
}

} // namespace

ApicPicture findApicPicture(const TagLib::ID3v2::Tag *tag)
{
    if (!tag)
        return {};
    const TagLib::ID3v2::AttachedPictureFrame *first = nullptr;
    for (const TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
        const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (!picture)
            continue;
        // A front cover ends the search even when other pictures came first: for a back cover
        // followed by a front cover, the second is taken.
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            first = picture;
            break;
        }
        if (!first)
            first = picture;
    }
    if (!first)
        return {};
    return {first->description(), first->picture(), true};
}

bool loadCoverImage(const QString &path, QPixmap *out)
{
    const CoverLookup cover = findCover(path);
    if (cover.found)
        decodeInto(cover.data, out);
    return cover.result;
}

QByteArray coverImageData(const QString &path)
{
    const CoverLookup cover = findCover(path);
    // The array gets its own copy of the bytes, as the lookup ends with this call.
    return cover.found ? QByteArray(cover.data.data(), cover.data.size()) : QByteArray();
}
