#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QString>

// Brings a library written by an older program up to the current schema, at
// start-up, before the library is opened for the evening. GUI thread only.
//
// The DJ's library is never left half changed: the steps run in one
// transaction, so an upgrade that fails (full disk, a locked or read-only
// file, a power cut) leaves the library as it was. Before each step the
// library file is copied beside itself as "<its name>.<suffix>"; when a copy
// cannot be made the upgrade does not start, and says so.

// The name of the upgrade's own connection; it is removed again before
// upgradeDatabase returns, so the library's default connection can be added.
inline constexpr const char *upgradeConnectionName = "corvessa_upgrade";

// The upgrade for the settings version, the program's version text and the
// library named with "-d" (empty: "main/dbname" in dataDirectory). True when
// the library was opened and is now current; false when it could not be
// opened or an upgrade could not be carried out (the library is then as it
// was, and the next start tries again).
bool upgradeDatabase(const QString &settingsVersion, const QString &programVersionText,
                     const QString &libraryPath);

// Start-up's hook: when "main/version" (default "1.0.0") differs from this
// program's version text and the library file exists, runs the upgrade. The
// new version text is stored unless the upgrade could not be carried out.
void upgradeLibraryAfterVersionChange(const QString &libraryFile, const QString &libraryArgument);

// Opens the upgrade's connection on the library file (path empty: "main/dbname"
// in dataDirectory). False when the file does not exist or is no readable
// library; a missing file is never created here.
bool openDatabase(const QString &path);

// Copies the library file, read through `library` (opened here when it is
// not open yet, and left open), to "<library file>.<suffix>" in its folder:
// written under a temporary name and renamed when complete. An existing copy
// of that name is kept. False, with the reason in `error`, when the copy
// could not be written; nothing is left behind then.
bool backupDatabase(QFile &library, const QString &suffix, QString *error);
