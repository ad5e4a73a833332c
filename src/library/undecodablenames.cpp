#include "undecodablenames.h"

#include "library/importer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace {

enum class EntryKind { Other, File, Folder };

bool isDecodable(const QByteArray &name)
{
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

// A link to a file counts as the file; a link to a folder is not entered.
EntryKind entryKind(const QByteArray &path)
{
    struct stat entry;
    if (::lstat(path.constData(), &entry) != 0)
        return EntryKind::Other;
    if (S_ISDIR(entry.st_mode))
        return EntryKind::Folder;
    struct stat target;
    return ::stat(path.constData(), &target) == 0 && S_ISREG(target.st_mode) ? EntryKind::File : EntryKind::Other;
}

// `unreached`: Qt reaches nothing in this folder, so every entry counts, not
// only those whose own name is undecodable.
void collectFiles(const QByteArray &folder, bool unreached, bool recursive, QStringList &files)
{
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') || (!unreached && isDecodable(name)))
            continue;
        const QByteArray path = folder + '/' + name;
        switch (entryKind(path)) {
        case EntryKind::File:
            if (hasImportSuffix(QFileInfo(QFile::decodeName(name))))
                files << QFile::decodeName(path);
            break;
        case EntryKind::Folder:
            if (recursive)
                collectFiles(path, true, true, files);
            break;
        case EntryKind::Other:
            break;
        }
    }
    ::closedir(listing);
}

} // namespace

QStringList filesWithUndecodableNames(const QString &folder, bool recursive)
{
    QStringList files;
    collectFiles(QFile::encodeName(folder), false, recursive, files);
    files.sort();
    return files;
}
