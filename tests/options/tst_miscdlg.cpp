/*
 * Drives the options dialog's Misc page on a running main window and checks what reaches the
 * settings file, the running globals and the track table. init() gives each test a fresh
 * OptionsFixture; stored values and tracks a test needs are in place before it builds an
 * OptionDialog, because the page loads them as it is built. Message boxes are modal and hold up
 * the code that opens them, so a ModalAnswer must exist before the click. A search started by a
 * click is followed with waitForSearch(), and defectFiles() then reads the result. Globals such as
 * editEnabled outlive a test, so they are set back.
 */
#include "audiofixtures.h"
#include "eveningtick.h"
#include "modalanswer.h"
#include "optionsfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/startpaths.h"
#include "library/tags/mp3check.h"
#include "options/miscdlg.h"
#include "options/optiondialog.h"
#include "player/ntablewidget.h"
#include "player/player.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

// The Misc page: its switches as loaded and applied, the threshold, the
// reset of the settings file and the search for corrupted MP3 files.
class TestMiscDlg : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after every test function, and again for each row
    // of a _data function, so no test meets the window of another.
    void init();
    void cleanup();
    void loadShowsTheStoredValues();
    void applyWritesOnlyWhatChanged_data();
    void applyWritesOnlyWhatChanged();
    void applyWhileFrozenWritesNothing();
    void thresholdFollowsStartUpsRule();
    void skipBoxesGateTheThreshold();
    void resetKeepsABackupAndFreezes();
    void resetAnsweredNoChangesNothing();
    void failedResetLeavesEverything();
    void failedDefaultWriteLeavesTheSettingsUnfrozen();
    void searchFindsExactlyTheDefectFiles();
    void cancelEndsTheSearchWithWhatWasFound();
    void searchOfALongFileKeepsTheEveningGoing();
    void searchNeedsAnUnlockedLibrary();
    void failedSearchSaysWhy();

private:
    // Searches the page's whole object tree by type and object name and gives null when nothing
    // matches both. The callers use the result unchecked, so a widget renamed in the page has to
    // be renamed here too.
    template<typename T>
    static T *child(const QWidget &page, const char *name)
    {
        return page.findChild<T *>(QLatin1String(name));
    }
    static void addTrack(const QString &path, int directory, const QString &title);
    static QStringList defectFiles();
    // Yes where a box has it, else OK; the texts of the boxes answered.
    static std::unique_ptr<ModalAnswer> answerYes(QStringList &texts);
    QString copyFixture(const QString &fixture, const QString &name) const;
    // Until the page's search has ended.
    static void waitForSearch(const MiscDlg &page);

    std::unique_ptr<OptionsFixture> fixture;
    // Lives as long as the test object, not as long as one test, so files of earlier tests are
    // still in it.
    QTemporaryDir folder;
};

void TestMiscDlg::init()
{
    fixture = std::make_unique<OptionsFixture>();
    QVERIFY(fixture->window());
    // searchNeedsAnUnlockedLibrary() leaves this false, and the search button stays off while it
    // is.
    editEnabled = true;
}

void TestMiscDlg::cleanup()
{
    // Done here and not left to the next init(): the assignment there builds the new fixture first
    // and drops the old one afterwards, so two windows would exist at once.
    fixture.reset();
}

// The directory number and title come back in the rows of defectFiles(), so give each track its
// own to tell them apart. By default a failed QVERIFY leaves only this helper: the test is marked
// as failed, but its remaining lines still run.
void TestMiscDlg::addTrack(const QString &path, int directory, const QString &title)
{
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, diridx) VALUES (?, ?, ?)"));
    insert.addBindValue(title);
    insert.addBindValue(path);
    insert.addBindValue(directory);
    QVERIFY(insert.exec());
}

// Gives one "file name|directory|title" string per row, in the order of the ids, for example
// "cut.mp3|6|Cut". The list is empty both when the table has no rows and when it does not exist,
// as a failed query is passed over.
QStringList TestMiscDlg::defectFiles()
{
    QStringList rows;
    QSqlQuery query(databaseConnection);
    if (query.exec(QStringLiteral("SELECT filepath, diridx, title FROM \"coll_Defect MP3\" ORDER BY id"))) {
        // The three values go in with one arg() call, so a percent sign and digit inside a file
        // name are not taken for a placeholder.
        while (query.next())
            rows << QStringLiteral("%1|%2|%3").arg(QFileInfo(query.value(0).toString()).fileName(),
                                                   query.value(1).toString(), query.value(2).toString());
    }
    return rows;
}

// The list is held by reference and must outlive the returned object. Answering stops when that
// object is destroyed, which is why callers keep it in a block of its own around the click.
std::unique_ptr<ModalAnswer> TestMiscDlg::answerYes(QStringList &texts)
{
    return std::make_unique<ModalAnswer>([&texts](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Other modal widgets, such as a dialog, are left alone.
        if (!box)
            return false;
        texts << box->text();
        // button() gives null for a button the box does not have. The question before a reset has
        // Yes; the message after it has only OK.
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        (yes ? yes : box->button(QMessageBox::Ok))->click();
        // False keeps the answering going for the next box; a reset shows two in a row.
        return false;
    });
}

// Gives the full path of the copy, or an empty string when copying failed.
QString TestMiscDlg::copyFixture(const QString &source, const QString &name) const
{
    const QString target = QDir(folder.path()).filePath(name);
    // QFile::copy() does not overwrite, and the folder is shared by all tests, so an older file of
    // that name has to go first.
    QFile::remove(target);
    return QFile::copy(AudioFixtures::path(source), target) ? target : QString();
}

void TestMiscDlg::loadShowsTheStoredValues()
{
    appSettings->setValue(QStringLiteral("main/tabtab"), true);
    // One bit for each branch of the tree: 2 is the file system alone, so its box is on below and
    // the one for imports is off.
    appSettings->setValue(QStringLiteral("main/treeflags"), 2);
    appSettings->setValue(QStringLiteral("main/separateWaitDuration"), true);
    appSettings->setValue(QStringLiteral("main/writeID3InDBOnly"), true);
    appSettings->setValue(QStringLiteral("main/enableFixMp3"), true);
    // The skip value is a sum: 1 for the start, 2 for the end. With 2 only the box for the end is
    // checked.
    appSettings->setValue(QStringLiteral("Player1/calcSkip"), 2);
    appSettings->setValue(QStringLiteral("main/highprio"), true);
    historyEnabled = false;
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    const MiscDlg &page = *dialog.miscPage();
    QVERIFY(child<QCheckBox>(page, "cbAllowTabs")->isChecked());
    QVERIFY(!child<QCheckBox>(page, "cbRestrictGenres")->isChecked());
    QVERIFY(!child<QCheckBox>(page, "cbShowImports")->isChecked());
    QVERIFY(child<QCheckBox>(page, "cbShowFileSystem")->isChecked());
    // The History box shows the running value, not the stored bit.
    QVERIFY(!child<QCheckBox>(page, "cbShowHistory")->isChecked());
    QVERIFY(separateWaitDuration && writeTagsToDbOnly && enableFixMp3);
    QVERIFY(child<QCheckBox>(page, "cbIndivWaitDur")->isChecked());
    QCOMPARE(fixture->player()->calcSkip, 2);
    QVERIFY(!child<QCheckBox>(page, "cbCalcSkip")->isChecked());
    QVERIFY(child<QCheckBox>(page, "cbCalcSkipEnd")->isChecked());
    // One skip box is enough to make the level editable.
    QVERIFY(child<QSpinBox>(page, "sb_level")->isEnabled());
    QCOMPARE(guiThreadPriority, int(QThread::TimeCriticalPriority));
    QVERIFY(child<QCheckBox>(page, "cb_highPrio")->isChecked());
    // A process-wide flag, so it goes back to true for the tests that follow.
    historyEnabled = true;
}

// Each row names a box that is off in a fresh fixture and the key it is stored under. One click
// therefore turns it on, and the stored value has to read as 1.
void TestMiscDlg::applyWritesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::newRow("tabbed docks") << QStringLiteral("cbAllowTabs") << QStringLiteral("main/tabtab");
    QTest::newRow("own genres") << QStringLiteral("cbRestrictGenres") << QStringLiteral("main/ownGenres");
    QTest::newRow("wait column") << QStringLiteral("cbIndivWaitDur") << QStringLiteral("main/separateWaitDuration");
    QTest::newRow("tags in library") << QStringLiteral("cbDontWriteID3") << QStringLiteral("main/writeID3InDBOnly");
    QTest::newRow("mp3 repair") << QStringLiteral("cbEnFixMp3") << QStringLiteral("main/enableFixMp3");
    QTest::newRow("skip start") << QStringLiteral("cbCalcSkip") << QStringLiteral("Player1/calcSkip");
}

// The threshold, the branches and the priority are written every time; the
// others only when their box changed, and then they take effect.
void TestMiscDlg::applyWritesOnlyWhatChanged()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    const QStringList changing = {QStringLiteral("main/tabtab"), QStringLiteral("main/ownGenres"),
                                  QStringLiteral("main/separateWaitDuration"), QStringLiteral("main/writeID3InDBOnly"),
                                  QStringLiteral("main/enableFixMp3"), QStringLiteral("Player1/calcSkip")};
    const QStringList always = {QStringLiteral("Player1/silencethreshold"), QStringLiteral("main/treeflags"),
                                QStringLiteral("main/highprio")};
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    // Removed only after the page has loaded, so the boxes keep their values. A key that is
    // present later can only have been written by apply().
    for (const QString &written : changing + always)
        appSettings->remove(written);

    dialog.miscPage()->apply();
    for (const QString &written : changing)
        QVERIFY2(!appSettings->contains(written), qPrintable(written));
    for (const QString &written : always)
        QVERIFY2(appSettings->contains(written), qPrintable(written));
    // 7 is 1 + 2 + 4: the boxes for all the branches were on when the page was loaded.
    QCOMPARE(appSettings->value(QStringLiteral("main/treeflags")).toInt(), 7);

    child<QCheckBox>(*dialog.miscPage(), box.toLatin1().constData())->click();
    dialog.miscPage()->apply();
    // Exactly one of the six may have come back. This also catches a page that writes the whole
    // group as soon as one box has changed.
    for (const QString &written : changing)
        QCOMPARE(appSettings->contains(written), written == key);
    QCOMPARE(appSettings->value(key).toInt(), 1);
    if (box == QLatin1String("cbAllowTabs"))
        QVERIFY(fixture->window()->dockOptions() & QMainWindow::AllowTabbedDocks);
    if (box == QLatin1String("cbRestrictGenres"))
        QVERIFY(ownGenresOnly);
    if (box == QLatin1String("cbIndivWaitDur")) {
        const QList<NTableWidget *> tables = fixture->player()->findChildren<NTableWidget *>();
        // Without this count the loop below would pass on an empty list and prove nothing about
        // the column.
        QCOMPARE(tables.size(), 3);
        for (const NTableWidget *table : tables)
            QVERIFY(!table->isColumnHidden(NTableWidget::WaitColumn));
    }
    if (box == QLatin1String("cbCalcSkip"))
        QCOMPARE(fixture->player()->calcSkip, 1);
}

void TestMiscDlg::applyWhileFrozenWritesNothing()
{
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    const MiscDlg &page = *dialog.miscPage();
    // Pending values go to disk first; otherwise the bytes taken here could differ from those
    // after the second sync() for a reason other than apply().
    appSettings->sync();
    const QByteArray before = fixture->mainWindowFixture->settingsFileBytes();
    appSettings->frozen = true;
    child<QCheckBox>(page, "cbAllowTabs")->click();
    child<QCheckBox>(page, "cb_highPrio")->click();
    child<QSpinBox>(page, "sb_level")->setValue(-20);
    dialog.miscPage()->apply();
    appSettings->sync();
    QCOMPARE(fixture->mainWindowFixture->settingsFileBytes(), before);
    // Freezing holds back the file only: the running threshold still follows the level in the box.
    QCOMPARE(silenceThreshold, silenceThresholdForLevel(-20));
    appSettings->frozen = false;
}

// Start-up's rule at load and at apply: opening the dialog moves nothing; a
// stored level outside the box's range is shown and stored clamped.
void TestMiscDlg::thresholdFollowsStartUpsRule()
{
    const int atStart = silenceThreshold;
    QCOMPARE(atStart, 1300);
    {
        // Each dialog here sits in a block of its own, so it is gone before the next value is
        // stored and the next page loads that value afresh.
        OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
        // Pressed twice because on the Misc page the first Cancel only stops the search and the
        // second one closes.
        dialog.on_pbCancel_clicked();
        dialog.on_pbCancel_clicked();
    }
    QCOMPARE(silenceThreshold, atStart);

    // Text reads as the default, not as 0 dB.
    appSettings->setValue(QStringLiteral("Player1/silencethreshold"), QStringLiteral("loud"));
    {
        OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
        QCOMPARE(child<QSpinBox>(*dialog.miscPage(), "sb_level")->value(), -50);
        QCOMPARE(silenceThreshold, 1300);
    }

    // A hand-edited level far above full scale is taken as 0 dB, not squared as it stands.
    appSettings->setValue(QStringLiteral("Player1/silencethreshold"), 120);
    {
        OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
        // The box and the running value part here: the box ends at -10, while the threshold is the
        // one for 0 dB, 1 << 27.
        QCOMPARE(child<QSpinBox>(*dialog.miscPage(), "sb_level")->value(), -10);
        QCOMPARE(silenceThreshold, 1 << 27);
    }

    appSettings->setValue(QStringLiteral("Player1/silencethreshold"), -70);
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    QCOMPARE(child<QSpinBox>(*dialog.miscPage(), "sb_level")->value(), -60);
    // Below the range, the clamped level is what counts: -70 is shown as -60, stored as -60, and
    // gives a threshold of 128.
    dialog.miscPage()->apply();
    QCOMPARE(appSettings->value(QStringLiteral("Player1/silencethreshold")).toInt(), -60);
    QCOMPARE(silenceThreshold, 128);
}

void TestMiscDlg::skipBoxesGateTheThreshold()
{
    // 3 is 1 + 2, both boxes on. The first click takes away the start and leaves 2, so the level
    // stays editable; the second leaves 0 and greys it.
    appSettings->setValue(QStringLiteral("Player1/calcSkip"), 3);
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    const MiscDlg &page = *dialog.miscPage();
    QSpinBox *level = child<QSpinBox>(page, "sb_level");
    QVERIFY(level->isEnabled());
    child<QCheckBox>(page, "cbCalcSkip")->click();
    QVERIFY(level->isEnabled());
    child<QCheckBox>(page, "cbCalcSkipEnd")->click();
    QVERIFY(!level->isEnabled());
    dialog.miscPage()->apply();
    QCOMPARE(appSettings->value(QStringLiteral("Player1/calcSkip")).toInt(), 0);
    QCOMPARE(fixture->player()->calcSkip, 0);
}

void TestMiscDlg::resetKeepsABackupAndFreezes()
{
    const QString file = appSettings->fileName();
    // Not synced here on purpose: the backup must hold it all the same, so the reset has to write
    // out pending values before it copies the file.
    appSettings->setValue(QStringLiteral("main/marker"), QStringLiteral("written just now"));
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    QStringList texts;
    {
        const auto yes = answerYes(texts);
        child<QPushButton>(*dialog.miscPage(), "pbIfReset")->click();
    }
    // The question and the closing message.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.last(), QStringLiteral("Please close and restart the program!"));
    QVERIFY(appSettings->frozen);
    QSettings backup(file + QStringLiteral(".bak"), QSettings::IniFormat);
    QCOMPARE(backup.value(QStringLiteral("main/marker")).toString(), QStringLiteral("written just now"));
    // Braces, because with round brackets this line would declare a function and not an object.
    QFile resource{QLatin1String(defaultSettingsResource)};
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(fixture->mainWindowFixture->settingsFileBytes(), resource.readAll());
    // The mask leaves out the digit for the current user (0x0700), which depends on who runs the
    // test. What remains must be 0x6044: the owner reads and writes, group and others read. Files
    // in Qt resources are read-only, and that must not carry over to the settings file.
    QCOMPARE(QFile::permissions(file) & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Nothing reaches the file any more, and a second click asks nothing.
    appSettings->setValue(QStringLiteral("main/marker"), QStringLiteral("after"));
    appSettings->sync();
    QVERIFY(!QSettings(file, QSettings::IniFormat).contains(QStringLiteral("main/marker")));
    // If a box did open, it would be answered and the list would grow to three, so the test would
    // fail and not hang.
    const auto any = answerYes(texts);
    child<QPushButton>(*dialog.miscPage(), "pbIfReset")->click();
    QCOMPARE(texts.size(), 2);
    // Lifted again so that the fixture is torn down with settings in their normal state.
    appSettings->frozen = false;
}

void TestMiscDlg::resetAnsweredNoChangesNothing()
{
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    // Brings the file up to date, so the comparison below sees only what the click did.
    appSettings->sync();
    const QByteArray before = fixture->mainWindowFixture->settingsFileBytes();
    ModalAnswer no(QMessageBox::No);
    child<QPushButton>(*dialog.miscPage(), "pbIfReset")->click();
    QCOMPARE(no.title, QStringLiteral("Reset all Window Settings"));
    QVERIFY(!appSettings->frozen);
    QCOMPARE(fixture->mainWindowFixture->settingsFileBytes(), before);
    QVERIFY(!QFileInfo::exists(appSettings->fileName() + QStringLiteral(".bak")));
}

// A ".bak" that is a folder cannot be replaced: the file stays, the settings
// are written as before, and the DJ is told.
void TestMiscDlg::failedResetLeavesEverything()
{
    const QString file = appSettings->fileName();
    // The inner folder keeps ".bak" from being empty, so neither removing a file nor removing an
    // empty folder can clear the way.
    QVERIFY(QDir().mkpath(file + QStringLiteral(".bak/inside")));
    appSettings->setValue(QStringLiteral("main/marker"), QStringLiteral("kept"));
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    QStringList texts;
    {
        const auto yes = answerYes(texts);
        child<QPushButton>(*dialog.miscPage(), "pbIfReset")->click();
    }
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.last().contains(QStringLiteral(".bak\" cannot be removed")), qPrintable(texts.last()));
    QVERIFY(!appSettings->frozen);
    QVERIFY(QFileInfo(file + QStringLiteral(".bak")).isDir());
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("main/marker")).toString(),
             QStringLiteral("kept"));
    // A second value after the failure shows that writing really goes on, beyond the flag being
    // false.
    appSettings->setValue(QStringLiteral("main/marker"), QStringLiteral("still written"));
    appSettings->sync();
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("main/marker")).toString(),
             QStringLiteral("still written"));
}

// The settings file is a link onto a drive that is not mounted: nothing to
// keep as ".bak", and the default cannot be written where the link points.
// The link stays, nothing is frozen, and the DJ is told.
void TestMiscDlg::failedDefaultWriteLeavesTheSettingsUnfrozen()
{
    const QString file = appSettings->fileName();
    const QString gone = QDir(folder.path()).filePath(QStringLiteral("unmounted/corvessa.ini"));
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    QStringList texts;
    // Makes the swap between the question and its answer: the dialog is already open and the reset
    // has not begun. The order matters, as the real file must be moved away before a link can take
    // its name.
    ModalAnswer answer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        texts << box->text();
        // The drive goes once everything so far is written.
        if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
            appSettings->sync();
            QFile::rename(file, file + QStringLiteral(".real"));
            QFile::link(gone, file);
            yes->click();
            // Keeps the answering alive for the message about the failure; true after that one
            // ends it.
            return false;
        }
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    child<QPushButton>(*dialog.miscPage(), "pbIfReset")->click();
    // Read before the link is removed in the next statement.
    const QString linkTarget = QFileInfo(file).symLinkTarget();
    // Removing a link leaves its target alone. The real file is put back ahead of the comparisons,
    // so a failing one does not leave the fixture with a dangling link.
    QVERIFY(QFile::remove(file) && QFile::rename(file + QStringLiteral(".real"), file));
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.last(), QStringLiteral("The window settings could not be reset:\n\"%1\" cannot be written.\n"
                                          "The settings stay as they were.")
                               .arg(file));
    QVERIFY(!appSettings->frozen);
    QCOMPARE(linkTarget, gone);
    QVERIFY(!QFileInfo::exists(gone));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".bak")));
}

// Damaged and cut files are defects; a clean file, an empty one, a missing
// one and a FLAC are not.
void TestMiscDlg::searchFindsExactlyTheDefectFiles()
{
    const QString clean = copyFixture(QStringLiteral("tango.mp3"), QStringLiteral("clean.mp3"));
    // The name tests two things at once: quotation marks have to survive the way into the table,
    // and an upper-case extension still counts as MP3.
    const QString damaged = copyFixture(AudioFixtures::damagedMp3, QStringLiteral("Damaged \"one\".MP3"));
    const QString cut = copyFixture(QStringLiteral("tango.mp3"), QStringLiteral("cut.mp3"));
    QVERIFY(!clean.isEmpty() && !damaged.isEmpty() && !cut.isEmpty());
    {
        // Garbage before the first frame.
        QFile file(cut);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        file.seek(0);
        // Writes from the start over the old content, so the file becomes 2048 bytes longer and
        // its first frame moves back by as much. The block then closes the file before it is
        // analysed.
        file.write(QByteArray(2048, 'A') + bytes);
    }
    const QString empty = QDir(folder.path()).filePath(QStringLiteral("empty.mp3"));
    // Opening for writing creates the file, and the temporary object closes it at once with
    // nothing in it.
    QFile(empty).open(QIODevice::WriteOnly);
    // Checks the samples with the checker itself: above 0 means defects, 0 means none. If this
    // fails, the samples are at fault and not the search.
    QVERIFY(analyseMp3File(cut) > 0 && analyseMp3File(damaged) > 0 && analyseMp3File(clean) == 0);
    addTrack(clean, 1, QStringLiteral("Clean"));
    addTrack(damaged, 2, QStringLiteral("Damaged"));
    addTrack(empty, 3, QStringLiteral("Empty"));
    addTrack(QDir(folder.path()).filePath(QStringLiteral("missing.mp3")), 4, QStringLiteral("Missing"));
    addTrack(AudioFixtures::path(QStringLiteral("vals.flac")), 5, QStringLiteral("Flac"));
    addTrack(cut, 6, QStringLiteral("Cut"));

    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    child<QPushButton>(*dialog.miscPage(), "pbSearchDefMP3")->click();
    waitForSearch(*dialog.miscPage());
    // Only the directories 2 and 6 return, in the order the tracks were added.
    QCOMPARE(defectFiles(), (QStringList{QStringLiteral("Damaged \"one\".MP3|2|Damaged"), QStringLiteral("cut.mp3|6|Cut")}));
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("pbOk"))->isEnabled());
    QVERIFY(child<QPushButton>(*dialog.miscPage(), "pbSearchDefMP3")->isEnabled());
    // Ending by itself must not count as a stop.
    QCOMPARE(dialog.miscPage()->stopCounter, 0);
}

// While it runs only Cancel can be used: the page's buttons and the other
// tabs are off. The first Cancel stops it after the file in hand, and what
// was found becomes "Defect MP3".
void TestMiscDlg::cancelEndsTheSearchWithWhatWasFound()
{
    // Large enough, and enough of them, that files are still waiting when the first one is done.
    constexpr int files = 5;
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("bad%1.mp3").arg(i);
        const QString path = QDir(folder.path()).filePath(name);
        QVERIFY(AudioFixtures::writeLongDamagedMp3(path, 12 * 1024 * 1024));
        addTrack(path, i, name);
    }
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    const MiscDlg &page = *dialog.miscPage();
    QStringList offDuringSearch;
    auto *bar = child<QProgressBar>(page, "progressBar");
    // The handle is captured by reference because the lambda disconnects itself. That works
    // because connect() has returned before the click below can move the bar.
    QMetaObject::Connection firstFile = connect(bar, &QProgressBar::valueChanged, &dialog, [&](int checked) {
        if (checked < 1)
            return;
        // Once only: a second reject() would no longer be the first Cancel, and the names would be
        // collected twice.
        disconnect(firstFile);
        const QTabWidget *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("optionTab"));
        for (int index = 0; index < tabs->count(); ++index) {
            if (!tabs->tabBar()->isTabEnabled(index))
                offDuringSearch << tabs->widget(index)->objectName();
        }
        for (const char *name : {"pbOk", "pbApply", "pbCancel"}) {
            if (!dialog.findChild<QPushButton *>(QLatin1String(name))->isEnabled())
                offDuringSearch << QLatin1String(name);
        }
        for (const char *name : {"pbSearchDefMP3", "pbIfReset"}) {
            if (!child<QPushButton>(page, name)->isEnabled())
                offDuringSearch << QLatin1String(name);
        }
        dialog.reject();
    });
    child<QPushButton>(page, "pbSearchDefMP3")->click();
    waitForSearch(page);

    const QStringList found = defectFiles();
    // Not empty, since the file in hand is finished and kept; fewer than five, since the stop took
    // effect.
    QVERIFY2(!found.isEmpty() && found.size() < files, qPrintable(found.join(QLatin1Char(' '))));
    // What was found must be the first files without a gap. For i = 1 the row is
    // "bad1.mp3|1|bad1.mp3".
    for (int i = 0; i < found.size(); ++i)
        QCOMPARE(found[i], QStringLiteral("bad%1.mp3|%1|bad%1.mp3").arg(i));
    // Eleven of the twelve tabs, then OK and Apply, then the page's own two buttons: 15 names.
    QCOMPARE(offDuringSearch.size(), 11 + 2 + 2);
    QVERIFY(!offDuringSearch.contains(QStringLiteral("tab5")) && !offDuringSearch.contains(QStringLiteral("pbCancel")));
    // The test never shows the dialog, so the result decides: a Cancel that closes leaves 1, one
    // that only stops leaves 0.
    QVERIFY(dialog.isVisible() || !dialog.result());
    QCOMPARE(dialog.miscPage()->stopCounter, 1);
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("pbOk"))->isEnabled());
}

// One damaged MP3 of 173 MB, some 90 minutes: the player's tick and its
// queue store go on while it is analysed.
void TestMiscDlg::searchOfALongFileKeepsTheEveningGoing()
{
    // Timing is disturbed by other work on the machine, so the measurement has its own run.
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    const QString path = QDir(folder.path()).filePath(QStringLiteral("long.mp3"));
    QVERIFY(AudioFixtures::writeLongDamagedMp3(path, 173 * 1000 * 1000));
    addTrack(path, 1, QStringLiteral("Long"));
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    EveningTick tick;
    // Started before the click and stopped after the wait, so the whole search lies inside the
    // measured time.
    tick.start();
    child<QPushButton>(*dialog.miscPage(), "pbSearchDefMP3")->click();
    waitForSearch(*dialog.miscPage());
    tick.stop();

    QCOMPARE(tick.failedWrites(), 0);
    QCOMPARE(defectFiles(), QStringList{QStringLiteral("long.mp3|1|Long")});
    tick.print("search over a 173 MB MP3");
    // The longest pause between two ticks, in milliseconds.
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
}

void TestMiscDlg::searchNeedsAnUnlockedLibrary()
{
    addTrack(copyFixture(AudioFixtures::damagedMp3, QStringLiteral("bad.mp3")), 1, QStringLiteral("Bad"));
    // Set before the dialog is built, with a damaged track in the library, so a search that did
    // run would have something to find.
    editEnabled = false;
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    QVERIFY(!child<QPushButton>(*dialog.miscPage(), "pbSearchDefMP3")->isEnabled());
    // Called directly, past the disabled button: the slot has to refuse by itself.
    dialog.miscPage()->on_pbSearchDefMP3_clicked();
    QTest::qWait(50);
    QVERIFY(defectFiles().isEmpty());
}

// A library the search cannot read: the page says why, in place of ending
// silently, and is free again.
void TestMiscDlg::failedSearchSaysWhy()
{
    // With the table renamed the query itself fails, which is a different case from a library
    // without tracks.
    QVERIFY(QSqlQuery(databaseConnection).exec(QStringLiteral("ALTER TABLE tracks RENAME TO tracks_away")));
    OptionDialog dialog(fixture->window(), OptionDialog::MiscPage);
    ModalAnswer answer(QMessageBox::Ok);
    child<QPushButton>(*dialog.miscPage(), "pbSearchDefMP3")->click();
    waitForSearch(*dialog.miscPage());

    // The message may come after the buttons are free again, so it is waited for.
    QTRY_COMPARE(answer.title, QStringLiteral("Search corrupted MP3 files"));
    QVERIFY2(answer.text.startsWith(QStringLiteral("The search could not read the library:\nno such table: tracks")),
             qPrintable(answer.text));
    QVERIFY(answer.text.endsWith(QStringLiteral("\nNo file was looked at.")));
    QVERIFY(child<QPushButton>(*dialog.miscPage(), "pbSearchDefMP3")->isEnabled());
    QVERIFY(QSqlQuery(databaseConnection).exec(QStringLiteral("ALTER TABLE tracks_away RENAME TO tracks")));
}

// The reset button is off for the length of a search. The search button would be a poor sign, as
// it is also off while the library is locked. Call this after the click, since before it the
// button is on and the wait ends at once. The limit is two minutes.
void TestMiscDlg::waitForSearch(const MiscDlg &page)
{
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(page, "pbIfReset")->isEnabled(), 120000);
}

// The class with Q_OBJECT is in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(TestMiscDlg)
#include "tst_miscdlg.moc"
