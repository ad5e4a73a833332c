/*
 * Walks two parallel lists on the calling thread, copying file by file and gathering the sources
 * that failed. The cancel flag is read between files and is not reset, so a cancelled copier stays
 * cancelled.
 */
#include "exportcopier.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 chunkBytes = qint64(1) << 20;

} // namespace

ExportCopier::ExportCopier(const QStringList &sources, const QStringList &targets)
    : sources(sources), targets(targets)
{
}

void ExportCopier::cancel()
{
    cancelled = true;
}

void ExportCopier::run()
{
    QStringList failed;
    bool stopped = false;
    for (int i = 0; i < sources.size(); ++i) {
        if (cancelled) {
            stopped = true;
            break;
        }
        emit fileStarted(i);
        if (!copyFile(sources[i], targets[i]))
            failed << sources[i];
    }
    emit finished(failed, stopped);
}

bool ExportCopier::copyFile(const QString &source, const QString &target)
{
    const QFileInfo existing(target);
    // A link whose target is gone does not exist() but is a link: it counts as failed and is not
    // replaced.
    if (existing.exists() || existing.isSymLink())
        return existing.isFile();
    // Only a regular file: reading a pipe would never end.
    if (!QFileInfo(source).isFile())
        return false;
    QFile in(source);
    QSaveFile out(target);
    // Without the fallback, open fails where no temporary file can be made, instead of writing
    // straight into the target.
    out.setDirectWriteFallback(false);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(chunkBytes);
        // An empty chunk before the end is a read error.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}
