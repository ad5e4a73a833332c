/*
 * Drives NewQueryDlg through the object names of its child widgets and checks the SQL it builds,
 * the row it stores in userqueries and the result it returns. Qt Test calls init() before and
 * cleanup() after each test function and each data row, so a test starts with the same four tracks
 * and no saved searches. The usual path is to construct the dialog, fill() the form, run or click
 * it, then read back the dialog's fields or, through stored(), the database. Tests that need the
 * modal loop go through runDialog(), and KeyControl's callback logs when the dialog takes and
 * returns the keys.
 */
#include "modalanswer.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "frame/nlabel.h"
#include "browser/newquerydlg.h"
#include "library/dbaccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// Statements are compared as text against this prefix, so the column order, the commas without
// blanks and the blank after WHERE all count.
const QString selectPrefix = QStringLiteral(
    "SELECT dummy,id,title,artist,comment,genre,rating,songlen,playcount,album,year,composer,filepath,lastplayed,"
    "bitrate,replaygain,flags,performer FROM tracks WHERE ");

// A missing name ends the whole run through qFatal, so callers use the pointer without a null
// check.
template <typename Widget>
Widget *child(const QWidget &dialog, const char *name)
{
    auto *widget = dialog.findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// Fills the form: a text for a line edit, true or false for a switch.
void fill(NewQueryDlg &dialog, const QVariantMap &form)
{
    // QVariantMap iterates in key order, not in the order a test writes its entries:
    // "cbActiveYear" is set before "leYear", and the "rb" names come last.
    for (auto field = form.cbegin(); field != form.cend(); ++field) {
        // The line edit is tried first. QAbstractButton then covers check boxes and radio buttons
        // alike, and checking a radio button releases the others in its group.
        if (auto *edit = dialog.findChild<QLineEdit *>(field.key()))
            edit->setText(field.value().toString());
        else if (auto *button = dialog.findChild<QAbstractButton *>(field.key()))
            button->setChecked(field.value().toBool());
        else
            qFatal("no %s", qPrintable(field.key()));
    }
}

// Wrapping the statement as a subquery makes SQLite parse and run it in full. A statement that
// fails gives -1, which can't be mistaken for 0 matches.
int rowCount(const QString &statement)
{
    QSqlQuery query(databaseConnection);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(statement)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// A column name can't be a bound value, so it is put into the text, while the id is bound.
QVariant stored(const QString &column, int id)
{
    return TestLibrary::scalar(QStringLiteral("SELECT %1 FROM userqueries WHERE id=?").arg(column), {id});
}

// The dialog's result when `act` runs once it is open.
int runDialog(NewQueryDlg &dialog, const std::function<void()> &act)
{
    // The zero timer fires only when an event loop runs, which here is the one exec() starts, so
    // `act` meets an open dialog. `act` has to close the dialog, otherwise exec() doesn't return.
    QTimer::singleShot(0, &dialog, act);
    return dialog.exec();
}

} // namespace

class TestNewQueryDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formKeepsItsNamesAndDefaults();
    void statementFromTheForm_data();
    void statementFromTheForm();
    void flagsRoundTrip_data();
    void flagsRoundTrip();
    void newSearchIsSavedAndOpensAgain();
    void editedSearchIsUpdated();
    void storedStatementOpensTheExpertPane_data();
    void storedStatementOpensTheExpertPane();
    void badStoredValuesOpen();
    void executeNeverChangesTheLibrary();
    void expertPaneWinsAtOkAndForgetsWhenClosed();
    void everyWayOutGivesTheKeysBack_data();
    void everyWayOutGivesTheKeysBack();
    void busyLibraryKeepsTheDialogOpen();
    void starClicks();
    void genrePicksAddTerms();
    void followsTheLanguage();

private:
    std::unique_ptr<TestLibrary> library;
    // The values passed to the player callback, in call order: false when the dialog takes the
    // keys, true when it gives them back.
    QList<bool> keyControl;
};

// A failed QVERIFY in here makes Qt Test skip the test function that would follow.
void TestNewQueryDlg::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    const QString insert = QStringLiteral(
        "INSERT INTO tracks (title, artist, genre, year, rating, playcount, flags, album, filepath, path) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 'Best', ?, '/m')");
    // The values are picked so that conditions can be told apart by row count: two titles with
    // "night" in different case, a non-ASCII title, one with apostrophes, artists named like
    // columns, the year 1950 twice, play counts 1 and 12, and only the second track with flag bit
    // 1. Changing a track changes the expected counts in the data tables.
    const QList<QVariantList> tracks{
        {"Night Train", "Genre", "Tango", 1950, 204, 3, 0, "/m/1.mp3"},
        {"night and day", "Di Sarli", "Pop", 1960, 204, 12, 1, "/m/2.mp3"},
        {"Canción", "Pugliese", "Rock", 1970, 255, 0, 0, "/m/3.mp3"},
        {"Rock'n'Roll", "Title", "Vals", 1950, 0, 1, 0, "/m/4.mp3"},
    };
    for (const QVariantList &track : tracks)
        TestLibrary::run(insert, track);
    // Comes after the inserts, so that the genres of these tracks are there to load; a dialog is
    // then expected to offer four of them.
    dbAccess->loadGenres();
    // The test object outlives a single test, so the log of the previous one has to be emptied.
    keyControl.clear();
    KeyControl::setPlayer([this](bool on) { keyControl << on; }, [] { return true; });
}

void TestNewQueryDlg::cleanup()
{
    // The callback captures this object, so it is taken out before the test ends. cleanup() also
    // runs after a failed test.
    KeyControl::setPlayer(nullptr, nullptr);
    library.reset();
}

void TestNewQueryDlg::formKeepsItsNamesAndDefaults()
{
    NewQueryDlg dialog(nullptr, -1);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Query"));
    // These names are what child() and fill() search for, so renaming a widget in the form breaks
    // the other tests as well. The name is passed as the message to show which one is missing.
    for (const char *name : {"leTitle", "leArtist", "lePerformer", "leComposer", "leComment", "leGenre", "leAlbum",
                             "leYear", "lePlayCount", "leQname"})
        QVERIFY2(dialog.findChild<QLineEdit *>(QLatin1String(name)), name);
    for (const char *name : {"cbTitleExact", "cbArtistExact", "cbPerformerExact", "cbComposerExact",
                             "cbCommentExact", "cbAlbumExact", "cbActiveYear", "cbActiveRating", "cbActivPlaycount",
                             "cbCase", "cbNoDuplicates"})
        QVERIFY2(!child<QCheckBox>(dialog, name)->isChecked(), name);
    // One button of each group is on from the start; the next loop makes sure that its neighbours
    // are off.
    for (const char *name : {"rbYearEqual", "rbRatingLess", "rbPCEqual", "rbAnd"})
        QVERIFY2(child<QRadioButton>(dialog, name)->isChecked(), name);
    for (const char *name : {"rbYearEarly", "rbYearLater", "rbRatingBetter", "rbRatingEqual", "rbPCLess", "rbPCMore",
                             "rbOr"})
        QVERIFY2(!child<QRadioButton>(dialog, name)->isChecked(), name);
    // The lookup as QLabel succeeds for a subclass too, so the cast is what proves that the
    // promoted type is in use.
    QVERIFY(qobject_cast<NLabel *>(child<QLabel>(dialog, "lbRating")));
    QVERIFY(child<QLabel>(dialog, "lbQueryStatus")->text().isEmpty());
    QVERIFY(child<QPushButton>(dialog, "pbOk")->isDefault());
    // In a QDialog, an auto-default button that has the focus takes the Enter key. Switching it
    // off here leaves Enter to OK.
    for (const char *name : {"pbExpert", "pbExecute", "pbRebuild"})
        QVERIFY2(!child<QPushButton>(dialog, name)->autoDefault(), name);
    // The dialog isn't shown, so isVisible() would be false for every widget. isHidden() tells
    // whether the button itself was hidden.
    QVERIFY(child<QPushButton>(dialog, "pbExecute")->isHidden());
    QVERIFY(child<QPushButton>(dialog, "pbRebuild")->isHidden());
    QCOMPARE(child<QPushButton>(dialog, "pbExpert")->text(), QStringLiteral("Expert >>"));
    QCOMPARE(child<QComboBox>(dialog, "cboGenres")->count(), 4);
    // Nothing saved yet: the count, not the count plus one.
    QCOMPARE(child<QLineEdit>(dialog, "leQname")->text(), QStringLiteral("Search-0"));
    // Constructing the dialog is enough to take the keys; it needn't be shown.
    QCOMPARE(keyControl, QList<bool>{false});
}

// `rating` goes straight into ratingValue, with -1 for no star clicked. `condition` is the text
// expected after selectPrefix. Where it is empty the test returns early and `rows` isn't read.
void TestNewQueryDlg::statementFromTheForm_data()
{
    QTest::addColumn<QVariantMap>("form");
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("condition");  // empty: no statement
    QTest::addColumn<int>("rows");

    // Title and years match tracks 1 and 2, and both have rating 204, above 128. Track 2 has flag
    // bit 1 set, so flags&1=0 drops it and one row is left.
    QTest::newRow("worked example")
        << QVariantMap{{"leTitle", "night"}, {"cbActiveYear", true}, {"leYear", "1950, 1960"},
                       {"cbActiveRating", true}, {"rbRatingBetter", true}, {"cbNoDuplicates", true}}
        << 128
        << "( LOWER(title) LIKE LOWER('%night%')) AND( year=1950 OR  year=1960) AND rating > 128 AND flags&1=0" << 1;
    QTest::newRow("exact, case sensitive")
        << QVariantMap{{"leTitle", "\"Night Train\", \"Canción\""}, {"cbTitleExact", true}, {"cbCase", true}} << -1
        << "( title='Night Train' OR  title='Canción')" << 2;
    QTest::newRow("exact")
        << QVariantMap{{"leTitle", "\"Night Train\", \"Canción\""}, {"cbTitleExact", true}} << -1
        << "( LOWER(title)=LOWER('Night Train') OR  LOWER(title)=LOWER('Canción'))" << 2;
    // Without LOWER the count is still 3: SQLite's LIKE ignores ASCII case by default, so
    // '%night%' finds "Night Train" as well as "night and day", and '%Rock%' adds "Rock'n'Roll".
    QTest::newRow("substrings, case sensitive")
        << QVariantMap{{"leTitle", "\"night\", \"Rock\""}, {"cbCase", true}} << -1
        << "(title LIKE '%night%' OR title LIKE '%Rock%')" << 3;
    QTest::newRow("substrings") << QVariantMap{{"leTitle", "\"night\", \"Rock\""}} << -1
                                << "( LOWER(title) LIKE LOWER('%night%') OR  LOWER(title) LIKE LOWER('%Rock%'))" << 3;
    // Only quotes split the text into terms. Without them the comma belongs to the one term, which
    // no title contains.
    QTest::newRow("unquoted text is one term") << QVariantMap{{"leTitle", "Night Train, x"}} << -1
                                               << "( LOWER(title) LIKE LOWER('%Night Train, x%'))" << 0;
    // As soon as there is a quoted term, the text outside the quotes is dropped: "xx" doesn't
    // reach the statement.
    QTest::newRow("text before the first quote") << QVariantMap{{"leTitle", "xx \"Night Train\""}} << -1
                                                 << "( LOWER(title) LIKE LOWER('%Night Train%'))" << 1;
    QTest::newRow("non-ASCII term") << QVariantMap{{"leTitle", "Canción"}, {"cbTitleExact", true}} << -1
                                    << "( LOWER(title)=LOWER('Canción'))" << 1;
    // Each apostrophe is doubled, since a single one would end the SQL literal after "Rock".
    QTest::newRow("apostrophes") << QVariantMap{{"leTitle", "Rock'n'Roll"}, {"cbTitleExact", true}, {"cbCase", true}}
                                 << -1 << "( title='Rock''n''Roll')" << 1;
    // The slash keeps the term from being accepted, and as no other condition is set, there is no
    // statement at all.
    QTest::newRow("term outside the class") << QVariantMap{{"leTitle", "\"a/b\""}} << -1 << "" << -1;
    QTest::newRow("brackets are outside the class") << QVariantMap{{"leAlbum", "Best [2019]"}} << -1 << "" << -1;
    // SQLite reads "Genre" in double quotes as the column genre. In single quotes it stays a text
    // and finds the first track, whose artist is "Genre".
    QTest::newRow("term named like a column") << QVariantMap{{"leArtist", "Genre"}, {"cbArtistExact", true},
                                                             {"cbCase", true}}
                                              << -1 << "( artist='Genre')" << 1;
    QTest::newRow("genre picks, always exact") << QVariantMap{{"leGenre", "\"Pop\" \"Rock\""}} << -1
                                               << "( genre='Pop' OR  genre='Rock')" << 2;
    // Genres are compared whole, so "Tang" doesn't find "Tango", although no exact switch is set.
    QTest::newRow("genre exact also without the switch") << QVariantMap{{"leGenre", "Tang"}} << -1
                                                         << "( genre='Tang')" << 0;
    // Years are separated by a comma, as in the worked example. With only a blank between them,
    // the last year alone enters the condition.
    QTest::newRow("years with a blank") << QVariantMap{{"cbActiveYear", true}, {"leYear", "1950 1960"}} << -1
                                        << "( year=1960)" << 1;
    QTest::newRow("years before") << QVariantMap{{"cbActiveYear", true}, {"leYear", "1960"}, {"rbYearEarly", true}}
                                  << -1 << "( year<1960)" << 2;
    QTest::newRow("year no number") << QVariantMap{{"cbActiveYear", true}, {"leYear", "abc"}} << -1 << "" << -1;
    QTest::newRow("year inactive") << QVariantMap{{"leYear", "1950"}} << -1 << "" << -1;
    // The tracks with 12 plays and with 1 play tell the two readings apart: the row found is the
    // one with 1.
    QTest::newRow("play count reads one digit") << QVariantMap{{"cbActivPlaycount", true}, {"lePlayCount", "12"}}
                                                << -1 << "( playcount=1)" << 1;
    QTest::newRow("play count more") << QVariantMap{{"cbActivPlaycount", true}, {"lePlayCount", "2"},
                                                    {"rbPCMore", true}}
                                     << -1 << "( playcount>2)" << 2;
    QTest::newRow("play count no number") << QVariantMap{{"cbActivPlaycount", true}, {"lePlayCount", "x"}} << -1
                                          << "" << -1;
    QTest::newRow("rating equal") << QVariantMap{{"cbActiveRating", true}, {"rbRatingEqual", true}} << 255
                                  << " rating = 255" << 1;
    // The switch alone adds nothing while ratingValue is -1.
    QTest::newRow("rating without a star click") << QVariantMap{{"cbActiveRating", true}} << -1 << "" << -1;
    // rbRatingLess is the default choice and no rating lies below 0, so the condition is left out.
    QTest::newRow("rating less than none") << QVariantMap{{"cbActiveRating", true}} << 0 << "" << -1;
    QTest::newRow("rating inactive") << QVariantMap{} << 255 << "" << -1;
    // SQL binds AND before OR, so the flag test applies to the artist term only. Track 2 by Di
    // Sarli has the flag and drops out; track 1 stays through its title.
    QTest::newRow("no duplicates under OR binds to the last")
        << QVariantMap{{"leTitle", "Night Train"}, {"cbTitleExact", true}, {"leArtist", "Di Sarli"},
                       {"cbArtistExact", true}, {"rbOr", true}, {"cbNoDuplicates", true}}
        << -1 << "( LOWER(title)=LOWER('Night Train')) OR( LOWER(artist)=LOWER('Di Sarli')) AND flags&1=0" << 1;
}

void TestNewQueryDlg::statementFromTheForm()
{
    QFETCH(QVariantMap, form);
    QFETCH(int, rating);
    QFETCH(QString, condition);
    QFETCH(int, rows);

    NewQueryDlg dialog(nullptr, -1);
    fill(dialog, form);
    // Set directly in place of a star click, so that values can be tried without showing the
    // dialog.
    dialog.ratingValue = rating;
    QString statement;
    dialog.buildQuery(nullptr, statement);
    if (condition.isEmpty()) {
        QVERIFY2(statement.isEmpty(), qPrintable(statement));
        return;
    }
    // The exact text matters beyond this test: a reopened search compares its stored statement
    // with the one the form gives to decide whether the expert pane opens.
    QCOMPARE(statement, selectPrefix + condition);
    QCOMPARE(dialog.querySql, statement);
    // Running the statement catches SQL that has the expected text but doesn't work on the tracks
    // table.
    QCOMPARE(rowCount(statement), rows);
}

// A word must come back unchanged from setFlags() followed by flags(). 0x600 goes with AND, and
// its absence means OR. In the last three rows the two-bit fields 0x30, 0xC0 and 0x3000 take the
// values 1, 2 and 3 in turn.
void TestNewQueryDlg::flagsRoundTrip_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("active");

    QTest::newRow("nothing: OR") << 0 << false;
    QTest::newRow("AND and the exact switches") << (0x600 | 0x1 | 0x2 | 0x4 | 0x8 | 0x800 | 0x8000) << false;
    QTest::newRow("case and no duplicates") << (0x100 | 0x4000) << false;
    QTest::newRow("first buttons") << (0x600 | 0x10 | 0x40 | 0x1000) << true;
    QTest::newRow("second buttons") << (0x20 | 0x80 | 0x2000) << true;
    QTest::newRow("third buttons") << (0x600 | 0x30 | 0xC0 | 0x3000) << true;
}

void TestNewQueryDlg::flagsRoundTrip()
{
    QFETCH(int, word);
    QFETCH(bool, active);

    NewQueryDlg dialog(nullptr, -1);
    // Unknown bits are passed over.
    dialog.setFlags(word | 0x10000);
    // The button choices count in flags() only while their switch is on: a fresh form saves 0x600
    // although a year, a rating and a play count button are checked.
    for (const char *name : {"cbActiveYear", "cbActiveRating", "cbActivPlaycount"})
        child<QCheckBox>(dialog, name)->setChecked(active);
    QCOMPARE(dialog.flags(), word);
}

void TestNewQueryDlg::newSearchIsSavedAndOpensAgain()
{
    // Both values outlive the inner block, so the first dialog is destroyed before the search is
    // opened again from the database.
    int id = -1;
    QString statement;
    {
        NewQueryDlg dialog(nullptr, -1);
        // The year is typed but cbActiveYear stays off, so it must reach neither the statement nor
        // the row.
        fill(dialog, {{"leTitle", "night"}, {"leYear", "1999"}, {"leQname", "Nights"}});
        QCOMPARE(runDialog(dialog, [&] { child<QPushButton>(dialog, "pbOk")->click(); }), 1);
        id = dialog.queryId;
        statement = dialog.querySql;
        QCOMPARE(dialog.queryName, QStringLiteral("Nights"));
    }
    QVERIFY(id > 0);
    QCOMPARE(statement, selectPrefix + "( LOWER(title) LIKE LOWER('%night%'))");
    QCOMPARE(stored("name", id).toString(), QStringLiteral("Nights"));
    QCOMPARE(stored("titleq", id).toString(), QStringLiteral("night"));
    QCOMPARE(stored("artistq", id).toString(), QStringLiteral(""));
    // A null value would also compare equal to "" above, so this tells the two apart: an empty
    // text field is stored as an empty string, an inactive year or play count as NULL.
    QVERIFY(!stored("artistq", id).isNull());
    QVERIFY(stored("yearq", id).isNull());
    QVERIFY(stored("playcountq", id).isNull());
    QCOMPARE(stored("ratingq", id).toString(), QStringLiteral("-1"));
    QCOMPARE(stored("flags", id).toInt(), 0x600);
    QCOMPARE(stored("qtext", id).toString(), statement);

    NewQueryDlg again(nullptr, id);
    QCOMPARE(child<QLineEdit>(again, "leQname")->text(), QStringLiteral("Nights"));
    QCOMPARE(child<QLineEdit>(again, "leTitle")->text(), QStringLiteral("night"));
    QVERIFY(child<QLineEdit>(again, "leYear")->text().isEmpty());
    QVERIFY(!child<QCheckBox>(again, "cbActiveYear")->isChecked());
    QVERIFY(!child<QCheckBox>(again, "cbActiveRating")->isChecked());
    QVERIFY(!again.expertShown);
    // The stored statement equals the one the reloaded form builds, which is why the expert pane
    // stays closed.
    QCOMPARE(again.storedSql, statement);

    NewQueryDlg next(nullptr, -1);
    QCOMPARE(child<QLineEdit>(next, "leQname")->text(), QStringLiteral("Search-1"));
}

void TestNewQueryDlg::editedSearchIsUpdated()
{
    // 1536 is 0x600, the AND setting of a fresh form. With it the form rebuilds exactly this
    // qtext, so the dialog opens without the expert pane.
    TestLibrary::run(QStringLiteral("INSERT INTO userqueries (name, titleq, ratingq, flags, qtext) "
                                    "VALUES ('Old', 'night', '-1', 1536, ?)"),
                     {QString(selectPrefix + "( LOWER(title) LIKE LOWER('%night%'))")});
    const int id = TestLibrary::scalar(QStringLiteral("SELECT id FROM userqueries")).toInt();
    NewQueryDlg dialog(nullptr, id);
    QVERIFY(!dialog.expertShown);
    fill(dialog, {{"leTitle", "Canción"}, {"leQname", "New"}, {"cbActivPlaycount", true}, {"lePlayCount", "x"}});
    QCOMPARE(runDialog(dialog, [&] { child<QPushButton>(dialog, "pbOk")->click(); }), 1);
    QCOMPARE(dialog.queryId, id);
    // Saving under an existing id must change that row, not add a second one.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM userqueries")).toInt(), 1);
    QCOMPARE(stored("name", id).toString(), QStringLiteral("New"));
    QCOMPARE(stored("titleq", id).toString(), QStringLiteral("Canción"));
    // A play count with no digit is stored empty and reopens inactive.
    QCOMPARE(stored("playcountq", id).toString(), QStringLiteral(""));
    // The unreadable play count adds no condition, so the saved statement still runs and finds the
    // one "Canción".
    QCOMPARE(rowCount(stored("qtext", id).toString()), 1);
    NewQueryDlg again(nullptr, id);
    QVERIFY(!child<QCheckBox>(again, "cbActivPlaycount")->isChecked());
}

// The pane is to open when the stored text differs from what the form builds. Literals in double
// quotes count as the same statement, whereas an added condition or a foreign statement doesn't.
void TestNewQueryDlg::storedStatementOpensTheExpertPane_data()
{
    QTest::addColumn<QString>("qtext");
    QTest::addColumn<bool>("paneOpen");

    QTest::newRow("as the form gives it") << QString(selectPrefix + "( LOWER(title) LIKE LOWER('%night%'))") << false;
    QTest::newRow("in the old double quotes") << QString(selectPrefix + "( LOWER(title) LIKE LOWER(\"%night%\"))") << false;
    QTest::newRow("edited by hand") << QString(selectPrefix + "( LOWER(title) LIKE LOWER('%night%')) AND rating>0")
                                    << true;
    QTest::newRow("no longer runs") << QStringLiteral("SELECT nothing FROM nowhere") << true;
}

void TestNewQueryDlg::storedStatementOpensTheExpertPane()
{
    QFETCH(QString, qtext);
    QFETCH(bool, paneOpen);

    TestLibrary::run(QStringLiteral("INSERT INTO userqueries (name, titleq, ratingq, flags, qtext) "
                                    "VALUES ('Nights', 'night', '-1', 1536, ?)"),
                     {qtext});
    // The table holds just the row inserted above, so the id needs no condition.
    NewQueryDlg dialog(nullptr, TestLibrary::scalar(QStringLiteral("SELECT id FROM userqueries")).toInt());
    QCOMPARE(dialog.expertShown, paneOpen);
    QCOMPARE(child<QLineEdit>(dialog, "leTitle")->text(), QStringLiteral("night"));
    if (!paneOpen)
        return;
    QCOMPARE(dialog.expertEdit->toPlainText(), qtext);
    QCOMPARE(child<QPushButton>(dialog, "pbExpert")->text(), QStringLiteral("<< Expert"));
    QVERIFY(!child<QPushButton>(dialog, "pbExecute")->isHidden());
    child<QPushButton>(dialog, "pbExecute")->click();
    // The same text is run here on the same connection to get the expected message, so the test
    // doesn't depend on the wording of SQLite's errors.
    QSqlQuery check(databaseConnection);
    const bool runs = check.exec(qtext);
    QCOMPARE(child<QLabel>(dialog, "lbQueryStatus")->text(),
             runs ? QStringLiteral("No Error") : check.lastError().text());
    // Rebuild replaces the pane's text with the statement from the form, and the edit made by hand
    // is gone.
    child<QPushButton>(dialog, "pbRebuild")->click();
    QCOMPARE(dialog.expertEdit->toPlainText(), selectPrefix + "( LOWER(title) LIKE LOWER('%night%'))");
}

// Unknown flag bits, a rating that is no number and a row that is gone.
void TestNewQueryDlg::badStoredValuesOpen()
{
    TestLibrary::run(QStringLiteral("INSERT INTO userqueries (name, ratingq, flags, qtext) "
                                    "VALUES ('Odd', 'many', 0x7FFF0000, '')"));
    NewQueryDlg odd(nullptr, TestLibrary::scalar(QStringLiteral("SELECT id FROM userqueries")).toInt());
    // "many" reads as 0. That isn't the -1 of an unset rating, so the rating switch comes up
    // checked.
    QCOMPARE(odd.ratingValue, 0);
    QVERIFY(child<QCheckBox>(odd, "cbActiveRating")->isChecked());
    // 0x7FFF0000 has none of the bits in 0x600, which leaves OR.
    QVERIFY(child<QRadioButton>(odd, "rbOr")->isChecked());
    // The rating switch is on, so its button choice may show in 0xC0 and is masked out. Nothing of
    // the unknown high bits may come back.
    QCOMPARE(odd.flags() & ~0xC0, 0);

    // No row has this id. The form then stays without a name instead of proposing "Search-0" like
    // a new search.
    NewQueryDlg gone(nullptr, 4711);
    QVERIFY(child<QLineEdit>(gone, "leQname")->text().isEmpty());
    QVERIFY(!gone.expertShown);
}

void TestNewQueryDlg::executeNeverChangesTheLibrary()
{
    NewQueryDlg dialog(nullptr, -1);
    child<QPushButton>(dialog, "pbExpert")->click();
    QVERIFY(dialog.expertShown);
    for (const QString &statement : {QStringLiteral("DELETE FROM tracks"), QStringLiteral("DROP TABLE tracks"),
                                     QStringLiteral("UPDATE tracks SET title='x'")}) {
        dialog.expertEdit->setPlainText(statement);
        child<QPushButton>(dialog, "pbExecute")->click();
        // The statement really runs and reports success, yet the next check finds its effect
        // undone. Each round needs the table as the round before left it, so a DROP that stuck
        // would show at once.
        QCOMPARE(child<QLabel>(dialog, "lbQueryStatus")->text(), QStringLiteral("No Error"));
        // The condition catches all three cases: deleted rows, a missing table and titles changed
        // to 'x' would each give something other than 4.
        QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE title!='x'")).toInt(), 4);
    }
    // A rollback fails when no transaction is open, so this shows that Execute left none behind on
    // the shared connection.
    QVERIFY(!databaseConnection.rollback());
}

void TestNewQueryDlg::expertPaneWinsAtOkAndForgetsWhenClosed()
{
    NewQueryDlg dialog(nullptr, -1);
    fill(dialog, {{"leTitle", "night"}});
    QPushButton *expert = child<QPushButton>(dialog, "pbExpert");
    expert->click();
    QCOMPARE(dialog.expertEdit->toPlainText(), selectPrefix + "( LOWER(title) LIKE LOWER('%night%'))");
    dialog.expertEdit->setPlainText(QStringLiteral("typed"));
    expert->click();
    // Closing the pane destroys the editor and the typed text with it. The next click builds the
    // text from the form again.
    QVERIFY(!dialog.expertEdit);
    QCOMPARE(expert->text(), QStringLiteral("Expert >>"));
    expert->click();
    QCOMPARE(dialog.expertEdit->toPlainText(), selectPrefix + "( LOWER(title) LIKE LOWER('%night%'))");
    // An emptied pane still overrides the form: OK saves an empty statement although the title
    // "night" is filled in.
    dialog.expertEdit->clear();
    QCOMPARE(runDialog(dialog, [&] { child<QPushButton>(dialog, "pbOk")->click(); }), 1);
    QCOMPARE(dialog.querySql, QString());
    QCOMPARE(stored("qtext", dialog.queryId).toString(), QStringLiteral(""));
    QVERIFY(!stored("qtext", dialog.queryId).isNull());
}

// Escape and the close button give QDialog's own rejected result, 0. Cancel has its own value, -1,
// so callers can tell them apart.
void TestNewQueryDlg::everyWayOutGivesTheKeysBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("result");

    QTest::newRow("Ok") << "Ok" << 1;
    QTest::newRow("Cancel") << "Cancel" << -1;
    QTest::newRow("Escape") << "Escape" << 0;
    QTest::newRow("close button") << "close" << 0;
}

void TestNewQueryDlg::everyWayOutGivesTheKeysBack()
{
    QFETCH(QString, way);
    QFETCH(int, result);

    NewQueryDlg dialog(nullptr, -1);
    fill(dialog, {{"leTitle", "night"}});
    QCOMPARE(keyControl, QList<bool>{false});
    const int got = runDialog(dialog, [&] {
        if (way == QLatin1String("Escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (way == QLatin1String("close"))
            dialog.close();
        else
            child<QPushButton>(dialog, way == QLatin1String("Ok") ? "pbOk" : "pbCancel")->click();
    });
    QCOMPARE(got, result);
    // Exactly one true is expected, so a way out that returned the keys twice would fail. The
    // dialog object still exists here, which shows that closing gives them back, not the
    // destructor.
    QCOMPARE(keyControl, (QList<bool>{false, true}));
    // Only OK may write a row.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM userqueries")).toInt(), result == 1 ? 1 : 0);
}

// While another connection holds the write lock the save fails: the DJ is
// told, the dialog stays open with the search, and OK saves it later.
void TestNewQueryDlg::busyLibraryKeepsTheDialogOpen()
{
    {
        // The inner block ends the life of the connection object and its query before
        // removeDatabase(), which warns when a connection is still in use.
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(library->file());
        QVERIFY(writer.open());
        QSqlQuery hold(writer);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything.
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));

        NewQueryDlg dialog(nullptr, -1);
        fill(dialog, {{"leTitle", "night"}, {"leQname", "Busy"}});
        // Created before the click, because the message box opens inside it.
        ModalAnswer answer(QMessageBox::Ok);
        bool stillOpen = false;
        const int result = runDialog(dialog, [&] {
            child<QPushButton>(dialog, "pbOk")->click();
            // click() returns only after the failed save has been handled, so this reads the state
            // right after it. The lock is then released in the same function, since runDialog()
            // calls it just once.
            stillOpen = dialog.isVisible();
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
            child<QPushButton>(dialog, "pbOk")->click();
        });
        QCOMPARE(answer.title, QStringLiteral("Save Search"));
        QVERIFY(stillOpen);
        QCOMPARE(result, 1);
        QVERIFY(dialog.queryId > 0);
        QCOMPARE(stored("name", dialog.queryId).toString(), QStringLiteral("Busy"));
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
}

void TestNewQueryDlg::starClicks()
{
    NewQueryDlg dialog(nullptr, -1);
    dialog.show();
    // The label needs its laid-out width before a click position can be worked out from it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLabel *stars = child<QLabel>(dialog, "lbRating");
    // `star` counts from 0. Each star takes a fifth of the width, and the 2 pixels move the click
    // inside it: at a width of 100, star 3 is clicked at x = 62.
    const auto clickStar = [&](int star) {
        QTest::mouseClick(stars, Qt::LeftButton, {}, QPoint(star * stars->width() / 5 + 2, stars->height() / 2));
    };
    clickStar(3);
    QCOMPARE(dialog.ratingValue, 204);
    QCOMPARE(dialog.starCount, 4);
    // A click on the last lit star takes it away: from four stars to three, and further down from
    // one to none.
    clickStar(3);
    QCOMPARE(dialog.ratingValue, 128);
    QCOMPARE(dialog.starCount, 3);
    clickStar(0);
    QCOMPARE(dialog.starCount, 1);
    clickStar(0);
    QCOMPARE(dialog.ratingValue, 0);
    QCOMPARE(dialog.starCount, 0);
    dialog.showRating(100);
    QCOMPARE(dialog.starCount, 0);
}

void TestNewQueryDlg::genrePicksAddTerms()
{
    NewQueryDlg dialog(nullptr, -1);
    QComboBox *genres = child<QComboBox>(dialog, "cboGenres");
    // textActivated is the signal for a choice made by the user; setting the index in code
    // wouldn't emit it. Each pick is added in quotes, the form in which several genres become
    // separate terms.
    for (const QString &genre : {QStringLiteral("Pop"), QStringLiteral("Rock")})
        emit genres->textActivated(genre);
    QCOMPARE(child<QLineEdit>(dialog, "leGenre")->text(), QStringLiteral("\"Pop\" \"Rock\""));
}

void TestNewQueryDlg::followsTheLanguage()
{
    NewQueryDlg dialog(nullptr, -1);
    // With the pane open, the button's changed text is checked in translation too.
    child<QPushButton>(dialog, "pbExpert")->click();
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/translations/corvessa_de.qm")));
    QCoreApplication::installTranslator(&german);
    // The language change reaches the dialog as a posted event, so QTRY_COMPARE keeps the event
    // loop running until the title follows.
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Neue Suche"));
    QCOMPARE(child<QPushButton>(dialog, "pbExpert")->text(), QStringLiteral("<< Experte"));
    QCOMPARE(child<QRadioButton>(dialog, "rbAnd")->text(), QStringLiteral("UND"));
    // Taken out again so that later checks of English texts hold, and to see that the dialog also
    // follows the way back.
    QCoreApplication::removeTranslator(&german);
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("New Query"));
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestNewQueryDlg)
#include "tst_newquerydlg.moc"
