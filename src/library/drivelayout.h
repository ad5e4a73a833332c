#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The drives of the machine as the library sees them when it looks for
// music that moved: the mounted volumes, and where the volume part of a
// stored path ends. A music drive mounted under another name (another USB
// port, another computer) holds the same folders below its root, so a
// missing folder is looked for as the same rest below every other volume.
//
// Every question whether a folder or file exists goes through the two
// virtual probes, so a test can count them. Build, use and destroy one
// object on one thread; the system's volumes are read when it is built.
class DriveLayout
{
public:
    // A path cut after its volume part: `rest` has no leading '/', and is
    // empty when the path is the volume's root itself.
    struct Split
    {
        QString volume;
        QString rest;
    };

    // The volumes mounted on this machine, in the order the system lists
    // them, without pseudo and system file systems.
    DriveLayout();
    // These folders as the volumes, in this order.
    explicit DriveLayout(const QStringList &volumeRoots);
    virtual ~DriveLayout();
    DriveLayout(const DriveLayout &) = default;
    DriveLayout &operator=(const DriveLayout &) = default;

    // Clean absolute folder paths without a final '/', "/" for the root.
    const QStringList &roots() const { return volumeRoots; }

    // Whether `path` is an existing folder at which one of the volumes begins.
    bool isVolumeRoot(const QString &path) const;

    // The volume part of `path`: "X:/" for a path stored by a Windows
    // library; otherwise the longest volume root above it, or the form a
    // removable drive is mounted under (/media/<user>/<label>,
    // /run/media/<user>/<label>, /mnt/<label>) when that is longer, which
    // names a drive that is not mounted now. Nothing for a path that is not
    // absolute.
    std::optional<Split> split(const QString &path) const;

    // `rest` below the volume root `root`.
    static QString onVolume(const QString &root, const QString &rest);

    virtual bool isDirectory(const QString &path) const;
    virtual bool isFile(const QString &path) const;

private:
    QStringList volumeRoots;
};
