#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

// Copies the files of an export into their target folder on a thread of its
// own, so that a slow stick never holds up the player's timer. Each copy is
// written under a temporary name in the target folder and renamed when it is
// complete: a cancelled or failed copy never passes for a finished file. A
// target that exists already is left as it is.
class ExportCopier : public QObject
{
    Q_OBJECT

public:
    // `targets[i]` is where `sources[i]` goes.
    ExportCopier(const QStringList &sources, const QStringList &targets);

    // Stops after the file being copied; from any thread.
    void cancel();

    // One file; false when the source cannot be read or the copy cannot be
    // written whole. An existing file under the target name counts as copied.
    static bool copyFile(const QString &source, const QString &target);

public slots:
    void run();

signals:
    // Emitted on the copying thread before the file is copied.
    void fileStarted(int index);
    // The sources that did not reach the folder.
    void finished(const QStringList &failedSources, bool cancelled);

private:
    const QStringList sources;
    const QStringList targets;
    std::atomic<bool> cancelled{false};
};
