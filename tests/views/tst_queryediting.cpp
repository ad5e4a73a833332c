/*
 * Drives a track list with mouse and key events and compares what an edit leaves in the library,
 * in the MP3 tag and in the shown cells. A test copies MP3s into the fresh library that init
 * opened, shows them in a QueryTableHost, edits a cell, lets the event loop run through settle and
 * then reads the results back by SQL and from the file. Text cells open an editor of their own,
 * while the genre box and the gain box are shared by the lists, so a click on another cell ends
 * the edit in the box that was open.
 */
#include "audiofixtures.h"
#include "querytablehost.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/tags/genrecombobox.h"
#include "library/tags/id3access.h"
#include "library/trackcolumntable.h"
#include "player/ntablewidget.h"
#include "views/nspinbox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace QueryTableTesting;

// Edits in a track list reach the library, the file's tag and the player's
// rows of the track, and nothing else.
class TestQueryEditing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textEdits_data();
    void textEdits();
    void editOpenDuringFillKeepsItsTrack();
    void genreChoices_data();
    void genreChoices();
    void genreInGenreViewStaysWithItsTrack();
    void gainSteps();
    void gainCommittedOnReturnAndBeforeFill();
    void starClicks_data();
    void starClicks();
    void duplicateBit();
    void nothingWrittenOutsideEditMode();
    void editorOfDeletedTrackWritesNothing();
    void fileGoneOrReadOnly();
    void editorsOutliveAClosedList();

private:
    // Tracks 1..count on copies of an MP3, all of genre "Swing".
    void addMp3Tracks(int count);
    QString mp3Path(int id) const;

    // Made anew for each test run and dropped in cleanup. The lists are locals of the test
    // functions, so they are gone before the library is.
    std::unique_ptr<TestLibrary> library;
};

namespace {

// In viewport coordinates, which is why the mouse events go to the viewport and not to the table.
// `row` counts the rows now filled, not track ids: once a list is paged by 15, row 0 holds track
// 16.
QPoint cellCentre(QueryTableWidget *table, int row, int column)
{
    return table->visualItemRect(table->item(row, column)).center();
}

// In edit mode this does two jobs: it ends an edit left open in a genre or gain box and acts on
// the cell it hits. Tests use it on a neighbouring cell to commit a value without pressing Return.
void click(QueryTableWidget *table, int row, int column)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, row, column));
}

// A closed editor lingers until the event loop deletes it.
QLineEdit *openCellEditor(QueryTableWidget *table)
{
    // The genre box has a line edit too, but it is a child of the table and not of the viewport,
    // so this search doesn't return it.
    const QList<QLineEdit *> editors = table->viewport()->findChildren<QLineEdit *>();
    for (QLineEdit *editor : editors) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Types `text` into the cell's own editor and ends it with Return.
void typeIntoCell(QueryTableWidget *table, int row, int column, const QString &text)
{
    table->setCurrentCell(row, column);
    table->editItem(table->item(row, column));
    QLineEdit *editor = openCellEditor(table);
    // QVERIFY returns from this helper only. The calling test runs on after a failure here, and
    // its own comparisons may then fail as well.
    QVERIFY(editor);
    editor->setText(text);
    // Return makes the item delegate commit the text and close the editor; setText alone writes
    // nothing to the library.
    QTest::keyClick(editor, Qt::Key_Return);
}

// The column name is pasted into the SQL because a placeholder can stand for a value only, not for
// a column. Pass fixed column names here, never typed text; the id is bound.
QVariant libraryValue(int id, const QString &name)
{
    return TestLibrary::scalar(QStringLiteral("SELECT %1 FROM tracks WHERE id=?").arg(name), {id});
}

TrackTags tagsOf(const QString &path)
{
    TrackTags tags;
    // readTags gets its own copy of the path, so the caller's constant string stays untouched.
    QString copy = path;
    Id3Access::readTags(copy, tags);
    return tags;
}

// A file that can't be opened gives an empty array, which never equals a real SHA-1 digest of 20
// bytes.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// As the main window does after every change: the views fill again.
void refreshOnChange(QueryTableHost &host)
{
    // The table is the context object, so the connection ends with it. Emitter and receiver live
    // in one thread, so the refill runs inside the emit, while the code that made the change is
    // still on the stack; the tests using this check that an edit survives that. The query has to
    // run again before the rows are filled, or the fill would show the old result.
    QObject::connect(host.table, &QueryTableWidget::signal_dataInDBchanged, host.table, [table = host.table] {
        table->requery(true, true);
        table->fillVisibleRows(-1);
    });
}

// The second round gives events that were queued during the first one their turn. Call it before
// checking results that may arrive through the event loop.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// QTest calls this before each test function and again before each data row, so a row never sees
// the edits of the row before it. Both globals are set each time, since they would otherwise carry
// over; with writeTagsToDbOnly off, edits go to the files too, which the tag checks need.
void TestQueryEditing::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    editEnabled = true;
    writeTagsToDbOnly = false;
}

void TestQueryEditing::cleanup()
{
    library.reset();
}

// Setup and checks both build the path here, so they can't drift apart. Needs the library from
// init, as the files lie in its folder.
QString TestQueryEditing::mp3Path(int id) const
{
    return library->folder() + QStringLiteral("/track %1.mp3").arg(id);
}

// Library and file disagree on purpose: the rows say "Swing", while the copied tag says "Tango". A
// tag that still reads "Tango" after a test therefore shows that no genre was written to that
// file.
void TestQueryEditing::addMp3Tracks(int count)
{
    const QString source = AudioFixtures::path(QStringLiteral("tango.mp3"));
    for (int id = 1; id <= count; ++id) {
        QVERIFY(QFile::copy(source, mp3Path(id)));
        // QFile::copy takes over the permissions of the source, so a write-protected fixture would
        // give copies whose tags can't be written.
        QFile::setPermissions(mp3Path(id), QFile::ReadOwner | QFile::WriteOwner);
        addTrack({"id", id, "title", QStringLiteral("Title %1").arg(id), "genre", "Swing", "filepath", mp3Path(id),
                  "playcount", 0, "replaygain", 0, "rating", 0, "flags", 0, "year", 1935});
    }
    // The genre list has to be read after the rows are added, or "Swing" would not be a known
    // genre.
    library->library().loadGenres();
}

void TestQueryEditing::textEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");

    // The quotes and the semicolon would break or cut short a statement with the text pasted into
    // it. The row passes only if the text is stored letter for letter.
    const QString quotes = QStringLiteral("It's \"x\"; DROP TABLE tracks; --");
    const QString umlauts = QStringLiteral("Año Ñandú – Größe 東京");
    const QString longText(10000, u'z');
    QTest::newRow("title with quotes") << int(TrackField::Title) << quotes << QVariant(quotes);
    QTest::newRow("title non-ASCII") << int(TrackField::Title) << umlauts << QVariant(umlauts);
    QTest::newRow("title of 10,000 letters") << int(TrackField::Title) << longText << QVariant(longText);
    QTest::newRow("artist") << int(TrackField::Artist) << umlauts << QVariant(umlauts);
    QTest::newRow("album") << int(TrackField::Album) << quotes << QVariant(quotes);
    QTest::newRow("comment") << int(TrackField::Comment) << "late tanda" << QVariant("late tanda");
    QTest::newRow("composer") << int(TrackField::Composer) << "Troilo" << QVariant("Troilo");
    QTest::newRow("performer") << int(TrackField::Performer) << "Canaro" << QVariant("Canaro");
    // The expected value is a number here, not text: the typed "1941" must arrive as 1941.
    QTest::newRow("year") << int(TrackField::Year) << "1941" << QVariant(1941);
    // Input that is no valid year leaves the 1935 set by addMp3Tracks, and so does 99999 in the
    // next row.
    QTest::newRow("year abc") << int(TrackField::Year) << "abc" << QVariant(1935);
    QTest::newRow("year 99999") << int(TrackField::Year) << "99999" << QVariant(1935);
}

// The library, the tag read back from the file and the queue's rows.
void TestQueryEditing::textEdits()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    addMp3Tracks(2);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setEditable(true);
    NTableWidget queue;
    TrackItem queued;
    queued.title = QStringLiteral("Title 2");
    queued.filePath = mp3Path(2);
    queued.trackId = 2;
    queue.appendTrack(queued);
    // This signal is the queue's only link to the list, so a changed title in its row proves that
    // the edit was announced with the right track.
    QObject::connect(host.table, &QueryTableWidget::signal_trackEdited, &queue, &NTableWidget::updateTrackRows);
    // The part of the checksum before the first semicolon. It must stay the same although track 2
    // is edited, which shows that the edit didn't spill over.
    const QString other = tracksChecksum().section(QLatin1Char(';'), 0, 0);

    typeIntoCell(host.table, 1, column, typed);
    settle();

    // `column` is both the table's column and the index into TrackColumnTable, which supplies the
    // SQL name for the check.
    const QString name = QLatin1String(TrackColumnTable[size_t(column)].name);
    QCOMPARE(libraryValue(2, name), stored);
    // SQLite can keep text in a number column, so a year stored as "abc" would go unnoticed
    // without a look at the type. It is checked for every data row, as no edit may change it.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT typeof(year) FROM tracks WHERE id=2")).toString(),
             QStringLiteral("integer"));
    QCOMPARE(tracksChecksum().section(QLatin1Char(';'), 0, 0), other);
    const TrackTags tags = tagsOf(mp3Path(2));
    if (column == TrackField::Title) {
        QCOMPARE(tags.title, typed);
        QCOMPARE(queue.item(0, NTableWidget::TitleColumn)->text(), typed);
    } else if (column == TrackField::Artist) {
        QCOMPARE(tags.artist, typed);
    } else if (column == TrackField::Album) {
        QCOMPARE(tags.album, typed);
    } else if (column == TrackField::Comment) {
        QCOMPARE(tags.comment, typed);
    } else if (column == TrackField::Composer) {
        QCOMPARE(tags.composer, typed);
    } else if (column == TrackField::Performer) {
        QCOMPARE(tags.performer, typed);
    } else if (column == TrackField::Year) {
        // Compared with the stored year and not the typed one: for "abc" and "99999" the tag must
        // hold 1935 as well.
        QCOMPARE(int(tags.year), stored.toInt());
    }
}

// A refill (paging, the refresh after a played track) while the cell's own
// editor is open: the text goes to the track it was typed for.
void TestQueryEditing::editOpenDuringFillKeepsItsTrack()
{
    addMp3Tracks(3);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setEditable(true);
    host->setCurrentCell(0, TrackField::Title);
    host->editItem(host->item(0, TrackField::Title));
    QLineEdit *editor = openCellEditor(host.table);
    QVERIFY(editor);
    editor->setText(QStringLiteral("Typed"));
    // Changes the result without moving track 1 from row 0, so the refill has a real difference to
    // show while the editor is open. Return is never pressed in this test; the typed text has to
    // survive the refill by itself.
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=3"));
    host->requery(true, true);
    host->fillVisibleRows(-1);
    settle();
    QCOMPARE(libraryValue(1, QStringLiteral("title")).toString(), QStringLiteral("Typed"));
    QCOMPARE(libraryValue(2, QStringLiteral("title")).toString(), QStringLiteral("Title 2"));
    QCOMPARE(cellText(host.table, 0, TrackField::Title), QStringLiteral("Typed"));
}

void TestQueryEditing::genreChoices_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("reloaded");

    QTest::newRow("known genre") << "Tango" << "Tango" << false;
    // "NOT SET" is a label, not a genre: the library and the tag both get an empty string.
    QTest::newRow("NOT SET") << "NOT SET" << "" << true;
    // Blanks and tabs at the end are cut before the lookup, so this counts as the known genre
    // "Tango" and not as a new one.
    QTest::newRow("trailing blanks") << "Tango  \t" << "Tango" << false;
    QTest::newRow("new genre") << "Vals \"criollo\"" << "Vals \"criollo\"" << true;
}

// Return in the genre box commits; the navigator moves a count for a known
// genre, and the library's genre list is read again for a new one.
void TestQueryEditing::genreChoices()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, reloaded);
    addMp3Tracks(2);
    // Makes "Tango" a known genre. The path needs no file behind it, because the query below shows
    // "Swing" only and this track is never edited.
    addTrack({"id", 9, "genre", "Tango", "filepath", "/m/9.mp3"});
    library->library().loadGenres();
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql() + QStringLiteral(" WHERE genre='Swing'"), 1006, -1));
    host->setEditable(true);
    QSignalSpy moved(host.table, &QueryTableWidget::signal_genreCountMoved);
    // Both spies start after loadGenres, so signals from the setup are not counted.
    QSignalSpy listReloaded(&library->library(), &DbAccess::signal_dbchanged);

    click(host.table, 0, TrackField::Genre);
    GenreComboBox *editor = QueryTableWidget::genreEditor();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->parentWidget(), host.table);
    editor->lineEdit()->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->isVisible());
    settle();

    QCOMPARE(libraryValue(1, QStringLiteral("genre")).toString(), stored);
    QCOMPARE(libraryValue(2, QStringLiteral("genre")).toString(), QStringLiteral("Swing"));
    QCOMPARE(tagsOf(mp3Path(1)).genre, stored);
    // The two ways exclude each other: a known genre gives one move, from "Swing" to the stored
    // genre, and no reload; otherwise there is a reload and no move.
    QCOMPARE(moved.size(), reloaded ? 0 : 1);
    if (!reloaded)
        QCOMPARE(moved.first(), (QVariantList{QStringLiteral("Swing"), stored}));
    QCOMPARE(listReloaded.size() > 0, reloaded);
}

// The genre view "Swing" fills again after the edit, and the edited track
// leaves it; the next track must keep its genre.
void TestQueryEditing::genreInGenreViewStaysWithItsTrack()
{
    addMp3Tracks(3);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql() + QStringLiteral(" WHERE genre='Swing'"), 1004, -1));
    host->setEditable(true);
    refreshOnChange(host);

    click(host.table, 0, TrackField::Genre);
    QueryTableWidget::genreEditor()->lineEdit()->setText(QStringLiteral("Waltz"));
    // One click does two things: it commits "Waltz" for track 1 and opens the box for track 2. The
    // commit refills the list, track 1 drops out, and track 2 moves from row 1 to row 0 under the
    // open box.
    click(host.table, 1, TrackField::Genre);
    settle();
    QCOMPARE(host->totalRows, 2);
    // The editor stays over the track it was opened for, now one row up.
    QCOMPARE(cellText(host.table, 0, TrackField::Id), QStringLiteral("2"));
    QVERIFY(QueryTableWidget::genreEditor()->isVisible());
    // The box is a child of the table while the cell's rectangle is in viewport coordinates, so
    // the cell has to be mapped before the two can be compared.
    QCOMPARE(QueryTableWidget::genreEditor()->geometry().top(),
             host->viewport()->mapTo(host.table, host->visualItemRect(host->item(0, TrackField::Genre)).topLeft()).y());
    // Ends the edit of track 2 with its genre unchanged. A box that went by row number instead of
    // track would hit the wrong track here.
    click(host.table, 1, TrackField::Title);
    settle();

    QCOMPARE(libraryValue(1, QStringLiteral("genre")).toString(), QStringLiteral("Waltz"));
    QCOMPARE(libraryValue(2, QStringLiteral("genre")).toString(), QStringLiteral("Swing"));
    QCOMPARE(libraryValue(3, QStringLiteral("genre")).toString(), QStringLiteral("Swing"));
    QCOMPARE(tagsOf(mp3Path(1)).genre, QStringLiteral("Waltz"));
    // The library has "Swing" for track 2, so a tag still reading "Tango" shows that closing an
    // unchanged box wrote nothing to the file.
    QCOMPARE(tagsOf(mp3Path(2)).genre, QStringLiteral("Tango"));
}

void TestQueryEditing::gainSteps()
{
    addMp3Tracks(1);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setEditable(true);
    click(host.table, 0, TrackField::ReplayGain);
    NSpinBox *editor = QueryTableWidget::gainEditor();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->row, 0);
    QList<int> values{editor->value()};
    editor->setValue(editor->minimum());
    values = {editor->value()};
    // Walks from the lowest value to the highest by single steps: -12 and six steps of 3 end at 6.
    // The loop ends only because every step raises the value.
    while (editor->value() < editor->maximum()) {
        editor->stepBy(1);
        values << editor->value();
    }
    QCOMPARE(values, (QList<int>{-12, -9, -6, -3, 0, 3, 6}));
    QCOMPARE(editor->suffix(), QStringLiteral("dB"));
    editor->setValue(-6);
    // No Return here: leaving the cell is enough to take the value. The refresh isn't connected in
    // this test, so the list itself has to update the cell to "-6dB".
    click(host.table, 0, TrackField::Title);
    settle();
    QCOMPARE(libraryValue(1, QStringLiteral("replaygain")).toInt(), -6);
    QCOMPARE(cellText(host.table, 0, TrackField::ReplayGain), QStringLiteral("-6dB"));
    QVERIFY(!editor->isVisible());
}

// Return closes the gain box and the value is taken; a value left in an
// open box is taken before the list fills again.
void TestQueryEditing::gainCommittedOnReturnAndBeforeFill()
{
    addMp3Tracks(30);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setEditable(true);
    refreshOnChange(host);

    click(host.table, 0, TrackField::ReplayGain);
    NSpinBox *editor = QueryTableWidget::gainEditor();
    editor->setValue(-6);
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->isVisible());
    settle();
    // Fills again after Return has closed the box, to show that the closed box doesn't write a
    // second time or put back an old value.
    host->requery(true, true);
    host->fillVisibleRows(-1);
    QCOMPARE(libraryValue(1, QStringLiteral("replaygain")).toInt(), -6);
    QCOMPARE(cellText(host.table, 0, TrackField::ReplayGain), QStringLiteral("-6dB"));

    click(host.table, 2, TrackField::ReplayGain);
    editor->setValue(3);
    // Pages the list by 15 with the box still open on track 3. The 3 must be stored before the
    // rows change, as row 2 belongs to another track afterwards.
    host.bar->setValue(15);
    settle();
    QCOMPARE(libraryValue(3, QStringLiteral("replaygain")).toInt(), 3);
    QCOMPARE(libraryValue(1, QStringLiteral("replaygain")).toInt(), -6);
    // Paged away from its track, the box has closed.
    QVERIFY(!editor->isVisible());

    // After paging by 15, row 0 holds track 16. The genre is left in the open box, and the requery
    // alone has to commit it.
    click(host.table, 0, TrackField::Genre);
    QueryTableWidget::genreEditor()->lineEdit()->setText(QStringLiteral("Tango"));
    host->requery(true, true);
    host->fillVisibleRows(-1);
    settle();
    QCOMPARE(libraryValue(16, QStringLiteral("genre")).toString(), QStringLiteral("Tango"));
}

void TestQueryEditing::starClicks_data()
{
    // `stored` is the rating before the click, `star` the clicked star counted from 0, `rating`
    // the value expected afterwards. One to five stars are written as 1, 64, 128, 204 and 255.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("star");
    QTest::addColumn<int>("rating");

    // A click on the last lit star takes that star away: three stars (128) become two (64), and
    // one star (1) becomes none (0). Any other star sets the rating to that star.
    QTest::newRow("3 stars, third") << 128 << 2 << 64;
    QTest::newRow("3 stars, fifth") << 128 << 4 << 255;
    QTest::newRow("3 stars, first") << 128 << 0 << 1;
    QTest::newRow("none, first") << 0 << 0 << 1;
    QTest::newRow("none, fourth") << 0 << 3 << 204;
    QTest::newRow("one star, first") << 1 << 0 << 0;
    QTest::newRow("5 stars, fifth") << 255 << 4 << 204;
    // Another tagger's 100 shows two stars: the third star raises it.
    QTest::newRow("100, third") << 100 << 2 << 128;
    // Two stars are lit for 100, so the second is the last lit one and the click leaves one star,
    // stored as 1.
    QTest::newRow("100, second") << 100 << 1 << 1;
    QTest::newRow("off the scale") << 300 << 2 << 128;
}

void TestQueryEditing::starClicks()
{
    QFETCH(int, stored);
    QFETCH(int, star);
    QFETCH(int, rating);
    addMp3Tracks(1);
    TestLibrary::run(QStringLiteral("UPDATE tracks SET rating=?"), {stored});
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setEditable(true);
    const int left = host->columnViewportPosition(TrackField::Rating);
    const int width = host->columnWidth(TrackField::Rating);
    // The middle of the clicked star's fifth of the cell: with a width of 100, star 2 is hit at 40
    // + 10 = 50 from the left edge.
    const QPoint at(left + star * width / 5 + width / 10, cellCentre(host.table, 0, TrackField::Rating).y());
    QTest::mouseClick(host->viewport(), Qt::LeftButton, {}, at);
    settle();
    QCOMPARE(libraryValue(1, QStringLiteral("rating")).toInt(), rating);
    QCOMPARE(int(tagsOf(mp3Path(1)).rating), rating);
    // The cell keeps the number behind the stars in UserRole. It must match the library without a
    // refill from the test.
    QCOMPARE(host->item(0, TrackField::Rating)->data(Qt::UserRole).toInt(), rating);
}

void TestQueryEditing::duplicateBit()
{
    addMp3Tracks(1);
    // 6 is binary 110, so the lowest bit is clear and two others are set. The clicks must turn it
    // into 7 and back to 6, flipping the lowest bit and leaving the others alone.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET flags=6"));
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setEditable(true);
    const QByteArray tag = fileHash(mp3Path(1));
    click(host.table, 0, TrackField::Flags);
    QCOMPARE(libraryValue(1, QStringLiteral("flags")).toInt(), 7);
    click(host.table, 0, TrackField::Flags);
    QCOMPARE(libraryValue(1, QStringLiteral("flags")).toInt(), 6);
    // The bit lives in the library only: after two clicks the file is still the same byte for
    // byte.
    QCOMPARE(fileHash(mp3Path(1)), tag);
}

// Presses and double clicks on every kind of cell, Return on the cells,
// keys in the open editors: neither the library nor the file changes.
void TestQueryEditing::nothingWrittenOutsideEditMode()
{
    addMp3Tracks(2);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    // The global editEnabled is still on from init, so it is the list's own setting that has to
    // hold back the edits.
    host->setEditable(false);
    const QString before = tracksChecksum();
    const QByteArray file = fileHash(mp3Path(1));
    QSignalSpy preListen(host.table, &QueryTableWidget::signal_showAndPlay);
    for (int column : {2, 5, 6, 10, 15, 16}) {
        click(host.table, 0, column);
        QTest::keyClick(host->viewport(), Qt::Key_Up);
        QTest::keyClick(host->viewport(), Qt::Key_F2);
        QTest::keyClick(host->viewport(), Qt::Key_Return);
    }
    QVERIFY(!QueryTableWidget::genreEditor()->isVisible());
    QVERIFY(!QueryTableWidget::gainEditor()->isVisible());
    QTest::mouseDClick(host->viewport(), Qt::LeftButton, {}, cellCentre(host.table, 1, TrackField::Title));
    settle();
    QCOMPARE(tracksChecksum(), before);
    QCOMPARE(fileHash(mp3Path(1)), file);
    // One signal in all, from the double click: the single clicks and the Return keys before it
    // must not start playback.
    QCOMPARE(preListen.size(), 1);
}

void TestQueryEditing::editorOfDeletedTrackWritesNothing()
{
    addMp3Tracks(3);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setEditable(true);
    click(host.table, 0, TrackField::Genre);
    // Deleted behind the list's back: row 0 still shows track 1 and the genre box is still open
    // for it. The click on row 1 then ends an edit whose track no longer exists.
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=1"));
    QueryTableWidget::genreEditor()->lineEdit()->setText(QStringLiteral("Waltz"));
    click(host.table, 1, TrackField::Title);
    click(host.table, 1, TrackField::ReplayGain);
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=2"));
    // Taken after both deletions, so only track 3 is left in it. The gain set below may neither
    // change that track nor bring a deleted one back.
    const QString withoutTwo = tracksChecksum();
    QueryTableWidget::gainEditor()->setValue(-3);
    host->requery(true, true);
    host->fillVisibleRows(-1);
    settle();
    QCOMPARE(tracksChecksum(), withoutTwo);
    // The MP3 files outlive their library rows, so a tag write for a deleted track would show
    // here.
    QCOMPARE(tagsOf(mp3Path(1)).genre, QStringLiteral("Tango"));
    QCOMPARE(tagsOf(mp3Path(2)).genre, QStringLiteral("Tango"));
}

// The library takes the edit when the file is gone or cannot be written.
void TestQueryEditing::fileGoneOrReadOnly()
{
    addMp3Tracks(2);
    QVERIFY(QFile::remove(mp3Path(1)));
    // Track 1 stands for the missing file and track 2 for the write-protected one; the same kind
    // of edit is made on both.
    QFile::setPermissions(mp3Path(2), QFile::ReadOwner);
    QueryTableHost host(10);
    QVERIFY(host->setQuery(allTracksSql(), 1006, -1));
    host->setEditable(true);
    typeIntoCell(host.table, 0, TrackField::Title, QStringLiteral("Gone"));
    typeIntoCell(host.table, 1, TrackField::Title, QStringLiteral("Locked"));
    settle();
    QCOMPARE(libraryValue(1, QStringLiteral("title")).toString(), QStringLiteral("Gone"));
    QCOMPARE(libraryValue(2, QStringLiteral("title")).toString(), QStringLiteral("Locked"));
    // The failed tag write must not leave a new file under the old path.
    QVERIFY(!QFile::exists(mp3Path(1)));
}

// An extra collection view closed while the genre box stood in it: the
// boxes live on in another list and the next edit works.
void TestQueryEditing::editorsOutliveAClosedList()
{
    addMp3Tracks(2);
    QueryTableHost stays(10);
    QVERIFY(stays->setQuery(allTracksSql(), 1006, -1));
    stays->setEditable(true);
    {
        auto closed = std::make_unique<QueryTableHost>(10, QStringLiteral("xcoll1"));
        QVERIFY((*closed)->setQuery(allTracksSql(), 1006, -1));
        (*closed)->setEditable(true);
        // Moves both shared boxes into the list that is about to close. Qt deletes a widget's
        // children along with it, so the boxes must be moved out before the table goes.
        click(closed->table, 0, TrackField::Genre);
        click(closed->table, 0, TrackField::ReplayGain);
        QCOMPARE(QueryTableWidget::gainEditor()->parentWidget(), closed->table);
    }
    QVERIFY(QueryTableWidget::genreEditor());
    QVERIFY(QueryTableWidget::gainEditor());
    // Uses both boxes again, as a pointer that isn't null doesn't prove that the widget still
    // lives. Each click commits the box before it: the gain click takes "Waltz", the title click
    // takes -3.
    click(stays.table, 1, TrackField::Genre);
    QueryTableWidget::genreEditor()->lineEdit()->setText(QStringLiteral("Waltz"));
    click(stays.table, 1, TrackField::ReplayGain);
    QueryTableWidget::gainEditor()->setValue(-3);
    click(stays.table, 1, TrackField::Title);
    settle();
    QCOMPARE(libraryValue(2, QStringLiteral("genre")).toString(), QStringLiteral("Waltz"));
    QCOMPARE(libraryValue(2, QStringLiteral("replaygain")).toInt(), -3);
}

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included below the class.
QTEST_MAIN(TestQueryEditing)
#include "tst_queryediting.moc"
