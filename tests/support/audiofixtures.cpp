/*
 * Builds a set of small audio files by running sox, lame, flac and oggenc, then hands out their
 * paths and expected tags. Asking for a path leads to directory(), which on its first call in a
 * process takes a lock file, looks for the full set of names and runs generate() if one is
 * missing. The table behind all() drives both the encoding and the lookup, so the expected values
 * and the files come from one place. Damaged and joined files are made after the table's files,
 * and an empty stamp file is written last.
 */
#include "audiofixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// Written only when every other step of generate() has succeeded, so a directory from an
// interrupted first run lacks it and is built again.
const QString stampName = QStringLiteral(".complete");

QList<AudioFixture> makeTable()
{
    // This entry has to stay first: generate() cuts the damaged MP3 out of all().first().
    // writeLongDamagedMp3() also asks for it by its file name. It lasts 500 + 3000 + 1000 = 4500
    // ms.
    AudioFixture mp3;
    mp3.fileName = QStringLiteral("tango.mp3");
    mp3.format = QStringLiteral("mp3");
    mp3.title = QStringLiteral("Poema");
    mp3.artist = QStringLiteral("Orquesta Típica");
    mp3.album = QStringLiteral("Noches de Baile");
    mp3.genre = QStringLiteral("Tango");
    mp3.comment = QStringLiteral("first tanda");
    mp3.composer = QStringLiteral("Mario Melfi");
    mp3.albumArtist = QStringLiteral("Francisco Canaro");
    mp3.year = 1935;
    mp3.toneHz = 440;
    mp3.leadingSilenceMs = 500;
    mp3.toneMs = 3000;
    mp3.trailingSilenceMs = 1000;

    AudioFixture flac;
    flac.fileName = QStringLiteral("vals.flac");
    flac.format = QStringLiteral("flac");
    flac.title = QStringLiteral("Desde el Alma");
    flac.artist = QStringLiteral("Orquesta Café");
    flac.album = QStringLiteral("Valses");
    flac.genre = QStringLiteral("Vals");
    flac.comment = QStringLiteral("second tanda");
    flac.composer = QStringLiteral("Rosita Melo");
    flac.year = 1948;
    flac.toneHz = 660;
    flac.leadingSilenceMs = 250;
    flac.toneMs = 2500;
    flac.trailingSilenceMs = 500;

    // Starts as a copy, so the artist, the other tags, the 660 Hz tone and both silences carry
    // over. Changing one of those above changes this file too. Its length is 250 + 2000 + 500 =
    // 2750 ms.
    AudioFixture flac24 = flac;
    flac24.fileName = QStringLiteral("mono24.flac");
    flac24.title = QStringLiteral("Mono Veinticuatro");
    flac24.channels = 1;
    flac24.bitsPerSample = 24;
    flac24.sampleRate = 48000;
    flac24.toneMs = 2000;

    AudioFixture ogg;
    ogg.fileName = QStringLiteral("milonga.ogg");
    ogg.format = QStringLiteral("ogg");
    ogg.title = QStringLiteral("La Puñalada");
    ogg.artist = QStringLiteral("Juan D'Arienzo");
    ogg.album = QStringLiteral("Milongas");
    ogg.genre = QStringLiteral("Milonga");
    ogg.comment = QStringLiteral("third tanda");
    ogg.composer = QStringLiteral("Pintín Castellanos");
    ogg.year = 1951;
    ogg.toneHz = 880;
    ogg.leadingSilenceMs = 0;
    ogg.toneMs = 2000;
    ogg.trailingSilenceMs = 750;

    // No tags are set, because encode() only copies the wave for this format and would not write
    // them.
    AudioFixture wav;
    wav.fileName = QStringLiteral("cortina.wav");
    wav.format = QStringLiteral("wav");
    wav.toneHz = 1000;
    wav.toneMs = 1500;
    wav.trailingSilenceMs = 500;

    return {mp3, flac, flac24, ogg, wav};
}

// Arguments go to the program as a list without a shell, so spaces and the apostrophe in
// "D'Arienzo" need no quoting. A program that cannot be started, runs longer than 60 seconds,
// crashes or exits with a non-zero code gives false, with its error output on stderr.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "fixture tool failed: %s %s\n%s\n", qPrintable(program),
                     qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Divides by 1000.0 to keep the fraction: 1500 gives "1.500" and 250 gives "0.250".
// QString::number writes a dot in every locale, which sox needs.
QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'f', 3);
}

// The effects run in the order given: the tone is made, halved in amplitude, then padded, so the
// silences add to toneMs instead of being cut from it. sox takes the output type from the
// extension, so wavePath has to end in ".wav".
bool makeWave(const AudioFixture &fixture, const QString &wavePath)
{
    return run(QStringLiteral("sox"),
               {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(fixture.sampleRate),
                QStringLiteral("-c"), QString::number(fixture.channels), QStringLiteral("-b"),
                QString::number(fixture.bitsPerSample), wavePath, QStringLiteral("synth"),
                seconds(fixture.toneMs), QStringLiteral("sine"), QString::number(fixture.toneHz),
                QStringLiteral("vol"), QStringLiteral("0.5"), QStringLiteral("pad"),
                seconds(fixture.leadingSilenceMs), seconds(fixture.trailingSilenceMs)});
}

// Each encoder has its own way of naming tags. Composer and album artist go into the MP3 as raw
// ID3v2 frames; the album artist is written for that format alone. Any format not matched here
// ends up as a plain copy of the wave.
bool encode(const AudioFixture &f, const QString &wavePath, const QString &target)
{
    const QString year = QString::number(f.year);
    if (f.format == QLatin1String("mp3")) {
        return run(QStringLiteral("lame"),
                   {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                    QStringLiteral("--add-id3v2"), QStringLiteral("--tt"), f.title, QStringLiteral("--ta"),
                    f.artist, QStringLiteral("--tl"), f.album, QStringLiteral("--tg"), f.genre,
                    QStringLiteral("--ty"), year, QStringLiteral("--tc"), f.comment, QStringLiteral("--tv"),
                    QStringLiteral("TCOM=") + f.composer, QStringLiteral("--tv"),
                    QStringLiteral("TPE2=") + f.albumArtist, wavePath, target});
    }
    if (f.format == QLatin1String("flac")) {
        return run(QStringLiteral("flac"),
                   {QStringLiteral("--silent"), QStringLiteral("-f"), QStringLiteral("-T"),
                    QStringLiteral("TITLE=") + f.title, QStringLiteral("-T"), QStringLiteral("ARTIST=") + f.artist,
                    QStringLiteral("-T"), QStringLiteral("ALBUM=") + f.album, QStringLiteral("-T"),
                    QStringLiteral("GENRE=") + f.genre, QStringLiteral("-T"), QStringLiteral("DATE=") + year,
                    QStringLiteral("-T"), QStringLiteral("COMMENT=") + f.comment, QStringLiteral("-T"),
                    QStringLiteral("COMPOSER=") + f.composer, QStringLiteral("-o"), target, wavePath});
    }
    if (f.format == QLatin1String("ogg")) {
        return run(QStringLiteral("oggenc"),
                   {QStringLiteral("-Q"), QStringLiteral("-t"), f.title, QStringLiteral("-a"), f.artist,
                    QStringLiteral("-l"), f.album, QStringLiteral("-G"), f.genre, QStringLiteral("-d"), year,
                    QStringLiteral("-c"), QStringLiteral("COMMENT=") + f.comment, QStringLiteral("-c"),
                    QStringLiteral("COMPOSER=") + f.composer, QStringLiteral("-o"), target, wavePath});
    }
    // QFile::copy refuses to replace an existing file, so a leftover from an earlier run has to go
    // first.
    QFile::remove(target);
    return QFile::copy(wavePath, target);
}

// Damages a copy in two ways: the second half is missing, and a stretch within what remains is
// overwritten. The good file is only read.
bool makeDamagedMp3(const QString &goodMp3, const QString &target)
{
    QFile good(goodMp3);
    if (!good.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = good.readAll();
    bytes.truncate(bytes.size() / 2);
    // Taken after the cut, so it is a quarter of the way into the original. With 72000 bytes,
    // 36000 remain and bytes 18000 to 20047 are overwritten; qMin keeps a short file within its
    // bounds.
    const qsizetype middle = bytes.size() / 2;
    // A fixed pattern instead of random bytes, so the damage is the same on every run: it goes 7,
    // 138, 13 for i = 0, 1, 2.
    for (qsizetype i = middle; i < qMin(bytes.size(), middle + 2048); ++i)
        bytes[i] = char((i * 131 + 7) & 0xff);
    QFile damaged(target);
    return damaged.open(QIODevice::WriteOnly | QIODevice::Truncate) && damaged.write(bytes) == bytes.size();
}

// A tone section of a file made of several.
struct Section
{
    int sampleRate;
    int channels;
    int toneHz;
    int toneMs;
    QString lameMode;       // "m" mono, "s" stereo, "d" dual channel
};

// Lets makeWave() serve for sections as well. Silences and bit depth keep the defaults of
// AudioFixture, and lameMode is left out because it matters only to the encoder.
AudioFixture toneOf(const Section &section)
{
    AudioFixture tone;
    tone.sampleRate = section.sampleRate;
    tone.channels = section.channels;
    tone.toneHz = section.toneHz;
    tone.toneMs = section.toneMs;
    return tone;
}

// The mode is always given, so that lame does not choose one itself, such as joint stereo for two
// channels.
bool encodeMp3(const Section &section, const QStringList &options, const QString &wavePath, const QString &target)
{
    return run(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet"), QStringLiteral("-m"), section.lameMode}
                                           + options + QStringList{wavePath, target});
}

// A file that cannot be opened gives an empty array, just like an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes every section on its own (its index tells the parts apart) and
// joins the encoded files byte for byte.
using PartEncoder = std::function<bool(const Section &, int index, const QString &wavePath, const QString &target)>;

// target is a name within dir, and both temporary files are named after it. Each section
// overwrites them, so a part is appended before the next is encoded. After a failure the && skips
// all further encoding, and the target is not opened, but the temporary files are still removed.
bool makeJoined(const QDir &dir, const QString &target, const QList<Section> &sections, const PartEncoder &encodePart)
{
    const QString wavePath = dir.filePath(target + QStringLiteral(".source.wav"));
    const QString partPath = dir.filePath(target + QStringLiteral(".part"));
    QByteArray joined;
    bool made = true;
    for (int i = 0; i < sections.size(); ++i) {
        made = made && makeWave(toneOf(sections[i]), wavePath) && encodePart(sections[i], i, wavePath, partPath);
        joined += contents(partPath);
    }
    QFile::remove(wavePath);
    QFile::remove(partPath);
    QFile file(dir.filePath(target));
    return made && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(joined) == joined.size();
}

// The -t option leaves out lame's info frame. Such a frame at the start of the joined file would
// describe the length of the first part alone.
bool encodeMp3WithoutHeader(const Section &section, int, const QString &wavePath, const QString &target)
{
    return encodeMp3(section, {QStringLiteral("-t"), QStringLiteral("-b"), QStringLiteral("128")}, wavePath, target);
}

// Each link of a chain has a serial number of its own.
bool encodeOggLink(const Section &, int index, const QString &wavePath, const QString &target)
{
    return run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-s"), QString::number(1000 + index),
                                          QStringLiteral("-o"), target, wavePath});
}

// sox's own random numbers (-R): the same plucks on every run.
bool makeDeepReservoirMp3(const QString &wavePath, const QString &target)
{
    // Splits at each single space, so two in a row would yield an empty argument. The paths are
    // appended separately, which keeps any spaces in them intact.
    const auto words = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    // Variable bitrate between 32 and 64 kbit/s. An MP3 frame may keep part of its data in the
    // frames before it, so decoding from the middle can depend on earlier bytes.
    return run(QStringLiteral("sox"), words("-R -n -r 44100 -c 2 -b 16") << wavePath
                                          << words("synth 2 pluck 220 synth 2 pluck 330 tremolo 8 90 vol 0.5"))
           && run(QStringLiteral("lame"), words("--quiet -V 9 -b 32 -B 64") << wavePath << target);
}

// Makes the files that don't fit the table: streams whose channel layout or sample rate changes
// midway, and single files with an unusual rate, codec or bitrate pattern.
bool makeOddFiles(const QDir &dir)
{
    using namespace AudioFixtures;
    const QString wavePath = dir.filePath(QStringLiteral("odd.source.wav"));
    // The chain stops at the first failure. The last three files share wavePath, so each encoder
    // must directly follow the step that writes its wave. The layout change keeps 44100 Hz through
    // mono, stereo and dual channel, 1.5 + 1.5 + 1 = 4 seconds. Going from 44100 to 22050 Hz also
    // moves from MPEG-1 to MPEG-2 frames, which hold 576 samples instead of 1152. GSM full rate is
    // defined for 8000 Hz mono, hence that tone.
    const bool made =
        makeJoined(dir, layoutChangeMp3,
                   {{44100, 1, 660, 1500, QStringLiteral("m")}, {44100, 2, 440, 1500, QStringLiteral("s")},
                    {44100, 2, 550, 1000, QStringLiteral("d")}},
                   encodeMp3WithoutHeader)
        && makeJoined(dir, rateChangeMp3,
                      {{44100, 2, 440, 1500, QStringLiteral("s")}, {22050, 2, 550, 1000, QStringLiteral("s")}},
                      encodeMp3WithoutHeader)
        && makeJoined(dir, rateChangeOgg, {{44100, 2, 440, 1500, QString()}, {22050, 1, 550, 1000, QString()}},
                      encodeOggLink)
        && makeWave(toneOf({22050, 1, 440, 2000, QStringLiteral("m")}), wavePath)
        && encodeMp3({22050, 1, 440, 2000, QStringLiteral("m")}, {QStringLiteral("-b"), QStringLiteral("64")}, wavePath,
                     dir.filePath(mono22Mp3))
        && makeWave(toneOf({8000, 1, 440, 2000, QString()}), wavePath)
        && run(QStringLiteral("sox"), {wavePath, QStringLiteral("-e"), QStringLiteral("gsm-full-rate"),
                                       dir.filePath(gsmWav)})
        && makeDeepReservoirMp3(wavePath, dir.filePath(deepReservoirMp3));
    QFile::remove(wavePath);
    return made;
}

// Every file is there: a build that made an older set of files makes them
// again.
bool isComplete(const QString &directory)
{
    using namespace AudioFixtures;
    // A file newly added to generate() needs its name here, or existing directories will not get
    // it. Only names are compared: a changed tone or tag does not cause files already present to
    // be made again.
    QStringList names = {stampName,     damagedMp3, layoutChangeMp3, rateChangeMp3, rateChangeOgg,
                         mono22Mp3,     gsmWav,     deepReservoirMp3};
    for (const AudioFixture &fixture : all())
        names << fixture.fileName;
    const QDir dir(directory);
    return std::all_of(names.cbegin(), names.cend(), [&](const QString &name) { return dir.exists(name); });
}

} // namespace

QString AudioFixture::path() const
{
    return AudioFixtures::path(fileName);
}

namespace AudioFixtures {

// Built on the first call and kept until the program ends, so references into it stay valid.
const QList<AudioFixture> &all()
{
    static const QList<AudioFixture> table = makeTable();
    return table;
}

// Compares the exact name, case included. Damaged and joined files have no entry in the table and
// are reached through path() instead.
const AudioFixture &byName(const QString &fileName)
{
    for (const AudioFixture &fixture : all())
        if (fixture.fileName == fileName)
            return fixture;
    throw std::invalid_argument("no such audio fixture");
}

QString directory()
{
    // The static runs this block once per process. Nothing called from it may use path() or
    // directory(), which would enter the same initialisation again; generate() therefore gets the
    // directory as an argument.
    static const QString folder = [] {
        const QString dir = QStringLiteral(CORVESSA_FIXTURE_DIR);
        QDir().mkpath(dir);
        // Test programs may start side by side. One that waits here checks for the files only once
        // it holds the lock, and so finds those the other has made. The folder must exist before
        // the lock file can be created in it, and the lock ends with this block.
        QLockFile lock(dir + QStringLiteral("/.generating.lock"));
        lock.lock();
        if (!isComplete(dir))
            generate(dir);
        return dir;
    }();
    return folder;
}

QString path(const QString &fileName)
{
    return directory() + QLatin1Char('/') + fileName;
}

// Stops at the first failure, before the stamp is written. Files from an earlier run are
// overwritten.
bool generate(const QString &directory)
{
    const QDir dir(directory);
    dir.mkpath(QStringLiteral("."));
    for (const AudioFixture &fixture : all()) {
        // The added suffix keeps the source apart from the target even for "cortina.wav", whose
        // source is "cortina.wav.source.wav".
        const QString wavePath = dir.filePath(fixture.fileName + QStringLiteral(".source.wav"));
        const bool made = makeWave(fixture, wavePath) && encode(fixture, wavePath, dir.filePath(fixture.fileName));
        QFile::remove(wavePath);
        if (!made)
            return false;
    }
    // Needs the finished first MP3, so it comes after the loop.
    if (!makeDamagedMp3(dir.filePath(all().first().fileName), dir.filePath(damagedMp3)) || !makeOddFiles(dir))
        return false;
    // Opening for writing is enough to create the file; its existence is all that counts.
    QFile stamp(dir.filePath(stampName));
    return stamp.open(QIODevice::WriteOnly);
}

// Writes the damaged MP3 once, then whole copies of the clean one until the size is reached. The
// result can exceed bytes by nearly one copy: with 36000 damaged and 72000 clean bytes, a request
// for 200000 takes three copies and gives 252000.
bool writeLongDamagedMp3(const QString &target, qint64 bytes)
{
    QFile damaged(path(damagedMp3));
    QFile clean(path(QStringLiteral("tango.mp3")));
    QFile file(target);
    if (!damaged.open(QIODevice::ReadOnly) || !clean.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray cleanBytes = clean.readAll();
    qint64 written = file.write(damaged.readAll());
    // A negative count marks a failed write and ends the loop. The check for empty clean bytes
    // prevents a loop that never grows the file.
    while (written >= 0 && written < bytes && !cleanBytes.isEmpty()) {
        const qint64 more = file.write(cleanBytes);
        written = more < 0 ? -1 : written + more;
    }
    // On the disk before the caller measures anything: a sync of the library
    // would otherwise wait for these pages.
    return written >= bytes && file.flush() && fsync(file.handle()) == 0;
}

} // namespace AudioFixtures
