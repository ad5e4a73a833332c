#pragma once

#include "library/tags/tracktags.h"

#include <QObject>
#include <QString>

#include <taglib/mp4file.h>

#include <memory>

// The tag access of the program: static functions only, never instantiated.
// Every call works on file objects of its own, so the import thread and the
// GUI thread read at the same time without a lock.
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
};
