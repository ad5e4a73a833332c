/*
 * Clicks the icon cells of an NTableWidget and checks what it asks of the pre-listen player, which
 * these tests replace by signal spies and direct calls of notifyStatus(). A click on a playable
 * row remembers its icon cell and requests playing; later status codes move that mark to another
 * row, keep it or drop it. Video rows start an outside program instead, here a shell script that
 * records its arguments. Paths and the unreadable mark come from a test library opened for each
 * test. Settings are globals, so they are set again before each test.
 */
#include "testlibrary.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "player/ntablewidget.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// A list's icon column: pre-listening a row and following the pre-listen
// player's reports, and starting the video program for a video row.
class TestIconColumn : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reports_data();
    void reports();
    void clickOnThePreListenedRowEndsIt();
    void rowWithoutPathDoesNothing();
    void preListeningOffDoesNothing();
    void libraryPathWins_data();
    void libraryPathWins();
    void showInList();
    void removedOrClearedRow();
    void mouseClickAndDoubleClick();
    void videoArgumentsStayWhole_data();
    void videoArgumentsStayWhole();
    void videoProgramThatDoesNotStart();
    void unreadableTrackShowsTheListsMark();

private:
    // Rows from letters: a track per letter, "m" a stop marker, "-" a track
    // without a path, "v" a video.
    void fill(const QString &rows);
    QString pathOf(QChar letter) const;
    bool showsStopIcon(int row) const;

    // Has to outlive the table, which looks up paths in it; cleanup() therefore destroys the
    // window first.
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<QWidget> window;
    // Owned by the window and deleted with it.
    NTableWidget *table = nullptr;
};

void TestIconColumn::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    window = std::make_unique<QWidget>();
    table = new NTableWidget(window.get());
    table->resize(600, 300);
    // These globals outlive the table, and some tests change them. An empty videoApp means that no
    // video program is set.
    preListenEnabled = true;
    preListenWasStopped = false;
    videoApp.clear();
    videoAppParam = QStringLiteral("$FILE");
    window->show();
    // The mouse test sends its events to row positions, which need a window that has been laid out
    // and shown.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestIconColumn::cleanup()
{
    window.reset();
    library.reset();
}

QString TestIconColumn::pathOf(QChar letter) const
{
    // The accent, the blanks and the quotes make a path that breaks when it is encoded or quoted
    // wrongly on the way. arg() applies to the literal only, so a percent sign in the folder's
    // name does no harm.
    return library->folder() + QStringLiteral("/Música %1 \"live\".mp3").arg(letter);
}

// Appends to the rows already there, one per letter, with the letter as title. The id -1 belongs
// to no library track, so the path given here is the one in use.
void TestIconColumn::fill(const QString &rows)
{
    for (const QChar letter : rows) {
        TrackItem track;
        track.title = QString(letter);
        track.length = QStringLiteral("180");
        track.trackId = -1;
        if (letter == QLatin1Char('m')) {
            track.trackId = NTableWidget::StopMarkerId;
        } else if (letter == QLatin1Char('v')) {
            // Blanks, quotes, a dollar sign and an accent: a shell would split or expand this
            // path.
            track.filePath = library->folder() + QStringLiteral("/My Videos/a \"b\" $x ñ.mp4");
        } else if (letter != QLatin1Char('-')) {
            track.filePath = pathOf(letter);
        }
        table->appendTrack(track);
    }
}

// Copies of one icon share its cache key, so equal keys mean the same icon without comparing
// pixels. The table must hand out its own stop icon rather than load a new one per call.
bool TestIconColumn::showsStopIcon(int row) const
{
    return table->item(row, NTableWidget::IconColumn)->icon().cacheKey() == table->stopIcon().cacheKey();
}

void TestIconColumn::reports_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("request");      // "play", "stop" or "" for the last request after the codes
    QTest::addColumn<int>("requestedRow");
    // The row whose cell is remembered and shows the stop icon after the last code.
    QTest::addColumn<int>("preListenedRow");   // -1: none
    // From row 0 the marker in row 1 is skipped and B in row 2 is requested. Code 1 came before
    // code 4, so B is asked for with "stop": it is shown but does not play.
    QTest::newRow("ended by itself: the row after a marker is only loaded")
        << "AmB" << 0 << QList<int>{1, 4} << "stop" << 2 << 2;
    // The same rows without code 1 before it: B plays at once.
    QTest::newRow("next while playing: the row after a marker plays")
        << "AmB" << 0 << QList<int>{4} << "play" << 2 << 2;
    // With no marker between the rows, a preceding code 1 makes no difference and row 1 plays.
    QTest::newRow("next without a marker plays, also after a stop")
        << "AB" << 0 << QList<int>{1, 4} << "play" << 1 << 1;
    // Upwards from row 3, the markers in rows 2 and 1 are passed and row 0 plays.
    QTest::newRow("previous passes markers upwards") << "AmmB" << 3 << QList<int>{3} << "play" << 0 << 0;
    // With no row to go to in that direction, the current row is requested again, paused. Markers
    // alone below count as no row.
    QTest::newRow("previous on row 0 shows it again, paused") << "AB" << 0 << QList<int>{3} << "stop" << 0 << 0;
    QTest::newRow("next on the last row shows it again, paused") << "AB" << 1 << QList<int>{4} << "stop" << 1 << 1;
    QTest::newRow("next with only markers below") << "Amm" << 0 << QList<int>{4} << "stop" << 0 << 0;
    // Codes 2, 5 and 6 each end the pre-listening without a new request, and the play icon
    // returns.
    QTest::newRow("no longer the requester") << "AB" << 0 << QList<int>{2} << "" << -1 << -1;
    QTest::newRow("closed") << "AB" << 0 << QList<int>{5} << "" << -1 << -1;
    QTest::newRow("file missing") << "AB" << 0 << QList<int>{6} << "" << -1 << -1;
    // Codes 1 and 7 alone leave the row as it is.
    QTest::newRow("playing") << "AB" << 0 << QList<int>{1, 7} << "" << -1 << 0;
    // Codes outside 1 to 7 must change nothing, so the start row stays the pre-listened one.
    QTest::newRow("unknown codes") << "AB" << 0 << QList<int>{0, 8, -1} << "" << -1 << 0;
}

// The reports are called as the pre-listen player calls them; the table's
// answers are its requests.
void TestIconColumn::reports()
{
    QFETCH(QString, rows);
    QFETCH(int, startRow);
    QFETCH(QList<int>, codes);
    QFETCH(QString, request);
    QFETCH(int, requestedRow);
    QFETCH(int, preListenedRow);
    fill(rows);
    // The click that starts the pre-listening comes before the spies are made, so its own request
    // is not counted below.
    table->iconColumnClicked(table->item(startRow, NTableWidget::IconColumn));
    QVERIFY(showsStopIcon(startRow));
    QSignalSpy plays(table, &NTableWidget::signal_showAndPlay);
    QSignalSpy stops(table, &NTableWidget::signal_showAndStop);

    for (int code : codes)
        table->notifyStatus(code);

    // For an empty request this points to the stops, but the branch for it does not use the
    // pointer.
    QSignalSpy *asked = request == QLatin1String("play") ? &plays : &stops;
    if (request.isEmpty()) {
        QCOMPARE(plays.size() + stops.size(), 0);
    } else {
        // One signal in total and one of the expected kind together rule out the other kind.
        QCOMPARE(plays.size() + stops.size(), 1);
        QCOMPARE(asked->size(), 1);
        QCOMPARE(asked->at(0).at(0).toString(), pathOf(rows.at(requestedRow)));
        // The table passes itself as the requester, along with the path and the row number.
        QCOMPARE(asked->at(0).at(1).value<QWidget *>(), table);
        QCOMPARE(asked->at(0).at(2).toUInt(), uint(requestedRow));
        // The selection follows only to a different row. A repeat on the start row leaves it out
        // of the check.
        if (requestedRow != startRow)
            QCOMPARE(table->selectedRows, QList<int>{requestedRow});
    }
    if (preListenedRow < 0)
        QVERIFY(!table->preListenItem);
    else
        QCOMPARE(table->preListenItem, table->item(preListenedRow, NTableWidget::IconColumn));
    // With -1 no row matches, so this also checks that no stop icon is left over; otherwise
    // exactly one row may show it.
    for (int row = 0; row < table->rowCount(); ++row)
        QCOMPARE(showsStopIcon(row), row == preListenedRow);
}

void TestIconColumn::clickOnThePreListenedRowEndsIt()
{
    fill(QStringLiteral("AB"));
    QSignalSpy hides(table, &NTableWidget::signal_hideAndStop);
    QTableWidgetItem *icon = table->item(1, NTableWidget::IconColumn);
    table->iconColumnClicked(icon);
    // The row counts as playing from here, which is the state in which the second click has to end
    // it.
    table->notifyStatus(7);
    table->iconColumnClicked(icon);
    QCOMPARE(hides.size(), 1);
    QVERIFY(!table->preListenItem);
    QCOMPARE(icon->icon().cacheKey(), table->playIcon().cacheKey());
}

void TestIconColumn::rowWithoutPathDoesNothing()
{
    fill(QStringLiteral("A-"));
    // Row 0 is pre-listened first, to show that the click on the row without a path leaves a
    // running pre-listen alone.
    table->iconColumnClicked(table->item(0, NTableWidget::IconColumn));
    QSignalSpy plays(table, &NTableWidget::signal_showAndPlay);
    table->iconColumnClicked(table->item(1, NTableWidget::IconColumn));
    QCOMPARE(plays.size(), 0);
    QVERIFY(!showsStopIcon(1));
    QCOMPARE(table->preListenItem, table->item(0, NTableWidget::IconColumn));
}

void TestIconColumn::preListeningOffDoesNothing()
{
    fill(QStringLiteral("AvB"));
    videoApp = QStringLiteral("/bin/true");
    preListenEnabled = false;
    QSignalSpy plays(table, &NTableWidget::signal_showAndPlay);
    QSignalSpy stops(table, &NTableWidget::signal_showAndStop);
    for (int row = 0; row < 3; ++row)
        table->iconColumnClicked(table->item(row, NTableWidget::IconColumn));
    // Called directly as well, since the clicks alone would not show that this method checks the
    // setting itself.
    table->startPreListen(table->item(0, NTableWidget::IconColumn), true);
    QCOMPARE(plays.size() + stops.size(), 0);
    QVERIFY(!table->preListenItem);
}

void TestIconColumn::libraryPathWins_data()
{
    // Two kinds of emptiness differ here: a null string is still a valid QVariant and is inserted
    // as NULL, while a default QVariant is invalid and inserts no track.
    QTest::addColumn<QVariant>("libraryPath");   // invalid: no such track
    QTest::addColumn<bool>("fromLibrary");
    QTest::newRow("the library's path") << QVariant(QStringLiteral("/moved/Música A.mp3")) << true;
    QTest::newRow("a NULL path in the library") << QVariant(QMetaType::fromType<QString>()) << false;
    QTest::newRow("the track is gone from the library") << QVariant() << false;
}

void TestIconColumn::libraryPathWins()
{
    QFETCH(QVariant, libraryPath);
    QFETCH(bool, fromLibrary);
    // Stays in use only when nothing is inserted, and then belongs to no track.
    int id = 4711;
    if (libraryPath.isValid()) {
        TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, filepath) VALUES ('A', ?)"), {libraryPath});
        // The track just inserted has the highest id.
        id = TestLibrary::scalar(QStringLiteral("SELECT max(id) FROM tracks")).toInt();
    }
    TrackItem track;
    track.title = QStringLiteral("A");
    track.filePath = pathOf(QLatin1Char('A'));
    track.trackId = id;
    table->appendTrack(track);
    QSignalSpy plays(table, &NTableWidget::signal_showAndPlay);
    table->iconColumnClicked(table->item(0, NTableWidget::IconColumn));
    // Without a usable path in the library, the path that came with the track is used.
    const QString expected = fromLibrary ? libraryPath.toString() : pathOf(QLatin1Char('A'));
    QCOMPARE(plays.size(), 1);
    QCOMPARE(plays[0][0].toString(), expected);
    // The row must report the same path that was sent to the player.
    QCOMPARE(table->filePathAt(0), expected);
}

void TestIconColumn::showInList()
{
    fill(QStringLiteral("ABC"));
    // Two rows share the id 17, and the call with 0 selects the upper of them.
    for (int row : {1, 2})
        table->item(row, NTableWidget::IdColumn)->setText(QStringLiteral("17"));
    table->showInList(17, 0);
    QCOMPARE(table->selectedRows, QList<int>{1});
    // No row has the id -2 or 99. The selection is then emptied rather than kept from the call
    // before.
    table->showInList(-2, 1);
    QVERIFY(table->selectedItems().isEmpty());
    table->showInList(99, 1);
    QVERIFY(table->selectedItems().isEmpty());
}

// The row goes: the pre-listen player is told first. A cleared table has
// deleted the pre-listened cell: the next report must not touch it.
void TestIconColumn::removedOrClearedRow()
{
    fill(QStringLiteral("AB"));
    QSignalSpy hides(table, &NTableWidget::signal_hideAndStop);
    table->iconColumnClicked(table->item(1, NTableWidget::IconColumn));
    table->removeRow(1);
    QCOMPARE(hides.size(), 1);
    QVERIFY(!table->preListenItem);

    table->iconColumnClicked(table->item(0, NTableWidget::IconColumn));
    // Deletes the cells without going through removeRow(), so the remembered cell vanishes with no
    // request to stop.
    table->setRowCount(0);
    // New rows give a stray report something to hit: a wrongly kept cell could show up as a stop
    // icon on one of them.
    fill(QStringLiteral("CD"));
    for (int code : {7, 1, 3, 4, 2})
        table->notifyStatus(code);
    QVERIFY(!table->preListenItem);
    QVERIFY(!showsStopIcon(0) && !showsStopIcon(1));
}

void TestIconColumn::mouseClickAndDoubleClick()
{
    fill(QStringLiteral("AB"));
    QSignalSpy plays(table, &NTableWidget::signal_showAndPlay);
    QSignalSpy hides(table, &NTableWidget::signal_hideAndStop);
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // table.
    const QRect icon = table->visualItemRect(table->item(1, NTableWidget::IconColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, icon.center());
    QCOMPARE(plays.size(), 1);
    QCOMPARE(plays[0][2].toUInt(), 1u);
    QVERIFY(showsStopIcon(1));
    // Beside the row, below it.
    const QPoint beside = plays[0][3].toPoint();
    // The position in the request is relative to the window, so the row's corner is mapped from
    // the viewport first.
    const QPoint rowCorner = table->viewport()->mapTo(window.get(), icon.topLeft());
    // To the right by the width of the row header plus 30 pixels, and down by one row height.
    QCOMPARE(beside, rowCorner + QPoint(table->verticalHeader()->width() + 30, icon.height()));

    const QRect title = table->visualItemRect(table->item(0, NTableWidget::TitleColumn));
    // A double click on the title works like a click on the icon. Two requests in total also mean
    // that its single presses start nothing by themselves.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, title.center());
    QCOMPARE(plays.size(), 2);
    QCOMPARE(plays[1][2].toUInt(), 0u);
    // Row 0 is now the pre-listened one, so the same double click ends it.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, title.center());
    QCOMPARE(hides.size(), 1);
}

void TestIconColumn::videoArgumentsStayWhole_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QStringList>("expected");   // "%" stands for the path
    // The text is split into arguments before $FILE is filled in. The other way round, the blanks
    // and quotes in the path would split it again.
    QTest::newRow("the path alone") << "$FILE" << QStringList{QStringLiteral("%")};
    QTest::newRow("inside an option") << "--file=$FILE --fullscreen"
                                      << QStringList{QStringLiteral("--file=%"), QStringLiteral("--fullscreen")};
    // Double quotes hold words together and are dropped, while single quotes are ordinary
    // characters: this gives -f, then "play", path and "now" as one argument, then the path inside
    // single quotes.
    QTest::newRow("quoted with blanks around")
        << "-f \"play $FILE now\" '$FILE'"
        << QStringList{QStringLiteral("-f"), QStringLiteral("play % now"), QStringLiteral("'%'")};
    // The path is not appended when the parameters do not ask for it.
    QTest::newRow("no placeholder") << "--loop" << QStringList{QStringLiteral("--loop")};
}

// The video program gets one argument per parameter, whatever the path
// holds; the table's icons stay as they are.
void TestIconColumn::videoArgumentsStayWhole()
{
    QFETCH(QString, parameters);
    QFETCH(QStringList, expected);
    // The program's own path has a blank too, so it must be started as one piece.
    const QString script = library->folder() + QStringLiteral("/video player");
    const QString record = library->folder() + QStringLiteral("/arguments.txt");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes one argument per line to a temporary file and renames it at the end. The record
    // therefore appears complete, and waiting for its existence is enough.
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"" +
               record.toUtf8() + "\"\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    videoApp = script;
    videoAppParam = parameters;
    fill(QStringLiteral("AvB"));
    const QString path = table->filePathAt(1);
    QSignalSpy plays(table, &NTableWidget::signal_showAndPlay);

    table->iconColumnClicked(table->item(1, NTableWidget::IconColumn));
    // The program runs on its own after the click, so the test has to wait for its result.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 5000);
    QFile written(record);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QStringList arguments = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'));
    // The last line ends with a newline too, which leaves an empty piece after the split.
    arguments.removeLast();
    for (QString &argument : expected)
        argument.replace(QLatin1Char('%'), path);
    QCOMPARE(arguments, expected);
    QCOMPARE(plays.size(), 0);
    QVERIFY(!table->preListenItem);
    // A video is not pre-listened, so its row keeps the film icon and no cell is remembered.
    QCOMPARE(table->item(1, NTableWidget::IconColumn)->icon().cacheKey(), table->movieIcon().cacheKey());
}

void TestIconColumn::videoProgramThatDoesNotStart()
{
    // Searches the application's top-level widgets, as the table gives no access to the box.
    // Returns null when there is none.
    const auto flashBox = [] {
        FlashMessageBox *box = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *flash = qobject_cast<FlashMessageBox *>(widget))
                box = flash;
        return box;
    };
    fill(QStringLiteral("v"));
    // init() has left the video program empty: the click does nothing and shows no message.
    table->iconColumnClicked(table->item(0, NTableWidget::IconColumn));
    QVERIFY(!flashBox());

    videoApp = library->folder() + QStringLiteral("/no such player");
    table->iconColumnClicked(table->item(0, NTableWidget::IconColumn));
    FlashMessageBox *box = flashBox();
    QVERIFY(box);
    bool named = false;
    // The message must name the program that failed to start, in whichever label it stands.
    for (const QLabel *label : box->findChildren<QLabel *>())
        named = named || label->text().contains(QStringLiteral("no such player"));
    QVERIFY(named);
    QVERIFY(!table->preListenItem);
    // Removed here so that it is not among the top-level widgets of a later test.
    delete box;
}

// A file the library could not read (not audio) is queued with the red "!"
// the track lists show for it, with pre-listening on or off.
void TestIconColumn::unreadableTrackShowsTheListsMark()
{
    // A play count of -1 marks the unreadable file. The ids are fixed so that the tracks queued
    // below refer to these entries.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, filepath, playcount) VALUES "
                                    "(7, 'notes', ?, -1), (8, 'tango', ?, 0)"),
                     {pathOf(QLatin1Char('N')), pathOf(QLatin1Char('T'))});
    for (const auto &[id, letter] : {std::pair{7, 'N'}, std::pair{8, 'T'}}) {
        TrackItem track;
        track.title = QString(QLatin1Char(letter));
        track.filePath = pathOf(QLatin1Char(letter));
        track.trackId = id;
        table->appendTrack(track);
    }
    // Reads the icon at the moment of the call, so it serves before and after the icons are
    // switched off.
    const auto iconAt = [this](int row) { return table->item(row, NTableWidget::IconColumn)->icon().cacheKey(); };
    // Null icons share the cache key 0, so two missing icons would compare as equal without this
    // check.
    QVERIFY(!table->unreadableIcon().isNull());
    QCOMPARE(iconAt(0), table->unreadableIcon().cacheKey());
    QCOMPARE(iconAt(1), table->playIcon().cacheKey());
    // Switching off blanks the play icon of row 1 but must leave the warning in row 0.
    table->showPreListenIcons(false);
    QCOMPARE(iconAt(0), table->unreadableIcon().cacheKey());
    QCOMPARE(iconAt(1), table->blankIcon().cacheKey());
}

QTEST_MAIN(TestIconColumn)
#include "tst_iconcolumn.moc"
