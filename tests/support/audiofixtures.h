#pragma once

#include <QList>
#include <QString>

// Short audio files with known tags, lengths and silences, made once per
// build by the "audiofiles" test set-up (sox, lame, flac, oggenc).
struct AudioFixture
{
    QString fileName;
    QString format;         // "mp3", "flac", "ogg", "wav"
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString comment;
    QString composer;
    QString albumArtist;    // MP3: TPE2
    int year = 0;
    int channels = 2;
    int sampleRate = 44100;
    int bitsPerSample = 16;
    int toneHz = 440;
    int leadingSilenceMs = 0;
    int toneMs = 0;
    int trailingSilenceMs = 0;

    int lengthMs() const { return leadingSilenceMs + toneMs + trailingSilenceMs; }
    QString path() const;
};

namespace AudioFixtures {

// The folder that holds the files; generated on first use when missing.
QString directory();
const QList<AudioFixture> &all();
const AudioFixture &byName(const QString &fileName);
QString path(const QString &fileName);

// A damaged MP3: a good one cut in half with garbage over its middle.
inline const QString damagedMp3 = QStringLiteral("damaged.mp3");

// Writes every file into the folder; false with a message on stderr when a
// tool is missing or fails.
bool generate(const QString &directory);

} // namespace AudioFixtures
