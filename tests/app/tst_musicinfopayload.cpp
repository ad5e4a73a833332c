/*
 * Checks the byte form of a track list that also names the widget it came from. Lists are written
 * with toBytes and read with fromBytes, the start of the layout is compared byte by byte, and
 * damaged input must give just the records that are complete. WidgetRegistry is tested along with
 * it, since it turns a widget into the number that is stored and back again.
 */
#include "app/musicinfopayload.h"
#include "app/widgetregistry.h"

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
};

namespace {

// The title also goes into the path, so "A" gives "/music/Di Sarli/A.mp3" and tracks with
// different titles differ in two fields.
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
    // A record with little more than a title and a negative id: the sign and the empty strings
    // have to survive the way through the bytes.
    TrackItem stop;
    stop.title = QStringLiteral("-- Stop here --");
    stop.trackId = -1;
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
    // With one record in the list the leading field is 0, not 1. The four bytes after it are the
    // source number, highest byte first.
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
    // The bytes carry only the number of the widget; source() finds the widget again through it.
    QCOMPARE(read.source(), first.get());

    first.reset();
    // Once the widget is destroyed the lookup has to give null instead of a dangling pointer.
    QCOMPARE(read.source(), nullptr);
    // Zero means no widget in both directions, and a number that was not handed out gives null as
    // well.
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
    // The three missing bytes belong to the last record, so the first one is still complete and
    // has to be kept.
    QTest::newRow("cut inside the second record") << whole.left(whole.size() - 3) << 1;

    QByteArray huge;
    QDataStream out(&huge, QIODevice::WriteOnly);
    // The header announces a huge number of records but nothing follows, so reading has to end
    // with the data and not with the count.
    out << qint32(0x7FFFFFFF) << quint32(1);
    QTest::newRow("count without records") << huge << 0;
}

void TestMusicInfoPayload::truncatedOrForeignBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, entries);
    QCOMPARE(MusicInfoPayload::fromBytes(bytes).entries.size(), entries);
}

QTEST_MAIN(TestMusicInfoPayload)
#include "tst_musicinfopayload.moc"
