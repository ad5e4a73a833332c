/*
 * Builds a fresh TreeWidget for each test and checks its fixed entries, their colours, its key
 * handling and how it remembers which entries are open. The tree is used together with two
 * globals, appSettings and playlistsDirectory, so init() sets them before it makes the tree, and
 * cleanup() destroys the tree before the settings. init() also adds five genres, which the tests
 * of key jumps and mouse presses aim at.
 */
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "browser/treewidget.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The parent owns the new item and appends it, so the special entry at child 0 of a branch keeps
// its place.
QTreeWidgetItem *addChild(QTreeWidgetItem *parent, const QString &text)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, text);
    return item;
}

} // namespace

class TestTreeWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void branchesAndSpecialEntries();
    void specialColorFollowsTheStyle_data();
    void specialColorFollowsTheStyle();
    void keys_data();
    void keys();
    void expandedEntriesSurviveARestart();
    void frozenSettingsKeepTheOldList();
    void pressReachesTheDockFirst();
    void resetImportsKeepsAddMusicFont();

private:
    QTemporaryDir folder;
    std::unique_ptr<TreeWidget> tree;
};

void TestTreeWidget::init()
{
    appSettings = std::make_unique<QNSettings>(folder.filePath(QStringLiteral("c.ini")), QSettings::IniFormat);
    // The folder belongs to the test object and outlives a single test, so c.ini may still hold
    // what an earlier one saved.
    appSettings->clear();
    playlistsDirectory = folder.filePath(QStringLiteral("playlists"));
    tree = std::make_unique<TreeWidget>();
    tree->resize(300, 400);
    for (const char *genre : {"Alternative", "7 Seas", "Tango", "Zouk", "vals"})
        addChild(tree->branch(TreeWidget::Genres), QLatin1String(genre));
}

void TestTreeWidget::cleanup()
{
    tree.reset();
    appSettings.reset();
}

void TestTreeWidget::branchesAndSpecialEntries()
{
    const QStringList captions{"Searches", "Collections", "Genres", "Playlists", "History", "Imports", "Filesystem"};
    QCOMPARE(tree->topLevelItemCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(tree->topLevelItem(i)->text(0), captions.at(i));
    QCOMPARE(tree->branch(TreeWidget::Searches)->child(0), tree->newSearchItem);
    QCOMPARE(tree->newSearchItem->text(0), QStringLiteral("New Search"));
    QCOMPARE(tree->branch(TreeWidget::Collections)->child(0)->text(0), QStringLiteral("New Collection"));
    QCOMPARE(tree->branch(TreeWidget::Playlists)->child(0)->text(0), QStringLiteral("Import Playlist"));
    QCOMPARE(tree->branch(TreeWidget::Imports)->child(0)->text(0), QStringLiteral("Add Music"));
    QVERIFY(tree->addMusicItem->font(0).italic());
    // Enabled and nothing more: the entry can be neither selected nor dragged.
    QCOMPARE(tree->addMusicItem->flags(), Qt::ItemIsEnabled);
    // A missing value would read as 0, so -1 shows that it was really set.
    QCOMPARE(tree->importPlaylistItem->data(0, Qt::UserRole).toInt(), -1);
    QCOMPARE(tree->branch(TreeWidget::Playlists)->data(1, Qt::UserRole).toString(), playlistsDirectory + "/");
    QVERIFY(tree->branch(TreeWidget::Playlists)->flags() & Qt::ItemIsDropEnabled);
}

void TestTreeWidget::specialColorFollowsTheStyle_data()
{
    QTest::addColumn<QColor>("dark");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<QColor>("expected");

    // One dark background is enough for white, whichever of the two it is. A fully transparent
    // colour does not count, nor does an invalid QColor(), though both would pass for dark by red,
    // green and blue alone: (20, 20, 20) and (0, 0, 0).
    QTest::newRow("dark style") << QColor(20, 20, 20) << QColor(60, 60, 60) << QColor(Qt::white);
    QTest::newRow("sand style") << QColor(245, 229, 147) << QColor(255, 239, 157) << QColor(Qt::black);
    QTest::newRow("dark light background") << QColor(200, 200, 200) << QColor(10, 10, 30) << QColor(Qt::white);
    QTest::newRow("transparent dark") << QColor(20, 20, 20, 0) << QColor(200, 200, 200) << QColor(Qt::black);
    QTest::newRow("no style colours") << QColor() << QColor() << QColor(Qt::black);
}

void TestTreeWidget::specialColorFollowsTheStyle()
{
    QFETCH(QColor, dark);
    QFETCH(QColor, light);
    QFETCH(QColor, expected);

    // A colour update also repaints an entry that is switched off: newSearchItem is expected in
    // the special colour below, not in gray.
    tree->setSpecialItemEnabled(tree->newSearchItem, false);
    tree->updateSpecialItemColors(dark, light);
    QCOMPARE(tree->specialColor, expected);
    for (QTreeWidgetItem *item : {tree->newSearchItem, tree->newCollectionItem, tree->importPlaylistItem,
                                  tree->addMusicItem})
        QCOMPARE(item->foreground(0).color(), expected);
    tree->setSpecialItemEnabled(tree->newCollectionItem, false);
    QCOMPARE(tree->newCollectionItem->foreground(0).color(), QColor(Qt::gray));
    QVERIFY(!(tree->newCollectionItem->flags() & Qt::ItemIsEnabled));
    // Switching the entry on again has to bring back the colour of the last update.
    tree->setSpecialItemEnabled(tree->newCollectionItem, true);
    QCOMPARE(tree->newCollectionItem->foreground(0).color(), expected);
    tree->setSpecialItemEnabled(nullptr, true);
}

void TestTreeWidget::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("used");
    QTest::addColumn<int>("expandedBranch");    // -1: every branch collapsed
    QTest::addColumn<QString>("topText");       // the entry scrolled to the top, when one is

    const int none = Qt::NoModifier;
    QTest::newRow("7 jumps") << int(Qt::Key_7) << none << true << int(TreeWidget::Genres) << "7 Seas";
    QTest::newRow("t jumps") << int(Qt::Key_T) << none << true << int(TreeWidget::Genres) << "Tango";
    QTest::newRow("v ignores case") << int(Qt::Key_V) << none << true << int(TreeWidget::Genres) << "vals";
    // Zouk exists, so this row shows that Z itself is no jump key and does not even open Genres.
    // Q, further down, does open Genres, finds nothing there and is reported as not used.
    QTest::newRow("z is no jump") << int(Qt::Key_Z) << none << false << -1 << "";
    QTest::newRow("shift a") << int(Qt::Key_A) << int(Qt::ShiftModifier) << false << -1 << "";
    QTest::newRow("q finds none") << int(Qt::Key_Q) << none << false << int(TreeWidget::Genres) << "";
    QTest::newRow("ctrl g") << int(Qt::Key_G) << int(Qt::ControlModifier) << true << int(TreeWidget::Genres) << "Genres";
    QTest::newRow("ctrl shift p") << int(Qt::Key_P) << int(Qt::ControlModifier | Qt::ShiftModifier) << true
                                  << int(TreeWidget::Playlists) << "Playlists";
    // keys() hides Filesystem. The branch is still expanded and the key counts as used, but it has
    // no row that could be at the top, hence the empty text.
    QTest::newRow("ctrl f") << int(Qt::Key_F) << int(Qt::ControlModifier) << true << int(TreeWidget::Filesystem)
                            << "";
    QTest::newRow("ctrl x") << int(Qt::Key_X) << int(Qt::ControlModifier) << true << -1 << "";
    QTest::newRow("ctrl q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << false << -1 << "";
    QTest::newRow("arrow down") << int(Qt::Key_Down) << none << false << -1 << "";
}

void TestTreeWidget::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, used);
    QFETCH(int, expandedBranch);
    QFETCH(QString, topText);

    // Filesystem hidden, as the tree flags can have it: Ctrl+F opens nothing visible.
    tree->branch(TreeWidget::Filesystem)->setHidden(true);
    // An entry can be scrolled to the top only if the rows from it downwards fill the view, so the
    // view is made very low.
    tree->resize(300, 70);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
    tree->setCurrentItem(tree->branch(TreeWidget::Searches));

    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString());
    QCOMPARE(tree->handleKey(&press), used);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        QCOMPARE(tree->topLevelItem(i)->isExpanded(), i == expandedBranch);
    if (!topText.isEmpty())
        QCOMPARE(tree->itemAt(5, 5)->text(0), topText);

    // A QTreeWidget by itself moves the current item on Down or on a typed letter. Here it must
    // stay on Searches, even for keys that handleKey() turned down.
    QTest::keyClick(tree.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(tree->currentItem(), tree->branch(TreeWidget::Searches));
}

void TestTreeWidget::expandedEntriesSurviveARestart()
{
    // Both entries are called Evening, but only the one under Playlists is opened. The saved list
    // holds bare texts, parent before child, so it cannot tell the two apart.
    QTreeWidgetItem *first = addChild(tree->branch(TreeWidget::Collections), QStringLiteral("Evening"));
    addChild(first, QStringLiteral("inner"));
    QTreeWidgetItem *second = addChild(tree->branch(TreeWidget::Playlists), QStringLiteral("Evening"));
    addChild(second, QStringLiteral("inner"));
    tree->branch(TreeWidget::Playlists)->setExpanded(true);
    second->setExpanded(true);
    tree->saveExpandedItems();
    QCOMPARE(appSettings->value(QStringLiteral("Querytree/ExpandedItems")).toStringList(),
             (QStringList{"Playlists", "Evening"}));

    tree = std::make_unique<TreeWidget>();
    QTreeWidgetItem *again = addChild(tree->branch(TreeWidget::Collections), QStringLiteral("Evening"));
    addChild(again, QStringLiteral("inner"));
    QTreeWidgetItem *otherAgain = addChild(tree->branch(TreeWidget::Playlists), QStringLiteral("Evening"));
    addChild(otherAgain, QStringLiteral("inner"));
    tree->restoreExpandedItems();
    QVERIFY(tree->branch(TreeWidget::Playlists)->isExpanded());
    // Two entries of one text: only the first in tree order opens.
    QVERIFY(again->isExpanded());
    QVERIFY(!otherAgain->isExpanded());
    // Occurrences count from 1 in tree order: 2 is the entry under Playlists, and there is no
    // third, which gives null.
    QCOMPARE(tree->findItemByText(QStringLiteral("Evening"), 2), otherAgain);
    QCOMPARE(tree->findItemByText(QStringLiteral("Evening"), 3), nullptr);
}

void TestTreeWidget::frozenSettingsKeepTheOldList()
{
    appSettings->setValue(QStringLiteral("Querytree/ExpandedItems"), QStringList{"Genres"});
    appSettings->frozen = true;
    tree->branch(TreeWidget::History)->setExpanded(true);
    // Unfrozen, this call would replace the stored list by {"History"}.
    tree->saveExpandedItems();
    appSettings->frozen = false;
    QCOMPARE(appSettings->value(QStringLiteral("Querytree/ExpandedItems")).toStringList(), QStringList{"Genres"});
}

void TestTreeWidget::pressReachesTheDockFirst()
{
    tree->branch(TreeWidget::Genres)->setExpanded(true);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
    QTreeWidgetItem *genre = tree->branch(TreeWidget::Genres)->child(1);
    // The rectangle is empty unless the branch is open and laid out, hence setExpanded() and the
    // wait above. It is in viewport coordinates, so the clicks go to the viewport.
    const QPoint at = tree->visualItemRect(genre).center();
    // A current item other than the clicked one makes the order visible: the first signal still
    // sees Genres, so it comes before the tree moves the current item.
    tree->setCurrentItem(tree->branch(TreeWidget::Genres));
    QList<QTreeWidgetItem *> currentAtSignal;
    connect(tree.get(), &TreeWidget::signal_mousePress, this, [&] { currentAtSignal << tree->currentItem(); });

    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
    // The right button sends the signal too, which makes two in all, but it does not set pressPos.
    QCOMPARE(tree->pressPos, QPoint());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(tree->pressPos, at);
    QCOMPARE(currentAtSignal.size(), 2);
    QCOMPARE(currentAtSignal.first(), tree->branch(TreeWidget::Genres));
    QCOMPARE(tree->currentItem(), genre);
}

void TestTreeWidget::resetImportsKeepsAddMusicFont()
{
    // Of the two changes made here only the size survives the reset: 17 points stay, while italic
    // is switched on again.
    QFont font = tree->addMusicItem->font(0);
    font.setPointSize(17);
    font.setItalic(false);
    tree->addMusicItem->setFont(0, font);
    addChild(tree->branch(TreeWidget::Imports), QStringLiteral("music"));
    // (20, 20, 20) is dark and the invalid colour does not count, so the special colour turns
    // white, and Add Music must still have it after the reset.
    tree->updateSpecialItemColors(QColor(20, 20, 20), QColor());
    tree->resetImportsBranch();
    QCOMPARE(tree->branch(TreeWidget::Imports)->childCount(), 1);
    QCOMPARE(tree->branch(TreeWidget::Imports)->child(0), tree->addMusicItem);
    QCOMPARE(tree->addMusicItem->font(0).pointSize(), 17);
    QVERIFY(tree->addMusicItem->font(0).italic());
    QCOMPARE(tree->addMusicItem->foreground(0).color(), QColor(Qt::white));
}

QTEST_MAIN(TestTreeWidget)
#include "tst_treewidget.moc"
