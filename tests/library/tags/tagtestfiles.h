#pragma once

#include "audiofixtures.h"
#include "library/tags/tracktags.h"

#include <QMap>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <taglib/id3v2tag.h>

#include <functional>

// Audio files for the tag tests that the encoders cannot make: MP4 files,
// and copies of the generated fixtures with ID3v2 frames set through TagLib.
namespace TagTestFiles {

enum class Mp4Track { Sound, Picture };

// A minimal MP4 file with one track of the given length and bitrate (an AAC
// sound track, or a picture track only) and no tag. It holds no media data:
// the tag library reads only the boxes.
bool writeMp4(const QString &path, int seconds, Mp4Track track = Mp4Track::Sound);

// Tags an MP4 file with the texts and year of `texts`.
bool writeMp4Tag(const QString &path, const AudioFixture &texts);

// Copies a generated fixture (AudioFixtures) to `target`, replacing it.
bool copyFixture(const QString &fixtureName, const QString &target);

// Changes the ID3v2 tag of an MP3 or FLAC file (created when missing) and
// saves the file.
bool editId3v2(const QString &path, const std::function<void(TagLib::ID3v2::Tag &)> &edit);

// Replaces the text of the frame `frameId` ("TDRC", "TCOM") or adds it.
void setTextFrame(TagLib::ID3v2::Tag &tag, const char *frameId, const QString &text);

void addPopularimeter(TagLib::ID3v2::Tag &tag, int rating);

TagLib::String toTagText(const QString &text);

// What the tag reader reads from the file (the name is not changed).
TrackTags tagsOf(const QString &path);

QByteArray bytesOf(const QString &path);

// A row of "tracks" as the lists read it (TrackRecord::readColumns), the
// values by column number; the columns not given are NULL.
QSqlRecord trackRecord(const QMap<int, QVariant> &values);

// Reads and writes files as an unprivileged user and group on this thread
// only, so that file permissions hold when the tests run as root.
class UnprivilegedFileAccess
{
public:
    UnprivilegedFileAccess();
    ~UnprivilegedFileAccess();
    UnprivilegedFileAccess(const UnprivilegedFileAccess &) = delete;
    UnprivilegedFileAccess &operator=(const UnprivilegedFileAccess &) = delete;

    bool works() const { return !runningAsRoot || active; }

    static constexpr unsigned nobody = 65534;

private:
    const bool runningAsRoot;
    bool active = false;
};

} // namespace TagTestFiles
