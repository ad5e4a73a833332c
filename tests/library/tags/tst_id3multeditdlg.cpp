// The tag editor for several tracks: what it shows, what Apply writes into
// the files and the library for each way of ticking, the star clicks, the
// keys it swallows, and the player's key control given back on every way out.
#include "testlibrary.h"
#include "tagtestfiles.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "frame/qnsettings.h"
#include "frame/trackrecord.h"
#include "library/dbaccess.h"
#include "library/tags/genrecombobox.h"
#include "library/tags/id3multeditdlg.h"
#include "library/tags/tagfilerewrite.h"
#include "library/tags/updatetagthread.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace TagTestFiles;

// A test usually runs through the helpers in one order: addTrack makes a file and its library row,
// recordsOf reads the rows into the list the dialog works on, tick and apply click its controls,
// and row and tagsOf read back what the library and the file hold afterwards. The list is handed
// over by pointer and has to outlive the dialog.
class TestId3MultEditDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void starClicks_data();
    void starClicks();
    void starClicksOnTheLabel();
    void oneTrackShown();
    void genreForThreeTracks();
    void typedValues_data();
    void typedValues();
    void nothingTickedTakesTheFilesValues();
    void databaseOnly();
    void filesNeverWrittenKeepTheLibrarysValues();
    void awkwardFiles();
    void writeFailuresReportedOnce();
    void returnDoesNothing();
    void keyControlGivenBack_data();
    void keyControlGivenBack();
    void emptyListApplies();

private:
    int addTrack(const QString &fixture, const QString &name, const QString &libraryTitle);
    QList<QSqlRecord> recordsOf(const QList<int> &ids) const;
    QSqlRecord row(int id) const;
    void apply(ID3MultEditDlg &dialog);
    void tick(ID3MultEditDlg &dialog, const char *box);
    template <typename Widget>
    Widget *child(ID3MultEditDlg &dialog, const char *name)
    {
        // The callers use the pointer without a check, so the names passed in have to match the
        // object names and widget types in the dialog.
        return dialog.findChild<Widget *>(QLatin1String(name));
    }

    std::unique_ptr<TestLibrary> library;
    // One folder serves all tests of the run, so files of earlier tests are still in it. A test
    // that needs a missing file has to use a name no other test creates.
    QTemporaryDir folder;
    // Set only by the test of write failures; the global updateTagThread then points to it.
    std::unique_ptr<UpdateTagThread> thread;
    QList<bool> keyControl;   // every switch of the player's key control
};

void TestId3MultEditDlg::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // databaseOnly leaves this global switched on, which would keep the later tests from writing
    // their files.
    writeTagsToDbOnly = false;
    ownGenresOnly = false;
    keyControl.clear();
    // Takes the player's place: each switch is noted in keyControl, and the second function
    // answers true every time. The first one captures this, so cleanup has to take it away again.
    KeyControl::setPlayer([this](bool on) { keyControl.append(on); }, [] { return true; });
}

// Runs after failed tests too, so whatever a test installed globally is undone here and not at the
// end of the test.
void TestId3MultEditDlg::cleanup()
{
    KeyControl::setPlayer(nullptr, nullptr);
    TagFileRewrite::faultSeam = nullptr;
    // The global pointer is cleared before the thread is destroyed, so that nothing reaches a
    // deleted thread through it.
    updateTagThread = nullptr;
    thread.reset();
    // Message boxes have no owner in the test that would delete them, and a leftover one would be
    // counted by writeFailuresReportedOnce. topLevelWidgets returns a list of its own, so deleting
    // during the loop does not disturb it.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<FlashMessageBox *>(widget))
            delete widget;
    }
    library.reset();
}

// Returns the id of the new row, or -1 when the fixture cannot be copied. An empty fixture name
// adds the row alone, for a file that is missing or that another row already brought along.
int TestId3MultEditDlg::addTrack(const QString &fixture, const QString &name, const QString &libraryTitle)
{
    const QString path = folder.filePath(name);
    if (!fixture.isEmpty() && !copyFixture(fixture, path))
        return -1;
    // The fixed 'Library ...' texts differ from the tags in the fixtures, so a test can tell
    // whether a value came from the library or from the file.
    QSqlQuery insert = TestLibrary::run(
        QStringLiteral("INSERT INTO tracks (title, artist, album, comment, genre, rating, year, composer, performer, "
                       "filepath, songlen) VALUES (?, 'Library artist', 'Library album', 'Library comment', "
                       "'Library genre', 128, 1950, 'Library composer', 'Library performer', ?, 100)"),
        {libraryTitle, path});
    return insert.lastInsertId().toInt();
}

// Keeps the order of the ids and repeats a record when an id is repeated, which oneTrackShown uses
// to get three records from one row.
QList<QSqlRecord> TestId3MultEditDlg::recordsOf(const QList<int> &ids) const
{
    QList<QSqlRecord> records;
    for (int id : ids)
        records.append(row(id));
    return records;
}

// Reads the row anew on each call, so it shows what Apply stored and not the older records given
// to the dialog.
QSqlRecord TestId3MultEditDlg::row(int id) const
{
    QSqlRecord record;
    TrackRecord::readById(id, record);
    return record;
}

// The tests look at files and rows right after this click, so they rely on Apply having finished
// its work by the time it returns.
void TestId3MultEditDlg::apply(ID3MultEditDlg &dialog)
{
    QTest::mouseClick(child<QPushButton>(dialog, "pbOK"), Qt::LeftButton);
}

// A click toggles, so this ticks a box that was clear and clears one that was ticked.
void TestId3MultEditDlg::tick(ID3MultEditDlg &dialog, const char *box)
{
    QTest::mouseClick(child<QCheckBox>(dialog, box), Qt::LeftButton);
}

// 'current' is the number of stars lit, 'clicked' the star's position counted from 0. One to five
// stars are stored as 1, 64, 128, 204 and 255.
void TestId3MultEditDlg::starClicks_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("rating");
    QTest::newRow("none lit, first star") << 0 << 0 << 1;
    QTest::newRow("none lit, last star") << 0 << 4 << 255;
    // A click on the last lit star takes it away: three lit, position 2, leaves two stars, 64. The
    // next row also gives 64, but by setting the count to the second star.
    QTest::newRow("three lit, third star") << 3 << 2 << 64;
    QTest::newRow("three lit, second star") << 3 << 1 << 64;
    QTest::newRow("three lit, fifth star") << 3 << 4 << 255;
    QTest::newRow("one lit, first star") << 1 << 0 << 0;
    QTest::newRow("five lit, fifth star") << 5 << 4 << 204;
    // A count or position outside the five stars gives 0 instead of a rating at the nearest end.
    QTest::newRow("a count off the scale") << 7 << 2 << 0;
    QTest::newRow("a click beyond the stars") << 2 << 5 << 0;
    // Another tagger's 100 shows two stars: a click on the second takes one.
    QTest::newRow("rating 100, second star") << displayStars(100) << 1 << 1;
    // 230 is shown as five stars, so the click on the fifth takes one away and leaves four, 204.
    QTest::newRow("rating 230, fifth star") << displayStars(230) << 4 << 204;
}

void TestId3MultEditDlg::starClicks()
{
    QFETCH(int, current);
    QFETCH(int, clicked);
    QFETCH(int, rating);
    // The function takes the clicked star first and the lit count second, the reverse of the
    // column order.
    QCOMPARE(ratingFromStarClick(clicked, current), rating);
}

void TestId3MultEditDlg::starClicksOnTheLabel()
{
    QList<QSqlRecord> records;
    ID3MultEditDlg dialog(&records, nullptr);
    dialog.show();
    auto *stars = child<QLabel>(dialog, "labelRating");
    // The label is split into five equal parts and the click goes to the middle of one: with a
    // width of 100, star 2 is clicked at 2 * 20 + 10 = 50.
    const int fifth = stars->width() / 5;
    const auto clickStar = [&](int star) {
        QTest::mouseClick(stars, Qt::LeftButton, {}, QPoint(star * fifth + fifth / 2, stars->height() / 2));
    };
    clickStar(2);
    QCOMPARE(dialog.shownStars, 0);   // not ticked: the stars take no click
    tick(dialog, "cbRating");
    clickStar(0);
    QCOMPARE(dialog.shownStars, 1);
    clickStar(4);
    QCOMPARE(dialog.ratingValue(), 255);
    // 128 lights three stars, so the click on the third is a click on the last lit one and leaves
    // two, 64.
    dialog.showRating(128);
    clickStar(2);
    QCOMPARE(dialog.ratingValue(), 64);
    dialog.showRating(100);   // not on the scale: nothing changes
    QCOMPARE(dialog.shownStars, 2);
}

void TestId3MultEditDlg::oneTrackShown()
{
    // No file is made for this row, so all that the dialog shows must come from the record.
    const int id = addTrack(QString(), QStringLiteral("one.mp3"), QStringLiteral("Milonga de mis amores"));
    TestLibrary::run(QStringLiteral("UPDATE tracks SET genre='Tango', rating=204 WHERE id=?"), {id});
    dbAccess->loadGenres();
    QList<QSqlRecord> records = recordsOf({id});
    ID3MultEditDlg dialog(&records, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit ID3 Tags"));
    QCOMPARE(child<QLineEdit>(dialog, "editTitle")->text(), QStringLiteral("Milonga de mis amores"));
    QCOMPARE(child<QLineEdit>(dialog, "editArtist")->text(), QStringLiteral("Library artist"));
    QCOMPARE(child<QLineEdit>(dialog, "editYear")->text(), QStringLiteral("1950"));
    QCOMPARE(child<QLineEdit>(dialog, "editPerformer")->text(), QStringLiteral("Library performer"));
    QCOMPARE(child<QPlainTextEdit>(dialog, "editComment")->toPlainText(), QStringLiteral("Library comment"));
    QCOMPARE(dialog.genreBox->currentText(), QStringLiteral("Tango"));
    QCOMPARE(dialog.shownStars, 4);
    // The editors show the values but stay disabled until their boxes are ticked.
    for (const char *editor : {"editTitle", "editArtist", "editAlbum", "editYear", "editComposer", "editPerformer"})
        QVERIFY2(!child<QLineEdit>(dialog, editor)->isEnabled(), editor);
    QVERIFY(!dialog.genreBox->isEnabled());
    QVERIFY(!child<QPlainTextEdit>(dialog, "editComment")->isEnabled());
    QVERIFY(dialog.genreBox->geometry().width() >= 181);
    QVERIFY(!dialog.genreBox->closeOnDoubleClick);

    // The title is left empty for several records even though all three are the same track: the
    // number of records decides, not whether their values differ.
    QList<QSqlRecord> three = recordsOf({id, id, id});
    ID3MultEditDlg several(&three, nullptr);
    QCOMPARE(several.windowTitle(), QStringLiteral("Edit Multiple ID3 Tags"));
    QCOMPARE(child<QLineEdit>(several, "editTitle")->text(), QString());
}

void TestId3MultEditDlg::genreForThreeTracks()
{
    // Covers MP3 and FLAC in one run; the first and last are separate copies of the same fixture,
    // so each file has to be written on its own.
    const QList<int> ids = {addTrack(QStringLiteral("tango.mp3"), QStringLiteral("a.mp3"), QStringLiteral("A")),
                            addTrack(QStringLiteral("vals.flac"), QStringLiteral("b.flac"), QStringLiteral("B")),
                            addTrack(QStringLiteral("tango.mp3"), QStringLiteral("c.mp3"), QStringLiteral("C"))};
    QList<QSqlRecord> records = recordsOf(ids);
    ID3MultEditDlg dialog(&records, nullptr);
    dialog.show();
    tick(dialog, "cbGenre");
    QVERIFY(dialog.genreBox->isEnabled());
    dialog.genreBox->selectGenre(QStringLiteral("Swing"));
    apply(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.isHidden());
    for (int id : ids) {
        const QSqlRecord stored = row(id);
        const QString path = stored.value(TrackRecord::FilePath).toString();
        const TrackTags file = tagsOf(path);
        QCOMPARE(file.genre, QStringLiteral("Swing"));
        QCOMPARE(stored.value(TrackRecord::Genre).toString(), QStringLiteral("Swing"));
        // The other columns are what the file holds.
        QCOMPARE(stored.value(TrackRecord::Title).toString(), file.title);
        QCOMPARE(stored.value(TrackRecord::Artist).toString(), file.artist);
        QCOMPARE(stored.value(TrackRecord::Year).toInt(), int(file.year));
        // Without this, an empty title on both sides would pass the comparison above.
        QVERIFY(!file.title.isEmpty());
    }
}

// ' NOT SET' and 'NOT SET' in capitals both mean no genre and are stored as empty, while 'not set'
// is kept as an ordinary genre. Years that are no number, too large or negative become 0.
void TestId3MultEditDlg::typedValues_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("storedGenre");
    QTest::addColumn<int>("storedYear");
    QTest::newRow(" NOT SET, abc") << " NOT SET" << "abc" << "" << 0;
    QTest::newRow("NOT SET, 99999") << "NOT SET" << "99999" << "" << 0;
    QTest::newRow("not set, -1") << "not set" << "-1" << "not set" << 0;
    QTest::newRow("Vals, 1937") << "Vals" << "1937" << "Vals" << 1937;
}

void TestId3MultEditDlg::typedValues()
{
    QFETCH(QString, genre);
    QFETCH(QString, year);
    QFETCH(QString, storedGenre);
    QFETCH(int, storedYear);
    const int id = addTrack(QStringLiteral("tango.mp3"), QStringLiteral("typed.mp3"), QStringLiteral("T"));
    QList<QSqlRecord> records = recordsOf({id});
    ID3MultEditDlg dialog(&records, nullptr);
    dialog.show();
    tick(dialog, "cbGenre");
    tick(dialog, "cbYear");
    // The text is typed without Return and without choosing an entry, so Apply has to take the
    // genre from the edit field and not from the list.
    dialog.genreBox->lineEdit()->setText(genre);
    child<QLineEdit>(dialog, "editYear")->setText(year);
    apply(dialog);
    const QSqlRecord stored = row(id);
    QCOMPARE(stored.value(TrackRecord::Genre).toString(), storedGenre);
    QCOMPARE(stored.value(TrackRecord::Year).toInt(), storedYear);
    const TrackTags file = tagsOf(stored.value(TrackRecord::FilePath).toString());
    QCOMPARE(file.genre, storedGenre);
    // The file is expected to carry a year from 1900 on; for the rows that store 0 it must read as
    // 0, too.
    QCOMPARE(int(file.year), storedYear >= 1900 ? storedYear : 0);
}

// Applying with no box ticked still changes the library: the row takes over the file's tags, so
// 'Library title' gives way to the title of the fixture.
void TestId3MultEditDlg::nothingTickedTakesTheFilesValues()
{
    const int id = addTrack(QStringLiteral("tango.mp3"), QStringLiteral("plain.mp3"), QStringLiteral("Library title"));
    QList<QSqlRecord> records = recordsOf({id});
    ID3MultEditDlg dialog(&records, nullptr);
    apply(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QSqlRecord stored = row(id);
    const TrackTags file = tagsOf(stored.value(TrackRecord::FilePath).toString());
    QCOMPARE(stored.value(TrackRecord::Title).toString(), AudioFixtures::byName(QStringLiteral("tango.mp3")).title);
    QCOMPARE(file.title, AudioFixtures::byName(QStringLiteral("tango.mp3")).title);
    QCOMPARE(stored.value(TrackRecord::Genre).toString(), file.genre);
}

// The files stay as they were; the library takes the ticked fields and keeps
// its own values in the rest, also where they differ from the file.
void TestId3MultEditDlg::databaseOnly()
{
    const int id = addTrack(QStringLiteral("tango.mp3"), QStringLiteral("dbonly.mp3"), QStringLiteral("Set in the library"));
    const QString path = row(id).value(TrackRecord::FilePath).toString();
    // The whole file is compared, not just its tags, so even a rewrite that kept the same values
    // in another layout would show.
    const QByteArray before = bytesOf(path);
    QList<QSqlRecord> records = recordsOf({id});
    {
        ID3MultEditDlg dialog(&records, nullptr);
        dialog.show();
        QVERIFY(!child<QCheckBox>(dialog, "cbDbOnly")->isChecked());
        tick(dialog, "cbDbOnly");
        tick(dialog, "cbArtist");
        child<QLineEdit>(dialog, "editArtist")->setText(QStringLiteral("Osvaldo Pugliese"));
        apply(dialog);
    }
    QCOMPARE(bytesOf(path), before);
    const QSqlRecord stored = row(id);
    QCOMPARE(stored.value(TrackRecord::Artist).toString(), QStringLiteral("Osvaldo Pugliese"));
    // With the database-only box clear, this title would have been replaced by the file's, as in
    // nothingTickedTakesTheFilesValues.
    QCOMPARE(stored.value(TrackRecord::Title).toString(), QStringLiteral("Set in the library"));
    QCOMPARE(stored.value(TrackRecord::Composer).toString(), QStringLiteral("Library composer"));
    // The choice outlasts the dialog in the global and in the settings, so a new dialog opens with
    // the box ticked.
    QVERIFY(writeTagsToDbOnly);
    QCOMPARE(appSettings->value(QStringLiteral("main/writeID3InDBOnly")).toBool(), true);
    ID3MultEditDlg again(&records, nullptr);
    QVERIFY(child<QCheckBox>(again, "cbDbOnly")->isChecked());
}

void TestId3MultEditDlg::filesNeverWrittenKeepTheLibrarysValues()
{
    // A WAV file, an Ogg file and a FLAC file under the ending .fla. Apply leaves all three alone
    // and handles their rows as in databaseOnly, although that box is not ticked.
    const QList<int> ids = {
        addTrack(QStringLiteral("cortina.wav"), QStringLiteral("cortina.wav"), QStringLiteral("Cortina 1")),
        addTrack(QStringLiteral("milonga.ogg"), QStringLiteral("milonga.ogg"), QStringLiteral("Edited title")),
        addTrack(QStringLiteral("vals.flac"), QStringLiteral("vals.fla"), QStringLiteral("Fla title"))};
    QList<QByteArray> before;
    for (int id : ids)
        before.append(bytesOf(row(id).value(TrackRecord::FilePath).toString()));
    QList<QSqlRecord> records = recordsOf(ids);
    ID3MultEditDlg dialog(&records, nullptr);
    dialog.show();
    tick(dialog, "cbComposer");
    child<QLineEdit>(dialog, "editComposer")->setText(QStringLiteral("Francisco Canaro"));
    apply(dialog);
    for (int index = 0; index < ids.size(); ++index) {
        const QSqlRecord stored = row(ids[index]);
        QCOMPARE(bytesOf(stored.value(TrackRecord::FilePath).toString()), before[index]);
        QCOMPARE(stored.value(TrackRecord::Composer).toString(), QStringLiteral("Francisco Canaro"));
        // Compared with the records read before Apply: 'Edited title' has to stay and not be
        // replaced by what the Ogg file says.
        QCOMPARE(stored.value(TrackRecord::Title).toString(), records[index].value(TrackRecord::Title).toString());
        QCOMPARE(stored.value(TrackRecord::Year).toInt(), 1950);
    }
}

// Missing, damaged, two records of one file, odd names, a long comment.
void TestId3MultEditDlg::awkwardFiles()
{
    const QString odd = QStringLiteral("Canción \"en vivo\" 'x'.mp3");
    const int missing = addTrack(QString(), QStringLiteral("gone.mp3"), QStringLiteral("Gone"));
    const int damaged = addTrack(QString(), QStringLiteral("x.mp3"), QStringLiteral("Damaged"));
    // Put in place by hand under the name the row above already holds. QFile::copy does not
    // overwrite, so no earlier test may leave an x.mp3 in the folder.
    QVERIFY(QFile::copy(AudioFixtures::path(AudioFixtures::damagedMp3), folder.filePath(QStringLiteral("x.mp3"))));
    const int first = addTrack(QStringLiteral("tango.mp3"), odd, QStringLiteral("One"));
    // The empty fixture name adds a second row for the path above, so the same file is written
    // twice in one Apply.
    const int second = addTrack(QString(), odd, QStringLiteral("Two"));
    QList<QSqlRecord> records = recordsOf({missing, damaged, first, second});
    ID3MultEditDlg dialog(&records, nullptr);
    dialog.show();
    tick(dialog, "cbComment");
    // 65536 characters, which must come back uncut from the library as well as from the file.
    const QString comment(64 * 1024, QLatin1Char('c'));
    child<QPlainTextEdit>(dialog, "editComment")->setPlainText(comment);
    apply(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The ticked field reaches the library even where the file is missing or damaged, and such
    // files do not keep the dialog from being accepted.
    for (int id : {missing, damaged, first, second})
        QCOMPARE(row(id).value(TrackRecord::Comment).toString(), comment);
    // There is no file to read tags from, so the fields that were not ticked keep the library's
    // values.
    QCOMPARE(row(missing).value(TrackRecord::Title).toString(), QStringLiteral("Gone"));
    QCOMPARE(row(missing).value(TrackRecord::Artist).toString(), QStringLiteral("Library artist"));
    QCOMPARE(tagsOf(folder.filePath(odd)).comment, comment);
}

void TestId3MultEditDlg::writeFailuresReportedOnce()
{
    thread = std::make_unique<UpdateTagThread>();
    updateTagThread = thread.get();
    TagFileRewrite::faultSeam = [](TagFileRewrite::Step step) { return step != TagFileRewrite::Step::Rename; };
    QList<int> ids;
    for (int index = 0; index < 6; ++index)
        ids.append(addTrack(QStringLiteral("tango.mp3"), QStringLiteral("fail%1.mp3").arg(index), QStringLiteral("F")));
    QList<QSqlRecord> records = recordsOf(ids);
    ID3MultEditDlg dialog(&records, nullptr);
    dialog.show();
    tick(dialog, "cbTitle");
    child<QLineEdit>(dialog, "editTitle")->setText(QStringLiteral("New"));
    // Each file takes longer than a burst of failures, as a slow disk would.
    TagFileRewrite::faultSeam = [](TagFileRewrite::Step step) {
        // Half a burst for each of six files makes about three bursts in all, so the failures are
        // spread wider than one burst and must still end in a single message.
        if (step == TagFileRewrite::Step::Open)
            QTest::qSleep(TagWriteWarning::burstMs / 2);
        // Answering false makes the step fail: each file gets as far as the rename and fails
        // there.
        return step != TagFileRewrite::Step::Rename;
    };
    apply(dialog);
    // Keeps the event loop running for three bursts, so that a second message, if there were one,
    // would have time to appear before the count.
    QTest::qWait(TagWriteWarning::burstMs * 3);
    int boxes = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        boxes += qobject_cast<FlashMessageBox *>(widget) && widget->isVisible();
    QCOMPARE(boxes, 1);
    // The library takes the new title although the file could not be replaced.
    QCOMPARE(row(ids.first()).value(TrackRecord::Title).toString(), QStringLiteral("New"));
}

void TestId3MultEditDlg::returnDoesNothing()
{
    const int id = addTrack(QStringLiteral("tango.mp3"), QStringLiteral("ret.mp3"), QStringLiteral("R"));
    QList<QSqlRecord> records = recordsOf({id});
    ID3MultEditDlg dialog(&records, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The editors have to be enabled first, since a disabled one would ignore the key and the test
    // would prove nothing.
    tick(dialog, "cbTitle");
    tick(dialog, "cbGenre");
    auto *title = child<QLineEdit>(dialog, "editTitle");
    title->setText(QStringLiteral("Typed"));
    QTest::keyClick(title, Qt::Key_Return);
    const int entries = dialog.genreBox->count();
    dialog.genreBox->lineEdit()->setText(QStringLiteral("Cumbia"));
    // A genre box on its own adds the typed text and hides on Return. In this dialog the key must
    // not get that far, so the number of entries stays the same.
    QTest::keyClick(dialog.genreBox, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.genreBox->count(), entries);
    // The row still holds 'R', which shows that Return did not set off Apply either.
    QCOMPARE(row(id).value(TrackRecord::Title).toString(), QStringLiteral("R"));
    QCOMPARE(title->text(), QStringLiteral("Typed"));
}

void TestId3MultEditDlg::keyControlGivenBack_data()
{
    QTest::addColumn<QString>("way");
    for (const char *way : {"Apply", "Cancel", "Escape", "close", "destruction"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

void TestId3MultEditDlg::keyControlGivenBack()
{
    QFETCH(QString, way);
    QList<QSqlRecord> records;
    auto dialog = std::make_unique<ID3MultEditDlg>(&records, nullptr);
    // Creating the dialog is enough to switch key control off, once, even before it is shown.
    QCOMPARE(keyControl, QList<bool>{false});
    dialog->show();
    if (way == QLatin1String("Apply"))
        apply(*dialog);
    else if (way == QLatin1String("Cancel"))
        QTest::mouseClick(child<QPushButton>(*dialog, "pbCancel"), Qt::LeftButton);
    else if (way == QLatin1String("Escape"))
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    else if (way == QLatin1String("close"))
        dialog->close();
    // On the way named 'destruction' the dialog is still open at this point, so it is checked only
    // after the reset below.
    if (way != QLatin1String("destruction")) {
        QVERIFY(dialog->isHidden());
        QCOMPARE(keyControl.last(), true);
        // QDialog's results: 1 is accepted, 0 rejected. Escape and closing the window count as
        // Cancel.
        QCOMPARE(dialog->result(), way == QLatin1String("Apply") ? 1 : 0);
    }
    dialog.reset();
    // For the dialogs closed before, this checks that the destructor does not leave key control
    // switched off.
    QCOMPARE(keyControl.last(), true);
}

void TestId3MultEditDlg::emptyListApplies()
{
    QList<QSqlRecord> records;
    ID3MultEditDlg dialog(&records, nullptr);
    // exec does not return until the dialog closes, so the click is queued first and runs inside
    // its event loop. The dialog is the timer's context, so the call is dropped if the dialog goes
    // first.
    QTimer::singleShot(0, &dialog, [&] { apply(dialog); });
    QCOMPARE(dialog.exec(), 1);
    QVERIFY(dialog.editedTags.isEmpty());
}

// All tests run in one process on one test object, so globals, the folder and its files carry over
// from one to the next unless init or cleanup resets them.
QTEST_MAIN(TestId3MultEditDlg)
#include "tst_id3multeditdlg.moc"
