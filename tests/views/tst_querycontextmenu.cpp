/*
 * Right-clicks rows of a track list, picks a menu entry by its number and checks the outcome in
 * the library, on the disk and in the signals sent. A test adds tracks and their files, runs the
 * query, selects rows and sets up a ModalAnswer before it calls rightClick, because dialogs come
 * up while the command runs. The menu itself is replaced by a runner that records the entries and
 * returns the chosen one. Editing, MP3 repair, the menu runner and the choosers are program-wide
 * state, so init, cleanup, scope guards or the tests themselves put them back.
 */
#include "eveningtick.h"
#include "modalanswer.h"
#include "querytablehost.h"
#include "testlibrary.h"

#include "audiofixtures.h"

#include "frame/globals.h"
#include "frame/optionsopener.h"
#include "library/tags/fixresultdlg.h"
#include "library/tags/id3access.h"
#include "library/tags/id3multeditdlg.h"
#include "library/tags/mp3check.h"
#include "library/tags/trackpropertydlg.h"
#include "library/trackcolumntable.h"
#include "library/playlistfile.h"
#include "browser/dexportmusic.h"
#include "views/searchsimilar.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QFileDialog>

using namespace QueryTableTesting;

// The track menu of a right click on a list: its entries, and what each
// command changes in the library and on the disk.
class TestQueryContextMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // QTest calls a slot ending in _data first and then runs the test of that name once for each
    // row it added, with init and cleanup around each run.
    void menuContents_data();
    void menuContents();
    void blankRowOffersSettingsAlone();
    void deleteFromDatabase();
    void deleteFromFilesystem_data();
    void deleteFromFilesystem();
    void reloadTagsChangesOnlyItsFields();
    void remap_data();
    void remap();
    void editTagsOpensTheEditorOnTheSelection();
    void checkAndFixMp3_data();
    void checkAndFixMp3();
    void checkAndFixMp3KeepsTheEveningGoing();
    void checkAndFixMp3StopsAtCancel();
    void addToQuickCollectionHandsOnTheSelection();
    void saveToPlaylistWritesAndRegisters();
    void exportCopiesTheFilesThatAreThere();
    void propertiesShowTheClickedTrack();
    void fileDeletedWhileTheMenuIsOpen_data();
    void fileDeletedWhileTheMenuIsOpen();
    void commandsLeaveNoSelection_data();
    void commandsLeaveNoSelection();
    void searchSimilar_data();
    void searchSimilar();

private:
    // Tracks 1..count on empty files with blanks, quotes and umlauts in
    // their names.
    void addFileTracks(int count);
    // Tracks 1..count on damaged MP3 files of some 12 MB.
    QStringList addLongDamagedMp3Tracks(int count);
    QString filePath(int id) const;
    // Right-clicks table row `row` in `column`; the menu runner picks the
    // entry of `choice` (none for 0) and notes what the menu offered.
    void rightClick(QueryTableHost &host, int row, int column, int choice);

    std::unique_ptr<TestLibrary> library;
    // The entries of the last menu: the id, with "-" when disabled.
    QStringList offered;
    // Stays false when the table never asks for a menu, as after a missing track was deleted by
    // the answer Yes.
    bool menuOpened = false;
};

namespace {

// In coordinates of the viewport, which is where the mouse events are sent and what
// contextMenuRequested is given.
QPoint cellCentre(const QueryTableWidget *table, int row, int column)
{
    return table->visualItemRect(table->item(row, column)).center();
}

// Writes the menu as one line in its own order, for example "14 1- 20" for entry 14, a disabled
// entry 1 and entry 20. An action without a number would appear as 0, so a stray one fails the
// comparison too.
QString entriesText(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries << QString::number(action->data().toInt()) + (action->isEnabled() ? QString() : QStringLiteral("-"));
    return entries.join(QLatin1Char(' '));
}

} // namespace

void TestQueryContextMenu::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // Set again before each data row, because menuContents and searchSimilar change these
    // switches.
    editEnabled = true;
    enableFixMp3 = true;
    offered.clear();
    menuOpened = false;
}

void TestQueryContextMenu::cleanup()
{
    // The runner is static and holds a pointer to this object and to the choice of the last click,
    // so it must not stay behind for the next test.
    QueryTableWidget::setMenuRunner({});
    editEnabled = false;
    library.reset();
}

// The same id gives the same path each time, so a test can check the disk without asking the
// library. The single quote would end an SQL text that was glued together instead of bound.
QString TestQueryContextMenu::filePath(int id) const
{
    return library->folder() + QStringLiteral("/%1 Tänzer 'x' \"y\" [1].mp3").arg(id);
}

void TestQueryContextMenu::addFileTracks(int count)
{
    QSqlDatabase::database().transaction();
    // Empty files will do where only their being there counts. The play count starts at 0, so that
    // the -1 left on a missing track after the answer No can be told from it. Ids count from 1 and
    // rows from 0: with allTracksSql the tests find track 1 in row 0.
    for (int id = 1; id <= count; ++id) {
        QFile file(filePath(id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        addTrack({"id", id, "title", QStringLiteral("T%1").arg(id), "filepath", filePath(id), "playcount", 0,
                  "flags", 0, "replaygain", -3, "year", 0, "genre", "Tango", "performer", "Orquesta"});
    }
    QSqlDatabase::database().commit();
}

// The runner returns the chosen action as a real menu would, or null for a menu closed without a
// choice. The numbers start at 1, so a choice of 0 matches nothing. The command starts within
// contextMenuRequested; the MP3 repair goes on after this method returned, which is why its tests
// wait.
void TestQueryContextMenu::rightClick(QueryTableHost &host, int row, int column, int choice)
{
    QueryTableWidget::setMenuRunner([this, choice](QMenu *menu, const QPoint &) -> QAction * {
        menuOpened = true;
        offered = entriesText(menu).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QAction *action : menu->actions()) {
            if (action->data().toInt() == choice)
                return action;
        }
        return nullptr;
    });
    const QPoint at = cellCentre(host.table, row, column);
    // The table sees the press and the release before the menu is requested, as with a real click,
    // so whatever the click does to the selection is part of each test.
    QTest::mousePress(host->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(host->viewport(), Qt::RightButton, {}, at);
    host->contextMenuRequested(at);
}

// Row 0 (track 1) is right-clicked; its file is missing for every answer
// but "there". "selected" rows are chosen before the click: none, row 2, or
// rows 1 and 2. An entry followed by "-" is disabled; "" is no menu.
void TestQueryContextMenu::menuContents_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<bool>("fixMp3");

    struct Case
    {
        bool edit;
        int answer;  // 0: the file is there; otherwise the answer to the question
        QList<int> selectedRows;
        const char *entries;
        bool fixMp3 = true;
    };
    const int there = 0;
    // One selected row other than the clicked one changes nothing against no selection. With two
    // selected, the clicked track's missing file is not asked about, the entries stay enabled, and
    // 9 and 15 are left out. For a missing file, No and Cancel both disable the same entries, but
    // 14 comes only after No and with editing on. Yes deletes the track, so no menu follows.
    // Without MP3 repair, 20 is gone.
    const Case cases[] = {
        {true, there, {}, "1 18 6 16 4 5 20 2 3 9 15 13"},
        {true, there, {2}, "1 18 6 16 4 5 20 2 3 9 15 13"},
        {true, there, {1, 2}, "1 18 6 16 4 5 20 2 3 13"},
        {true, QMessageBox::No, {}, "14 1- 18- 6- 16- 4- 5- 20 2 3- 9 15- 13"},
        {true, QMessageBox::No, {2}, "14 1- 18- 6- 16- 4- 5- 20 2 3- 9 15- 13"},
        {true, QMessageBox::No, {1, 2}, "1 18 6 16 4 5 20 2 3 13"},
        {true, QMessageBox::Yes, {}, ""},
        {true, QMessageBox::Yes, {2}, ""},
        {true, QMessageBox::Yes, {1, 2}, "1 18 6 16 4 5 20 2 3 13"},
        {true, QMessageBox::Cancel, {}, "1- 18- 6- 16- 4- 5- 20 2 3- 9 15- 13"},
        {true, there, {}, "1 18 6 16 4 5 2 3 9 15 13", false},
        {false, there, {}, "1 18 6 16 9 15 13"},
        {false, there, {2}, "1 18 6 16 9 15 13"},
        {false, there, {1, 2}, "1 18 6 16 13"},
        {false, QMessageBox::No, {}, "1- 18- 6- 16- 9 15- 13"},
        {false, QMessageBox::No, {2}, "1- 18- 6- 16- 9 15- 13"},
        {false, QMessageBox::No, {1, 2}, "1 18 6 16 13"},
        {false, QMessageBox::Yes, {}, ""},
        {false, QMessageBox::Yes, {2}, ""},
        {false, QMessageBox::Yes, {1, 2}, "1 18 6 16 13"},
    };
    const std::pair<int, const char *> columns[] = {
        {TrackField::Title, "title"}, {TrackField::Genre, "genre"}, {TrackField::Performer, "performer"}};
    // Twenty cases on three columns make sixty rows.
    for (const Case &c : cases) {
        for (const auto &[column, columnName] : columns) {
            // "Search Similar" follows "Show in Filesystem" for one track,
            // on the title and performer columns but not on the genre.
            QString entries = QString::fromLatin1(c.entries);
            // Puts 25 behind 15, disabled or not: "9 15- 13" becomes "9 15- 25 13". Entry 25 stays
            // enabled for a missing file. Lines without 15, those for two selected rows and the
            // empty ones, are left as they are.
            if (column != TrackField::Genre)
                entries.replace(QRegularExpression(QStringLiteral("( 15-?)")), QStringLiteral("\\1 25"));
            // The name carries each varied value. Without the part on MP3 repair, two of the cases
            // with the file in place would share a name.
            const QString name = QStringLiteral("%1%2, answer %3, selected %4, %5")
                                     .arg(c.edit ? "edit" : "locked", c.fixMp3 ? "" : " without MP3 repair")
                                     .arg(c.answer)
                                     .arg(c.selectedRows.size())
                                     .arg(QLatin1String(columnName));
            QTest::newRow(qPrintable(name)) << c.edit << c.answer << c.selectedRows << column << entries
                                            << c.fixMp3;
        }
    }
}

void TestQueryContextMenu::menuContents()
{
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(QList<int>, selectedRows);
    QFETCH(int, column);
    QFETCH(QString, entries);
    QFETCH(bool, fixMp3);
    editEnabled = edit;
    enableFixMp3 = fixMp3;
    addFileTracks(3);
    QueryTableHost host;
    // Editing has a program-wide switch and one in the table; both are set alike.
    host->setEditable(edit);
    host->setQuery(allTracksSql(), 1005, -1);
    for (int row : selectedRows)
        host->setRowSelected(row, true);
    // Removed only after the query, so the table still shows the track when its file is gone.
    if (answer != 0)
        QVERIFY(QFile::remove(filePath(1)));
    const QString before = tracksChecksum();

    QStringList questions;
    ModalAnswer answers([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && answer != 0) {
            questions << box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        }
        return false;
    });
    rightClick(host, 0, column, 0);

    QCOMPARE(offered.join(QLatin1Char(' ')), entries);
    QCOMPARE(menuOpened, !entries.isEmpty());
    // The question depends on the number of selected rows alone: with two of them, even a missing
    // file under the mouse raises none.
    const bool asked = answer != 0 && selectedRows.size() < 2;
    QCOMPARE(questions.size(), asked ? 1 : 0);
    // An invalid value means that the row itself is gone, which is what Yes must bring about.
    const QVariant playCount = TestLibrary::scalar(QStringLiteral("SELECT playcount FROM tracks WHERE id=1"));
    if (asked && answer == QMessageBox::Yes) {
        QVERIFY(!playCount.isValid());
        return;
    }
    // Only an answered No marks the track with -1; Cancel leaves the 0. The mark is then taken
    // back, so that the checksum can show any other change.
    QCOMPARE(playCount.toInt(), asked && answer == QMessageBox::No ? -1 : 0);
    // Nothing else reached the library: the missing-file colour is no edit.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET playcount=0 WHERE id=1"));
    QCOMPARE(tracksChecksum(), before);
}

// Below the results there is no track to act on: the menu offers the
// settings alone, which open on their last page without the player's
// colours.
void TestQueryContextMenu::blankRowOffersSettingsAlone()
{
    addFileTracks(3);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    host->setRowSelected(1, true);
    QList<QVariantList> opened;
    // Records the request instead of opening the settings. The function refers to a local list, so
    // the guard removes it even when a check ends the test early.
    OptionsOpener::set([&](QWidget *opener, int page, bool withPlayerColors) {
        opened << QVariantList{QVariant::fromValue<void *>(opener), page, withPlayerColors};
    });
    const auto noOpener = qScopeGuard([] { OptionsOpener::set({}); });

    // Row 5 lies below the three tracks. The first click chooses nothing, and both the selection
    // and the settings have to stay as they were.
    rightClick(host, 5, TrackField::Title, 0);
    QCOMPARE(offered, QStringList{QStringLiteral("13")});
    QCOMPARE(host->selection.size(), 1);
    QVERIFY(opened.isEmpty());

    // Now the entry is chosen: the settings are requested with the table as opener, and the
    // selected row is given up although the command did not use it.
    rightClick(host, 5, TrackField::Title, QueryTableWidget::SettingsCommand);
    QCOMPARE(opened, (QList<QVariantList>{{QVariant::fromValue<void *>(host.table), -1, false}}));
    QVERIFY(host->selection.isEmpty());
}

// The selection, not the clicked row, goes; nothing is asked and no file
// is touched.
void TestQueryContextMenu::deleteFromDatabase()
{
    addFileTracks(3);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy changed(host.table, &QueryTableWidget::signal_dataInDBchanged);
    host->setRowSelected(0, true);
    host->setRowSelected(2, true);
    // Would answer and note any question. Its empty text afterwards shows that none came, and a No
    // would have kept the tracks.
    ModalAnswer refuse(QMessageBox::No);

    // The click is on row 1, track 2, while tracks 1 and 3 are selected. Track 2 is the one that
    // stays, so the click did not change the selection.
    rightClick(host, 1, TrackField::Title, QueryTableWidget::DeleteFromDatabaseCommand);

    QVERIFY(refuse.text.isEmpty());
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT group_concat(id) FROM tracks")).toString(), QStringLiteral("2"));
    for (int id : {1, 2, 3})
        QVERIFY(QFile::exists(filePath(id)));
    QCOMPARE(changed.size(), 1);
    // The table has queried again: one row is left and track 2 has moved up to row 0.
    QCOMPARE(host->totalRows, 1);
    QCOMPARE(cellText(host.table, 0, TrackField::Id), QStringLiteral("2"));
    QVERIFY(host->selection.isEmpty());
}

void TestQueryContextMenu::deleteFromFilesystem_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("thirdIsFolder");
    QTest::addColumn<bool>("deleteFails");
    QTest::addColumn<QString>("idsLeft");
    QTest::addColumn<QString>("warning");

    QTest::newRow("answered No") << int(QMessageBox::No) << false << false << "1,2,3" << "";
    QTest::newRow("answered Yes") << int(QMessageBox::Yes) << false << false << "2" << "";
    // The track leaves the library even though its file cannot be removed; only the warning tells
    // of it.
    QTest::newRow("a file that stays") << int(QMessageBox::Yes) << true << false << "2"
                                       << "These files could not be removed from the disk:";
    QTest::newRow("the library refuses") << int(QMessageBox::Yes) << false << true << "1,2,3" << "";
}

// The question names the count; files go only after their rows, and the
// ones that stay are named.
void TestQueryContextMenu::deleteFromFilesystem()
{
    QFETCH(int, answer);
    QFETCH(bool, thirdIsFolder);
    QFETCH(bool, deleteFails);
    QFETCH(QString, idsLeft);
    QFETCH(QString, warning);
    addFileTracks(3);
    // A folder with another folder inside takes the place of file 3. It exists under the right
    // path but cannot be removed as a file, whatever the user's rights are.
    if (thirdIsFolder) {
        QVERIFY(QFile::remove(filePath(3)));
        QVERIFY(QDir().mkpath(filePath(3) + QStringLiteral("/inside")));
    }
    // The trigger makes every DELETE on the tracks fail. The rows stay, and so must the files:
    // losing them here would leave tracks without music.
    if (deleteFails)
        TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON tracks BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy changed(host.table, &QueryTableWidget::signal_dataInDBchanged);
    host->setRowSelected(0, true);
    host->setRowSelected(2, true);

    QStringList texts;
    QString details;
    ModalAnswer answers([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        // The first box is the question and gets the answer of the data row; a later one can only
        // be acknowledged. The details kept are those of the last box shown.
        texts << box->text();
        details = box->detailedText();
        box->button(texts.size() == 1 ? QMessageBox::StandardButton(answer) : QMessageBox::Ok)->click();
        return false;
    });
    rightClick(host, 1, TrackField::Title, QueryTableWidget::DeleteFromFilesystemCommand);

    QCOMPARE(texts.value(0), QStringLiteral("Delete 2 tracks from the database and their files from the disk?"));
    // value(1) is empty when no second box came, which is how the rows without a warning pass.
    QCOMPARE(texts.value(1), warning);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT group_concat(id) FROM tracks")).toString(), idsLeft);
    const bool removed = answer == QMessageBox::Yes && !deleteFails;
    QCOMPARE(QFile::exists(filePath(1)), !removed);
    QVERIFY(QFile::exists(filePath(2)));
    // The folder in place of file 3 survives a Yes, while file 1 is gone by then.
    QCOMPARE(QFile::exists(filePath(3)), !removed || thirdIsFolder);
    QCOMPARE(details, thirdIsFolder ? filePath(3) : QString());
    QCOMPARE(changed.size(), removed ? 1 : 0);
    QVERIFY(host->selection.isEmpty());
}

namespace {

// Every column of track `id` but those named, to see what a command left alone.
QString trackWithout(int id, const QStringList &changed)
{
    // Joins the columns into one text such as quote(id)||'|'||quote(title). quote() turns NULL
    // into the word NULL; a bare NULL would make the whole joined text NULL and hide each
    // difference. An empty list of names takes in the complete row.
    QStringList columns;
    for (const TrackColumn &column : TrackColumnTable) {
        const QString name = QLatin1String(column.name);
        if (!changed.contains(name))
            columns << QStringLiteral("quote(%1)").arg(name);
    }
    return TestLibrary::scalar(QStringLiteral("SELECT %1 FROM tracks WHERE id=?").arg(columns.join("||'|'||")), {id})
        .toString();
}

// The order matters: reloadTagsChangesOnlyItsFields compares its list of tag values with these
// columns position by position.
const QStringList reloadedColumns{"title", "artist", "album", "comment", "genre", "rating",
                                  "year", "composer", "bitrate", "songlen", "performer"};

// Creates the target's folder where needed. The copy takes over the fixture's permissions, so
// write access is set for the commands that change the file.
void copyFixture(const QString &fixture, const QString &target)
{
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    QVERIFY(QFile::copy(AudioFixtures::path(fixture), target));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
}

} // namespace

// Track 1's file has other tags than the library; track 2's cannot be read.
// Gain, play count, flags, last play and paths stay.
void TestQueryContextMenu::reloadTagsChangesOnlyItsFields()
{
    const QString tango = library->folder() + QStringLiteral("/Poema (1935) 'ä'.mp3");
    copyFixture(QStringLiteral("tango.mp3"), tango);
    const QString broken = library->folder() + QStringLiteral("/broken.mp3");
    // Sixty-four bytes of 'x' hold no tags. The file is closed before the command runs, so that
    // the bytes are on the disk by then.
    QFile garbage(broken);
    QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write(QByteArray(64, 'x')) == 64);
    garbage.close();
    for (int id : {1, 2}) {
        addTrack({"id", id, "title", "old", "artist", "old", "album", "old", "comment", "old", "genre", "Vals",
                  "rating", 64, "year", 1999, "composer", "old", "bitrate", 1, "songlen", 1, "performer", "old",
                  "filepath", id == 1 ? tango : broken, "path", library->folder(), "playcount", 7, "flags", 1,
                  "replaygain", -6, "lastplayed", 12345, "diridx", 3});
    }
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    // Track 1 is compared without the reloaded columns, track 2 with all of them, as a file that
    // cannot be read must not blank what the library knows.
    const QString kept1 = trackWithout(1, reloadedColumns);
    const QString unchanged2 = trackWithout(2, {});
    host->setRowSelected(0, true);
    host->setRowSelected(1, true);

    rightClick(host, 0, TrackField::Title, QueryTableWidget::ReloadTagsCommand);

    QString path = tango;
    TrackTags tags;
    QVERIFY(Id3Access::readTags(path, tags));
    // The expected values come from the same reader as the command's file. The fixed title makes
    // sure that it did read something, or two empty results would agree.
    QCOMPARE(tags.title, QStringLiteral("Poema"));
    const QVariantList expected{tags.title, tags.artist, tags.album, tags.comment, tags.genre, int(tags.rating),
                                int(tags.year), tags.composer, tags.bitrate, int(tags.songLength), tags.performer};
    QSqlQuery read = TestLibrary::run(QStringLiteral("SELECT %1 FROM tracks WHERE id=1").arg(reloadedColumns.join(',')));
    QVERIFY(read.next());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(read.value(i).toString(), expected[i].toString());
    QCOMPARE(trackWithout(1, reloadedColumns), kept1);
    QCOMPARE(trackWithout(2, {}), unchanged2);
    QCOMPARE(cellText(host.table, 0, TrackField::Title), QStringLiteral("Poema"));
    QVERIFY(host->selection.isEmpty());
}

void TestQueryContextMenu::remap_data()
{
    QTest::addColumn<QString>("chosenName");

    // The slash splits the name into a folder to be created and a file name that itself contains
    // SQL. The null text of the other row stands for a chooser that was cancelled.
    QTest::newRow("quotes, brackets, umlauts") << QStringLiteral("neu 'Ü' \"q\" [x] (1)/Tänzer; DROP TABLE tracks.mp3");
    QTest::newRow("cancelled") << QString();
}

// A track whose file is gone, answered No, is pointed at another file.
void TestQueryContextMenu::remap()
{
    QFETCH(QString, chosenName);
    const QString chosen = chosenName.isEmpty() ? QString() : library->folder() + QLatin1Char('/') + chosenName;
    if (!chosen.isEmpty())
        copyFixture(QStringLiteral("tango.mp3"), chosen);
    const QString gone = library->folder() + QStringLiteral("/gone/old.mp3");
    addTrack({"id", 1, "title", "old", "filepath", gone, "path", library->folder() + "/gone", "playcount", 5,
              "replaygain", -3, "flags", 1});
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy changed(host.table, &QueryTableWidget::signal_dataInDBchanged);
    QStringList asked;
    // Takes the place of the file dialog and notes its title and the folder it starts in, which is
    // the one of the lost file although that no longer exists.
    QueryTableWidget::setRemapChooser([&](QWidget *, const QString &title, const QString &folder) {
        asked << title << folder;
        return chosen;
    });
    // The answer No marks the missing track and enables the entry that the click then picks.
    ModalAnswer no(QMessageBox::No);

    rightClick(host, 0, TrackField::Title, QueryTableWidget::RemapCommand);
    // The chooser refers to locals of this test, so it is taken out before the first check that
    // could return.
    QueryTableWidget::setRemapChooser({});

    QCOMPARE(asked, (QStringList{QStringLiteral("Remap File"), library->folder() + QStringLiteral("/gone")}));
    QSqlQuery read = TestLibrary::run(QStringLiteral("SELECT playcount, filepath, path, title, replaygain, flags "
                                                     "FROM tracks WHERE id=1"));
    QVERIFY(read.next());
    // A cancelled remap leaves the -1 of the answer No and the old path. A finished one sets the
    // play count to 0, not back to 5, takes path and tags from the new file and keeps gain and
    // flags.
    if (chosen.isEmpty()) {
        QCOMPARE(read.value(0).toInt(), -1);
        QCOMPARE(read.value(1).toString(), gone);
        QCOMPARE(read.value(3).toString(), QStringLiteral("old"));
    } else {
        QCOMPARE(read.value(0).toInt(), 0);
        QCOMPARE(read.value(1).toString(), chosen);
        QCOMPARE(read.value(2).toString(), QFileInfo(chosen).absolutePath());
        QCOMPARE(read.value(3).toString(), QStringLiteral("Poema"));
        QCOMPARE(cellText(host.table, 0, TrackField::FilePath), chosen);
        QCOMPARE(cellText(host.table, 0, TrackField::Title), QStringLiteral("Poema"));
    }
    QCOMPARE(read.value(4).toInt(), -3);
    QCOMPARE(read.value(5).toInt(), 1);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT count(*) FROM tracks")).toInt(), 1);
    // Holds for the cancelled remap as well, where the mark on the missing track is the only
    // change.
    QVERIFY(!changed.isEmpty());
    QVERIFY(host->selection.isEmpty());
}

// The editor gets every selected track in row order, also one the clicked
// row is not.
void TestQueryContextMenu::editTagsOpensTheEditorOnTheSelection()
{
    addFileTracks(3);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    // Selected in the order 2, 0 while the editor has to show tracks 1 and 3, so the order of the
    // rows counts and not that of the clicks.
    host->setRowSelected(2, true);
    host->setRowSelected(0, true);
    QList<int> edited;
    QWidget *parent = nullptr;
    ModalAnswer close([&](QWidget *modal) {
        auto *editor = qobject_cast<ID3MultEditDlg *>(modal);
        if (!editor)
            return false;
        // The ids are copied while the dialog is open; the editor is rejected only after that, so
        // no tag is written.
        for (const QSqlRecord &record : *editor->records)
            edited << record.value(TrackField::Id).toInt();
        parent = editor->parentWidget();
        editor->reject();
        return true;
    });
    rightClick(host, 1, TrackField::Title, QueryTableWidget::EditTagsCommand);
    QCOMPARE(edited, (QList<int>{1, 3}));
    QCOMPARE(parent, host.table);
    QVERIFY(host->selection.isEmpty());
}

void TestQueryContextMenu::checkAndFixMp3_data()
{
    QTest::addColumn<QStringList>("fixtures");
    QTest::addColumn<bool>("rebuildFails");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("leavingDefectMp3");

    QTest::newRow("clean MP3 and FLAC") << QStringList{"tango.mp3", "vals.flac"} << false << QString() << 0;
    // Two paths are expected although one file was damaged: the intact MP3 was checked as well and
    // is reported along with it. In the row above nothing was repaired, so nothing is reported.
    QTest::newRow("a damaged MP3") << QStringList{"tango.mp3", AudioFixtures::damagedMp3} << false << "1" << 2;
    QTest::newRow("a failed rebuild") << QStringList{AudioFixtures::damagedMp3} << true << "No" << 0;
}

// The result window shows only when a file was rebuilt or could not be.
void TestQueryContextMenu::checkAndFixMp3()
{
    QFETCH(QStringList, fixtures);
    QFETCH(bool, rebuildFails);
    QFETCH(QString, shown);
    QFETCH(int, leavingDefectMp3);
    QStringList paths;
    for (int i = 0; i < fixtures.size(); ++i) {
        paths << library->folder() + QStringLiteral("/%1 'ä' %2").arg(i).arg(fixtures[i]);
        copyFixture(fixtures[i], paths.last());
        addTrack({"id", i + 1, "title", "old", "filepath", paths.last(), "playcount", 0, "replaygain", 0});
    }
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    for (int row = 0; row < fixtures.size(); ++row)
        host->setRowSelected(row, true);
    // The seam refuses the Replace step alone, so the rebuild gets through the steps before it and
    // fails there.
    if (rebuildFails)
        mp3FixFaultSeam = [](Mp3FixStep step) { return step != Mp3FixStep::Replace; };
    // The seam is a global; the guard resets it also when a check returns early.
    const auto noSeam = qScopeGuard([] { mp3FixFaultSeam = nullptr; });
    QStringList windows;
    QString report;
    QString label;
    ModalAnswer close([&](QWidget *modal) {
        // The progress dialog is passed over, or the handler would close it in the middle of the
        // work. Any other window is noted by its class, the result window with the first word of
        // its label too: "FixResultDlg 1" for one rebuilt file, "FixResultDlg No" for none.
        if (qobject_cast<QProgressDialog *>(modal))
            return false;
        windows << QString::fromLatin1(modal->metaObject()->className());
        if (auto *result = qobject_cast<FixResultDlg *>(modal)) {
            label = result->findChild<QLabel *>()->text();
            windows.last() += QLatin1Char(' ') + label.section(QLatin1Char(' '), 0, 0);
            report = result->findChild<QPlainTextEdit *>()->toPlainText();
        }
        modal->close();
        return false;
    });

    QSignalSpy repaired(host.table, &QueryTableWidget::signal_mp3FilesRepaired);
    rightClick(host, 0, TrackField::Title, QueryTableWidget::FixMp3Command);
    // The work goes on after the click returned. The progress dialog going away marks its end,
    // with 30 seconds as the limit.
    QTRY_VERIFY_WITH_TIMEOUT(!host.table->findChild<QProgressDialog *>(), 30000);

    // The checked MP3 files leave "Defect MP3" after a repair.
    QCOMPARE(repaired.size(), leavingDefectMp3 > 0 ? 1 : 0);
    if (leavingDefectMp3 > 0)
        QCOMPARE(repaired[0][0].toStringList(), paths.mid(0, leavingDefectMp3));
    QCOMPARE(windows, shown.isEmpty() ? QStringList() : QStringList{QStringLiteral("FixResultDlg ") + shown});
    // In the row with the damaged file, track 1 is the intact tango.mp3. It gets no ".org", yet
    // its title changes from "old" to "Poema", so the tags are read back for it too.
    const bool rebuilt = shown == QStringLiteral("1");
    for (int i = 0; i < fixtures.size(); ++i)
        QCOMPARE(QFile::exists(paths[i] + QStringLiteral(".org")), rebuilt && fixtures[i] == AudioFixtures::damagedMp3);
    if (!shown.isEmpty())
        QVERIFY(report.contains(QFileInfo(paths.last()).fileName()));
    // Nothing rebuilt: no ".org" was kept, and the window does not claim one.
    if (shown == QStringLiteral("No"))
        QVERIFY(label.contains(QStringLiteral("No original file")));
    // Tags are read back after a rebuild only.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT title FROM tracks WHERE id=1")).toString(),
             rebuilt ? QStringLiteral("Poema") : QStringLiteral("old"));
    QVERIFY(host->selection.isEmpty());
}

// QVERIFY cannot be used in a function that returns a value, so a failed write gives an empty
// list, and the callers check for ten paths before they go on.
QStringList TestQueryContextMenu::addLongDamagedMp3Tracks(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << library->folder() + QStringLiteral("/long %1.mp3").arg(i);
        if (!AudioFixtures::writeLongDamagedMp3(paths.last(), 12 * 1024 * 1024))
            return {};
        addTrack({"id", i + 1, "title", "old", "filepath", paths.last(), "playcount", 0, "replaygain", 0});
    }
    return paths;
}

namespace {

// A rebuilt file keeps its original beside it with ".org" added, so the number of these is the
// number of rebuilt files.
int keptOriginals(const QStringList &paths)
{
    return int(std::count_if(paths.cbegin(), paths.cend(),
                             [](const QString &path) { return QFile::exists(path + QStringLiteral(".org")); }));
}

} // namespace

// Ten damaged files of 12 MB: the player's tick and its queue store go on
// while they are rebuilt.
void TestQueryContextMenu::checkAndFixMp3KeepsTheEveningGoing()
{
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    const QStringList paths = addLongDamagedMp3Tracks(10);
    QCOMPARE(paths.size(), 10);
    QueryTableHost host;
    // As wide as a usual screen: the host's 3600 pixels of table take tens
    // of milliseconds to paint in this build, at the start and the end.
    host.window.resize(1600, host.window.height());
    host->setQuery(allTracksSql(), 1005, -1);
    for (int row = 0; row < paths.size(); ++row)
        host->setRowSelected(row, true);
    QString label;
    // Fills the label as well as closing the window: the wait below takes a label that is no
    // longer empty as the end of the work.
    ModalAnswer close([&](QWidget *modal) {
        if (auto *result = qobject_cast<FixResultDlg *>(modal)) {
            label = result->findChild<QLabel *>()->text();
            modal->close();
        }
        return false;
    });
    // Started before the click and stopped after the result window, so the measured gaps include
    // the start and the end of the repair, not just the files in between.
    EveningTick tick;
    tick.start();
    rightClick(host, 0, TrackField::Title, QueryTableWidget::FixMp3Command);
    QTRY_VERIFY_WITH_TIMEOUT(!label.isEmpty(), 120000);
    tick.stop();

    tick.print("Check && Fix MP3 on 10 files of 12 MB");
    // The longest gap has to stay under 100 ms, and no write may fail while the files are rebuilt.
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
    QCOMPARE(tick.failedWrites(), 0);
    // The blank belongs to the check: "10" alone would also accept 100.
    QVERIFY(label.startsWith(QStringLiteral("10 ")));
    QCOMPARE(keptOriginals(paths), paths.size());
}

// Cancel stops after the file in hand: what was rebuilt is shown, the rest
// is left as it was.
void TestQueryContextMenu::checkAndFixMp3StopsAtCancel()
{
    const QStringList paths = addLongDamagedMp3Tracks(10);
    QCOMPARE(paths.size(), 10);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    for (int row = 0; row < paths.size(); ++row)
        host->setRowSelected(row, true);
    QString label;
    // Looks every millisecond, as far as the event loop gets its turn, for a progress of at least
    // one file and then presses the dialog's button. wasCanceled keeps it from pressing twice.
    QTimer cancelAfterTheFirstFile;
    connect(&cancelAfterTheFirstFile, &QTimer::timeout, host.table, [&] {
        auto *progress = host.table->findChild<QProgressDialog *>();
        if (progress && progress->value() >= 1 && !progress->wasCanceled())
            progress->findChild<QPushButton *>()->click();
    });
    cancelAfterTheFirstFile.start(1);
    ModalAnswer cancel([&](QWidget *modal) {
        if (auto *result = qobject_cast<FixResultDlg *>(modal)) {
            label = result->findChild<QLabel *>()->text();
            modal->close();
        }
        return false;
    });
    rightClick(host, 0, TrackField::Title, QueryTableWidget::FixMp3Command);
    QTRY_VERIFY_WITH_TIMEOUT(!label.isEmpty(), 120000);

    const int rebuilt = keptOriginals(paths);
    // How many files are done depends on the speed of the machine, so the exact number is open.
    // None would mean that the file in hand was dropped, all ten that Cancel had no effect.
    QVERIFY2(rebuilt >= 1 && rebuilt < paths.size(), qPrintable(QString::number(rebuilt)));
    // The number shown must agree with the originals found on the disk.
    QCOMPARE(label.section(QLatin1Char(' '), 0, 0), QString::number(rebuilt));
    QVERIFY(!host.table->findChild<QProgressDialog *>());
}

void TestQueryContextMenu::addToQuickCollectionHandsOnTheSelection()
{
    addFileTracks(3);
    // Gives the tracks 11, 12 and 13, values that cannot be mistaken for their ids in the
    // comparison below.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET diridx=id+10"));
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    host->setRowSelected(0, true);
    host->setRowSelected(2, true);
    QSignalSpy collected(host.table, &QueryTableWidget::signal_addToQuickCollection);

    rightClick(host, 0, TrackField::Title, QueryTableWidget::AddToQuickCollectionCommand);

    QCOMPARE(collected.size(), 1);
    const auto records = collected[0][0].value<QList<QSqlRecord>>();
    // The records are read by position: file path, diridx, title. Track 3 becomes its path
    // followed by "|13|T3", and the order is that of the rows.
    QStringList rows;
    for (const QSqlRecord &record : records)
        rows << QStringLiteral("%1|%2|%3").arg(record.value(0).toString(), record.value(1).toString(),
                                                record.value(2).toString());
    QCOMPARE(rows, QStringList({filePath(1) + QStringLiteral("|11|T1"), filePath(3) + QStringLiteral("|13|T3")}));
    QVERIFY(host->selection.isEmpty());
}

// A missing second track answered with Cancel ends the list after the first.
void TestQueryContextMenu::saveToPlaylistWritesAndRegisters()
{
    addFileTracks(3);
    QVERIFY(QFile::remove(filePath(2)));
    const QTemporaryDir playlists;
    // Program-wide, and the folder is deleted at the end of the test, so the guard clears the
    // setting.
    playlistsDirectory = playlists.path();
    const auto noFolder = qScopeGuard([] { playlistsDirectory.clear(); });
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    for (int row = 0; row < 3; ++row)
        host->setRowSelected(row, true);
    QSignalSpy saved(host.table, &QueryTableWidget::signal_playlistSaved);
    QStringList questions;
    ModalAnswer answers([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            questions << box->text();
            box->button(QMessageBox::Cancel)->click();
        } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            // The name is typed without a suffix; the playlist is expected as Evening.m3u.
            ModalAnswer::chooseFile(files, playlists.path() + QStringLiteral("/Evening"));
            // accept() is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class.
            static_cast<QDialog *>(files)->accept();
        }
        return false;
    });

    rightClick(host, 0, TrackField::Title, QueryTableWidget::SaveToPlaylistCommand);

    QCOMPARE(questions, QStringList(QStringLiteral("The track: 'T2' does not exist!")));
    const QString file = playlists.path() + QStringLiteral("/Evening.m3u");
    // Track 3 is missing from the list although its file is there: Cancel at track 2 ended the
    // collecting, but what came before it is still saved and announced.
    QCOMPARE(PlaylistFile::entries(file), QStringList(filePath(1)));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0], QVariantList({QStringLiteral("Evening"), file, QStringLiteral("/")}));
}

// A missing track answered No leaves the export; the others arrive with
// their playlist.
void TestQueryContextMenu::exportCopiesTheFilesThatAreThere()
{
    addFileTracks(3);
    QVERIFY(QFile::remove(filePath(2)));
    const QTemporaryDir stick;
    // The chooser returns the temporary folder and refers to it, so the guard takes it out before
    // that folder is gone.
    DExportMusic::setFolderChooser([&](QWidget *, const QString &, const QString &) { return stick.path(); });
    const auto noChooser = qScopeGuard([] { DExportMusic::setFolderChooser(nullptr); });
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    for (int row = 0; row < 3; ++row)
        host->setRowSelected(row, true);
    ModalAnswer answers(QMessageBox::No);

    rightClick(host, 0, TrackField::Title, QueryTableWidget::ExportMusicCommand);

    const QString first = QFileInfo(filePath(1)).fileName();
    const QString third = QFileInfo(filePath(3)).fileName();
    // The entries are read relative to the export folder. Both files have to lie directly in it
    // under their old names, with the blanks, quotes and umlauts, and in the order of the rows.
    QCOMPARE(PlaylistFile::entries(stick.path() + QStringLiteral("/export.m3u"), stick.path()),
             QStringList({stick.path() + QLatin1Char('/') + first, stick.path() + QLatin1Char('/') + third}));
    QVERIFY(QFileInfo::exists(stick.path() + QLatin1Char('/') + first));
    QVERIFY(QFileInfo::exists(stick.path() + QLatin1Char('/') + third));
}

// With another track selected, the popup shows the clicked one.
void TestQueryContextMenu::propertiesShowTheClickedTrack()
{
    addFileTracks(3);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    // The window owns the popup and deletes it along with the host. The guard below is declared
    // after the host and so runs before it, which keeps the program-wide pointer from outliving
    // the popup.
    auto *popup = new TrackPropertyDlg(&host.window);
    TrackPropertyDlg::setProgramPopup(popup);
    const auto noPopup = qScopeGuard([] { TrackPropertyDlg::setProgramPopup(nullptr); });
    // Row 2 is track 3 and the click goes to row 1, so "T2" in the labels can come only from the
    // clicked row.
    host->setRowSelected(2, true);

    rightClick(host, 1, TrackField::Title, QueryTableWidget::PropertiesCommand);

    QVERIFY(popup->isVisible());
    QStringList texts;
    for (const QLabel *label : popup->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY2(texts.contains(QStringLiteral("Title:\t T2")), qPrintable(texts.join('|')));
    QVERIFY(host->selection.isEmpty());
}

void TestQueryContextMenu::fileDeletedWhileTheMenuIsOpen_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<QString>("idsLeft");

    const QString question = QStringLiteral("The track: 'T1' does not exist!");
    // The one question gets a Yes, which deletes track 1 and leaves "2". Reload and repair pass
    // over the lost file without a word. The last row asks about both tracks and leaves none,
    // which reads as an empty text.
    QTest::newRow("Queue into Player") << int(QueryTableWidget::QueueCommand) << question << "2";
    QTest::newRow("Reload ID3 Tags") << int(QueryTableWidget::ReloadTagsCommand) << "" << "1,2";
    QTest::newRow("Check && Fix MP3") << int(QueryTableWidget::FixMp3Command) << "" << "1,2";
    QTest::newRow("Delete from Filesystem")
        << int(QueryTableWidget::DeleteFromFilesystemCommand)
        << "Delete 2 tracks from the database and their files from the disk?" << "";
}

// The file of the clicked track goes after the menu opened: the command
// still runs on the rest, and nothing is reported for a file already gone.
void TestQueryContextMenu::fileDeletedWhileTheMenuIsOpen()
{
    QFETCH(int, command);
    QFETCH(QString, boxes);
    QFETCH(QString, idsLeft);
    addFileTracks(2);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    // With two rows selected, opening the menu asks nothing about a missing file, so each box
    // noted comes from the command.
    host->setRowSelected(0, true);
    host->setRowSelected(1, true);
    const QString before = tracksChecksum();
    QStringList texts;
    ModalAnswer answer([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            texts << box->text();
            // Yes where the box offers it, otherwise Ok, so that questions and plain messages are
            // both closed.
            box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        } else {
            modal->close();
        }
        return false;
    });
    // The file is removed inside the runner: the menu has been built with the file in place, and
    // the command has not started. This needs a runner of its own, so rightClick is not used.
    QueryTableWidget::setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
        QFile::remove(filePath(1));
        for (QAction *action : menu->actions()) {
            if (action->data().toInt() == command)
                return action;
        }
        return nullptr;
    });
    host->contextMenuRequested(cellCentre(host.table, 0, TrackField::Title));

    QCOMPARE(texts.join(QLatin1Char('|')), boxes);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT group_concat(id) FROM tracks")).toString(), idsLeft);
    if (command == QueryTableWidget::ReloadTagsCommand || command == QueryTableWidget::FixMp3Command)
        QCOMPARE(tracksChecksum(), before);
    // Tests something for the delete command alone, where the file of the other track must be
    // gone; for the rest it holds in any case.
    QVERIFY(!QFile::exists(filePath(2)) || command != QueryTableWidget::DeleteFromFilesystemCommand);
    QVERIFY(host->selection.isEmpty());
}

void TestQueryContextMenu::commandsLeaveNoSelection_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("fileGone");

    QTest::newRow("Queue into Player") << int(QueryTableWidget::QueueCommand) << false;
    QTest::newRow("Delete from Database") << int(QueryTableWidget::DeleteFromDatabaseCommand) << false;
    QTest::newRow("Delete from Filesystem, answered No") << int(QueryTableWidget::DeleteFromFilesystemCommand) << false;
    QTest::newRow("Edit ID3 Tags") << int(QueryTableWidget::EditTagsCommand) << false;
    QTest::newRow("Reload ID3 Tags") << int(QueryTableWidget::ReloadTagsCommand) << false;
    QTest::newRow("Check && Fix MP3") << int(QueryTableWidget::FixMp3Command) << false;
    QTest::newRow("Properties") << int(QueryTableWidget::PropertiesCommand) << false;
    QTest::newRow("Show in Filesystem") << int(QueryTableWidget::ShowInFilesystemCommand) << false;
    QTest::newRow("Settings") << int(QueryTableWidget::SettingsCommand) << false;
    // Needs the missing file: the answer No to the question enables the entry, and the chooser
    // then returns nothing.
    QTest::newRow("Remap track, cancelled") << int(QueryTableWidget::RemapCommand) << true;
}

void TestQueryContextMenu::commandsLeaveNoSelection()
{
    QFETCH(int, command);
    QFETCH(bool, fileGone);
    addFileTracks(3);
    if (fileGone)
        QVERIFY(QFile::remove(filePath(1)));
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy queued(host.table, &QueryTableWidget::signal_queueTrack);
    QSignalSpy shownInTree(host.table, &QueryTableWidget::signal_showTrackInTree);
    // Set for each row though only the remap asks for it, and taken out again before the checks,
    // so that a failed one cannot leave it behind.
    QueryTableWidget::setRemapChooser([](QWidget *, const QString &, const QString &) { return QString(); });
    ModalAnswer answer([](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->button(QMessageBox::No)->click();
        else
            modal->close();
        return false;
    });

    rightClick(host, 0, TrackField::Title, command);
    QueryTableWidget::setRemapChooser({});

    // If no menu had opened, the empty selection checked next would say nothing about the command.
    QVERIFY(menuOpened);
    QVERIFY(host->selection.isEmpty());
    // Each signal must come once for its own command and not at all for the others, so no entry
    // sets off the work of another.
    QCOMPARE(queued.size(), command == QueryTableWidget::QueueCommand ? 1 : 0);
    QCOMPARE(shownInTree.size(), command == QueryTableWidget::ShowInFilesystemCommand ? 1 : 0);
    if (!shownInTree.isEmpty())
        QCOMPARE(shownInTree.first().first().toInt(), 1);
}

// The slots defined below are run as well, since they are declared in the class; their place in
// the file does not matter.
QTEST_MAIN(TestQueryContextMenu)
#include "tst_querycontextmenu.moc"

// "Search Similar" on track 1: the dialog's text, edited or not, searches the
// clicked column, the clicked track left out. "cancel" closes the dialog.
void TestQueryContextMenu::searchSimilar_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("found");

    // Empty text in "typed" leaves the dialog's proposal as it is. Tracks 2 and 3 have the same
    // artist as track 1; track 5, just "Doors", lacks the other words.
    QTest::newRow("artist as it is") << int(TrackField::Artist) << QString()
                                     << "Search similar artist like \"3 doors down\"" << QList<int>{2, 3};
    // The search name shows the text in lower case and without the outer blanks. The bar accepts
    // either word: track 4 has the first and track 2 the second, while track 1 is left out as the
    // clicked one.
    QTest::newRow("title, either term") << int(TrackField::Title) << " KRYPTONITE | Loser "
                                        << "Search similar title like \"kryptonite | loser\"" << QList<int>{2, 4};
    // The plus asks for both terms in any order: track 3 has "live %3", track 4 only "live".
    QTest::newRow("comment, both terms") << int(TrackField::Comment) << "live+%3"
                                         << "Search similar comment like \"live+%3\"" << QList<int>{3};
    QTest::newRow("performer") << int(TrackField::Performer) << QString()
                               << "Search similar performer like \"orquesta típica\"" << QList<int>{4};
    QTest::newRow("cancel") << int(TrackField::Artist) << "cancel" << QString() << QList<int>{};
    // Nothing is left to search for in "?!", so the dialog's search button leads to no search,
    // just like Cancel. The empty name is what tells the test so.
    QTest::newRow("no word") << int(TrackField::Artist) << "?!" << QString() << QList<int>{};
}

void TestQueryContextMenu::searchSimilar()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QList<int>, found);
    // The search needs no right to edit: its entry is offered on a locked list too.
    editEnabled = false;
    const QVariantList tracks[] = {
        {"title", "Kryptonite", "artist", "3 Doors Down", "comment", "%3 live", "performer", "Orquesta Típica"},
        {"title", "Loser", "artist", "3 Doors Down", "comment", "studio", "performer", "Other"},
        {"title", "Live", "artist", "3 Doors Down", "comment", "live %3", "performer", "Other"},
        {"title", "Kryptonite", "artist", "Cover Band", "comment", "live", "performer", "orquesta típica"},
        {"title", "Else", "artist", "Doors", "comment", "", "performer", ""},
    };
    for (int id = 1; id <= 5; ++id) {
        QFile file(filePath(id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Puts the id and the path in front of the track's own pairs of column and value; entry 0
        // of the array becomes track 1, the one clicked.
        addTrack(QVariantList{"id", id, "filepath", filePath(id)} + tracks[id - 1]);
    }
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy searches(host.table, &QueryTableWidget::signal_openSearch);
    QString dialogTitle;
    QString offeredText;
    ModalAnswer answer([&](QWidget *modal) {
        auto *dialog = qobject_cast<SearchSimilar *>(modal);
        if (!dialog)
            return false;
        dialogTitle = dialog->windowTitle();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("leSearchText"));
        // Read before any text is typed, as it is compared with the clicked cell later on.
        offeredText = edit->text();
        if (typed == QLatin1String("cancel")) {
            dialog->findChild<QPushButton *>(QStringLiteral("pbCancel"))->click();
            return true;
        }
        if (!typed.isEmpty())
            edit->setText(typed);
        dialog->findChild<QPushButton *>(QStringLiteral("pbSearch"))->click();
        return true;
    });
    rightClick(host, 0, column, QueryTableWidget::SearchSimilarCommand);

    QCOMPARE(offeredText, cellText(host.table, 0, column));
    QCOMPARE(dialogTitle, QStringLiteral("Search for similar ") + QueryTableWidget::similarColumnLabel(column));
    QCOMPARE(searches.size(), name.isEmpty() ? 0 : 1);
    // Without a search there is no signal to look into, and searches[0] would be out of range.
    if (name.isEmpty())
        return;
    QCOMPARE(searches[0][0].toString(), name);
    QCOMPARE(searches[0][2].toInt(), 1005);
    // Runs the SQL handed over by the signal in a second table. The test thus judges which tracks
    // are found, and in what order, not how the statement is worded.
    QueryTableHost result;
    QVERIFY(result->setQuery(searches[0][1].toString(), 1005, -1));
    QList<int> ids;
    for (int row = 0; row < result->totalRows; ++row)
        ids << result->trackIdAtRow(row);
    QCOMPARE(ids, found);
}
