#pragma once

#include <QString>

#include <functional>

class QTextStream;

// The entries of the MP3 check-and-repair module. Each call brings its own
// buffers and state: calls may run on any thread, also at once.

// The problem count of a walk over the file (garbage at the start, a
// resynchronisation, garbage at the end); 0 when it is clean, and also when
// it cannot be read or is empty. Writes no report and changes nothing.
int analyseMp3File(const QString &path);

// The option bits of `checkAndFixMp3File`.
enum Mp3FixOption : unsigned {
    Mp3Rebuild = 1,             // rebuild a file with problems
    Mp3Quiet = 2,               // no summary line
    Mp3DeleteOriginal = 4,      // remove the ".org" copy this call made, after a rebuild
    Mp3RestoreTimes = 8,        // the rebuilt file gets the old file's access and modification times
};

// Checks one MP3 file, writing the walk's lines, the findings and the
// summary into `report` (may be null); `number` has no effect. With
// Mp3Rebuild a file with problems is rebuilt beside itself and put in its
// place in one rename, the file as it was kept under its name followed by
// ".org" (an existing ".org", the first original, is kept as it is). A
// playing or write-protected file, a file changed meanwhile, or a rebuilt
// stream that holds no clean frame is left as it is, and so is a file the
// rebuild would not change (Layer I or II frames, several APEv2 tags: the
// report says so, and the result is 0). Returns 1 when the
// file was rebuilt, -1 when a rebuild was due but failed (an ERROR line says
// why; the file is as it was), else 0. Holds `tagWriteLock` throughout.
int checkAndFixMp3File(const QString &path, int number, unsigned options, QTextStream *report);

// The steps of a rebuild that can fail, for tests. A failed Link is a file
// system without links (FAT): the ".org" becomes a copy.
enum class Mp3FixStep { Temporary, Write, Verify, Store, Unchanged, Original, Link, Replace };

// For tests: asked before each step; false makes the step fail as a real
// fault there would.
extern std::function<bool(Mp3FixStep)> mp3FixFaultSeam;
