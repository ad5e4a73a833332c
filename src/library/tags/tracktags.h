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

// The stars a rating shows in the lists: the program's own values 0, 1, 64,
// 128, 204 and 255 show 0 to 5 stars, and a rating another tagger wrote
// shows the stars of the band it falls in (1 to 63: one, 64 to 127: two,
// 128 to 203: three, 204: four, 205 to 255: five); none beyond 255.
int displayStars(int rating);

// The rating a click on star `clickedStar` (0 to 4, from the left) gives
// when `currentStars` are lit (counted by displayStars): that many stars,
// one fewer when the click hits the highest lit star; 0 when the count
// is off the scale.
int ratingFromStarClick(int clickedStar, int currentStars);
