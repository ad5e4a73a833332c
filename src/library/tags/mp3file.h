#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <cstdint>

// The file layer of the MP3 check: the input is read once, whole, into a
// buffer of the caller's (a mapped file that another program cuts short
// would end the program with SIGBUS), so changes to the bytes never reach
// the file.

// Files of this size or more are refused: the scan's positions are 32-bit.
inline constexpr qint64 mp3InputLimit = qint64(1) << 31;

// Reads the regular file `path` into `buffer` and returns its first byte,
// or null when it is no regular file, cannot be read, is empty or too
// large. Never blocks on a pipe that carries an audio name.
uint8_t *mapInputFile(const QString &path, QByteArray &buffer);

// Frees the buffer.
void unmapInputFile(QByteArray &buffer);

// What a file was before the check: its permissions, owner, times and
// identity. Linux keeps no birth time that could be restored.
struct Mp3FileState
{
    bool saved = false;
    struct stat status = {};
};

// -1 when the file cannot be looked at, else 0.
int saveFileState(const QString &path, Mp3FileState &record);

// True when the file at `path` is still the one `record` describes: same
// file, size and modification time.
bool fileStateUnchanged(const QString &path, const Mp3FileState &record);

// Gives the file at `path` the saved permissions and, where allowed, owner;
// with `withTimes` also the saved access and modification times. -1 when
// one of them cannot be set, else 0.
int restoreFileState(const QString &path, const Mp3FileState &record, bool withTimes);
