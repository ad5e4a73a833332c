/*
 * These tests drive the file dialog and the progress dialog without running an import. The tests
 * write to an Importer::Counters object in place of a worker, and ImportProgress reads it on a
 * timer, so a change shows only after the event loop has run for a while. That is why many checks
 * wait instead of comparing at once. Widgets are looked up by object name.
 */
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/filedialog.h"
#include "library/importprogress.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

namespace {

// The name must be the object name given in the dialog. findChild() returns null for an unknown
// name, and the callers use the result directly, as the two helpers below do.
QPushButton *button(QDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

QString labelText(QDialog &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

QProgressBar *bar(QDialog &dialog)
{
    return dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
}

} // namespace

class TestImportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dirsOnlySwitchesModeAndSubdirs_data();
    void dirsOnlySwitchesModeAndSubdirs();
    void titleFollowsTheLanguage();
    void fastImportShowsTheEndAtTheFirstTick();
    void busyBarThenFileCount();
    void closingEarlyWaitsForTheImportToStop();

private:
    std::unique_ptr<TestLibrary> library;
    // The progress dialogs work on this object while the tests change it. It belongs to the
    // fixture and so outlives the dialogs, which are local to the test functions, and init()
    // replaces it to start each test with fresh counts.
    std::unique_ptr<Importer::Counters> counters;
};

void TestImportDialogs::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    counters = std::make_unique<Importer::Counters>();
}

void TestImportDialogs::cleanup()
{
    library.reset();
}

void TestImportDialogs::dirsOnlySwitchesModeAndSubdirs_data()
{
    // The states are applied to the check box in order. An empty list leaves the dialog as it was
    // opened, and {true, false} shows that turning the mode off restores everything.
    QTest::addColumn<QList<bool>>("toggles");
    QTest::addColumn<bool>("directoryMode");
    QTest::addColumn<QString>("title");

    QTest::newRow("as opened") << QList<bool>{} << false << "Add Music/Video";
    QTest::newRow("dirs only") << QList<bool>{true} << true << "Add Music/Video from complete directories";
    QTest::newRow("on and off again") << QList<bool>{true, false} << false << "Add Music/Video";
}

void TestImportDialogs::dirsOnlySwitchesModeAndSubdirs()
{
    QFETCH(QList<bool>, toggles);
    QFETCH(bool, directoryMode);
    QFETCH(QString, title);

    FileDialog dialog;
    dialog.addOptionBoxes();
    auto *dirsOnly = dialog.findChild<QCheckBox *>(QStringLiteral("dirsOnlyBox"));
    QVERIFY(dirsOnly);
    // The check boxes and the views looked up below are child widgets of Qt's own dialog. A native
    // dialog would not have them.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    for (bool on : toggles)
        dirsOnly->setChecked(on);

    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.fileMode(), directoryMode ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    QCOMPARE(dialog.includeSubdirsBox->isEnabled(), directoryMode);
    QCOMPARE(dialog.includeSubdirsBox->isChecked(), directoryMode);
    // Both views must allow several entries in either mode. QFileDialog sets single selection when
    // it changes to directory mode, so the dialog has to set this again after each switch.
    QCOMPARE(dialog.findChild<QListView *>(QStringLiteral("listView"))->selectionMode(),
             QAbstractItemView::ExtendedSelection);
    QCOMPARE(dialog.findChild<QTreeView *>()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

void TestImportDialogs::titleFollowsTheLanguage()
{
    FileDialog dialog;
    dialog.addOptionBoxes();
    // With the box checked, the new title must be the one for complete directories. A dialog that
    // always went back to its opening title would fail here.
    dialog.findChild<QCheckBox *>(QStringLiteral("dirsOnlyBox"))->setChecked(true);
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/translations/corvessa_de.qm")));
    QCoreApplication::installTranslator(&german);
    // Installing or removing a translator reaches the dialog as a posted event, so the title
    // changes only once the event loop runs.
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Musik/Video aus ganzen Verzeichnissen hinzufügen"));
    QCoreApplication::removeTranslator(&german);
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Add Music/Video from complete directories"));
}

void TestImportDialogs::fastImportShowsTheEndAtTheFirstTick()
{
    // The counters say "done" before the dialog exists, as with an import that ends before the
    // first tick. The dialog must then show the final numbers without having seen any progress.
    counters->imported = 3;
    counters->skipped = 2;
    counters->done = true;
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, genre) VALUES ('t', 'Tango')"));
    QSignalSpy genresChanged(dbAccess, &DbAccess::signal_dbchanged);

    ImportProgress dialog(*counters);
    // watchImport() ties the end of the import to a reload of the genres. The Tango row was
    // inserted behind DbAccess's back, so it can appear in genres only through that reload.
    dbAccess->watchImport(&dialog);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(dialog.size(), QSize(293, 136));
    QTRY_VERIFY_WITH_TIMEOUT(button(dialog, "pushButton_2")->isEnabled(), 1000);
    QCOMPARE(labelText(dialog, "lbImportCount"), QStringLiteral("3"));
    QCOMPARE(labelText(dialog, "lbSkipCount"), QStringLiteral("2"));
    QVERIFY(!button(dialog, "pushButton")->isEnabled());
    QCOMPARE(bar(dialog)->value(), 100);
    QCOMPARE(bar(dialog)->maximum(), 100);
    // The wait cursor set while the import runs must be taken back at its end, or it would stay
    // for the whole application.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(genresChanged.count(), 1);
    QCOMPARE(dbAccess->genres, QStringList{QStringLiteral("Tango")});
}

void TestImportDialogs::busyBarThenFileCount()
{
    ImportProgress dialog(*counters);
    // A maximum of 0 equal to the minimum makes QProgressBar show a busy animation, used while the
    // number of files is unknown. Setting 12 turns it into a normal bar, and -1, one below the
    // minimum, means that no progress has been set yet.
    QCOMPARE(bar(dialog)->maximum(), 0);
    dialog.setMaximum(12);
    QCOMPARE(bar(dialog)->maximum(), 12);
    QCOMPARE(bar(dialog)->value(), -1);
}

void TestImportDialogs::closingEarlyWaitsForTheImportToStop()
{
    ImportProgress dialog(*counters);
    // show() returns at once, unlike exec(), so the test can go on clicking and changing the
    // counters.
    dialog.show();
    QVERIFY(!dialog.cancelled);
    button(dialog, "pushButton")->click();
    QVERIFY(dialog.cancelled);
    QVERIFY(button(dialog, "pushButton_2")->isEnabled());
    QCOMPARE(bar(dialog)->value(), 100);

    // The click is accepted but must not close the dialog yet, because done is still false. The
    // wait lets the timer tick while nothing has changed, which would reveal a dialog that closes
    // too early.
    button(dialog, "pushButton_2")->click();
    QTest::qWait(250);
    QVERIFY2(dialog.isVisible(), "closed while the import still ran");
    QVERIFY(QApplication::overrideCursor());

    counters->imported = 4;
    // Once done is set, the earlier click takes effect without a second one. The label must read
    // 4, so the counts are read again at the end and not frozen at the moment of cancelling.
    counters->done = true;
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 1000);
    QCOMPARE(labelText(dialog, "lbImportCount"), QStringLiteral("4"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestImportDialogs)
#include "tst_importdialogs.moc"
