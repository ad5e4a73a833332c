/*
 * Reads a whole file into memory and records, compares and reapplies its metadata through POSIX
 * calls. A caller saves the state before reading, so that a later comparison also notices changes
 * made during the read. Comparing and restoring both refuse a record whose save failed.
 */
#include "mp3file.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Reads up to `size` bytes; a file cut short meanwhile gives what was left.
qint64 readUpTo(int fd, char *into, qint64 size)
{
    // One read() may return less than asked for, so the loop goes on until the size is reached or
    // the file ends. A read interrupted by a signal is repeated.
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = read(fd, into + done, size_t(size - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += count;
    }
    return done;
}

} // namespace

uint8_t *mapInputFile(const QString &path, QByteArray &buffer)
{
    buffer.clear();
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    qint64 read = -1;
    // Checks the opened descriptor rather than the path, so the file tested is the file read. If a
    // test fails, `read` stays -1 and the null return below follows.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 && status.st_size < mp3InputLimit) {
        buffer = QByteArray(qsizetype(status.st_size), Qt::Uninitialized);
        read = readUpTo(fd, buffer.data(), status.st_size);
    }
    close(fd);
    if (read <= 0) {
        unmapInputFile(buffer);
        return nullptr;
    }
    // If fstat gave 1000 bytes but only 600 were left to read, the buffer shrinks to 600 and no
    // uninitialized bytes reach the caller.
    buffer.truncate(qsizetype(read));
    return reinterpret_cast<uint8_t *>(buffer.data());
}

// Pointers obtained from mapInputFile for this buffer are invalid afterwards.
void unmapInputFile(QByteArray &buffer)
{
    buffer = QByteArray();
}

int saveFileState(const QString &path, Mp3FileState &record)
{
    record.saved = stat(QFile::encodeName(path).constData(), &record.status) == 0;
    return record.saved ? 0 : -1;
}

bool fileStateUnchanged(const QString &path, const Mp3FileState &record)
{
    struct stat now {};
    if (!record.saved || stat(QFile::encodeName(path).constData(), &now) != 0)
        return false;
    const struct stat &then = record.status;
    // Device and inode reveal another file renamed onto the path, even one of equal size and time.
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size
        && now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

int restoreFileState(const QString &path, const Mp3FileState &record, bool withTimes)
{
    const QByteArray name = QFile::encodeName(path);
    const struct stat &saved = record.status;
    // The mask drops the file type bits: 0100644 becomes 0644.
    if (!record.saved || chmod(name.constData(), saved.st_mode & 07777) != 0)
        return -1;
    // EPERM is accepted because an ordinary user may not give files away; the file then keeps its
    // present owner.
    if (chown(name.constData(), saved.st_uid, saved.st_gid) != 0 && errno != EPERM)
        return -1;
    const struct timespec times[2] = {saved.st_atim, saved.st_mtim};
    if (withTimes && utimensat(AT_FDCWD, name.constData(), times, 0) != 0)
        return -1;
    return 0;
}
