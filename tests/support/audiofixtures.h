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

// Files for the decoders' odd cases, each made of tones whose frequencies
// tell its sections apart. The MP3 sections have no Xing/Info header (lame -t)
// and are joined byte for byte.
// Mono 660 Hz for 1.5 s, stereo 440 Hz for 1.5 s, dual channel 550 Hz for 1 s.
inline const QString layoutChangeMp3 = QStringLiteral("layout-change.mp3");
// 44.1 kHz stereo 440 Hz for 1.5 s, then 22.05 kHz stereo 550 Hz for 1 s.
inline const QString rateChangeMp3 = QStringLiteral("rate-change.mp3");
// 22.05 kHz mono 440 Hz for 2 s, with lame's Info header (encoder delay and
// padding).
inline const QString mono22Mp3 = QStringLiteral("mono22.mp3");
// A chained Ogg Vorbis stream: 44.1 kHz stereo 440 Hz for 1.5 s, then
// 22.05 kHz mono 550 Hz for 1 s.
inline const QString rateChangeOgg = QStringLiteral("rate-change.ogg");
// Plucked strings under a tremolo, 44.1 kHz stereo for 2 s, at lame's lowest
// VBR quality down to 32 kbps: frames so small that a frame's sound begins
// up to eight frames before it (a deep bit reservoir).
inline const QString deepReservoirMp3 = QStringLiteral("reservoir.mp3");
// GSM 6.10 in a WAV file, 8 kHz mono 440 Hz for 2 s: libsndfile cannot seek
// in it.
inline const QString gsmWav = QStringLiteral("gsm.wav");

// Writes every file into the folder; false with a message on stderr when a
// tool is missing or fails.
bool generate(const QString &directory);

// A damaged MP3 of at least `bytes` at `target`: the damaged fixture, then
// whole copies of a clean one (each tag in between is one more problem to
// mend). False when it could not be written.
bool writeLongDamagedMp3(const QString &target, qint64 bytes);

} // namespace AudioFixtures
