/*
 * Checks that library records survive being packed into a drag-style byte payload and unpacked
 * again. Every test starts with a fresh two-row library made by init and dropped by cleanup. Rows
 * are read back as SQL records, passed to a table widget's payload builder, and the bytes are
 * decoded for comparison field by field. One row is fully filled, the other has little more than a
 * path, so both real values and missing ones are covered.
 */
#include "testlibrary.h"

#include "frame/musicinfopayload.h"
#include "frame/trackrecord.h"
#include "views/querytablewidget.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// The payload the query views write for library records.
class TestTrackPayload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordsOfTheLibrary();
    void noRecords();
    void readById();

private:
    std::unique_ptr<TestLibrary> library;
};

namespace {

// Ordering by id fixes the positions the tests rely on: track 5 is entry 0 and track 9 is entry 1.
QList<QSqlRecord> allTracks()
{
    QList<QSqlRecord> records;
    QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT %1 FROM tracks ORDER BY id").arg(TrackRecord::readColumns));
    while (query.next())
        records << query.record();
    return records;
}

} // namespace

void TestTrackPayload::init()
{
    library = std::make_unique<TestLibrary>();
    // A failed check here makes Qt Test skip the test function.
    QVERIFY(library->open());
    // Quotes, an apostrophe, brackets and accented letters go in through bound values, so they
    // need no SQL escaping and must come back unchanged.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, artist, genre, songlen, filepath, replaygain) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {5, QStringLiteral("Canción \"de\" [cuna]"), QStringLiteral("D'Arienzo"), QStringLiteral("Vals"),
                      185, QStringLiteral("/música/It's/a.mp3"), -4});
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, filepath) VALUES (?, ?)"),
                     {9, QStringLiteral("/music/Artist/Song.mp3")});
}

void TestTrackPayload::cleanup()
{
    library.reset();
}

void TestTrackPayload::recordsOfTheLibrary()
{
    QueryTableWidget table;
    QByteArray bytes;
    QString label;
    QString longest;
    QCOMPARE(table.buildTrackPayload(allTracks(), &bytes, &label, &longest), 2);
    // Each title ends with a newline, the last included. The second row has no title, so its label
    // comes from the file name, Song.mp3 giving "Song".
    QCOMPARE(label, QStringLiteral("Canción \"de\" [cuna]\nSong\n"));
    QCOMPARE(longest, QStringLiteral("Canción \"de\" [cuna]"));

    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(bytes);
    QCOMPARE(payload.source(), &table);
    QCOMPARE(payload.entries.size(), 2);
    const TrackItem first = payload.entries[0].track;
    QCOMPARE(first.title, QStringLiteral("Canción \"de\" [cuna]"));
    QCOMPARE(first.artist, QStringLiteral("D'Arienzo"));
    QCOMPARE(first.filePath, QStringLiteral("/música/It's/a.mp3"));
    QCOMPARE(first.length, QStringLiteral("185"));
    QCOMPARE(first.genre, QStringLiteral("Vals"));
    QCOMPARE(first.trackId, 5);
    QCOMPARE(first.gain, -4);
    QCOMPARE(first.startOffset, 0);
    QCOMPARE(payload.entries[0].sourceRow, 0u);

    // No title, artist, genre, length or gain in the library.
    const TrackItem second = payload.entries[1].track;
    QCOMPARE(second.title, QStringLiteral("Song"));
    QVERIFY(second.artist.isNull());
    QVERIFY(second.genre.isNull());
    QCOMPARE(second.trackId, 9);
    QCOMPARE(second.gain, 0);
    // The second record's artist follows its title "Song" as the null-string marker.
    QVERIFY(bytes.contains(QByteArray::fromHex("00000008" "0053006f006e0067" "ffffffff")));

    QByteArray withoutLabel;
    // The label outputs are optional, and leaving them out must not change the payload bytes.
    QCOMPARE(table.buildTrackPayload(allTracks(), &withoutLabel, nullptr, nullptr), 2);
    QCOMPARE(withoutLabel, bytes);
}

void TestTrackPayload::noRecords()
{
    QueryTableWidget table;
    QByteArray bytes;
    QCOMPARE(table.buildTrackPayload({}, &bytes, nullptr, nullptr), 0);
    // No records means no bytes at all, not a header with a zero count, and decoding must accept
    // that.
    QVERIFY(bytes.isEmpty());
    QVERIFY(MusicInfoPayload::fromBytes(bytes).entries.isEmpty());
}

void TestTrackPayload::readById()
{
    QSqlRecord record;
    QVERIFY(TrackRecord::readById(5, record));
    // Changing the number of columns read by id means updating this count.
    QCOMPARE(record.count(), 18);
    QCOMPARE(TrackRecord::toTrack(record).title, QStringLiteral("Canción \"de\" [cuna]"));
    QVERIFY(!TrackRecord::readById(77, record));
}

// The widget needs the application object that this main function creates.
QTEST_MAIN(TestTrackPayload)
#include "tst_trackpayload.moc"
