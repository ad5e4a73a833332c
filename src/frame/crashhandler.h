#pragma once

#include <QString>

#include <cstddef>
#include <functional>

// The crash-dump writer. On SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT it
// writes "CrashDump_<ddMMyyhmmss>_(1709200618-1.6.8).dmp" (the signal, the
// faulting address, the version and a backtrace; with dump type bit 0x0800
// also the memory map) and lets the signal end the process as it would
// have, core file and all.
//
// The handler runs on an alternate stack and uses async-signal-safe calls
// only: everything else (the folder, the fixed parts of the name, the UTC
// offset) is prepared here beforehand.

// Installs the handler once; later calls only change the dump type. -1
// gives the default type 0x1A25. Needs the application object.
void installCrashHandler(int dumpType);
int crashDumpType();

// Where dumps go: the program folder, or the data folder when the program
// folder cannot be written.
QString crashDumpFolder(const QString &programDirectory, const QString &dataDirectory,
                        const std::function<bool(const QString &)> &isWritable);
void setCrashDumpFolder(const QString &folder);
// The program folder, or else the data folder as the start-up has chosen it
// (the per-user data folder while there is none yet).
void updateCrashDumpFolder();

// The dump's path for a wall-clock time, given as seconds since 1970 in
// local time. False when the path does not fit into `size` bytes.
bool composeCrashDumpPath(char *out, std::size_t size, const char *folder, long long localSeconds);
