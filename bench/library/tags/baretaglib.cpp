/*
 * Opens the files one after the other on the calling thread, skips those without a tag or audio
 * properties, and turns five tag texts into QStrings by way of UTF-8.
 */
#include "baretaglib.h"

#include <QFile>
#include <QString>

#include <taglib/fileref.h>
#include <taglib/tag.h>

int readTagsWithBareTagLib(const QStringList &files)
{
    int read = 0;
    for (const QString &file : files) {
        const TagLib::FileRef ref(QFile::encodeName(file).constData(), true, TagLib::AudioProperties::Average);
        if (ref.isNull() || !ref.tag() || !ref.audioProperties())
            continue;
        const TagLib::Tag *tag = ref.tag();
        const QString title = QString::fromStdString(tag->title().to8Bit(true));
        const QString artist = QString::fromStdString(tag->artist().to8Bit(true));
        const QString album = QString::fromStdString(tag->album().to8Bit(true));
        const QString comment = QString::fromStdString(tag->comment().to8Bit(true));
        const QString genre = QString::fromStdString(tag->genre().to8Bit(true));
        const int numbers = int(tag->year()) + ref.audioProperties()->lengthInSeconds() + ref.audioProperties()->bitrate();
        // The sum of the sizes cannot be negative, so that part only puts the other four texts to
        // use; the title and the numbers decide the count.
        if (!title.isEmpty() && numbers > 0 && artist.size() + album.size() + comment.size() + genre.size() >= 0)
            ++read;
    }
    return read;
}
