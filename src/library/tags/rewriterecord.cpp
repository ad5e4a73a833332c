#include "rewriterecord.h"

#include "library/tags/hiddenfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int letterCount = 6;

bool writeWhole(int fd, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

QByteArray readWhole(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return bytes;
        bytes.append(buffer, count);
    }
}

// A record's file is removed only when it is still a plain file of this
// user: the name may have been given to something else meanwhile.
bool removeLeftover(const QByteArray &file)
{
    struct stat status {};
    if (file.isEmpty() || lstat(file.constData(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_uid != geteuid())
        return false;
    if (unlink(file.constData()) != 0)
        return false;
    HiddenFile::syncFolder(QFileInfo(QFile::decodeName(file)).absolutePath());
    return true;
}

} // namespace

QString RewriteRecord::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/rewrites");
}

// Leftovers of rewrites that never finished go first: a check or a tag
// write of a file also clears what an earlier, killed one left beside it.
// The record is locked before it names the file, and synced with its
// folder before the file is made: a power cut leaves no file unrecorded.
RewriteRecord::RewriteRecord(const QString &folder, const char *prefix)
{
    removeLeftovers();
    const QString records = RewriteRecord::folder();
    if (!QDir().mkpath(records))
        return;
    recordName = QFile::encodeName(records + QStringLiteral("/rewrite-XXXXXX"));
    fd = mkostemp(recordName.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    name = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(prefix)) + recordName.right(letterCount);
    if (flock(fd, LOCK_EX) != 0 || !writeWhole(fd, name) || fsync(fd) != 0) {
        unlink(recordName.constData());
        close(fd);
        fd = -1;
        return;
    }
    HiddenFile::syncFolder(records);
}

RewriteRecord::~RewriteRecord()
{
    if (fd < 0)
        return;
    unlink(recordName.constData());
    close(fd);
}

// A record that can be locked has no living writer. One that names nothing
// yet is being made right now and stays.
int RewriteRecord::removeLeftovers()
{
    const QDir records(folder());
    int removed = 0;
    for (const QString &entry : records.entryList({QStringLiteral("rewrite-*")}, QDir::Files | QDir::Hidden)) {
        const QByteArray record = QFile::encodeName(records.filePath(entry));
        const int recordFd = open(record.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (recordFd < 0)
            continue;
        if (flock(recordFd, LOCK_EX | LOCK_NB) == 0) {
            const QByteArray file = readWhole(recordFd);
            if (!file.isEmpty()) {
                removed += removeLeftover(file) ? 1 : 0;
                unlink(record.constData());
            }
        }
        close(recordFd);
    }
    return removed;
}
