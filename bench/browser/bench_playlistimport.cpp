// The conversion of an ".nml" collection (importNmlCollection: 200 playlists
// of 250 tracks each, written as ".m3u" files into the playlists folder)
// against a bare QXmlStreamReader pass over the same file that reads every
// track key; the library import is not part of it. Then the same for a
// collection four times as large, to show that the peak memory does not
// grow with the file. Best of five each, in wall-clock and processor time.
//
//   bench_playlistimport [playlists, default 200] [tracks per playlist, default 250]
#include "benchcorpus.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "browser/musictree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

using BenchCorpus::BestTimes;
using BenchCorpus::printComparison;
using BenchCorpus::peakMemoryKiB;

constexpr int rounds = 5;

// Written a playlist at a time: the generator holds no more than the
// benchmarked code should.
bool writeCollection(const QString &path, int playlists, int tracks)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<NML VERSION=\"19\"><PLAYLISTS>"
               "<NODE TYPE=\"FOLDER\" NAME=\"$ROOT\"><SUBNODES>\n");
    for (int list = 0; list < playlists; ++list) {
        QByteArray text = QStringLiteral("<NODE TYPE=\"PLAYLIST\" NAME=\"Tanda %1\"><PLAYLIST ENTRIES=\"%2\" "
                                         "TYPE=\"LIST\">\n")
                              .arg(list)
                              .arg(tracks)
                              .toUtf8();
        for (int track = 0; track < tracks; ++track) {
            text += QStringLiteral("<ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"Music/:Orquesta %1/:Album %2/:%3 - "
                                   "Milonga de los domingos.mp3\"></PRIMARYKEY></ENTRY>\n")
                        .arg(list % 37)
                        .arg(track % 11)
                        .arg(track)
                        .toUtf8();
        }
        text += "</PLAYLIST></NODE>\n";
        if (file.write(text) != text.size())
            return false;
    }
    file.write("</SUBNODES></NODE></PLAYLISTS></NML>\n");
    return file.flush();
}

qint64 barePass(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QXmlStreamReader reader(&file);
    qint64 characters = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("PRIMARYKEY"))
            characters += reader.attributes().value(QLatin1String("KEY")).toString().size();
    }
    return characters;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int playlists = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    const int tracks = argc > 2 ? QByteArray(argv[2]).toInt() : 250;

    TestLibrary library;
    playlistsDirectory = library.folder() + QStringLiteral("/playlists");
    const QString collection = library.folder() + QStringLiteral("/collection.nml");
    const QString large = library.folder() + QStringLiteral("/large collection.nml");
    if (!library.open() || !QDir().mkpath(playlistsDirectory) || !writeCollection(collection, playlists, tracks)
        || !writeCollection(large, playlists, tracks * 4)) {
        std::fprintf(stderr, "could not make the collection\n");
        return 1;
    }
    QMainWindow window;
    auto *navigator = new MusicTree(&window);

    BestTimes converted, bare;
    QStringList written;
    for (int round = 0; round < rounds; ++round) {
        written.clear();
        converted.take([&] { navigator->importNmlCollection(collection, written); });
        bare.take([&] { barePass(collection); });
    }
    if (written.size() != playlists) {
        std::fprintf(stderr, "%lld playlists written, not %d\n", qlonglong(written.size()), playlists);
        return 1;
    }
    const long peakSmall = peakMemoryKiB();
    BestTimes convertedLarge, bareLarge;
    for (int round = 0; round < rounds; ++round) {
        convertedLarge.take([&] {
            written.clear();
            navigator->importNmlCollection(large, written);
        });
        bareLarge.take([&] { barePass(large); });
    }
    const long peakLarge = peakMemoryKiB();

    std::printf("entries: %d entries in %d playlists (%.1f MiB)\n", playlists * tracks, playlists,
                QFile(collection).size() / 1048576.0);
    printComparison("convert_collection", converted, "bare_xml", bare);
    std::printf("entries_large: %d entries (%.1f MiB)\n", playlists * tracks * 4, QFile(large).size() / 1048576.0);
    printComparison("convert_collection_large", convertedLarge, "bare_xml", bareLarge);
    std::printf("peak_memory: %.1f MiB\n", peakSmall / 1024.0);
    std::printf("peak_memory_large: %.1f MiB\n", peakLarge / 1024.0);
    delete navigator;
    return 0;
}
