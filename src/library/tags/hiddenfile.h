#pragma once

#include "library/tags/rewriterecord.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// A new file beside the files it will replace or keep, under a hidden name
// without an audio suffix (no import or folder view takes it for a track),
// created with mode 0600. Removed again unless it took its place under
// another name. Used where a file must never be written in place: the new
// content is written and synced here, then renamed over the file. Its name
// is recorded before it is made (see RewriteRecord), so that the leftover of
// a program that died while writing it is removed later.
class HiddenFile
{
    // First: the file is recorded before it exists, and forgotten after it
    // is gone or placed.
    RewriteRecord record;

public:
    // `prefix` starts with a dot, e.g. ".corvessa-tags-".
    HiddenFile(const QString &folder, const char *prefix);
    ~HiddenFile();
    HiddenFile(const HiddenFile &) = delete;
    HiddenFile &operator=(const HiddenFile &) = delete;

    bool isOpen() const { return fd >= 0; }

    // Copies `size` bytes of the open file `from` into this one.
    bool copyFrom(int from, off_t size);

    // The file takes the place of `original`: its permissions and, where
    // allowed, its owner.
    bool takeOver(const struct stat &original) const;

    // Renames this file over `target`, replacing it in one step.
    bool placeAt(const QByteArray &target);
    // Renames this file to `target` only when no file of that name exists.
    bool placeAtNew(const QByteArray &target);

    // The write bits count, even for a user (root) whom the system would let
    // write anyway: a file the DJ protected is never replaced.
    static bool mayReplace(const QByteArray &target, const struct stat &status);

    // Makes a rename in `folder` last through a power cut. The files are
    // whole either way (old or new), so a folder that cannot be synced is
    // no failure.
    static void syncFolder(const QString &folder);

    QByteArray name;
    const int fd;

private:
    bool placed = false;
};
