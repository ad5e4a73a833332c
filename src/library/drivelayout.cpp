/*
 * Tells which volume a path lies on and carries the rest of a path over to another one. The roots
 * are fixed at construction, either from the mounted volumes, without system folders and pseudo
 * file systems, or from a given list. split() cuts a path into volume and rest, and onVolume()
 * joins such a rest to another root.
 */
#include "drivelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace {

// File systems that hold no music: the kernel's views, memory-backed
// scratch space, and the read-only images of installed packages.
const QByteArrayList pseudoFileSystems = {
    "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts", "devtmpfs",
    "efivarfs", "fusectl", "hugetlbfs", "mqueue", "nsfs", "proc", "pstore", "ramfs", "rpc_pipefs",
    "securityfs", "squashfs", "sysfs", "tmpfs", "tracefs",
};

const QStringList systemFolders = {
    QStringLiteral("/boot"), QStringLiteral("/dev"), QStringLiteral("/proc"), QStringLiteral("/run"),
    QStringLiteral("/snap"), QStringLiteral("/sys"),
};

const QString removableMounts = QStringLiteral("/run/media");

bool isBelowOrAt(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps neighbours apart: /mnt/music2 is not below /mnt/music.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isSystemFolder(const QString &root)
{
    // Must be tested first, as /run is a system folder and would take the removable drives below
    // it along.
    if (isBelowOrAt(root, removableMounts))
        return false;
    return std::any_of(systemFolders.cbegin(), systemFolders.cend(),
                       [&root](const QString &folder) { return isBelowOrAt(root, folder); });
}

QStringList mountedMusicVolumes()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || pseudoFileSystems.contains(volume.fileSystemType()))
            continue;
        const QString root = QDir::cleanPath(volume.rootPath());
        if (!isSystemFolder(root) && !roots.contains(root))
            roots << root;
    }
    return roots;
}

// The volume part of a path stored by a Windows library.
const QRegularExpression windowsDrive(QStringLiteral("^[A-Za-z]:/"));
// Where removable drives are mounted, by their label.
const QRegularExpression removableDrive(
    QStringLiteral("^(/media/[^/]+/[^/]+|/run/media/[^/]+/[^/]+|/mnt/[^/]+)(?=/|$)"));

} // namespace

DriveLayout::DriveLayout()
    : volumeRoots(mountedMusicVolumes())
{
}

DriveLayout::DriveLayout(const QStringList &roots)
{
    for (const QString &root : roots)
        volumeRoots << QDir::cleanPath(QFileInfo(root).absoluteFilePath());
}

DriveLayout::~DriveLayout() = default;

bool DriveLayout::isVolumeRoot(const QString &path) const
{
    return isDirectory(path) && volumeRoots.contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

std::optional<DriveLayout::Split> DriveLayout::split(const QString &path) const
{
    QString volume;
    if (windowsDrive.match(path).hasMatch()) {
        volume = path.left(3);
    } else if (path.startsWith(QLatin1Char('/'))) {
        // The longest matching root wins, whatever the order of the list: with "/" and "/home",
        // the path /home/a.mp3 belongs to "/home".
        for (const QString &root : volumeRoots) {
            if (root.size() > volume.size() && isBelowOrAt(path, root))
                volume = root;
        }
        // A drive that is not mounted has no root in the list, and "/" would claim its paths. For
        // /media/user/USB/Tango/a.mp3 the pattern gives the volume /media/user/USB and the rest
        // Tango/a.mp3.
        const QString unmounted = removableDrive.match(path).captured(1);
        if (unmounted.size() > volume.size())
            volume = unmounted;
    }
    if (volume.isEmpty())
        return std::nullopt;
    QString rest = path.mid(volume.size());
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return Split{volume, rest};
}

QString DriveLayout::onVolume(const QString &root, const QString &rest)
{
    if (rest.isEmpty())
        return root;
    // Roots such as "/" and "D:/" bring their own slash.
    if (root.endsWith(QLatin1Char('/')))
        return root + rest;
    return root + QLatin1Char('/') + rest;
}

bool DriveLayout::isDirectory(const QString &path) const
{
    return QFileInfo(path).isDir();
}

bool DriveLayout::isFile(const QString &path) const
{
    return QFileInfo(path).isFile();
}
