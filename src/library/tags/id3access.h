#pragma once

#include "library/tags/pendingtagupdate.h"
#include "library/tags/tracktags.h"

#include <QObject>
#include <QString>

#include <taglib/mp4file.h>

#include <memory>

namespace TagLib::ID3v2 {
class Tag;
}

// The tag access of the program: static functions only, never instantiated.
// Every call works on file objects of its own, so the import thread and the
// GUI thread read at the same time without a lock. The writers run on the
// GUI thread and on the tag-writing thread; `tagWriteLock` keeps two
// rewrites apart. A writer never touches a playing file: it queues the write
// for the tag-writing thread and returns false.
class Id3Access : public QObject
{
    Q_OBJECT

public:
    Id3Access() = delete;

    // Reads the tags and audio properties of an MP3, FLAC, Ogg Vorbis, WAV
    // or MP4 file (chosen by the suffix). True when the file was opened and
    // its audio was found. After a read of an MP3, FLAC or Ogg Vorbis file,
    // `path` holds the name the file was read under (its short form when
    // only that worked); callers that must keep their name pass a copy.
    static bool readTags(QString &path, TrackTags &tags);

    // The reader for MP4 files: without a tag the title is the file name.
    static bool readBasicTags(const QString &path, TrackTags &tags);

    // Opens an existing file as an MP4 file, retried once under its short
    // name; the object may still be invalid. Null when no file is there.
    static std::unique_ptr<TagLib::MP4::File> openTagFile(const QString &path);

    // One field into an MP3, FLAC or MP4 file (rating, composer and
    // performer: MP3 and FLAC only). True only when the file was rewritten;
    // a failure is reported to the DJ.
    static bool writeTitle(const QString &path, const QString &value);
    static bool writeArtist(const QString &path, const QString &value);
    static bool writeAlbum(const QString &path, const QString &value);
    static bool writeComment(const QString &path, const QString &value);
    static bool writeGenre(const QString &path, const QString &value);
    static bool writeComposer(const QString &path, const QString &value);
    static bool writePerformer(const QString &path, const QString &value);
    static bool writeYear(const QString &path, int year);
    static bool writeRating(const QString &path, int rating);

    // Whether the writers write files of that kind (MP3, FLAC and MP4; not
    // Ogg Vorbis, WAV or ".fla").
    static bool canWriteTags(const QString &path);

    // Every field of `tags` in one rewrite.
    static void writeTags(const QString &path, const TrackTags &tags);

    // The writer of `update.code`, with no report: the caller decides.
    static TagWriteResult writeField(const PendingTagUpdate &update);

    // ID3v2 frames; the first frame of the id is changed, or a new one (text
    // in UTF-8) added. False only for a null tag.
    static bool setPopmFrame(TagLib::ID3v2::Tag *tag, int rating);
    static bool setComposerFrame(TagLib::ID3v2::Tag *tag, const QString &text);
    static bool setTextFrame(TagLib::ID3v2::Tag *tag, const QString &frameId, const QString &text);
    static bool setYearFrame(TagLib::ID3v2::Tag *tag, int year);
};
