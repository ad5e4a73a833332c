/*
 * Drives the icon column of a QueryTableWidget with simulated mouse clicks and direct calls, then
 * reads the outcome from signals, preListenRow, the cell icons and the tracks table. The tests
 * that show tracks insert them first and run setQuery afterwards, because the table shows what the
 * query finds. Rows count from 0 and track ids from 1, so row r of the full list is track r + 1.
 * The video settings and preListenEnabled are globals shared with the widget, so init() sets them
 * again for each run.
 */
#include "modalanswer.h"
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "library/trackcolumntable.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace QueryTableTesting;

// The icon column of the track lists: pre-listening, videos and files that
// are gone.
class TestQueryIconColumn : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void preListenToggle_data();
    void preListenToggle();
    void popupFollowsThePagedRow();
    void videoGoesToTheVideoProgram();
    void noVideoProgram();
    void videoProgramThatDoesNotStart();
    void missingTrackAnswers_data();
    void missingTrackAnswers();
    void missingListEntryRemovesThatEntry();
    void fileBackAfterMarkedMissing();
    void hidingStopsPreListening();
    void doubleClickOnAVideoTitle();
    void endingPreListeningShowsThePlayIcon();

private:
    // Tracks 1..count on empty files of the temporary folder.
    void addFileTracks(int count);
    // Needs an opened library, since the path is built on its folder.
    QString filePath(int id) const;

    // Replaced by init() before each test function and each data row, so no test sees tracks of
    // another.
    std::unique_ptr<TestLibrary> library;
};

namespace {

// The row is one of the table on the current page, not of the whole result. visualItemRect gives
// viewport coordinates, so the click has to go to the viewport and not to the table itself.
void clickIcon(QueryTableWidget *table, int row)
{
    const QPoint at = table->visualItemRect(table->item(row, TrackField::Dummy)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
}

// Compares pixels, because a QIcon does not tell which file it came from.
bool showsIcon(const QueryTableWidget *table, int row, const char *which)
{
    const QIcon icon = table->item(row, TrackField::Dummy)->icon();
    // A cell without an icon has no sizes; value(0) then gives an invalid size, and the function
    // returns false before it asks for a pixmap.
    const QSize size = icon.availableSizes().value(0);
    // The reference picture is brought to the height of the cell's icon with smooth scaling. A
    // different scaling mode in the widget would change pixels and make the comparison fail.
    return !size.isEmpty() && icon.pixmap(size).toImage() == QPixmap(QString::fromLatin1(which))
                                                                  .scaledToHeight(size.height(), Qt::SmoothTransformation)
                                                                  .toImage();
}

// Records which entry a list was asked to remove.
class ListTable : public QueryTableWidget
{
public:
    using QueryTableWidget::QueryTableWidget;
    // In the order of the calls, so a second request for the same row would show up too.
    QList<int> removedRows;

protected:
    // Reports success without removing anything: the test wants the request, not its effect.
    bool removeListEntry(int row) override
    {
        removedRows << row;
        return true;
    }
};

} // namespace

void TestQueryIconColumn::init()
{
    library = std::make_unique<TestLibrary>();
    // If this fails, Qt Test skips the test function and goes straight on to the next one.
    QVERIFY(library->open());
    preListenEnabled = true;
    videoApp.clear();
    videoAppParam = QStringLiteral("$FILE");
}

void TestQueryIconColumn::cleanup()
{
    // The tables are locals of the test functions, so they are gone before the library is.
    library.reset();
    videoApp.clear();
}

QString TestQueryIconColumn::filePath(int id) const
{
    return library->folder() + QStringLiteral("/%1.mp3").arg(id);
}

void TestQueryIconColumn::addFileTracks(int count)
{
    // The files are empty but must exist, otherwise a click would lead to the question about a
    // missing track instead of to playing.
    for (int id = 1; id <= count; ++id) {
        QFile file(filePath(id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A playcount of 0 means not marked as missing, where -1 does. Flags of 0 give an ordinary
        // track, while the video tests below use 2.
        addTrack({"id", id, "title", QStringLiteral("T%1").arg(id), "filepath", filePath(id), "playcount", 0,
                  "flags", 0});
    }
}

void TestQueryIconColumn::preListenToggle_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("played");      // the row of each showAndPlay
    QTest::addColumn<int>("stops");
    QTest::addColumn<int>("stopIconRow");       // -1: none

    QTest::newRow("one click") << QList<int>{3} << QList<int>{3} << 0 << 3;
    // The first click starts row 3 and the second ends it: one play, one stop, and no stop icon
    // left.
    QTest::newRow("twice on a row") << QList<int>{3, 3} << QList<int>{3} << 1 << -1;
    // Going to another row starts it directly. The stop signal is not sent, so two plays stand
    // against no stop.
    QTest::newRow("to another row") << QList<int>{3, 5} << QList<int>{3, 5} << 0 << 5;
    // The third click starts row 3 again, because by then row 5 is the one that plays.
    QTest::newRow("there and back") << QList<int>{3, 5, 3} << QList<int>{3, 5, 3} << 0 << 3;
}

void TestQueryIconColumn::preListenToggle()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, played);
    QFETCH(int, stops);
    QFETCH(int, stopIconRow);
    addFileTracks(8);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    // Created after setQuery, so that the spies hold only what the clicks cause.
    QSignalSpy play(host.table, &QueryTableWidget::signal_showAndPlay);
    QSignalSpy stop(host.table, &QueryTableWidget::signal_hideAndStop);
    for (int row : clicks)
        clickIcon(host.table, row);
    QCOMPARE(play.size(), played.size());
    for (int i = 0; i < played.size(); ++i) {
        // The file name carries the id: row 3 must send 4.mp3.
        QCOMPARE(play[i][0].toString(), filePath(played[i] + 1));
        QCOMPARE(play[i][1].value<QWidget *>(), host.table);
        QCOMPARE(play[i][2].toUInt(), uint(played[i]));
    }
    QCOMPARE(stop.size(), stops);
    QCOMPARE(host->preListenRow, stopIconRow);
    // Looks at every track, so a stop icon left behind on the row played before is noticed.
    for (int row = 0; row < 8; ++row) {
        const char *icon = row == stopIconRow ? ":/images/player-stop.png" : ":/images/player-play.png";
        QVERIFY2(showsIcon(host.table, row, icon), qPrintable(QString::number(row)));
    }
}

// The window opens beside the clicked table row, also on a later page.
void TestQueryIconColumn::popupFollowsThePagedRow()
{
    addFileTracks(40);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    // The page now begins at result row 20, so table row 2 is result row 22 and shows track 23.
    host.bar->setValue(20);
    QSignalSpy play(host.table, &QueryTableWidget::signal_showAndPlay);
    clickIcon(host.table, 2);
    QCOMPARE(play.size(), 1);
    QCOMPARE(play[0][0].toString(), filePath(23));
    // The signal and preListenRow both carry the row of the whole result, 22, and not the table
    // row 2.
    QCOMPARE(play[0][2].toUInt(), 22u);
    const QRect cell = host->visualItemRect(host->item(2, TrackField::Dummy));
    // The cell is measured in the viewport. The row header's width and one column header height
    // lead to table coordinates; the further 20 pixels and the second header height set the window
    // off from the cell. The point is relative to the top-level window, not to the screen.
    const QPoint expected = host->mapTo(&host.window, cell.topLeft() + QPoint(host->verticalHeader()->width() + 20,
                                                                            2 * host->horizontalHeader()->height()));
    QCOMPARE(play[0][3].toPoint(), expected);
    QCOMPARE(host->preListenRow, 22);
}

// A path with blanks and quotes reaches the program as one argument.
void TestQueryIconColumn::videoGoesToTheVideoProgram()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("a b")));
    const QString video = folder.filePath(QStringLiteral("a b/c \"d\".mp4"));
    QFile(video).open(QIODevice::WriteOnly);
    const QString output = folder.filePath(QStringLiteral("arguments.txt"));
    const QString stub = folder.filePath(QStringLiteral("player.sh"));
    QFile script(stub);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Writes each argument on a line of its own. The text goes to a .part file that is renamed at
    // the end, so once the output exists it is complete and the test cannot read half of it.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                     .arg(output)
                     .toUtf8());
    // Closing flushes the text, and a file still open for writing may not be executable.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    addTrack({"id", 1, "title", "Clip", "filepath", video, "playcount", 0, "flags", 2});
    videoApp = stub;
    // Two arguments have to arrive. Splitting this text after $FILE was filled in would cut the
    // path at the blank in "a b".
    videoAppParam = QStringLiteral("--fullscreen $FILE");

    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QVERIFY(showsIcon(host.table, 0, ":/images/movie.png"));
    QSignalSpy play(host.table, &QueryTableWidget::signal_showAndPlay);
    clickIcon(host.table, 0);
    // The program runs in its own process, so the test polls for the result for up to five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(output), 5000);
    QFile arguments(output);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(arguments.readAll()), QStringLiteral("--fullscreen\n") + video + QLatin1Char('\n'));
    QCOMPARE(play.size(), 0);
}

void TestQueryIconColumn::noVideoProgram()
{
    addTrack({"id", 1, "title", "Clip", "filepath", "/nowhere/clip.mp4", "playcount", 0, "flags", 2});
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QSignalSpy play(host.table, &QueryTableWidget::signal_showAndPlay);
    // videoApp is empty since init(). The result 1 differs from the answers of askMissingTrack
    // tested below (0, -1, -2 and -4), although this file does not exist either.
    QCOMPARE(host->togglePreListen(host->item(0, TrackField::Dummy)), 1);
    QCOMPARE(play.size(), 0);
    QCOMPARE(host->preListenRow, -1);
}

// Named in the red box; the list goes on.
void TestQueryIconColumn::videoProgramThatDoesNotStart()
{
    addTrack({"id", 1, "title", "Clip", "filepath", "/nowhere/clip.mp4", "playcount", 0, "flags", 2});
    videoApp = QStringLiteral("/nowhere/videoplayer");
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QCOMPARE(host->togglePreListen(host->item(0, TrackField::Dummy)), 1);
    const QList<FlashMessageBox *> boxes = host->findChildren<FlashMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    const QList<QLabel *> labels = boxes.first()->findChildren<QLabel *>();
    // Looks through all labels, so the test does not depend on which of them holds the text. The
    // lambda needs no capture because videoApp is a global.
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                        [](const QLabel *label) { return label->text().contains(videoApp); }));
    QCOMPARE(host->preListenRow, -1);
}

void TestQueryIconColumn::missingTrackAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("library");      // ids with their play counts

    // Only track 1 goes. Track 2 has the same path but another id, so a deletion by path would
    // take it along.
    QTest::newRow("Yes deletes the track") << int(QMessageBox::Yes) << 0 << "2:-1,3:0";
    // The play count of track 1 turns from 0 to -1, the mark for a missing file; the other two
    // keep theirs.
    QTest::newRow("No marks the file missing") << int(QMessageBox::No) << -1 << "1:-1,2:-1,3:0";
    QTest::newRow("Cancel changes nothing") << int(QMessageBox::Cancel) << -2 << "1:0,2:-1,3:0";
}

void TestQueryIconColumn::missingTrackAnswers()
{
    QFETCH(int, answer);
    QFETCH(int, result);
    // Hides the member of the same name in this function. The queries below are static calls and
    // do not need it.
    QFETCH(QString, library);
    // The single quotes would break an SQL text into which the path is pasted unescaped.
    const QString gone = QStringLiteral("/nowhere/Gone 'x'.mp3");
    addTrack({"id", 1, "title", "Gone", "filepath", gone, "playcount", 0});
    addTrack({"id", 2, "title", "Gone again", "filepath", gone, "playcount", -1});
    // Differs from the missing path only in upper and lower case, so it shows whether paths are
    // compared exactly.
    addTrack({"id", 3, "title", "Other case", "filepath", "/nowhere/gone 'x'.mp3", "playcount", 0});
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QSignalSpy changed(host.table, &QueryTableWidget::signal_dataInDBchanged);
    QSignalSpy play(host.table, &QueryTableWidget::signal_showAndPlay);

    // Has to exist before the click, which does not return until the message box is answered.
    const ModalAnswer answering{QMessageBox::StandardButton(answer)};
    clickIcon(host.table, 0);
    QCOMPARE(answering.text, QStringLiteral("The track: 'Gone' does not exist!"));
    QCOMPARE(play.size(), 0);
    // Cancel is the one answer that leaves the database alone, so it must not announce a change.
    QCOMPARE(changed.size(), result == -2 ? 0 : 1);
    // The inner query sorts by id to make the joined text comparable.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT group_concat(id||':'||playcount) FROM "
                                                "(SELECT * FROM tracks ORDER BY id)"))
                 .toString(),
             library);
    // The click shows only the effects; the return value needs a direct call. After Yes, track 1
    // is already deleted at this point and the result is still 0.
    const ModalAnswer again{QMessageBox::StandardButton(answer)};
    QCOMPARE(host->askMissingTrack(QStringLiteral("Gone"), gone, 1, 0), result);
}

// Yes for an entry that is not in the library removes that entry, not the
// selected ones.
void TestQueryIconColumn::missingListEntryRemovesThatEntry()
{
    QWidget window;
    // Built by hand, because the test needs the subclass that records removals.
    auto *table = new ListTable(&window);
    QSqlDatabase db = QSqlDatabase::database();
    table->init(&db, QStringLiteral("Collection1"), QString(), nullptr);
    window.resize(1200, 600);
    window.show();
    const ModalAnswer answering(QMessageBox::Yes);
    // The id -1 marks an entry without a library track. No row is selected here, so the 4 that
    // removeListEntry receives can only come from this argument.
    QCOMPARE(table->askMissingTrack(QStringLiteral("Lost"), QStringLiteral("/nowhere/lost.mp3"), -1, 4), -4);
    QCOMPARE(table->removedRows, QList<int>{4});
    QCOMPARE(answering.text, QStringLiteral("The track: 'Lost' does not exist!"));
}

void TestQueryIconColumn::fileBackAfterMarkedMissing()
{
    addFileTracks(2);
    // Must run before setQuery, so that the table reads the mark and shows the error icon although
    // the file exists.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET playcount=-1 WHERE id=2"));
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    QVERIFY(showsIcon(host.table, 1, ":/images/Error_h.png"));
    QSignalSpy play(host.table, &QueryTableWidget::signal_showAndPlay);
    QSignalSpy changed(host.table, &QueryTableWidget::signal_dataInDBchanged);
    clickIcon(host.table, 1);
    // One click does both: it finds the file, takes the mark back to 0, and starts playing without
    // a second click.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT playcount FROM tracks WHERE id=2")).toInt(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(play.size(), 1);
}

void TestQueryIconColumn::hidingStopsPreListening()
{
    addFileTracks(3);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    clickIcon(host.table, 1);
    // Created after the click, so the one stop counted below belongs to the hiding.
    QSignalSpy stop(host.table, &QueryTableWidget::signal_hideAndStop);
    host.window.hide();
    QCOMPARE(stop.size(), 1);
    QCOMPARE(host->preListenRow, -1);
}

// The title stands for the row's icon: the video program is started, the
// file never goes to the pre-listen player.
void TestQueryIconColumn::doubleClickOnAVideoTitle()
{
    const QString video = library->folder() + QStringLiteral("/clip.mp4");
    // The temporary QFile leaves an empty file behind, so the missing track question does not come
    // up.
    QVERIFY(QFile(video).open(QIODevice::WriteOnly));
    addTrack({"id", 1, "title", "Clip", "filepath", video, "playcount", 0, "flags", 2});
    // A program that cannot start makes the attempt visible: the message box proves that the start
    // was tried.
    videoApp = QStringLiteral("/nowhere/videoplayer");
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    // With editing off, the double click on the title is not taken as the start of an edit.
    host->setEditable(false);
    QSignalSpy play(host.table, &QueryTableWidget::signal_showAndPlay);
    const QPoint title = host->visualItemRect(host->item(0, TrackField::Title)).center();
    QTest::mouseDClick(host->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(play.size(), 0);
    QCOMPARE(host->preListenRow, -1);
    // Exactly one box: the several mouse events of a double click must not start the program
    // twice.
    QCOMPARE(host->findChildren<FlashMessageBox *>().size(), 1);
}

void TestQueryIconColumn::endingPreListeningShowsThePlayIcon()
{
    addFileTracks(3);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    clickIcon(host.table, 1);
    // Makes sure the row was playing, otherwise the play icon at the end would prove nothing.
    QVERIFY(showsIcon(host.table, 1, ":/images/player-stop.png"));
    // Called directly and without a new query, so the icon has to be put back by this call itself.
    host->stopPreListen();
    QVERIFY(showsIcon(host.table, 1, ":/images/player-play.png"));
}

QTEST_MAIN(TestQueryIconColumn)
#include "tst_queryiconcolumn.moc"
