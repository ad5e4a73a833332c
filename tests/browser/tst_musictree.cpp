/*
 * Drives the navigator dock inside a main window and checks its tree, its edit lock, its menus and
 * what it keeps between runs. The fixture builds the navigator with start(), and restart() plays
 * the next program start; where a spy or an exact lifetime matters, a test constructs it and calls
 * initTree() itself. Much of the state is global: appSettings, editEnabled, historyEnabled and
 * dbAccess. Settings therefore have to be written before the navigator is built, and the fixture
 * is renewed for each test.
 */
#include "importcheck.h"
#include "modalanswer.h"
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/tags/id3access.h"
#include "library/tags/updatetagthread.h"
#include "frame/playingfiles.h"
#include "tagtestfiles.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using Fixture = NavigatorFixture;

namespace {

// Finds the button by its object name in the form. A renamed button would give null, which the
// callers don't check.
QPushButton *lockButton(MusicTree *navigator)
{
    return navigator->findChild<QPushButton *>(QStringLiteral("pushButton_2"));
}

QPushButton *addMusicButton(MusicTree *navigator)
{
    return navigator->findChild<QPushButton *>(QStringLiteral("pbAddMusic"));
}

// Flag and colour are set separately, so both are tested: an entry could be usable yet still
// painted gray.
bool isShownEnabled(TreeWidget *tree, QTreeWidgetItem *item)
{
    return (item->flags() & Qt::ItemIsEnabled) && item->foreground(0).color() == tree->specialColor;
}

} // namespace

class TestMusicTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formKeepsTheNamesOthersFindItBy();
    void treeFlagsChooseTheBranches_data();
    void treeFlagsChooseTheBranches();
    void lockSurvivesARestart();
    void unlockingEnablesAddMusicAgain();
    void lockPausesTagWritesAndKeepsThem();
    void lastOpenedEntryIsSelectedAgain();
    void fontFromSettings_data();
    void fontFromSettings();
    void styleReloadRecoloursWithoutRename();
    void windowMenuListsThePanels();
    void quickSearchButtonToggles();
    void captionsFollowTheLanguage();
    void doubleClickReleasesTheKeyboard();
    void addMusicWhileLockedChangesNothing();
    void addMusicImportsAndShowsTheFolder();

private:
    std::unique_ptr<Fixture> fixture;
};

void TestMusicTree::init()
{
    fixture = std::make_unique<Fixture>();
}

void TestMusicTree::cleanup()
{
    // Without this, the assignment in init would build the new fixture while the old one still
    // existed, and two would share the global state for a moment.
    fixture.reset();
}

// The player's tables accept a drag from the tree by its name and by its
// parent's parent being the navigator.
void TestMusicTree::formKeepsTheNamesOthersFindItBy()
{
    MusicTree *navigator = fixture->start();
    TreeWidget *tree = navigator->tree();
    QCOMPARE(tree->objectName(), QStringLiteral("treeWidget"));
    // Another container between the tree and the dock would change this depth and break the drop
    // test described above.
    QCOMPARE(tree->parentWidget()->parentWidget(), navigator);
    QCOMPARE(navigator->objectName(), QStringLiteral("MusicTree"));
    QVERIFY(tree->isHeaderHidden());
    // Movable and floatable but not closable, so the dock has no close button of its own.
    QCOMPARE(navigator->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    for (const char *name : {"ctrlFrame", "pbQuickSearch", "pbWinMenu", "pbAddMusic"})
        QVERIFY2(navigator->findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(lockButton(navigator)->toolTip(),
             QStringLiteral("Lock/Unlock the database preventing  accidently changing its contents."));
}

void TestMusicTree::treeFlagsChooseTheBranches_data()
{
    QTest::addColumn<QVariant>("flags");
    QTest::addColumn<bool>("imports");
    QTest::addColumn<bool>("fileSystem");
    QTest::addColumn<bool>("history");

    // An invalid QVariant means that the key isn't written at all, which shows every optional
    // branch.
    QTest::newRow("no key") << QVariant() << true << true << true;
    QTest::newRow("2: file system only") << QVariant(2) << false << true << false;
    // The flags are bits: 5 = 4 + 1 turns on two branches and leaves out bit 2, which alone stands
    // for the file system.
    QTest::newRow("5: imports and history") << QVariant(5) << true << false << true;
}

void TestMusicTree::treeFlagsChooseTheBranches()
{
    QFETCH(QVariant, flags);
    QFETCH(bool, imports);
    QFETCH(bool, fileSystem);
    QFETCH(bool, history);

    // Has to happen before start(), which reads the flags while building the tree.
    if (flags.isValid())
        appSettings->setValue(QStringLiteral("main/treeflags"), flags);
    Fixture::addTrack(QStringLiteral("/m/a/1.mp3"));
    Fixture::addImport(QStringLiteral("import_200917200000000"), {{1, -1, QStringLiteral("/m/a")}});
    TreeWidget *tree = fixture->start()->tree();

    QCOMPARE(!tree->branch(TreeWidget::Imports)->isHidden(), imports);
    // The "Add Music" entry is there even when the branch is hidden; the import adds a second
    // child only when imports are on.
    QCOMPARE(tree->branch(TreeWidget::Imports)->childCount(), imports ? 2 : 1);
    QCOMPARE(!tree->branch(TreeWidget::Filesystem)->isHidden(), fileSystem);
    // A branch that is switched off is not just hidden but left unfilled.
    QCOMPARE(tree->branch(TreeWidget::Filesystem)->childCount(), fileSystem ? 1 : 0);
    QCOMPARE(!tree->branch(TreeWidget::History)->isHidden(), history);
    QCOMPARE(historyEnabled, history);
    // The constructor fills History before the flags are read.
    QCOMPARE(tree->branch(TreeWidget::History)->childCount(), 1);
}

void TestMusicTree::lockSurvivesARestart()
{
    MusicTree *navigator = fixture->start();
    QSignalSpy lockChanged(navigator, &MusicTree::signal_lockChanged);
    QSignalSpy editChanged(navigator, &MusicTree::signal_editEnabledChanged);
    // The click goes through the real button, so its checked state, the global flag, the signals
    // and the style all have to follow.
    QTest::mouseClick(lockButton(navigator), Qt::LeftButton);
    QVERIFY(!editEnabled);
    QCOMPARE(lockChanged.size(), 1);
    // The signal carries whether editing is allowed, so locking sends false.
    QCOMPARE(lockChanged.first().first().toBool(), false);
    QCOMPARE(editChanged.size(), 1);
    QCOMPARE(lockButton(navigator)->styleSheet(),
             QStringLiteral("QPushButton{border: 3px solid red;}QToolTip{color:black;};"));
    QVERIFY(!(navigator->tree()->addMusicItem->flags() & Qt::ItemIsEnabled));

    // The next start comes up locked; "Add Music" in the tree still reaches
    // the library's refusal.
    navigator = fixture->restart();
    TreeWidget *tree = navigator->tree();
    QVERIFY(!editEnabled);
    QVERIFY(lockButton(navigator)->isChecked());
    // A locked start sets only the bare border; the longer text with its tooltip rule comes from a
    // click.
    QCOMPARE(lockButton(navigator)->styleSheet(), QStringLiteral("border: 3px solid red;"));
    for (QTreeWidgetItem *item : {tree->newSearchItem, tree->newCollectionItem, tree->importPlaylistItem}) {
        QVERIFY(!(item->flags() & Qt::ItemIsEnabled));
        QCOMPARE(item->foreground(0).color(), QColor(Qt::gray));
    }
    QVERIFY(tree->addMusicItem->flags() & Qt::ItemIsEnabled);
    // The button and the tree entry differ here: the button is disabled after a locked start,
    // while the entry stays enabled.
    QVERIFY(!addMusicButton(navigator)->isEnabled());
    QCOMPARE(appSettings->value(QStringLiteral("main/editEnable")).toBool(), false);
}

// A write that waited for a playing file stays queued while the library is
// locked, and is carried out once it is unlocked.
void TestMusicTree::lockPausesTagWritesAndKeepsThem()
{
    UpdateTagThread thread;
    // The tag code reaches the thread through this global pointer, which must be cleared again
    // before the local object goes out of scope.
    updateTagThread = &thread;
    // Shortens the thread's pause so that the test needn't wait long. The value is static and is
    // put back at the end.
    UpdateTagThread::pauseMs = 20;
    QTemporaryDir music;
    const QString path = music.filePath(QStringLiteral("tema.mp3"));
    QVERIFY(TagTestFiles::copyFixture(QStringLiteral("tango.mp3"), path));
    appSettings->setValue(QStringLiteral("main/editEnable"), true);
    // Built by hand so that it can be deleted while the thread object still exists.
    MusicTree *navigator = new MusicTree(&fixture->window());
    navigator->initTree();

    playingFiles.setFile(PlayingFiles::MainPlayer, path);
    // False means that the title was not written now: the file counts as playing, so the change is
    // queued.
    QVERIFY(!Id3Access::writeTitle(path, QStringLiteral("Tras el candado")));
    QTest::mouseClick(lockButton(navigator), Qt::LeftButton);
    QVERIFY(lockButton(navigator)->isChecked());
    // Releasing the file takes away the first obstacle, so from here on only the lock holds the
    // write back.
    playingFiles.setFile(PlayingFiles::MainPlayer, QString());
    UpdateTagThread::wake();
    // The thread has to end by itself although work is left; the count of 1 then shows that the
    // write was kept, not dropped.
    QTRY_VERIFY(!thread.isRunning());
    QCOMPARE(thread.queuedCount(), 1);

    QTest::mouseClick(lockButton(navigator), Qt::LeftButton);
    // Unlocking alone must get the write going again. It happens in another thread, so the file is
    // polled until the new title is in it.
    QTRY_COMPARE(TagTestFiles::tagsOf(path).title, QStringLiteral("Tras el candado"));
    delete navigator;
    UpdateTagThread::pauseMs = 1000;
    updateTagThread = nullptr;
}

void TestMusicTree::unlockingEnablesAddMusicAgain()
{
    appSettings->setValue(QStringLiteral("main/editEnable"), false);
    QSignalSpy *editChanged = nullptr;
    // Constructed by hand so that the spy is attached before initTree(), which reports the locked
    // state once. A spy added after that would miss it.
    MusicTree *navigator = new MusicTree(&fixture->window());
    editChanged = new QSignalSpy(navigator, &MusicTree::signal_editEnabledChanged);
    navigator->initTree();
    QCOMPARE(editChanged->size(), 1);
    QCOMPARE(editChanged->first().first().toBool(), false);
    delete editChanged;

    QTest::mouseClick(lockButton(navigator), Qt::LeftButton);
    // A checked button means locked, so it must be unchecked while editEnabled is true.
    QVERIFY(lockButton(navigator)->isChecked() == false);
    QVERIFY(editEnabled);
    TreeWidget *tree = navigator->tree();
    for (QTreeWidgetItem *item : {tree->newSearchItem, tree->newCollectionItem, tree->importPlaylistItem})
        QVERIFY(isShownEnabled(tree, item));
    QVERIFY(tree->addMusicItem->flags() & Qt::ItemIsEnabled);
    QVERIFY(addMusicButton(navigator)->isEnabled());
    QCOMPARE(lockButton(navigator)->styleSheet(),
             QStringLiteral("QPushButton{border: 1px solid rgb(132, 255, 0);}QToolTip{color:black;};"));
    delete navigator;
}

void TestMusicTree::lastOpenedEntryIsSelectedAgain()
{
    // Gives the new tree an entry of this name; without it there would be nothing to select after
    // the restart.
    TestLibrary::run(QStringLiteral("INSERT INTO userqueries (name, qtext) VALUES ('slow', '')"));
    MusicTree *navigator = fixture->start();
    // These fields stand in for opening the entry. The restart has to carry them over through the
    // settings.
    navigator->lastQueryName = QStringLiteral("slow");
    navigator->lastActiveIndex = QStringLiteral("slow");
    navigator->lastQueryType = 1005;
    navigator = fixture->restart();
    QCOMPARE(navigator->lastQueryName, QStringLiteral("slow"));
    QCOMPARE(navigator->lastQueryType, 1005);
    QCOMPARE(navigator->tree()->currentItem()->text(0), QStringLiteral("slow"));
    // The dock's geometry is stored along with the last entry.
    QVERIFY(!appSettings->value(QStringLiteral("Querytree/geometry")).toByteArray().isEmpty());
}

void TestMusicTree::fontFromSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");

    // QFont::toString gives the comma-separated form that the setting holds.
    QTest::newRow("a font") << QFont(QStringLiteral("DejaVu Serif"), 17).toString() << "DejaVu Serif";
    // Has commas like a real description but can't be parsed, so the default has to step in.
    QTest::newRow("no font") << "not a font,at,all" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestMusicTree::fontFromSettings()
{
    QFETCH(QString, text);
    QFETCH(QString, family);

    appSettings->setValue(QStringLiteral("main/font"), text);
    MusicTree *navigator = fixture->start();
    // An empty family in the row stands for the application's default font.
    QCOMPARE(navigator->tree()->font().family(), family.isEmpty() ? QFont().family() : family);
}

void TestMusicTree::styleReloadRecoloursWithoutRename()
{
    MusicTree *navigator = fixture->start();
    // Changing an item's colour normally emits itemChanged, just as editing its text does.
    // Recolouring has to keep that signal back, or it could pass for a rename.
    QSignalSpy changed(navigator->tree(), &QTreeWidget::itemChanged);
    // The text colour follows the brightness of the first colour: white on (20, 20, 20), black on
    // (245, 229, 147) below.
    navigator->styleSheetLoaded(QColor(20, 20, 20), QColor(), QColor());
    QCOMPARE(navigator->tree()->newSearchItem->foreground(0).color(), QColor(Qt::white));
    QCOMPARE(changed.size(), 0);
    // Set behind the button's back, to show that a style reload also brings the button in line
    // with the flag.
    editEnabled = false;
    navigator->styleSheetLoaded(QColor(245, 229, 147), QColor(255, 239, 157), QColor());
    QCOMPARE(navigator->tree()->newSearchItem->foreground(0).color(), QColor(Qt::black));
    QVERIFY(lockButton(navigator)->isChecked());
}

void TestMusicTree::windowMenuListsThePanels()
{
    QMainWindow &window = fixture->window();
    QList<QDockWidget *> panels;
    for (const char *name : {"Archive_Viewer", "Genres", "Query1", "Collection1", "Player1"}) {
        auto *dock = new QDockWidget(&window);
        // The menu recognises panels by object name, and these names differ from the captions it
        // shows.
        dock->setObjectName(QLatin1String(name));
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        panels << dock;
    }
    MusicTree *navigator = fixture->start();
    window.show();
    // isVisible() is false for every dock until the main window itself is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    panels.at(1)->hide();
    int listType = 1002;
    // The menu asks this callback for the list type. It captures the local by reference, so the
    // change further down reaches it.
    navigator->collection1ListType = [&listType] { return listType; };

    std::unique_ptr<QMenu> menu(navigator->buildWindowMenu());
    QStringList captions;
    // An icon marks a panel that is visible, noted here as " *". Genres was hidden above, so
    // "Genre" has none.
    for (QAction *action : menu->actions())
        captions << action->text() + (action->icon().isNull() ? QString() : QStringLiteral(" *"));
    QCOMPARE(captions, (QStringList{"Archive *", "Genre", "User Queries 1 *", "Collection 1 *", "Navigation *",
                                    "Player *"}));
    // Triggering an entry toggles its panel: the hidden Genres appears, and the visible archive
    // goes away below.
    menu->actions().at(1)->trigger();
    QVERIFY(panels.at(1)->isVisible());
    menu->actions().at(0)->trigger();
    QVERIFY(!panels.at(0)->isVisible());

    listType = 1001;
    // Captions are fixed when the menu is built, so a changed list type shows only in a new one.
    menu.reset(navigator->buildWindowMenu());
    QCOMPARE(menu->actions().at(3)->text(), QStringLiteral("Playlists"));
}

void TestMusicTree::quickSearchButtonToggles()
{
    auto *quickSearch = new QDockWidget(&fixture->window());
    // The button finds the panel by this name, so it has to match.
    quickSearch->setObjectName(QStringLiteral("QuickQuery"));
    fixture->window().addDockWidget(Qt::LeftDockWidgetArea, quickSearch);
    MusicTree *navigator = fixture->start();
    fixture->window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    QPushButton *button = navigator->findChild<QPushButton *>(QStringLiteral("pbQuickSearch"));
    // The panel starts out visible, so the first click hides it and the second brings it back.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!quickSearch->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(quickSearch->isVisible());
}

void TestMusicTree::captionsFollowTheLanguage()
{
    MusicTree *navigator = fixture->start();
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/translations/corvessa_de.qm")));
    QCoreApplication::installTranslator(&german);
    // Widgets learn of the new language through events, so the first caption is polled. Once it
    // has changed, the others are compared directly.
    QTRY_COMPARE(navigator->tree()->branch(TreeWidget::Searches)->text(0), QStringLiteral("Suchen"));
    QCOMPARE(navigator->tree()->addMusicItem->text(0), QStringLiteral("Musik hinzufügen"));
    QCOMPARE(addMusicButton(navigator)->text(), QStringLiteral("Musik hinzufügen"));
    QCOMPARE(navigator->windowTitle(), QStringLiteral("Musikbaum"));
    // Without the translator the source texts return, which also keeps German out of the tests
    // that follow.
    QCoreApplication::removeTranslator(&german);
    QTRY_COMPARE(navigator->tree()->branch(TreeWidget::Searches)->text(0), QStringLiteral("Searches"));
}

void TestMusicTree::doubleClickReleasesTheKeyboard()
{
    MusicTree *navigator = fixture->start();
    fixture->window().show();
    // The tree needs its final layout before an item's position can be used.
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    QSignalSpy activated(navigator, &MusicTree::signal_itemActivated);
    TreeWidget *tree = navigator->tree();
    // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and not to
    // the tree.
    const QPoint at = tree->visualItemRect(tree->branch(TreeWidget::Genres)).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(activated.size(), 1);
}

void TestMusicTree::addMusicWhileLockedChangesNothing()
{
    MusicTree *navigator = fixture->start();
    // Changes only the flag and leaves the button as it is, so the slot itself has to meet the
    // lock.
    editEnabled = false;
    dbAccess->setDialogParent(&fixture->window());
    QSignalSpy added(navigator, &MusicTree::signal_musicAdded);
    // Has to be waiting before the slot is called, because the message box blocks until it is
    // answered.
    ModalAnswer answer(QMessageBox::Ok);
    navigator->on_pbAddMusic_clicked();
    QCOMPARE(answer.title, QStringLiteral("DataBase is locked"));
    QCOMPARE(added.size(), 0);
    // The one child left is the "Add Music" entry, so no import was added.
    QCOMPARE(navigator->tree()->branch(TreeWidget::Imports)->childCount(), 1);
}

// The button's whole road: the dialog, the import behind its progress
// dialog, the new import and folder in the tree, the folder listed.
void TestMusicTree::addMusicImportsAndShowsTheFolder()
{
    const QString music = fixture->folder() + QStringLiteral("/music");
    QVERIFY(ImportCheck::copyFixture(QStringLiteral("tango.mp3"), music + QStringLiteral("/tango.mp3")));
    // The second file lies one folder deeper, so the import must descend and the tree must show a
    // nested folder.
    QVERIFY(ImportCheck::copyFixture(QStringLiteral("milonga.ogg"), music + QStringLiteral("/sub/milonga.ogg")));
    MusicTree *navigator = fixture->start();
    dbAccess->setDialogParent(&fixture->window());
    QSignalSpy added(navigator, &MusicTree::signal_musicAdded);
    QSignalSpy queries(navigator, &MusicTree::changeQuery);

    // One answerer serves both modals in turn: it picks the folder in the dialog, then finishes
    // the progress dialog.
    ModalAnswer chooseThenFinish([&music](QWidget *modal) { return ImportCheck::chooseFolderThenFinish(modal, music); });
    QTest::mouseClick(addMusicButton(navigator), Qt::LeftButton);

    QCOMPARE(ImportCheck::trackCount(), 2);
    QCOMPARE(added.size(), 1);
    TreeWidget *tree = navigator->tree();
    QTreeWidgetItem *imports = tree->branch(TreeWidget::Imports);
    // The import is called after the chosen folder, and the subfolder hangs below it.
    QCOMPARE(Fixture::childTexts(imports), (QStringList{"Add Music", "music"}));
    QCOMPARE(Fixture::childTexts(imports->child(1)), QStringList{"sub"});
    // The entry shows only the folder's name; the full path is kept in its user data.
    QCOMPARE(tree->currentItem()->data(0, Qt::UserRole).toString(), music);
    // Exactly one query goes out, for the new folder, so the import doesn't list it twice.
    QCOMPARE(queries.size(), 1);
    QCOMPARE(queries.first().at(0).toString(), QStringLiteral("music"));
    QCOMPARE(queries.first().at(2).toInt(), 1008);
    // The genre branch has to be refilled from the library after the import, or it would lack the
    // genres of the new tracks.
    QCOMPARE(tree->branch(TreeWidget::Genres)->childCount(), dbAccess->genres.size());
}

QTEST_MAIN(TestMusicTree)
#include "tst_musictree.moc"
