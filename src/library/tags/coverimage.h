#pragma once

#include <QByteArray>
#include <QString>

#include <taglib/tbytevector.h>
#include <taglib/tstring.h>

class QPixmap;

namespace TagLib::ID3v2 {
class Tag;
}

// A picture found in an ID3v2 tag.
struct ApicPicture
{
    TagLib::String description;
    TagLib::ByteVector data;
    bool found = false;
};

// The cover of an ID3v2 tag: its front cover (picture type 3) when it has
// one, otherwise its first attached picture. Nothing found for a null tag.
ApicPicture findApicPicture(const TagLib::ID3v2::Tag *tag);

// Loads the cover stored in an MP3 or FLAC file (chosen by the lower-cased
// suffix) into `out`. False when the file's tag or picture list holds no
// picture (and for a FLAC file that cannot be read). True with `out`
// untouched for an MP3 without an ID3v2 tag and for any other kind of file;
// true with a null `out` for picture bytes that do not decode. So a caller
// that shows one file after another passes a cleared pixmap each time.
// GUI thread only (a pixmap).
bool loadCoverImage(const QString &path, QPixmap *out);

// The encoded picture that loadCoverImage decodes, for a caller that decodes
// it at the size it shows (a huge cover then costs a fraction); empty when
// the file holds none.
QByteArray coverImageData(const QString &path);
