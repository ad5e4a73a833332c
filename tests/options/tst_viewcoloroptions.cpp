/*
 * Drives the page as a user would and then checks three places against each other: the live
 * tables, the stored settings and the page itself. The init and cleanup slots give each test a
 * main window of its own. Within a test openDialog comes first, because applyPage, pick and the
 * two lookup helpers use the dialog or its page without a null check. After that the test clicks
 * controls found by object name, applies, and compares colours in the tables and in the settings.
 */
#include "optionsfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "options/colorlabel.h"
#include "options/colortriangle.h"
#include "options/optiondialog.h"
#include "options/viewcoloroptions.h"
#include "player/player.h"
#include "views/collectiontable.h"
#include "views/collectionview.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// The List Colors page in the options dialog of the running main window:
// opened from a track list it recolours that list; "Set for all Lists"
// recolours every list through the main window.
class TestViewColorOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneListStoresAndShowsAgain();
    void previewOnlyIsNotHandedOn();
    void forAllListsReachesEveryView();
    void fromThePlayerOnlyForAll();

private:
    void openDialog(QWidget *opener);
    void applyPage();
    void pick(const char *button, const QColor &colour);
    template<typename T>
    T *control(const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    // Reads one pixel of the painted frame, 4 in from the left at half height, so a test compares
    // what is really drawn and not a value the page merely holds.
    QColor shown(const char *frame) const
    {
        auto *preview = page->findChild<QFrame *>(QLatin1String(frame));
        return preview->grab().toImage().pixelColor(4, preview->height() / 2);
    }
    QueryTableWidget *query1() const { return fixture->window()->queryView1->table(); }
    QList<QueryTableWidget *> allTables() const;

    std::unique_ptr<OptionsFixture> fixture;
    std::unique_ptr<OptionDialog> dialog;
    // Not owned: it is a child of the dialog and is valid only as long as that dialog lives.
    ViewColorOptions *page = nullptr;
};

void TestViewColorOptions::init()
{
    fixture = std::make_unique<OptionsFixture>();
    // A check that fails here keeps Qt Test from running the test function, so the tests can use
    // the window without asking again.
    QVERIFY(fixture->window());
}

void TestViewColorOptions::cleanup()
{
    // The dialog goes before the fixture because its opener is a widget that belongs to the
    // fixture.
    dialog.reset();
    page = nullptr;
    fixture.reset();
}

void TestViewColorOptions::openDialog(QWidget *opener)
{
    // On reopening, the new dialog is built before the assignment deletes the old one, so whatever
    // it shows was already handed on by apply and cannot come from the old dialog's closing. The
    // page has to be looked up again, as the old pointer dies with the old dialog.
    dialog = std::make_unique<OptionDialog>(opener, OptionDialog::ListColorsPage);
    page = dialog->findChild<ViewColorOptions *>();
}

void TestViewColorOptions::applyPage()
{
    dialog->findChild<QTabWidget *>()->setCurrentWidget(page);
    dialog->on_pbApply_clicked();
}

void TestViewColorOptions::pick(const char *button, const QColor &colour)
{
    // The order matters: the first click chooses which colour is being edited, the triangle then
    // only previews the new one, and pbSet takes it over.
    control<QPushButton>(button)->click();
    control<ColorTriangle>("colortriangle")->setColor(colour);
    control<QPushButton>("pbSet")->click();
}

QList<QueryTableWidget *> TestViewColorOptions::allTables() const
{
    const Corvessa *window = fixture->window();
    QList<QueryTableWidget *> tables;
    // Two loops, because a braced list needs one element type: five query views and three
    // collection views give eight tables. A view left out here would go unchecked in both tests
    // that apply to all lists.
    for (const NQueryView *view : {window->archiveView, window->genreView, window->queryView1, window->queryView2,
                                   window->importsView})
        tables.append(view->table());
    for (const CollectionView *view : {window->collectionView1, window->collectionView2, window->historyView})
        tables.append(view->table());
    return tables;
}

// "Set" with Background sets the alternate colour too; the list shows and
// stores both under its own group, and the page shows them on reopening.
// "Reset" with Text removes the key.
void TestViewColorOptions::oneListStoresAndShowsAgain()
{
    // The stored number is alpha, red, green, blue: 0xff102030 is opaque 0x10, 0x20, 0x30. It is
    // written before restoreSettings so that the table already has it when the dialog opens. No
    // background is stored, hence the transparent frame below.
    appSettings->setValue(QStringLiteral("Query1/textcolor"), 0xff102030u);
    query1()->restoreSettings(QStringLiteral("Query1"));
    openDialog(query1());
    QCOMPARE(control<ColorLabel>("label")->textColor(), QColor(0x10, 0x20, 0x30));
    QCOMPARE(shown("fmBkgnd"), QColor(Qt::transparent));
    QVERIFY(control<QCheckBox>("ckGrid")->isChecked());

    pick("pBbkgnd", QColor(200, 100, 0));
    QCOMPARE(shown("fmBkgnd2"), QColor(200, 100, 0));
    // Choosing the alternate background loads its colour into the triangle, which shows that it
    // followed the first background although only that one was set.
    control<QPushButton>("pBbkgnd2")->click();
    QCOMPARE(control<ColorTriangle>("colortriangle")->color(), QColor(200, 100, 0));
    control<QPushButton>("pBbkgnd2")->click();
    control<QPushButton>("pBText")->click();
    control<QPushButton>("pbReset")->click();
    control<QCheckBox>("ckGrid")->click();
    applyPage();

    // 200, 100, 0 is c8, 64, 00 in hex, with full alpha in front.
    QCOMPARE(appSettings->value(QStringLiteral("Query1/bkcolor1")).toUInt(), 0xffc86400u);
    QCOMPARE(appSettings->value(QStringLiteral("Query1/bkcolor2")).toUInt(), 0xffc86400u);
    QVERIFY(!appSettings->contains(QStringLiteral("Query1/textcolor")));
    QCOMPARE(appSettings->value(QStringLiteral("Query1/showgrid")).toBool(), false);
    QCOMPARE(query1()->background1, QColor(200, 100, 0));
    QVERIFY(!query1()->isGridShown());
    // The default of true lets a missing key pass as well: what must not happen is that one list's
    // grid choice becomes the global one.
    QCOMPARE(appSettings->value(QStringLiteral("main/showgrid"), true).toBool(), true);
    QVERIFY(fixture->window()->archiveView->table()->isGridShown());

    openDialog(query1());
    QCOMPARE(shown("fmBkgnd"), QColor(200, 100, 0));
    QCOMPARE(shown("fmBkgnd3"), QColor(200, 100, 0));
    // Alpha 0 stands for no text colour, the state that Reset leaves behind.
    QCOMPARE(control<ColorLabel>("label")->textColor().alpha(), 0);
    QVERIFY(!control<QCheckBox>("ckGrid")->isChecked());
}

// A colour moved in the triangle without "Set" stays on the page; apply
// hands on the colours last set.
void TestViewColorOptions::previewOnlyIsNotHandedOn()
{
    openDialog(query1());
    pick("pBText", QColor(1, 2, 3));
    control<QPushButton>("pBText")->click();
    // Only the triangle moves here, without pbSet: the label follows at once, while the table and
    // the settings below must still get 1, 2, 3.
    control<ColorTriangle>("colortriangle")->setColor(QColor(250, 0, 0));
    QCOMPARE(control<ColorLabel>("label")->textColor(), QColor(250, 0, 0));
    applyPage();
    QCOMPARE(query1()->textBrush.color(), QColor(1, 2, 3));
    QCOMPARE(appSettings->value(QStringLiteral("Query1/textcolor")).toUInt(), 0xff010203u);
    applyPage();   // nothing clicked since: nothing handed on
    // The key is taken away behind the dialog's back as a probe: if the next apply wrote the
    // colours once more, it would be there again.
    appSettings->remove(QStringLiteral("Query1/textcolor"));
    applyPage();
    QVERIFY(!appSettings->contains(QStringLiteral("Query1/textcolor")));
}

void TestViewColorOptions::forAllListsReachesEveryView()
{
    openDialog(query1());
    pick("pBbkgnd2", QColor(0, 80, 160));
    control<QCheckBox>("ckGrid")->click();
    control<QCheckBox>("ckForAll")->click();
    applyPage();
    QCOMPARE(showGridLines, false);
    QCOMPARE(appSettings->value(QStringLiteral("main/showgrid")).toBool(), false);
    for (const QueryTableWidget *table : allTables()) {
        QCOMPARE(table->background2, QColor(0, 80, 160));
        QVERIFY(!table->isGridShown());
        // Every table must have stored the colour under its own group; 0, 80, 160 is 00, 50, a0 in
        // hex.
        QCOMPARE(appSettings->value(table->settingsGroupName() + QStringLiteral("/bkcolor2")).toUInt(), 0xff0050a0u);
    }
}

// The player has no list colours of its own here: without "for all" apply
// reaches no one; with it every list.
void TestViewColorOptions::fromThePlayerOnlyForAll()
{
    // 0x0a, 0x0b, 0x0c are the 10, 11, 12 expected in the frame, so the page does read the
    // player's own group.
    appSettings->setValue(QStringLiteral("Player1/bkcolor1"), 0xff0a0b0cu);
    openDialog(fixture->player());
    QCOMPARE(shown("fmBkgnd"), QColor(10, 11, 12));
    pick("pBText", QColor(7, 7, 7));
    applyPage();
    for (const QueryTableWidget *table : allTables())
        QCOMPARE(table->textBrush.color().alpha(), 0);
    QVERIFY(!appSettings->contains(QStringLiteral("Player1/textcolor")));
    // The colour is not picked again: the apply that reached no list must leave it pending, so
    // that ticking the box and applying once more hands it on.
    control<QCheckBox>("ckForAll")->click();
    applyPage();
    for (const QueryTableWidget *table : allTables())
        QCOMPARE(table->textBrush.color(), QColor(7, 7, 7));
}

QTEST_MAIN(TestViewColorOptions)
#include "tst_viewcoloroptions.moc"
