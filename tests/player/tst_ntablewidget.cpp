/*
 * Checks a track table by filling it with rows and reading back cell texts, item roles, icon cache
 * keys and accessor results. The test runner calls init before every test function and every data
 * row, and cleanup after it, so the global library pointer and the pre-listen flag start out the
 * same each time. Inside a test the table is built locally, filled through appendTrack, insertRow
 * or insertRowItems, and then compared. Three helpers build a track, collect one column as text
 * and read a cell's background. The later tests move rows between tables, where the ownership of
 * the cells matters.
 */
#include "player/ntablewidget.h"

#include "frame/globals.h"
#include "library/dbaccess.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

class TestNTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void setRowRoundTrip_data();
    void setRowRoundTrip();
    void stopMarkerRow();
    void setRowKeepsExistingCells();
    void numbering_data();
    void numbering();
    void colours();
    void fullTableDropsItsLastRow();
    void accessorsOnOddRows();
    void icons();
    void styleSheetWithTwoImagesKeepsTheMovie();
    void outsideScrollBar();
    void takeRowEndsPreListening();
    void copiesLeaveTheRow();

private:
    // Owns the library that the global dbAccess points to; a new one per test keeps genre colours
    // set in one test out of the next.
    std::unique_ptr<DbAccess> library;
};

namespace {

// Artist, gain 2 and start offset 4 are fixed, and setRowRoundTrip compares against these values.
// The length is text, so that input which is not a number can be passed too.
TrackItem track(const QString &title, const QString &length, const QString &path, int id,
                const QString &genre = QStringLiteral("Tango"))
{
    TrackItem t;
    t.title = title;
    t.artist = QStringLiteral("Pugliese");
    t.filePath = path;
    t.length = length;
    t.genre = genre;
    t.trackId = id;
    t.gain = 2;
    t.startOffset = 4;
    return t;
}

QStringList column(const NTableWidget &table, int column)
{
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row)
        texts << (table.item(row, column) ? table.item(row, column)->text() : QStringLiteral("<none>"));
    return texts;
}

// Gives an invalid QColor when the cell has no background role. The cell itself must exist,
// because its pointer is used unchecked.
QColor background(const NTableWidget &table, int row, int column)
{
    const QVariant value = table.item(row, column)->data(Qt::BackgroundRole);
    return value.isValid() ? value.value<QBrush>().color() : QColor();
}

} // namespace

void TestNTableWidget::init()
{
    library = std::make_unique<DbAccess>();
    // The global only borrows the object; library keeps the ownership.
    dbAccess = library.get();
    preListenEnabled = true;
    separateWaitDuration = false;
}

void TestNTableWidget::cleanup()
{
    // Cleared before the reset, so the global does not point at a destroyed object.
    dbAccess = nullptr;
    library.reset();
    preListenEnabled = false;
}

void TestNTableWidget::setRowRoundTrip_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shownLength");
    QTest::addColumn<QString>("readLength");
    QTest::addColumn<bool>("video");

    // 205 seconds are 3 * 60 + 25, shown as 3:25, while reading back gives plain seconds again.
    QTest::newRow("205 seconds") << "205" << "/m/Gallo ciego.mp3" << "3:25" << "205" << false;
    // Text that is no number counts as 0 and reads back as "0", so the original "x" is lost.
    QTest::newRow("no number") << "x" << "/m/a.flac" << "0:00" << "0" << false;
    // Minutes are not split into hours: 1666666 * 60 + 39 = 99999999.
    QTest::newRow("huge") << "99999999" << "/m/long.ogg" << "1666666:39" << "99999999" << false;
    // The upper-case ending must still count as a video, and the brackets and quotes in the path
    // must come back unchanged.
    QTest::newRow("video, upper case") << "61" << "/v/Show [2] \"live\".MP4" << "1:01" << "61" << true;
    QTest::newRow("blanks and accents") << "0" << "/m/Canción de cuna.mp3" << "0:00" << "0" << false;
}

// What setRow writes, trackItemAt reads back.
void TestNTableWidget::setRowRoundTrip()
{
    QFETCH(QString, length);
    QFETCH(QString, path);
    QFETCH(QString, shownLength);
    QFETCH(QString, readLength);
    QFETCH(bool, video);

    NTableWidget table;
    // With separateWaitDuration off, as init leaves it, 25 tenths appear in the wait column as
    // 2.5.
    int pause = 25;
    table.pauseTenths = &pause;
    const TrackItem written = track(QStringLiteral("Gallo ciego"), length, path, 12, QStringLiteral("Vals (1935)"));
    table.appendTrack(written);

    QCOMPARE(table.item(0, NTableWidget::LengthColumn)->text(), shownLength);
    QCOMPARE(table.item(0, NTableWidget::WaitColumn)->text(), QStringLiteral("2.5"));
    QCOMPARE(table.item(0, NTableWidget::IconColumn)->text(), QStringLiteral("1"));
    QTableWidgetItem *icon = table.item(0, NTableWidget::IconColumn);
    // A video is marked in the icon cell's user data. For other tracks toInt gives 0, whether 0 is
    // stored or nothing at all.
    QCOMPARE(icon->data(Qt::UserRole).toInt(), video ? NTableWidget::videoMark : 0);
    // Copies of one QIcon share their cache key, so equal keys show that the cell uses the table's
    // own icon without comparing pixels.
    QCOMPARE(icon->icon().cacheKey(), (video ? table.movieIcon() : table.playIcon()).cacheKey());

    TrackItem read;
    table.trackItemAt(0, read);
    QCOMPARE(read.title, written.title);
    QCOMPARE(read.artist, written.artist);
    QCOMPARE(read.filePath, path);
    QCOMPARE(read.length, readLength);
    QCOMPARE(read.genre, written.genre);
    QCOMPARE(read.trackId, 12);
    QCOMPARE(read.gain, 2);
    QCOMPARE(read.startOffset, 4);
    // The accessors for a single field must agree with what trackItemAt collects.
    QCOMPARE(table.filePathAt(0), path);
    QCOMPARE(table.trackIdAt(0), 12);
    QCOMPARE(table.startSecondsAt(0), 4);
}

void TestNTableWidget::stopMarkerRow()
{
    NTableWidget table;
    table.appendTrack(track(QStringLiteral("A"), QStringLiteral("60"), QStringLiteral("/m/a.mp3"), 1));
    table.appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));

    QCOMPARE(table.trackIdAt(1), -2);
    QCOMPARE(table.item(1, NTableWidget::TitleColumn)->text(), QStringLiteral("-- Stop here --"));
    QCOMPARE(table.item(1, NTableWidget::ArtistColumn)->text(), QStringLiteral("-- Stop here --"));
    QVERIFY(table.filePathAt(1).isEmpty());
    // Columns 5 and 6 are left out of this check.
    for (int column : {0, 1, 2, 3, 4, 7, 8, 9})
        QCOMPARE(background(table, 1, column), QColor(Qt::red));
    QCOMPARE(table.item(1, NTableWidget::IconColumn)->icon().cacheKey(), table.blankIcon().cacheKey());
    // A marker takes a number like a track does.
    QCOMPARE(column(table, NTableWidget::IconColumn), QStringList({"1", "2"}));
    TrackItem read;
    table.trackItemAt(1, read);
    QCOMPARE(read.trackId, -2);
    // A marker's length reads back empty, unlike a track with an unreadable length, which gives
    // "0".
    QVERIFY(read.length.isEmpty());
}

void TestNTableWidget::setRowKeepsExistingCells()
{
    NTableWidget table;
    // insertRow creates no cells. With the title set by hand, setRow finds one cell present and
    // the artist cell missing: it must leave the first and create the second.
    table.insertRow(0);
    table.setItem(0, NTableWidget::TitleColumn, new QTableWidgetItem(QStringLiteral("kept")));
    const TrackItem t = track(QStringLiteral("new"), QStringLiteral("10"), QStringLiteral("/m/b.mp3"), 3);
    table.setRow(0, &t);
    QCOMPARE(table.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("kept"));
    QCOMPARE(table.item(0, NTableWidget::ArtistColumn)->text(), QStringLiteral("Pugliese"));
}

void TestNTableWidget::numbering_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("numbers");

    // Mode 1 counts up from 1 in row order.
    QTest::newRow("from the top, markers counted") << 1 << QStringList{"A", "<marker>", "B"}
                                                   << QStringList{"1", "2", "3"};
    // Mode 2 counts back from the last row, which is -1; "A" in the row above it gets -2. Rows
    // with an empty title show no number.
    QTest::newRow("from the bottom, empty titles blank") << 2 << QStringList{"", "", "A", "B"}
                                                         << QStringList{"", "", "-2", "-1"};
    QTest::newRow("none") << 0 << QStringList{"A", "B"} << QStringList{"", ""};
}

void TestNTableWidget::numbering()
{
    QFETCH(int, mode);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, numbers);

    NTableWidget table;
    for (const QString &title : titles) {
        // This text in the data asks for a marker row instead of a track with that title.
        if (title == QLatin1String("<marker>"))
            table.appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
        else
            table.appendTrack(track(title, QStringLiteral("1"), QStringLiteral("/m/") + title, 1));
    }
    // Set after the rows exist, so the call has to renumber rows that are already there.
    table.setNumberingMode(mode);
    QCOMPARE(column(table, NTableWidget::IconColumn), numbers);
}

// Rows alternate bk2, bk1, bk2; a genre colour wins; markers stay red;
// without colouring nothing changes.
void TestNTableWidget::colours()
{
    // Entered before any row is coloured; rows whose genre is "Vals" then take this colour in
    // place of the alternating one.
    library->genreColors.insert(QStringLiteral("Vals"), QColor(10, 200, 30));
    NTableWidget table;
    for (const QString &genre : {QStringLiteral("Tango"), QStringLiteral("Tango"), QStringLiteral("Tango"),
                                 QStringLiteral("Vals")})
        table.appendTrack(track(QStringLiteral("t"), QStringLiteral("1"), QStringLiteral("/m/t.mp3"), 1, genre));
    table.appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));

    // Three different colours, so that a swapped argument shows up in the comparisons.
    QColor bk1(1, 2, 3), bk2(4, 5, 6), text(7, 8, 9);
    table.updateColors(&bk1, &bk2, &text);
    QCOMPARE(background(table, 0, 1), bk2);
    QCOMPARE(background(table, 1, 5), bk1);
    QCOMPARE(background(table, 2, 9), bk2);
    QCOMPARE(background(table, 3, 0), QColor(10, 200, 30));
    // By position row 4 would get bk2, but the marker keeps its red.
    QCOMPARE(background(table, 4, 1), QColor(Qt::red));
    QCOMPARE(table.item(0, 2)->data(Qt::ForegroundRole).value<QBrush>().color(), text);
    // A row removed: the rows below take the colours and numbers of their
    // new places.
    table.removeRow(0);
    QCOMPARE(background(table, 0, 1), bk2);
    QCOMPARE(background(table, 1, 5), bk1);
    QCOMPARE(background(table, 2, 0), QColor(10, 200, 30));
    QCOMPARE(background(table, 3, 1), QColor(Qt::red));
    QCOMPARE(column(table, NTableWidget::IconColumn), QStringList({"1", "2", "3", "4"}));
    // The item must report its new row, 3 instead of 4, after the removal above it.
    QCOMPARE(table.item(3, NTableWidget::IdColumn)->row(), 3);

    // Transparent means no colour: the roles set earlier are removed, not filled with a
    // transparent brush.
    QColor transparent(Qt::transparent);
    table.updateColors(&transparent, &transparent, &transparent);
    QVERIFY(!table.item(0, 1)->data(Qt::BackgroundRole).isValid());
    QVERIFY(!table.item(0, 1)->data(Qt::ForegroundRole).isValid());

    NTableWidget history;
    // Switched off before the row is added, so neither appendTrack nor updateColors may leave a
    // background.
    history.colouring = false;
    history.appendTrack(track(QStringLiteral("t"), QStringLiteral("1"), QStringLiteral("/m/t.mp3"), 1));
    history.updateColors(&bk1, &bk2, &text);
    QVERIFY(!history.item(0, 1)->data(Qt::BackgroundRole).isValid());
}

void TestNTableWidget::fullTableDropsItsLastRow()
{
    NTableWidget playLine;
    playLine.maxEntries = 1;
    playLine.appendTrack(track(QStringLiteral("old"), QStringLiteral("1"), QStringLiteral("/m/o.mp3"), 1));
    NTableWidget queue;
    queue.appendTrack(track(QStringLiteral("new"), QStringLiteral("1"), QStringLiteral("/m/n.mp3"), 2));
    // takeRow removes the row from the queue and hands its cells over. Inserting at 0 into a table
    // already at its limit of 1 pushes "old" down and out, so the new row stays.
    playLine.insertRowItems(0, queue.takeRow(0));
    QCOMPARE(playLine.rowCount(), 1);
    QCOMPARE(playLine.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("new"));
    QVERIFY(queue.isEmpty());
}

void TestNTableWidget::accessorsOnOddRows()
{
    NTableWidget table;
    QVERIFY(table.isEmpty());
    // With no rows a drop anywhere lands at row 0.
    QCOMPARE(table.dropRowAt(QPoint(5, 5)), 0);
    QCOMPARE(table.totalSeconds(), 0);
    table.renumberRows();

    table.appendTrack(track(QStringLiteral("a"), QStringLiteral("125"), QStringLiteral("/m/a.mp3"), 5));
    table.appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    // A row without any cells; the accessors below must cope with null items.
    table.insertRow(2);
    // Only the track's 125 seconds count; the marker and the row without cells add nothing.
    QCOMPARE(table.totalSeconds(), 125);
    QVERIFY(table.isRowEmpty(2));
    // -1 means that there is no id, which differs from a marker's -2.
    QCOMPARE(table.trackIdAt(2), -1);
    QCOMPARE(table.startSecondsAt(2), 0);
    QString path = QStringLiteral("unchanged");
    // Row 2 has no cells and row 7 lies beyond the three rows. Both calls return false and leave
    // the caller's string as it was.
    QVERIFY(!table.getFilePath(path, 2));
    QVERIFY(!table.getFilePath(path, 7));
    QCOMPARE(path, QStringLiteral("unchanged"));
    QVERIFY(table.containsId(5));
    QVERIFY(!table.containsId(6));
    // The argument is in milliseconds and is cut, not rounded: 61999 gives 61 seconds.
    table.setStartSecondsAt(0, 61999);
    QCOMPARE(table.startSecondsAt(0), 61);
    // Setting a start on a row without cells does nothing and creates no cell.
    table.setStartSecondsAt(2, 5000);
    QVERIFY(table.isRowEmpty(2));
}

// Without pre-listening no row shows the play icon; a marker never does; a
// video always shows the movie.
void TestNTableWidget::icons()
{
    NTableWidget table;
    table.appendTrack(track(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("/m/a.mp3"), 1));
    table.appendTrack(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    table.appendTrack(track(QStringLiteral("v"), QStringLiteral("1"), QStringLiteral("/m/v.mp4"), 2));
    // Captures the table by reference, so each call reads the icons as they are at that moment.
    const auto icons = [&table] {
        QList<qint64> keys;
        for (int row = 0; row < table.rowCount(); ++row)
            keys << table.item(row, 0)->icon().cacheKey();
        return keys;
    };
    QCOMPARE(icons(), QList<qint64>({table.playIcon().cacheKey(), table.blankIcon().cacheKey(),
                                     table.movieIcon().cacheKey()}));
    table.showPreListenIcons(false);
    QCOMPARE(icons(), QList<qint64>({table.blankIcon().cacheKey(), table.blankIcon().cacheKey(),
                                     table.movieIcon().cacheKey()}));
    table.showPreListenIcons(true);
    QCOMPARE(icons().first(), table.playIcon().cacheKey());

    // The row being pre-listened to shows the stop icon once setCtrlImages has put the icons on
    // the rows again.
    table.preListenItem = table.item(0, 0);
    table.setCtrlImages(QStringLiteral(":/images/player-play.png;:/images/player-stop.png"));
    QCOMPARE(icons(), QList<qint64>({table.stopIcon().cacheKey(), table.blankIcon().cacheKey(),
                                     table.movieIcon().cacheKey()}));

    // A path that loads no image gives a null play icon; updateIconSize(-1) then brings back the
    // three default paths and their icons.
    table.setCtrlImages(QStringLiteral(":/images/missing.png"));
    QVERIFY(table.playIcon().isNull());
    table.updateIconSize(-1);
    QCOMPARE(table.ctrlImages(),
             QStringLiteral(":/images/player-play.png;:/images/player-stop.png;:/images/movie.png"));
    QVERIFY(!table.playIcon().isNull());
}

// Racing names two images for the lists: videos keep the default movie.
void TestNTableWidget::styleSheetWithTwoImagesKeepsTheMovie()
{
    NTableWidget table;
    table.appendTrack(track(QStringLiteral("v"), QStringLiteral("1"), QStringLiteral("/m/v.mp4"), 2));
    table.setStyleSheet(QStringLiteral(
        "NTableWidget { qproperty-ctrlImages: \":/images/media-play-5.png;:/images/player-stop.png\"; }"));
    // Style sheet properties are applied when a widget is polished. This table is not shown, so
    // polishing has to be forced before ctrlImages is read.
    table.ensurePolished();
    QCOMPARE(table.ctrlImages(), QStringLiteral(":/images/media-play-5.png;:/images/player-stop.png"));
    // value(0) gives an invalid size with height -1 when the icon has no pixmap, and the next
    // check then fails.
    const int height = table.movieIcon().availableSizes().value(0).height();
    QVERIFY(height >= 16);
    const QImage expected = QPixmap(QStringLiteral(":/images/movie.png"))
                                .scaledToHeight(height, Qt::SmoothTransformation).toImage();
    // QImage comparison also looks at the format, so both sides are brought to the same one first.
    QCOMPARE(table.movieIcon().pixmap(expected.size()).toImage().convertToFormat(expected.format()), expected);
    QCOMPARE(table.item(0, 0)->icon().cacheKey(), table.movieIcon().cacheKey());
}

// Ten rows of 20 pixels fit: 25 rows give a bar up to 15, a page of 10.
void TestNTableWidget::outsideScrollBar()
{
    // Declared first and so destroyed last: the table and the bar, which live on the stack, leave
    // their parent before it could delete them.
    QWidget window;
    NTableWidget table(&window);
    QScrollBar bar(Qt::Vertical, &window);
    table.initTable(&bar);
    table.horizontalHeader()->hide();
    table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QCOMPARE(table.applyRowHeight(20), 20);
    table.setFixedSize(300, 200);
    window.show();
    // Scroll bar visibility and the visible page depend on a window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 25; ++i)
        table.appendTrack(track(QString::number(i), QStringLiteral("1"), QStringLiteral("/m/x.mp3"), i));
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.maximum(), 15);
    QCOMPARE(bar.pageStep(), 10);

    // An angle delta of 240 is two wheel steps of 120, and each moves the bar by one row, from 0
    // to 2. The event goes to the viewport, which is where a scroll area gets its wheel input.
    QWheelEvent away(QPointF(10, 10), table.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(table.viewport(), &away);
    QCOMPARE(bar.value(), 2);
    bar.setValue(7);
    // The row at pixel 1 is the topmost one, so the table has followed the outside bar.
    QCOMPARE(table.rowAt(1), 7);
    table.scrollToEnd();
    QCOMPARE(bar.value(), 15);

    // Five rows remain, 100 of the 200 pixels, so nothing is left to scroll.
    for (int i = 0; i < 20; ++i)
        table.removeRow(0);
    QVERIFY(!bar.isVisible());
}

// A row that leaves for another table takes the pre-listen mark with it:
// the other table may delete the cell (ASan watches).
void TestNTableWidget::takeRowEndsPreListening()
{
    NTableWidget queue;
    queue.appendTrack(track(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("/m/a.mp3"), 1));
    queue.appendTrack(track(QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("/m/b.mp3"), 2));
    queue.preListenItem = queue.item(0, 0);
    // Connected before the row is taken, so that the signal sent during takeRow is counted.
    QSignalSpy hidden(&queue, &NTableWidget::signal_hideAndStop);

    NTableWidget playLine;
    playLine.maxEntries = 1;
    playLine.insertRowItems(0, queue.takeRow(0));
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!queue.preListenItem);
    // The limit of 1 pushes out the cell that was pre-listened to. The two calls after this go
    // over the queue's icons and would reach that cell if preListenItem still pointed to it.
    playLine.insertRowItems(0, queue.takeRow(0));
    queue.showPreListenIcons(true);
    queue.setCtrlImages(queue.ctrlImages());
    QCOMPARE(playLine.item(0, NTableWidget::TitleColumn)->text(), QStringLiteral("b"));
}

void TestNTableWidget::copiesLeaveTheRow()
{
    NTableWidget history;
    // With this set, takeRow hands out copies and the row stays; removeRow leaves it in place as
    // well.
    history.takeCopies = true;
    history.appendTrack(track(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("/m/a.mp3"), 1));
    const QList<QTableWidgetItem *> copies = history.takeRow(0);
    QCOMPARE(copies.size(), int(NTableWidget::ColumnCount));
    QCOMPARE(copies[1]->text(), QStringLiteral("a"));
    QCOMPARE(history.rowCount(), 1);
    history.removeRow(0);
    QCOMPARE(history.rowCount(), 1);
    // No table took these copies, so they still belong to the caller.
    qDeleteAll(copies);
}

// Creates the QApplication that widgets need and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestNTableWidget)
#include "tst_ntablewidget.moc"
