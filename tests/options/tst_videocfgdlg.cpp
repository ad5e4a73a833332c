/*
 * Checks that the video page keeps its input fields, the stored settings and the global values
 * used elsewhere in step. Opening the options dialog reads the settings into the fields and the
 * globals, and OK writes the two texts back. A program picked with the browse button reaches its
 * global at once but the settings only with OK, while the check box reaches both at once. init
 * gives the globals known values, and cleanup restores the page's static file chooser, which the
 * browse test replaces.
 */
#include "modalanswer.h"
#include "optionsfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "options/optiondialog.h"
#include "options/videocfgdlg.h"
#include "player/player.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The video page in the options dialog: what it shows of the stored values,
// what apply and the check box store, and the program chosen through the
// file dialog.
class TestVideoCfgDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedValuesShown_data();
    void storedValuesShown();
    void okStoresProgramAndParameters();
    void browseChoosesAProgram_data();
    void browseChoosesAProgram();
    void checkBoxCountsAtOnce();

private:
    // Searches the whole dialog, so a field is found even when its page is not the one in front.
    QLineEdit *edit(const QWidget &dialog, const char *name) const
    {
        return dialog.findChild<QLineEdit *>(QLatin1String(name));
    }
    QString makeFile(const QString &name, QFile::Permissions permissions) const;

    std::unique_ptr<OptionsFixture> fixture;
    // One folder for the whole run, unlike the fixture: files made for earlier rows stay in it, so
    // the rows need different names.
    QTemporaryDir folder;
    // Copied before a test replaces the chooser, so that cleanup can put the real one back.
    const VideoCfgDlg::FileChooser realFileChooser = VideoCfgDlg::fileChooser;
};

void TestVideoCfgDlg::init()
{
    fixture = std::make_unique<OptionsFixture>();
    QVERIFY(fixture->window());
    // A text that no test expects: if the dialog failed to fill the globals, the comparison would
    // show it.
    videoApp = QStringLiteral("left over");
    videoAppParam = QStringLiteral("left over");
    minimizeLumavoForVideo = false;
}

void TestVideoCfgDlg::cleanup()
{
    VideoCfgDlg::fileChooser = realFileChooser;
    fixture.reset();
}

// Returns the full path, or an empty string if the file cannot be created, which the browse test
// would take for a cancelled dialog.
QString TestVideoCfgDlg::makeFile(const QString &name, QFile::Permissions permissions) const
{
    QFile file(QDir(folder.path()).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n");
    file.close();
    // Sets the whole group of permissions anew, so the file is executable only if the caller
    // passes ExeOwner.
    file.setPermissions(permissions);
    return file.fileName();
}

void TestVideoCfgDlg::storedValuesShown_data()
{
    QTest::addColumn<QVariant>("program");
    QTest::addColumn<QVariant>("parameters");
    QTest::addColumn<QString>("programShown");
    QTest::addColumn<QString>("parametersShown");

    // A missing key gives "$FILE" as the default, but a stored empty text, as in the next row,
    // must not be replaced by it.
    QTest::newRow("nothing stored") << QVariant() << QVariant() << QString() << QStringLiteral("$FILE");
    QTest::newRow("empty parameters stay empty") << QVariant("/usr/bin/mpv") << QVariant("") << "/usr/bin/mpv" << "";
    const QString odd = QStringLiteral("/opt/Vidéo \"Spieler\"/it's player");
    QTest::newRow("blanks, quotes, accents") << QVariant(odd) << QVariant("--fs \"$FILE\"") << odd << "--fs \"$FILE\"";
}

// The stored values are read afresh each time the dialog opens, also into
// the values the lists use.
void TestVideoCfgDlg::storedValuesShown()
{
    QFETCH(QVariant, program);
    QFETCH(QVariant, parameters);
    QFETCH(QString, programShown);
    QFETCH(QString, parametersShown);
    // An invalid value leaves the key unset, which is not the same as storing an empty text.
    if (program.isValid())
        appSettings->setValue(QStringLiteral("main/videoApp"), program);
    if (parameters.isValid())
        appSettings->setValue(QStringLiteral("main/videoAppParam"), parameters);
    // Building the dialog is enough to load the values; it is neither shown nor clicked here.
    OptionDialog dialog(fixture->player(), OptionDialog::VideoPage);
    QCOMPARE(edit(dialog, "leVideoApp")->text(), programShown);
    QCOMPARE(edit(dialog, "leAppParam")->text(), parametersShown);
    QCOMPARE(videoApp, programShown);
    QCOMPARE(videoAppParam, parametersShown);
}

// OK stores both texts and hands them to the lists, also from another page;
// a text typed and then cancelled changes nothing.
void TestVideoCfgDlg::okStoresProgramAndParameters()
{
    {
        // The video page is not the one in front here, so OK has to store the pages the user has
        // not turned to as well. The block closes this dialog before the next one is opened.
        OptionDialog dialog(fixture->player(), OptionDialog::AboutPage);
        edit(dialog, "leVideoApp")->setText(QStringLiteral("/usr/bin/vlc"));
        edit(dialog, "leAppParam")->setText(QStringLiteral("--play-and-exit $FILE"));
        dialog.on_pbOk_clicked();
    }
    QCOMPARE(appSettings->value(QStringLiteral("main/videoApp")).toString(), QStringLiteral("/usr/bin/vlc"));
    QCOMPARE(appSettings->value(QStringLiteral("main/videoAppParam")).toString(), QStringLiteral("--play-and-exit $FILE"));
    QCOMPARE(videoApp, QStringLiteral("/usr/bin/vlc"));
    QCOMPARE(videoAppParam, QStringLiteral("--play-and-exit $FILE"));

    OptionDialog dialog(fixture->player(), OptionDialog::VideoPage);
    edit(dialog, "leVideoApp")->setText(QStringLiteral("/usr/bin/other"));
    // The typed text was only in the field, so both the global and the setting still hold what the
    // first dialog stored.
    dialog.on_pbCancel_clicked();
    QCOMPARE(videoApp, QStringLiteral("/usr/bin/vlc"));
    QCOMPARE(appSettings->value(QStringLiteral("main/videoApp")).toString(), QStringLiteral("/usr/bin/vlc"));
}

void TestVideoCfgDlg::browseChoosesAProgram_data()
{
    QTest::addColumn<QString>("fileName");      // empty: the file dialog is cancelled
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("taken");

    QTest::newRow("program with blanks and accents") << QStringLiteral("Vidéo Spieler \"x\"") << true << true;
    QTest::newRow("cancelled") << QString() << true << false;
    QTest::newRow("not executable") << QStringLiteral("clip.mp4") << false << false;
    // A folder normally carries the execute permission too, so checking that alone would let it
    // through; the choice has to be a file as well.
    QTest::newRow("a folder") << QStringLiteral(".") << true << false;
}

// A program chosen is shown and used at once, and stored only by OK; a
// cancelled dialog or a file that cannot be started keeps the program there
// was, the latter with a message.
void TestVideoCfgDlg::browseChoosesAProgram()
{
    QFETCH(QString, fileName);
    QFETCH(bool, executable);
    QFETCH(bool, taken);
    // The browse dialog must start in this program's folder, /usr/bin, even if the program itself
    // does not exist there.
    const QString previous = QStringLiteral("/usr/bin/previous player");
    appSettings->setValue(QStringLiteral("main/videoApp"), previous);
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner;
    QString chosen;
    if (fileName == QLatin1String("."))
        chosen = folder.path();
    else if (!fileName.isEmpty())
        chosen = makeFile(fileName, executable ? readable | QFile::ExeOwner : readable);
    QStringList asked;
    // Replaces the modal file dialog, records what it was asked for and returns the row's path,
    // which is empty for a cancelled dialog.
    VideoCfgDlg::fileChooser = [&](QWidget *, const QString &title, const QString &start, const QString &filter) {
        asked << title << start << filter;
        return chosen;
    };

    OptionDialog dialog(fixture->player(), OptionDialog::VideoPage);
    // Has to exist before the click, because a refused file brings up a message box during it.
    const ModalAnswer answer(QMessageBox::Ok);
    dialog.findChild<QPushButton *>(QStringLiteral("pbBrowse"))->click();
    QCOMPARE(asked, QStringList({"Search VideoPlayer App", "/usr/bin", "All files (*)"}));
    const QString expected = taken ? chosen : previous;
    QCOMPARE(edit(dialog, "leVideoApp")->text(), expected);
    QCOMPARE(videoApp, expected);
    // There is no message for a program taken over or for a cancelled dialog, only for a refused
    // choice, and that message must name the path.
    QCOMPARE(answer.text.isEmpty(), taken || fileName.isEmpty());
    if (!answer.text.isEmpty())
        QVERIFY(answer.text.contains(chosen));
    // Holds for an accepted program too: the page and videoApp already use it, but the setting
    // keeps the old one until OK.
    QCOMPARE(appSettings->value(QStringLiteral("main/videoApp")).toString(), previous);
    dialog.on_pbOk_clicked();
    // After a refused or cancelled choice, OK stores the previous program again, so the setting
    // stays as it was.
    QCOMPARE(appSettings->value(QStringLiteral("main/videoApp")).toString(), expected);
}

// The check box counts and is stored the moment it is clicked: Cancel does
// not take it back, and the next dialog shows it.
void TestVideoCfgDlg::checkBoxCountsAtOnce()
{
    {
        OptionDialog dialog(fixture->player(), OptionDialog::VideoPage);
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("cbMinimizeLumavo"));
        QVERIFY(!box->isChecked());
        // click emits clicked as a user's click does, which setChecked would not.
        box->click();
        QVERIFY(minimizeLumavoForVideo);
        dialog.on_pbCancel_clicked();
    }
    QVERIFY(appSettings->value(QStringLiteral("main/videoMinimLumavo")).toBool());
    OptionDialog dialog(fixture->player(), OptionDialog::VideoPage);
    auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("cbMinimizeLumavo"));
    QVERIFY(box->isChecked());
    // Unticking is checked while the dialog is still open, with neither OK nor Cancel pressed, so
    // the click alone must have stored the value.
    box->click();
    QVERIFY(!minimizeLumavoForVideo);
    QVERIFY(!appSettings->value(QStringLiteral("main/videoMinimLumavo")).toBool());
}

// QTEST_MAIN supplies main and the application object, and the moc file below the code for the
// Q_OBJECT class declared in this source file.
QTEST_MAIN(TestVideoCfgDlg)
#include "tst_videocfgdlg.moc"
