/*
 * Builds a file's new content under a temporary name and renames it into place, so that a reader
 * of the target finds the old content or the new, not a half-written mix. The constructor creates
 * the file; `isOpen` has to be asked before the descriptor is used. `copyFrom` and `takeOver` then
 * give it content and rights, and `placeAt` or `placeAtNew` gives it its final name. A failed
 * rename leaves `placed` false, so the destructor unlinks the file.
 */
#include "hiddenfile.h"

#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr size_t copyChunk = 1 << 20;

// Explicit offsets let this go on at `done`, wherever the kernel copy stopped.
bool copyByReading(int from, int to, off_t done, off_t size)
{
    std::vector<char> buffer(copyChunk);
    while (done < size) {
        const ssize_t count = pread(from, buffer.data(), buffer.size(), done);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means the source ended before `size`; trying again would loop forever.
        if (count <= 0)
            return false;
        // A write may store less than asked: after 4096 of 10000 bytes the next starts 4096
        // further on, with 5904 left.
        for (ssize_t written = 0; written < count;) {
            const ssize_t stored = pwrite(to, buffer.data() + written, size_t(count - written), done + written);
            if (stored < 0 && errno == EINTR)
                continue;
            if (stored <= 0)
                return false;
            written += stored;
        }
        done += count;
    }
    return true;
}

} // namespace

HiddenFile::HiddenFile(const QString &folder, const char *prefix)
    : record(folder, prefix)
    , name(record.fileName())
    , fd(record.isMade() ? open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1)
{
}

HiddenFile::~HiddenFile()
{
    if (fd >= 0)
        close(fd);
    if (fd >= 0 && !placed)
        unlink(name.constData());
}

// Lets the kernel copy (or share the blocks, where the file system can);
// falls back to reading and writing where it cannot.
bool HiddenFile::copyFrom(int from, off_t size)
{
    off_t done = 0;
    while (done < size) {
        // Null offsets use and advance both file positions, so `from` must stand at its start.
        const ssize_t count = copy_file_range(from, nullptr, fd, nullptr, size_t(size - done), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return copyByReading(from, fd, done, size);
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

bool HiddenFile::takeOver(const struct stat &original) const
{
    if (fchmod(fd, original.st_mode & 07777) != 0)
        return false;
    // An ordinary user may not give a file away; it then keeps its present owner.
    return fchown(fd, original.st_uid, original.st_gid) == 0 || errno == EPERM;
}

bool HiddenFile::placeAt(const QByteArray &target)
{
    placed = rename(name.constData(), target.constData()) == 0;
    return placed;
}

bool HiddenFile::placeAtNew(const QByteArray &target)
{
    placed = renameat2(AT_FDCWD, name.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
    return placed;
}

bool HiddenFile::mayReplace(const QByteArray &target, const struct stat &status)
{
    // A rename needs rights on the folder only, so the target's own protection has to be asked for
    // here.
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
        && faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) == 0;
}

void HiddenFile::syncFolder(const QString &folder)
{
    const int directory = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return;
    fsync(directory);
    close(directory);
}
