/*
 * Records plays through a queue table against a small test library and reads the results back with
 * SQL. Each test starts from the same two tracks, 3 and 8, and calls updatePlayCount or
 * storeReplayGain. It then compares the track's columns and the rows of the history table with the
 * starting values. The library has to be open before the table is used, and the static clock of
 * NTableWidget is put back after each test.
 */
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "player/ntablewidget.h"

#include <QDateTime>
#include <QTest>

// A played track counted in the library and in the day's history.
class TestPlayRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoPlaysOnOneDay();
    void gain_data();
    void gain();
    void timeOfThePlay();
    void filesOutsideAndUnknownIds();
    void readOnlyLibrary();

private:
    // The column name is pasted into the statement because SQL cannot bind names, so pass plain
    // column names; the id is bound.
    static QVariant trackValue(const QString &column, int id);
    static QList<int> historyIds();

    std::unique_ptr<TestLibrary> library;
    NTableWidget *queue = nullptr;
};

namespace {

// Fixed to UTC, so the result is 86400000 ms in whatever time zone the test runs.
qint64 secondDayOf1970()
{
    return QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

void TestPlayRecord::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // historyIds() builds its query from this name, so it must be set once the library is open.
    QVERIFY(!dbAccess->historyTable.isEmpty());
    // The later checks count from these values: 4 plays, length 100 and gain 5 for track 3, and 0
    // plays for track 8.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, playcount, songlen, replaygain, filepath) "
                                    "VALUES (3, 'Tres', 4, 100, 5, '/m/tres.mp3')"));
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, playcount, filepath) "
                                    "VALUES (8, 'Ocho', 0, '/m/ocho.mp3')"));
    queue = new NTableWidget;
}

void TestPlayRecord::cleanup()
{
    delete queue;
    // The clock is static and would outlast the table. Resetting it here also covers a test that
    // fails before it restores the clock itself.
    NTableWidget::playClock = &QDateTime::currentMSecsSinceEpoch;
    library.reset();
}

QVariant TestPlayRecord::trackValue(const QString &column, int id)
{
    return TestLibrary::scalar(QStringLiteral("SELECT %1 FROM tracks WHERE id=?").arg(column), {id});
}

QList<int> TestPlayRecord::historyIds()
{
    QSqlQuery query = TestLibrary::run(
        QStringLiteral("SELECT playid FROM %1 ORDER BY id").arg(quotedTableName(dbAccess->historyTable)));
    QList<int> ids;
    while (query.next())
        ids << query.value(0).toInt();
    return ids;
}

void TestPlayRecord::twoPlaysOnOneDay()
{
    queue->updatePlayCount(3, 181, NTableWidget::noGain);
    queue->updatePlayCount(3, 182, NTableWidget::noGain);
    // Two plays on top of 4 make 6. The length is overwritten each time, so the last value, 182,
    // stays, and the history gets a row per play even for the same track.
    QCOMPARE(trackValue(QStringLiteral("playcount"), 3).toInt(), 6);
    QCOMPARE(trackValue(QStringLiteral("songlen"), 3).toInt(), 182);
    QCOMPARE(historyIds(), (QList<int>{3, 3}));
    QCOMPARE(trackValue(QStringLiteral("playcount"), 8).toInt(), 0);
}

void TestPlayRecord::gain_data()
{
    QTest::addColumn<bool>("alone");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("stored");
    // noGain leaves the stored 5 alone, while a real gain replaces it, negative ones included.
    QTest::newRow("play, no gain") << false << NTableWidget::noGain << 5;
    QTest::newRow("play, gain 3") << false << 3 << 3;
    QTest::newRow("play, gain -4") << false << -4 << -4;
    QTest::newRow("gain alone, none") << true << NTableWidget::noGain << 5;
    QTest::newRow("gain alone, 3") << true << 3 << 3;
}

void TestPlayRecord::gain()
{
    QFETCH(bool, alone);
    QFETCH(int, gain);
    QFETCH(int, stored);
    if (alone)
        queue->storeReplayGain(3, gain);
    else
        queue->updatePlayCount(3, 100, gain);
    QCOMPARE(trackValue(QStringLiteral("replaygain"), 3).toInt(), stored);
    // Storing a gain alone is not a play: the count stays at 4 and no history row appears. A play
    // makes it 5 with one row.
    QCOMPARE(trackValue(QStringLiteral("playcount"), 3).toInt(), alone ? 4 : 5);
    QCOMPARE(historyIds().size(), alone ? 0 : 1);
}

void TestPlayRecord::timeOfThePlay()
{
    NTableWidget::playClock = [] { return secondDayOf1970(); };
    queue->updatePlayCount(8, 60, NTableWidget::noGain);
    QCOMPARE(trackValue(QStringLiteral("lastplayed"), 8).toLongLong(), Q_INT64_C(86400000));

    NTableWidget::playClock = &QDateTime::currentMSecsSinceEpoch;
    // With the real clock no exact value can be expected, so the stored time is enclosed between
    // readings taken before and after the play.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    queue->updatePlayCount(8, 60, NTableWidget::noGain);
    const qint64 played = trackValue(QStringLiteral("lastplayed"), 8).toLongLong();
    QVERIFY(played >= before && played <= QDateTime::currentMSecsSinceEpoch());
}

// A file outside the library (-1) leaves no trace; an id the library does not
// know changes no track.
void TestPlayRecord::filesOutsideAndUnknownIds()
{
    // Joins the play counts of all tracks into one text, such as 4,0, so a change to either track
    // shows up in a single comparison.
    const QVariant tracksBefore = TestLibrary::scalar(QStringLiteral("SELECT group_concat(playcount) FROM tracks"));
    queue->updatePlayCount(NTableWidget::OutsideLibraryId, 200, 3);
    QVERIFY(historyIds().isEmpty());
    queue->updatePlayCount(404, 200, 3);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT group_concat(playcount) FROM tracks")), tracksBefore);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT count(*) FROM tracks WHERE replaygain=3")).toInt(), 0);
}

void TestPlayRecord::readOnlyLibrary()
{
    // SQLite now refuses writes on this connection. Both calls must survive that and leave the
    // track at 4 plays and gain 5, with no history row.
    TestLibrary::run(QStringLiteral("PRAGMA query_only=1"));
    queue->updatePlayCount(3, 100, 3);
    queue->storeReplayGain(3, 7);
    TestLibrary::run(QStringLiteral("PRAGMA query_only=0"));
    QCOMPARE(trackValue(QStringLiteral("playcount"), 3).toInt(), 4);
    QCOMPARE(trackValue(QStringLiteral("replaygain"), 3).toInt(), 5);
    QVERIFY(historyIds().isEmpty());
}

QTEST_MAIN(TestPlayRecord)
#include "tst_playrecord.moc"
