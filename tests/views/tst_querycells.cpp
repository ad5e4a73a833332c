/*
 * Fills a test library with tracks, shows them through a QueryTableHost and checks the resulting
 * cells: text, tooltips, icons and brushes. Data flows from addTrack through setQuery into the
 * table items, so tracks have to exist before the query runs. Two inputs come from outside the
 * library: a queue check shared by the table class, which marks tracks as played, and the
 * application settings, which keep the colours. The colour tests write through one call or object
 * and read back through the settings or a second host.
 */
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/trackcolumntable.h"

#include <QDateTime>
#include <QTest>

using namespace QueryTableTesting;

// What each cell of a track table shows, the row colours and where the
// colours are kept.
class TestQueryCells : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cells_data();
    void cells();
    void ratingStars_data();
    void ratingStars();
    void lastPlayed_data();
    void lastPlayed();
    void playedMarksFollowTheQueue();
    void missingFile();
    void pagingLeavesNoStaleText();
    void derivedColours();
    void colourKeys();
    void optionsPageColoursComeBack();
    void colourKeysHoldingText();

private:
    std::unique_ptr<TestLibrary> library;
};

namespace {

// The settings group for the colours. It has to be the one a new host reads, since
// colourKeysHoldingText() writes here before building its host.
const QString group = QStringLiteral("TestView");

// The one track the table shows.
QTableWidgetItem *cellOfOnlyTrack(QueryTableHost &host, int column)
{
    if (!host->setQuery(allTracksSql(), 1006, -1) || host->totalRows != 1)
        return nullptr;
    return host->item(0, column);
}

// Scales the resource picture smoothly to the height of the icon it is compared with. The
// comparison is by pixels, so size and scaling method have to match those of the table.
QImage picture(const QString &path, int height)
{
    return QPixmap(path).scaledToHeight(height, Qt::SmoothTransformation).toImage();
}

// Takes the icon at its first available size, which avoids another scaling. A cell without an icon
// gives a null image.
QImage iconImage(const QTableWidgetItem *cell)
{
    const QList<QSize> sizes = cell->icon().availableSizes();
    return sizes.isEmpty() ? QImage() : cell->icon().pixmap(sizes.first()).toImage();
}

int iconHeight(const QTableWidgetItem *cell)
{
    const QList<QSize> sizes = cell->icon().availableSizes();
    return sizes.isEmpty() ? 0 : sizes.first().height();
}

} // namespace

void TestQueryCells::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
}

// The queue check is static and outlives a test, while the one set by the queue test refers to a
// local set. Clearing it here, which happens even after a failed check, keeps later tests from
// calling into a set that is gone.
void TestQueryCells::cleanup()
{
    QueryTableWidget::setQueueCheck(nullptr);
    library.reset();
}

void TestQueryCells::cells_data()
{
    // Names and values alternate in this list, as addTrack takes them. Columns are plain numbers,
    // so moving a table column means changing the rows here.
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    // Text is cut at the embedded NUL, in the cell and in the tooltip: ab stays, cd goes.
    const QString nul = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd");
    QTest::newRow("title up to a NUL") << QVariantList{"title", nul} << 2 << "ab" << "ab";
    // Only the last suffix is removed from the file name, so the dot inside one.two stays.
    QTest::newRow("no title: the file's base name")
        << QVariantList{"filepath", "C:/music/one.two.mp3"} << 2 << "one.two" << "one.two";
    QTest::newRow("title with quotes") << QVariantList{"title", "It's \"x\"; --"} << 2 << "It's \"x\"; --"
                                       << "It's \"x\"; --";
    QTest::newRow("artist") << QVariantList{"artist", "Di Sarli"} << 3 << "Di Sarli" << "";
    QTest::newRow("comment") << QVariantList{"comment", "remaster"} << 4 << "remaster" << "remaster";
    QTest::newRow("genre") << QVariantList{"genre", "Vals"} << 5 << "Vals" << "";
    // 185 seconds are 3 times 60 plus 5. Minutes do not roll over into hours, so 3600 seconds show
    // as 60:00.
    QTest::newRow("185 s") << QVariantList{"songlen", 185} << 7 << "3:05" << "";
    QTest::newRow("3600 s") << QVariantList{"songlen", 3600} << 7 << "60:00" << "";
    // This value shows as blank, unlike a NULL length, which shows as 0:00.
    QTest::newRow("length 65535") << QVariantList{"songlen", 65535} << 7 << "" << "";
    QTest::newRow("play count") << QVariantList{"playcount", 12} << 8 << "12" << "";
    QTest::newRow("album") << QVariantList{"album", "Tangos"} << 9 << "Tangos" << "Tangos";
    QTest::newRow("year") << QVariantList{"year", 1941} << 10 << "1941" << "";
    // Year 0 and bit rate 0 are left blank, but a gain of 0 is a real value and shows as 0dB.
    QTest::newRow("year 0") << QVariantList{"year", 0} << 10 << "" << "";
    QTest::newRow("composer") << QVariantList{"composer", "Troilo"} << 11 << "Troilo" << "";
    QTest::newRow("file path") << QVariantList{"filepath", "/m/a b.mp3"} << 12 << "/m/a b.mp3" << "/m/a b.mp3";
    QTest::newRow("bit rate") << QVariantList{"bitrate", 320} << 14 << "320" << "";
    QTest::newRow("bit rate 0") << QVariantList{"bitrate", 0} << 14 << "" << "";
    QTest::newRow("gain -6") << QVariantList{"replaygain", -6} << 15 << "-6dB" << "";
    QTest::newRow("gain 0") << QVariantList{"replaygain", 0} << 15 << "0dB" << "";
    QTest::newRow("performer") << QVariantList{"performer", "Orquesta"} << 17 << "Orquesta" << "";
    // An empty list leaves the track with nothing but the id that cells() adds.
    QTest::newRow("all NULL: length") << QVariantList{} << 7 << "0:00" << "";
    QTest::newRow("all NULL: year") << QVariantList{} << 10 << "" << "";
    QTest::newRow("all NULL: last played") << QVariantList{} << 13 << "" << "";
    QTest::newRow("long title") << QVariantList{"title", QString(10000, u'x')} << 2 << QString(10000, u'x')
                                << QString(10000, u'x');
}

void TestQueryCells::cells()
{
    QFETCH(QVariantList, values);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    // The id is the same in each row, which lets the last comparison check the id column too.
    addTrack(QVariantList{"id", 7} + values);
    QueryTableHost host;
    const QTableWidgetItem *cell = cellOfOnlyTrack(host, column);
    QVERIFY(cell);
    QCOMPARE(cell->text(), text);
    QCOMPARE(cell->toolTip(), toolTip);
    QCOMPARE(cellText(host.table, 0, TrackField::Id), QStringLiteral("7"));
}

void TestQueryCells::ratingStars_data()
{
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("stars");
    // The values sit on both sides of each step: 63 gives one star and 64 two, 127 two and 128
    // three. Four stars belong to 204 alone, as 203 gives three and 205 five. The tested values
    // above 255 give none.
    const QList<QPair<int, int>> cases{{0, 0},   {1, 1},   {63, 1},  {64, 2},  {100, 2}, {127, 2}, {128, 3},
                                       {203, 3}, {204, 4}, {205, 5}, {230, 5}, {255, 5}, {256, 0}, {300, 0}};
    for (const auto &[rating, stars] : cases)
        QTest::addRow("%d", rating) << rating << stars;
}

void TestQueryCells::ratingStars()
{
    QFETCH(int, rating);
    QFETCH(int, stars);
    addTrack({"id", 1, "rating", rating, "flags", 5});
    QueryTableHost host;
    const QTableWidgetItem *cell = cellOfOnlyTrack(host, TrackField::Rating);
    QVERIFY(cell);
    // The number itself is kept in the user role; the cell shows a picture and no text.
    QCOMPARE(cell->data(Qt::UserRole).toInt(), rating);
    QCOMPARE(cell->text(), QString());
    const int height = iconHeight(cell);
    // A cell without an icon has height 0 and fails here, before two pictures of no size could be
    // compared.
    QVERIFY(height >= 12);
    QCOMPARE(iconImage(cell), picture(QStringLiteral(":/images/star_%1.png").arg(stars), height));

    // The flags column: the duplicate mark of bit 0.
    const QTableWidgetItem *flags = host->item(0, TrackField::Flags);
    // 5 has bit 0 set together with bit 2; the icon still has to be the duplicate mark, and the
    // user role keeps the whole number.
    QCOMPARE(flags->data(Qt::UserRole).toInt(), 5);
    QCOMPARE(iconImage(flags), picture(QStringLiteral(":/images/check_y.png"), height));
}

void TestQueryCells::lastPlayed_data()
{
    QTest::addColumn<qint64>("agoSeconds");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("played");
    // -1 stands for never played and becomes a stored 0. Other negative values lie in the future.
    QTest::newRow("never") << qint64(-1) << QString() << false;
    QTest::newRow("just now") << qint64(60) << "hh:mm" << true;
    // The limit is 8 hours: 28740 seconds ago counts as played and shows the time alone, 28800
    // does not and shows the date as well. Time passing during the test makes the second age
    // slightly larger, which keeps it on its side; the first has a minute to spare.
    QTest::newRow("7 h 59 min ago") << qint64(7 * 3600 + 59 * 60) << "hh:mm" << true;
    QTest::newRow("8 h ago") << qint64(8 * 3600) << "ddd, dd.MM.yy hh:mm" << false;
    QTest::newRow("last year") << qint64(400 * 86400) << "ddd, dd.MM.yy hh:mm" << false;
    QTest::newRow("in the future") << qint64(-3 * 86400) << "ddd, dd.MM.yy hh:mm" << false;
}

void TestQueryCells::lastPlayed()
{
    QFETCH(qint64, agoSeconds);
    QFETCH(QString, format);
    QFETCH(bool, played);
    const qint64 when = agoSeconds == -1 ? 0 : QDateTime::currentMSecsSinceEpoch() - agoSeconds * 1000;
    addTrack({"id", 3, "title", "Poema", "lastplayed", when, "playcount", 2});
    QueryTableHost host;
    const QTableWidgetItem *cell = cellOfOnlyTrack(host, TrackField::LastPlayed);
    QVERIFY(cell);
    // Built from the same moment and in local time, so the expectation does not depend on the time
    // zone of the machine.
    const QString expected = when == 0 ? QString() : QDateTime::fromMSecsSinceEpoch(when).toString(format);
    QCOMPARE(cell->text(), expected);
    const QBrush title = host->item(0, TrackField::Title)->foreground();
    QCOMPARE(title, played ? host->playedBrush : QBrush());
    // The played mark covers the performer column as well as the title.
    QCOMPARE(host->item(0, TrackField::Performer)->foreground(), title);
}

// A queued track shows as played without a time; the marks follow the queue
// without a new query.
void TestQueryCells::playedMarksFollowTheQueue()
{
    addTracks(30);
    QueryTableHost host;
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QCOMPARE(host->item(4, TrackField::Title)->foreground(), QBrush());
    QSet<int> queued{5};
    // The lambda holds the set by reference, so clearing the set later changes the answer without
    // setting a new check. Id 5 is in row 4, as rows count from 0.
    QueryTableWidget::setQueueCheck([&queued](int id) { return queued.contains(id); });
    host->markPlayedRows();
    QCOMPARE(host->item(4, TrackField::Title)->foreground(), host->playedBrush);
    QCOMPARE(host->item(5, TrackField::Title)->foreground(), QBrush());
    // Fills the rows again while track 5 is still queued. Being queued only colours the row; it
    // must not put a time into the cell.
    host->fillVisibleRows(-1);
    QCOMPARE(cellText(host.table, 4, TrackField::LastPlayed), QString());
    queued.clear();
    host->markPlayedRows();
    QCOMPARE(host->item(4, TrackField::Title)->foreground(), QBrush());
}

void TestQueryCells::missingFile()
{
    // The recent play time would normally give a time and the played colour. For a missing file
    // the message and the missing colour take precedence, and the play count of -1 is left blank.
    addTrack({"id", 1, "title", "Gone", "playcount", -1, "flags", 2, "lastplayed",
              QDateTime::currentMSecsSinceEpoch()});
    QueryTableHost host;
    QVERIFY(cellOfOnlyTrack(host, 0));
    QCOMPARE(cellText(host.table, 0, TrackField::LastPlayed), QStringLiteral("File does not exist!"));
    QCOMPARE(cellText(host.table, 0, TrackField::PlayCount), QString());
    for (int column = 1; column <= 15; ++column)
        QCOMPARE(host->item(0, column)->foreground(), host->missingBrush);
    // The missing colour stops after column 15; the last two columns keep the default brush.
    QCOMPARE(host->item(0, 16)->foreground(), QBrush());
    QCOMPARE(host->item(0, 17)->foreground(), QBrush());
    const QTableWidgetItem *icon = host->item(0, TrackField::Dummy);
    QCOMPARE(iconImage(icon), picture(QStringLiteral(":/images/Error_h.png"), iconHeight(icon)));
}

void TestQueryCells::pagingLeavesNoStaleText()
{
    // The first track fills both cells and the second leaves both blank. Scrolling by one puts
    // track 2 into row 0, so text of track 1 remains there if blank values are skipped instead of
    // written. The other tracks make the list long enough to scroll.
    addTrack({"id", 1, "songlen", 185, "lastplayed", QDateTime::currentMSecsSinceEpoch()});
    addTrack({"id", 2, "songlen", 65535});
    for (int id = 3; id <= 40; ++id)
        addTrack({"id", id, "songlen", 100});
    QueryTableHost host;
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QCOMPARE(cellText(host.table, 0, TrackField::SongLength), QStringLiteral("3:05"));
    QVERIFY(!cellText(host.table, 0, TrackField::LastPlayed).isEmpty());
    host.bar->setValue(1);
    QCOMPARE(cellText(host.table, 0, TrackField::Id), QStringLiteral("2"));
    QCOMPARE(cellText(host.table, 0, TrackField::SongLength), QString());
    QCOMPARE(cellText(host.table, 0, TrackField::LastPlayed), QString());
}

void TestQueryCells::derivedColours()
{
    QueryTableHost host;
    host->setColors(nullptr, nullptr, nullptr, true, group);
    // Without a text colour both brushes fall back to greys; the alpha of 160 is the same in
    // either case.
    QCOMPARE(host->missingBrush.color(), QColor(192, 192, 192, 160));
    QCOMPARE(host->playedBrush.color(), QColor(160, 160, 164, 160));
    host->updateColorSettings(nullptr, nullptr, nullptr, true);
    // With the same null colours this call gives a black played brush, where setColors gave a grey
    // one.
    QCOMPARE(host->playedBrush.color(), QColor(0, 0, 0, 160));

    QColor text(10, 20, 30);
    host->setColors(nullptr, nullptr, &text, true, group);
    QCOMPARE(host->missingBrush.color(), QColor(10, 20, 30, 160));
    // A given text colour replaces both fallbacks, and its own alpha of 255 becomes 160.
    QCOMPARE(host->playedBrush.color(), QColor(10, 20, 30, 160));
}

void TestQueryCells::colourKeys()
{
    addTracks(5);
    QueryTableHost host;
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QColor red(Qt::red), green(Qt::green);
    host->setColors(&red, &green, nullptr, false, group);
    // Colours are stored as decimal ARGB numbers: opaque red is 0xffff0000, which is 4294901760.
    QCOMPARE(appSettings->value(group + "/bkcolor1").toString(), QStringLiteral("4294901760"));
    QCOMPARE(appSettings->value(group + "/bkcolor2").toUInt(), 0xff00ff00u);
    // A null colour leaves no key, so a later start finds nothing to read for it.
    QVERIFY(!appSettings->contains(group + "/textcolor"));
    QCOMPARE(appSettings->value(group + "/showgrid").toBool(), false);
    QVERIFY(!host->isGridShown());
    // Odd rows take background 1, even rows background 2.
    QCOMPARE(host->item(1, TrackField::Title)->background().color(), red);
    QCOMPARE(host->item(2, TrackField::Title)->background().color(), green);

    host->setColors(nullptr, &green, nullptr, true, group);
    // Passing null also removes a key written earlier; otherwise the old red would come back at
    // the next start.
    QVERIFY(!appSettings->contains(group + "/bkcolor1"));
    QVERIFY(host->isGridShown());
}

// The options' list-colour page writes where the next start reads.
void TestQueryCells::optionsPageColoursComeBack()
{
    QColor red(Qt::red), blue(Qt::blue);
    {
        QueryTableHost host;
        host->updateColorSettings(&red, nullptr, &blue, false);
    }
    QueryTableHost again;
    QCOMPARE(again->background1, red);
    // The background that was passed as null comes back fully transparent.
    QVERIFY(again->background2.alpha() == 0);
    QCOMPARE(again->textBrush.color(), blue);
    QVERIFY(!again->isGridShown());
}

void TestQueryCells::colourKeysHoldingText()
{
    // Set before the host is built, because it reads the keys on construction. Neither text is a
    // number: even the colour name red is not understood, and both colours end up with alpha 0,
    // like a colour that was never set.
    appSettings->setValue(group + "/bkcolor1", QStringLiteral("red"));
    appSettings->setValue(group + "/textcolor", QStringLiteral("0xgg"));
    QueryTableHost host;
    QCOMPARE(host->background1.alpha(), 0);
    QCOMPARE(host->textBrush.color().alpha(), 0);
}

QTEST_MAIN(TestQueryCells)
#include "tst_querycells.moc"
