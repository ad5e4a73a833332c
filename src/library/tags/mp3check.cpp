#include "mp3check.h"

#include "hiddenfile.h"
#include "mp3file.h"
#include "mp3report.h"
#include "mp3scan.h"

#include "frame/globals.h"
#include "frame/playingfiles.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::function<bool(Mp3FixStep)> mp3FixFaultSeam;

namespace {

// Progress lines for a developer; off unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcMp3, "corvessa.mp3", QtWarningMsg)

bool seamLets(Mp3FixStep step)
{
    return !mp3FixFaultSeam || mp3FixFaultSeam(step);
}

QString fullPathOf(const QString &path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    return full.isEmpty() ? path : full;
}

uint8_t *readInput(const QString &path, QByteArray &buffer)
{
    uint8_t *bytes = mapInputFile(path, buffer);
    if (bytes)
        qCDebug(lcMp3).noquote() << QStringLiteral("Analyzing file \"%1\"...").arg(path);
    else
        qCDebug(lcMp3).noquote() << QStringLiteral("Cannot open input file \"%1\" or it is empty").arg(path);
    return bytes;
}

QByteArray readBack(const HiddenFile &rebuilt, qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (size <= 0 || pread(rebuilt.fd, bytes.data(), size_t(size), 0) != size)
        return QByteArray();
    return bytes;
}

// The rebuilt stream as a check walk sees it: at least one frame, nothing
// left to mend. Read back from the file, so a write that went wrong unseen
// shows here.
bool walksClean(QByteArray &rebuilt, const QString &name)
{
    Mp3ScanState state;
    scanMp3Stream(reinterpret_cast<uint8_t *>(rebuilt.data()), rebuilt.size(), state, nullptr, name, false, nullptr);
    return state.totalFrames() > 0 && state.problemCount == 0 && state.truncationPosition < 0
        && state.noStreamPosition < 0 && !state.wrongCrcSeen;
}

// True when the rebuilt stream is the file byte for byte: what was found
// (Layer I or II frames, several APEv2 tags) is nothing a rebuild changes.
bool sameAsFile(const QByteArray &rebuilt, const QByteArray &fileName)
{
    const int fd = open(fileName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr qsizetype chunk = 1 << 20;
    QByteArray part(chunk, Qt::Uninitialized);
    qsizetype done = 0;
    bool same = true;
    while (same) {
        const ssize_t count = read(fd, part.data(), size_t(chunk));
        if (count < 0 && errno == EINTR)
            continue;
        same = count >= 0 && done + count <= rebuilt.size()
            && std::memcmp(part.constData(), rebuilt.constData() + done, size_t(count)) == 0;
        if (count <= 0)
            break;
        done += count;
    }
    close(fd);
    return same && done == rebuilt.size();
}

// Rebuilds one checked file: the clean stream goes into a hidden file in the
// file's own folder, which takes the file's place in one rename once the
// file as it was is kept as ".org".
class Rebuild
{
public:
    Rebuild(const QString &path, const QString &name, const Mp3FileState &original, unsigned options,
            QTextStream *report)
        : path(path)
        , name(name)
        , original(original)
        , options(options)
        , report(report)
        , target(QFileInfo(path).canonicalFilePath())
        , targetName(QFile::encodeName(target))
        , copyName(targetName + ".org")
    {
    }

    // Frees the file's bytes once the rebuilt stream is written, so that
    // reading it back for the check costs no second copy of a large file.
    int run(QByteArray &input)
    {
        if (isFilePlaying(path) || isFilePlaying(target))
            return fail("File is playing, not rebuilt");
        if (target.isEmpty() || !HiddenFile::mayReplace(targetName, original.status))
            return fail("File is write-protected, not rebuilt");
        HiddenFile rebuilt(QFileInfo(target).absolutePath(), ".corvessa-mp3-");
        if (!rebuilt.isOpen() || !seamLets(Mp3FixStep::Temporary)) {
            qCDebug(lcMp3) << "Cannot open temporary file";
            return fail("Cannot create the rebuilt file in the file's folder, not rebuilt");
        }
        qCDebug(lcMp3).noquote() << QStringLiteral("Rebuilding file \"%1\"...").arg(path);
        Mp3Output output;
        output.fd = rebuilt.fd;
        Mp3ScanState state;
        const int written = scanMp3Stream(reinterpret_cast<uint8_t *>(input.data()), input.size(), state, nullptr, name,
                                          true, &output);
        unmapInputFile(input);
        if (!seamLets(Mp3FixStep::Write) || written < 0) {
            qCDebug(lcMp3) << "Error writing to temporary file";
            return fail("Error writing the rebuilt file (disk full?), not rebuilt");
        }
        QByteArray rebuiltBytes = readBack(rebuilt, output.position);
        if (!seamLets(Mp3FixStep::Verify) || !walksClean(rebuiltBytes, name))
            return fail("The rebuilt file holds no clean MPEG stream, not rebuilt");
        if (sameAsFile(rebuiltBytes, targetName)) {
            qCDebug(lcMp3) << "Nothing a rebuild changes";
            return 0;
        }
        rebuiltBytes.clear();
        if (!store(rebuilt))
            return fail("Cannot store the rebuilt file, not rebuilt");
        if (!seamLets(Mp3FixStep::Unchanged) || !fileStateUnchanged(target, original))
            return fail("File changed or vanished during the check, not rebuilt");
        return exchange(rebuilt);
    }

private:
    enum class Copy { Made, Kept, Failed };

    int fail(const char *message)
    {
        writeMp3Message(report, Mp3MessageKind::Error, name, QLatin1String(message), -1);
        return -1;
    }

    // The rebuilt file gets the file's permissions (a new hidden file is
    // 0600), its times when asked, and reaches the disk.
    bool store(const HiddenFile &rebuilt)
    {
        const QString rebuiltName = QFile::decodeName(rebuilt.name);
        return restoreFileState(rebuiltName, original, options & Mp3RestoreTimes) == 0 && seamLets(Mp3FixStep::Store)
            && fsync(rebuilt.fd) == 0;
    }

    int exchange(HiddenFile &rebuilt)
    {
        const Copy copy = keepOriginal();
        if (copy == Copy::Failed) {
            qCDebug(lcMp3).noquote() << QStringLiteral("Error renaming \"%1\"").arg(path);
            return fail("Cannot keep the file as it was under its name with \".org\", not rebuilt");
        }
        if (!seamLets(Mp3FixStep::Replace) || !rebuilt.placeAt(targetName)) {
            qCDebug(lcMp3) << "Error renaming temporary file";
            if (copy == Copy::Made)
                unlink(copyName.constData());
            return fail("Cannot put the rebuilt file in place, not rebuilt");
        }
        HiddenFile::syncFolder(QFileInfo(target).absolutePath());
        if ((options & Mp3DeleteOriginal) && copy == Copy::Made)
            unlink(copyName.constData());
        writeMp3Message(report, Mp3MessageKind::Fixed, name, QStringLiteral("File was rebuilt\n"), -1);
        return 1;
    }

    // The file as it was, under its name followed by ".org": a second name
    // of the same file where the file system has links, else a synced copy.
    // Either way the file never leaves its own name. A ".org" file that
    // exists already holds the first original and stays.
    Copy keepOriginal()
    {
        struct stat existing {};
        if (lstat(copyName.constData(), &existing) == 0)
            return S_ISREG(existing.st_mode) && seamLets(Mp3FixStep::Original) ? Copy::Kept : Copy::Failed;
        if (!seamLets(Mp3FixStep::Original))
            return Copy::Failed;
        const bool linked = seamLets(Mp3FixStep::Link) ? link(targetName.constData(), copyName.constData()) == 0
                                                       : (errno = EPERM, false);
        if (linked)
            return Copy::Made;
        if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            return Copy::Failed;
        return copyOriginal() ? Copy::Made : Copy::Failed;
    }

    bool copyOriginal()
    {
        const int source = open(targetName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (source < 0)
            return false;
        HiddenFile copy(QFileInfo(target).absolutePath(), ".corvessa-mp3-");
        const bool copied = copy.isOpen() && copy.copyFrom(source, original.status.st_size)
            && restoreFileState(QFile::decodeName(copy.name), original, true) == 0 && fsync(copy.fd) == 0
            && copy.placeAtNew(copyName);
        close(source);
        return copied;
    }

    const QString &path;
    const QString &name;
    const Mp3FileState &original;
    const unsigned options;
    QTextStream *const report;
    const QString target;           // links resolved: the file rewritten is the one they point to
    const QByteArray targetName;
    const QByteArray copyName;
};

} // namespace

int analyseMp3File(const QString &path)
{
    QByteArray buffer;
    uint8_t *bytes = readInput(path, buffer);
    if (!bytes)
        return 0;
    Mp3ScanState state;
    scanMp3Stream(bytes, buffer.size(), state, nullptr, fullPathOf(path), false, nullptr);
    return state.problemCount;
}

int checkAndFixMp3File(const QString &path, int, unsigned options, QTextStream *report)
{
    const QMutexLocker locker(&tagWriteLock);
    Mp3FileState original;
    saveFileState(path, original);
    QByteArray buffer;
    uint8_t *bytes = readInput(path, buffer);
    if (!bytes)
        return 0;
    const QString name = fullPathOf(path);
    Mp3ScanState state;
    scanMp3Stream(bytes, buffer.size(), state, report, name, false, nullptr);
    reportMp3Findings(report, name, state, options & Mp3Quiet);
    int result = 0;
    if ((options & Mp3Rebuild) && state.problemCount > 0)
        result = Rebuild(path, name, original, options, report).run(buffer);
    qCDebug(lcMp3) << "Done!";
    return result;
}
