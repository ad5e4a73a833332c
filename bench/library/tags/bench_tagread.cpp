// Reading the tags of many files: the program's reader against a bare TagLib
// loop (FileRef, tag(), audioProperties()) on the same warm files.
//
//   bench_tagread [file count, default 2000]
#include "library/tags/id3access.h"

#include "audiofixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "baretaglib.h"

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// A file's number modulo the list size picks its source, so files 0, 1 and 2 come from the MP3,
// the FLAC and the Ogg file.
const QStringList sources = {QStringLiteral("tango.mp3"), QStringLiteral("vals.flac"), QStringLiteral("milonga.ogg")};

// toStdString() yields UTF-8 bytes, so the encoding is named here; read as Latin-1, the accent in
// "Pista número" would become two wrong characters.
TagLib::String tagText(const QString &text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

void addId3v2Frames(TagLib::ID3v2::Tag &tag, int number)
{
    auto composer = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>("TCOM", TagLib::String::UTF8);
    // The tag owns a frame once it is added, hence the release(). Older TCOM frames go first, so
    // that a single composer is left.
    composer->setText(tagText(QStringLiteral("Compositor %1").arg(number)));
    tag.removeFrames("TCOM");
    tag.addFrame(composer.release());
    auto rating = std::make_unique<TagLib::ID3v2::PopularimeterFrame>();
    rating->setRating(204);
    tag.addFrame(rating.release());
}

// One file per number, copied from the generated fixtures in turn, each with
// tags of its own.
bool makeFile(const QString &folder, const QString &source, int number, QString &made)
{
    // Number 7 with vals.flac becomes "00007-vals.flac". The name is set before the copy is tried,
    // so that main can print it when a step fails.
    made = QStringLiteral("%1/%2-%3").arg(folder).arg(number, 5, 10, QLatin1Char('0')).arg(source);
    if (!QFile::copy(AudioFixtures::path(source), made))
        return false;
    // The false skips reading the audio properties, which writing tags does not need.
    TagLib::FileRef file(QFile::encodeName(made).constData(), false);
    if (file.isNull())
        return false;
    TagLib::Tag *tag = file.tag();
    tag->setTitle(tagText(QStringLiteral("Pista número %1").arg(number)));
    // The remainders make values repeat as in a real collection: 37 artists, 101 albums and the
    // years 1930 to 1959.
    tag->setArtist(tagText(QStringLiteral("Orquesta %1").arg(number % 37)));
    tag->setAlbum(tagText(QStringLiteral("Álbum %1").arg(number % 101)));
    tag->setYear(unsigned(1930 + number % 30));
    // The cast gives null for FLAC and Ogg, which keep just the common fields. The true creates
    // the ID3v2 tag if the MP3 has none.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file.file()))
        addId3v2Frames(*mpeg->ID3v2Tag(true), number);
    return file.save();
}

int readWithProgram(const QStringList &files)
{
    int read = 0;
    for (const QString &file : files) {
        QString path = file;
        TrackTags tags;
        if (Id3Access::readTags(path, tags) && !tags.title.isEmpty())
            ++read;
    }
    return read;
}


// Nanoseconds of the fastest of several rounds; the two readers take turns
// so that both meet the same state of the machine.
struct Timing
{
    qint64 programNs = std::numeric_limits<qint64>::max();
    qint64 tagLibNs = std::numeric_limits<qint64>::max();
    int readByProgram = 0;
    int readByTagLib = 0;
};

// The count in read is overwritten on each call, so after measure() it belongs to the last round,
// while the time kept is that of the fastest.
qint64 timed(const QStringList &files, int (*reader)(const QStringList &), int &read)
{
    QElapsedTimer clock;
    clock.start();
    read = reader(files);
    return clock.nsecsElapsed();
}

Timing measure(const QStringList &files)
{
    Timing timing;
    for (int round = 0; round < 5; ++round) {
        timing.programNs = std::min(timing.programNs, timed(files, readWithProgram, timing.readByProgram));
        timing.tagLibNs = std::min(timing.tagLibNs, timed(files, readTagsWithBareTagLib, timing.readByTagLib));
    }
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    QTemporaryDir folder;
    // toInt() returns 0 for text that is no number, so such an argument ends here too, before any
    // file is made.
    if (count <= 0 || !folder.isValid() || !QFile::exists(AudioFixtures::path(sources.first()))) {
        std::fprintf(stderr, "usage: bench_tagread [file count]; needs sox, lame, flac and oggenc\n");
        return 1;
    }

    QStringList files;
    for (int number = 0; number < count; ++number) {
        QString made;
        if (!makeFile(folder.path(), sources.at(number % sources.size()), number, made)) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(made));
            return 1;
        }
        files << made;
    }

    int warm = 0;
    timed(files, readTagsWithBareTagLib, warm); // the page cache holds every file from here on
    const Timing timing = measure(files);
    // 2,000 files in 50,000,000 ns give 40,000 files/s. The factor 1e9 makes the product a double,
    // so a large count cannot overflow an int.
    const double program = count * 1e9 / double(timing.programNs);
    const double bare = count * 1e9 / double(timing.tagLibNs);
    std::printf("files: %d files\n", count);
    std::printf("files_read_by_reader: %d files\n", timing.readByProgram);
    std::printf("files_read_by_taglib: %d files\n", timing.readByTagLib);
    std::printf("reader: %.0f files/s\n", program);
    std::printf("taglib_fileref: %.0f files/s\n", bare);
    std::printf("reader_vs_taglib: %.1f %%\n", 100.0 * program / bare);
    // A reader that missed a file did less work, which makes the speeds incomparable; the exit
    // code then reports failure although the figures are printed.
    return timing.readByProgram == count && timing.readByTagLib == count ? 0 : 1;
}
