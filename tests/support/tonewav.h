#pragma once

#include <QString>

// Writes a 16-bit stereo PCM WAV (44.1 kHz unless told otherwise) holding a
// 440 Hz tone of the given length, between digital silences of the given
// lengths, without tags. Returns the path, or an empty text when the file
// cannot be written.
QString writeToneWav(const QString &path, int ms, int leadingSilenceMs = 0, int trailingSilenceMs = 0,
                     int amplitude = 8000, int rate = 44100);
