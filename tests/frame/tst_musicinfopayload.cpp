/*
 * Checks the byte format in which tracks travel with a drag: the round trip, the exact layout, cut
 * or foreign bytes, and the number that stands for the source widget. The expected bytes are
 * written out by hand, so a change of format shows even when writing and reading change together.
 * Source numbers come from WidgetRegistry and name a widget only while it lives. The remaining
 * cases cover the text shown for a drag, the stop marker and the reduction of a path to a base
 * name.
 */
#include "frame/musicinfopayload.h"
#include "frame/widgetregistry.h"

#include <QDataStream>
#include <QTest>
#include <QWidget>

#include <memory>

class TestMusicInfoPayload : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryField();
    void byteLayout();
    void sourceIdentity();
    void truncatedOrForeignBytes_data();
    void truncatedOrForeignBytes();
    void nullStringGoldenBytes();
    void dragLabel_data();
    void dragLabel();
    void stopMarkers();
    void baseNames_data();
    void baseNames();
};

namespace {

// Gives each text and number a value of its own that is not empty or zero, so a field that is lost
// or swapped on the way shows up.
TrackItem track(const QString &title, qint32 id)
{
    TrackItem t;
    t.title = title;
    t.artist = QStringLiteral("Di Sarli");
    t.filePath = QStringLiteral("/music/Di Sarli/%1.mp3").arg(title);
    t.length = QStringLiteral("185");
    t.genre = QStringLiteral("Tango");
    t.trackId = id;
    t.gain = -3;
    t.startOffset = 12;
    return t;
}

} // namespace

void TestMusicInfoPayload::roundTripKeepsEveryField()
{
    MusicInfoPayload written;
    written.append(track(QStringLiteral("Bahía Blanca"), 17), 4);
    TrackItem stop;
    stop.title = QStringLiteral("-- Stop here --");
    stop.trackId = -1;
    // No source row is given for the marker, unlike the track before it with row 4.
    written.append(stop);

    const MusicInfoPayload read = MusicInfoPayload::fromBytes(written.toBytes());
    QCOMPARE(read.entries.size(), 2);
    const TrackItem &first = read.entries[0].track;
    QCOMPARE(first.title, QStringLiteral("Bahía Blanca"));
    QCOMPARE(first.artist, QStringLiteral("Di Sarli"));
    QCOMPARE(first.filePath, QStringLiteral("/music/Di Sarli/Bahía Blanca.mp3"));
    QCOMPARE(first.length, QStringLiteral("185"));
    QCOMPARE(first.genre, QStringLiteral("Tango"));
    QCOMPARE(first.trackId, 17);
    QCOMPARE(first.gain, -3);
    QCOMPARE(first.startOffset, 12);
    QCOMPARE(read.entries[0].sourceRow, 4u);
    QCOMPARE(read.entries[1].track.trackId, -1);
    QVERIFY(read.entries[1].track.artist.isEmpty());
}

// Count and source first, big-endian 32-bit, then the records.
void TestMusicInfoPayload::byteLayout()
{
    MusicInfoPayload payload;
    payload.sourceWidget = 0x01020304;
    payload.append(track(QStringLiteral("A"), 1));
    const QByteArray bytes = payload.toBytes();
    QCOMPARE(bytes.left(8), QByteArray::fromHex("0000000101020304"));
    // "A" as a data-stream string: byte count 2, then UTF-16 big-endian.
    QCOMPARE(bytes.mid(8, 6), QByteArray::fromHex("000000020041"));
}

void TestMusicInfoPayload::sourceIdentity()
{
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    MusicInfoPayload payload;
    payload.setSource(first.get());
    QVERIFY(payload.sourceWidget != 0);
    QCOMPARE(WidgetRegistry::idFor(first.get()), payload.sourceWidget);
    QVERIFY(WidgetRegistry::idFor(second.get()) != payload.sourceWidget);

    const MusicInfoPayload read = MusicInfoPayload::fromBytes(payload.toBytes());
    QCOMPARE(read.source(), first.get());

    // The payload read above does not change. It is the lookup that has to notice that the widget
    // is gone and give null.
    first.reset();
    QCOMPARE(read.source(), nullptr);
    // Number 0 stands for no widget in both directions: it finds nothing, and a null widget gets
    // it.
    QCOMPARE(WidgetRegistry::widgetFor(0), nullptr);
    QCOMPARE(WidgetRegistry::widgetFor(0xFFFFFFF0u), nullptr);
    QCOMPARE(WidgetRegistry::idFor(nullptr), 0u);
}

void TestMusicInfoPayload::truncatedOrForeignBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("entries");

    MusicInfoPayload two;
    two.append(track(QStringLiteral("A"), 1));
    two.append(track(QStringLiteral("B"), 2));
    const QByteArray whole = two.toBytes();
    QTest::newRow("empty") << QByteArray() << 0;
    // A record ends with its 4-byte source row. Cutting 3 bytes damages only the second record, so
    // the first must still be read.
    QTest::newRow("cut inside the second record") << whole.left(whole.size() - 3) << 1;

    QByteArray huge;
    QDataStream out(&huge, QIODevice::WriteOnly);
    // Claims 2147483647 records and then ends after the source number. The reader has to stop at
    // the end of the data whatever the count says.
    out << qint32(0x7FFFFFFF) << quint32(1);
    QTest::newRow("count without records") << huge << 0;
}

void TestMusicInfoPayload::truncatedOrForeignBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, entries);
    QCOMPARE(MusicInfoPayload::fromBytes(bytes).entries.size(), entries);
}

// A library NULL travels as the null-string marker and arrives empty.
void TestMusicInfoPayload::nullStringGoldenBytes()
{
    MusicInfoPayload payload;
    payload.sourceWidget = 4;
    TrackItem t;
    t.title = QStringLiteral("ab");
    t.filePath = QStringLiteral("/c");
    t.length = QStringLiteral("7");
    t.trackId = 9;
    t.gain = -2;
    payload.append(t, 3);
    // After count 1 and source 4 come title, artist, path, length and genre. Each string starts
    // with its size in bytes, so "ab" has 4, and the unset artist and genre are ffffffff. The four
    // numbers are id 9, gain -2 as fffffffe, offset 0 and source row 3.
    QCOMPARE(payload.toBytes().toHex(),
             QByteArray("00000001" "00000004"
                        "0000000400610062" "ffffffff" "00000004002f0063" "000000020037" "ffffffff"
                        "00000009" "fffffffe" "00000000" "00000003"));
    const TrackItem read = MusicInfoPayload::fromBytes(payload.toBytes()).entries.first().track;
    QVERIFY(read.artist.isEmpty());
    QVERIFY(read.genre.isEmpty());
}

void TestMusicInfoPayload::dragLabel_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("longest");

    QTest::newRow("none") << QStringList{} << QString() << QString();
    QTest::newRow("two") << QStringList{"Uno", "Malena"} << "Uno\nMalena\n" << "Malena";
    // Only the first five titles count. The sixth is the longest but is neither shown nor
    // reported, so "bb" wins, and the dots for the rest have no line break after them.
    QTest::newRow("seven") << QStringList{"a", "bb", "c", "d", "e", "the sixth and longest", "g"}
                           << "a\nbb\nc\nd\ne\n..." << "bb";
}

void TestMusicInfoPayload::dragLabel()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, label);
    QFETCH(QString, longest);

    MusicInfoPayload payload;
    for (const QString &title : titles)
        payload.append(track(title, 1));
    QString longestTitle;
    QCOMPARE(payload.dragLabel(&longestTitle), label);
    QCOMPARE(longestTitle, longest);
}

// Dragged, the marker travels with -1; queued, with -2.
void TestMusicInfoPayload::stopMarkers()
{
    for (qint32 id : {-1, -2}) {
        MusicInfoPayload payload;
        payload.append(TrackItem::stopMarker(id));
        const TrackItem read = MusicInfoPayload::fromBytes(payload.toBytes()).entries.first().track;
        QCOMPARE(read.title, QStringLiteral("-- Stop here --"));
        QCOMPARE(read.trackId, id);
        QVERIFY(read.filePath.isEmpty());
        QCOMPARE(read.gain, 0);
        QCOMPARE(read.startOffset, 0);
    }
}

void TestMusicInfoPayload::baseNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    QTest::newRow("folder and suffix") << "/music/Artist/Song.mp3" << "Song";
    // The dot belongs to the folder, so it must not be taken for the start of a suffix.
    QTest::newRow("dot in a folder") << "/music/a.b/track" << "track";
    QTest::newRow("several dots") << "/m/one.two.mp3" << "one.two";
    // Without a slash the text comes back whole, suffix included.
    QTest::newRow("no folder") << "Song.mp3" << "Song.mp3";
    QTest::newRow("no suffix, no folder") << "Song" << "Song";
    QTest::newRow("blanks, quotes, brackets") << "/m/It's \"Tango\" [live].flac" << "It's \"Tango\" [live]";
    QTest::newRow("non-ASCII") << "/música/Canción.ogg" << "Canción";
    // The name begins with its last dot, so nothing is left before the suffix.
    QTest::newRow("hidden file") << "/m/.mp3" << "";
    QTest::newRow("empty") << "" << "";
}

void TestMusicInfoPayload::baseNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    // Works on the string in place, so the fetched path itself holds the result afterwards.
    baseNameFromPath(path);
    QCOMPARE(path, name);
}

QTEST_MAIN(TestMusicInfoPayload)
#include "tst_musicinfopayload.moc"
