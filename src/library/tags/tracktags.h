#pragma once

#include <QString>
#include <QtGlobal>

// The tag values of one audio file as the import, the tag dialogs and the
// player pass them around. Fields a reader does not fill keep what the caller
// put there, so a reused record carries earlier values in those fields.
struct TrackTags
{
    QString album;
    QString title;
    QString artist;
    QString genre;
    QString comment;
    QString composer;           // ID3v2 "TCOM"
    QString performer;          // ID3v2 "TPE2": the band or orchestra
    quint16 songLength = 0;     // whole seconds
    quint16 year = 0;           // 0: none
    quint16 rating = 0;         // popularimeter byte, see ratingForStars()
    qint32 bitrate = 0;         // kbit/s; -1 when the file could not be read

    friend bool operator==(const TrackTags &, const TrackTags &) = default;
};

// The rating scale: 0 to 5 stars are stored, in the library and in the tags,
// as the popularimeter bytes 0, 1, 64, 128, 204 and 255.
int ratingForStars(int stars);

// The number of stars a popularimeter byte of the scale stands for; -1 for a
// byte that is not on the scale (written by another program).
int starsForRating(int rating);
