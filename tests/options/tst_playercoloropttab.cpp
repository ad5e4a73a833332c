/*
 * Drives the genre and player colour settings through a real options dialog and checks each result
 * in three places: the page's own previews, the stored settings, and the running player's queue.
 * Each test gets a fresh fixture with a running main window and three genres in its library, seeds
 * settings where it needs them, and then opens the dialog, because the page takes over stored
 * colours as it is built. Edits go through the page's buttons, its genre slot and the colour
 * triangle, and count as stored after an apply. The settings, the database connection and the
 * library object are globals shared with the application, so tests read and write the same state
 * as the page. The dialog has to be gone before the window that opened it.
 */
#include "optionsfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "library/dbaccess.h"
#include "options/colorlabel.h"
#include "options/colortriangle.h"
#include "options/optiondialog.h"
#include "options/playercoloropttab.h"
#include "options/tongeneratordlg.h"
#include "options/viewcoloroptions.h"
#include "player/ntablewidget.h"
#include "player/player.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

// The Player Colors page in the options dialog of the running main window:
// genre colours read, edited and stored, and the player's three colours
// handed to the player and its lists.
class TestPlayerColorOptTab : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test slot below, so no test may count
    // on what an earlier one left behind.
    void init();
    void cleanup();
    void storedGenreColoursLoadAndRewrite();
    void genrePreviewWithoutSetIsUndone();
    void playerColoursReachThePlayer();
    void queueRowsShowTheGenreColour();
    void fromTheMainWindowThePlayersColours();
    void frozenSettingsTakeNothing();
    void colourPagesFollowTheLanguage();
    void buttonsStandInLineWithTheirBoxes();

private:
    void openDialog(QWidget *opener);
    void applyPage();
    // Null unless exactly one list entry has this name. The tests use the result unchecked, so
    // they ask for the names that init() inserts.
    QListWidgetItem *genre(const QString &name) const;
    // Looks a widget up by object name and type anywhere below the page; null if either does not
    // match. It needs openDialog() first, since it searches in the current page.
    template<typename T>
    T *control(const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    // A pixel of the preview's ground, beside the text sample's text.
    static QColor shown(const char *frame, const PlayerColorOptTab *page)
    {
        auto *preview = page->findChild<QFrame *>(QLatin1String(frame));
        return preview->grab().toImage().pixelColor(4, preview->height() / 2);
    }
    // The colour is a QVariant so that a test can also store something that is no number, such as
    // the text "red".
    static void writeGenreColours(const QList<std::pair<QString, QVariant>> &entries);
    static QList<std::pair<QString, uint>> storedGenreColours();

    std::unique_ptr<OptionsFixture> fixture;
    std::unique_ptr<OptionDialog> dialog;
    // Belongs to the dialog and is valid just as long as the dialog is.
    PlayerColorOptTab *page = nullptr;
};

void TestPlayerColorOptTab::init()
{
    fixture = std::make_unique<OptionsFixture>();
    QVERIFY(fixture->window());
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, genre) VALUES (?, ?, ?)"));
    // The third name has an accent and quotation marks, so each trip through database, settings
    // and list is also tried with characters that need escaping.
    const QStringList genres{QStringLiteral("Swing"), QStringLiteral("Tango"), QStringLiteral("Café \"Vals\"")};
    for (const QString &name : genres) {
        insert.addBindValue(name);
        insert.addBindValue(QStringLiteral("/music/%1.mp3").arg(name));
        insert.addBindValue(name);
        QVERIFY(insert.exec());
    }
    // Has to follow the inserts, or the new genres would not be in the list. The colour map is
    // emptied so that what a test finds there comes from its own dialog.
    dbAccess->loadGenres();
    dbAccess->genreColors.clear();
}

void TestPlayerColorOptTab::cleanup()
{
    // The dialog was opened from a widget of the fixture's window, so it goes first; page points
    // into it and is cleared with it.
    dialog.reset();
    page = nullptr;
    // The flag is lifted here too, so a test that leaves it set does not keep later writes from
    // reaching the settings.
    if (appSettings)
        appSettings->frozen = false;
    fixture.reset();
}

void TestPlayerColorOptTab::openDialog(QWidget *opener)
{
    dialog = std::make_unique<OptionDialog>(opener, OptionDialog::PlayerColorsPage);
    page = dialog->findChild<PlayerColorOptTab *>();
}

void TestPlayerColorOptTab::applyPage()
{
    dialog->findChild<QTabWidget *>()->setCurrentWidget(page);
    dialog->on_pbApply_clicked();
}

QListWidgetItem *TestPlayerColorOptTab::genre(const QString &name) const
{
    // MatchExactly respects case: "Swing" does not find "swing".
    const QList<QListWidgetItem *> found = control<QListWidget>("lbGenre")->findItems(name, Qt::MatchExactly);
    return found.size() == 1 ? found.first() : nullptr;
}

void TestPlayerColorOptTab::writeGenreColours(const QList<std::pair<QString, QVariant>> &entries)
{
    // Clears the whole group first; otherwise entries of a longer, older array would stay behind
    // the new ones. No size is passed to beginWriteArray(), so endArray() derives it from the
    // highest index written.
    appSettings->remove(QStringLiteral("genrecolor"));
    appSettings->beginWriteArray(QStringLiteral("genrecolor"));
    for (int index = 0; index < entries.size(); ++index) {
        appSettings->setArrayIndex(index);
        appSettings->setValue(QStringLiteral("genre"), entries.at(index).first);
        appSettings->setValue(QStringLiteral("color"), entries.at(index).second);
    }
    appSettings->endArray();
}

QList<std::pair<QString, uint>> TestPlayerColorOptTab::storedGenreColours()
{
    QList<std::pair<QString, uint>> entries;
    const int size = appSettings->beginReadArray(QStringLiteral("genrecolor"));
    for (int index = 0; index < size; ++index) {
        appSettings->setArrayIndex(index);
        // toUInt() turns text that is no number into 0, so a bad entry still counts as one here
        // instead of being dropped.
        entries.append({appSettings->value(QStringLiteral("genre")).toString(),
                        appSettings->value(QStringLiteral("color")).toUInt()});
    }
    // Without this the keys read afterwards would still be looked up inside the array.
    appSettings->endArray();
    return entries;
}

// Only the entry of the same name, case included, is painted; every stored
// name enters the library object's map until the next apply keeps only the
// genres of the library, in the order of their names.
void TestPlayerColorOptTab::storedGenreColoursLoadAndRewrite()
{
    // Seven entries, most with a twist: "Swing" comes twice and the later 0xff112233 wins, "swing"
    // differs in case, "Gone" is not in the library, one name is empty, "red" is no number, and
    // 0x80a0b0c0 has an alpha of 0x80 that loading drops, leaving the opaque a0b0c0.
    writeGenreColours({{QStringLiteral("Swing"), 0xff102030u},
                       {QStringLiteral("swing"), 0xff405060u},
                       {QStringLiteral("Gone"), 0xff708090u},
                       {QString(), 0xffffffffu},
                       {QStringLiteral("Tango"), QStringLiteral("red")},
                       {QStringLiteral("Café \"Vals\""), 0x80a0b0c0u},
                       {QStringLiteral("Swing"), 0xff112233u}});
    openDialog(fixture->player());
    QCOMPARE(genre(QStringLiteral("Swing"))->background().color(), QColor(0x11, 0x22, 0x33));
    QCOMPARE(genre(QStringLiteral("Café \"Vals\""))->background().color(), QColor(0xa0, 0xb0, 0xc0));
    // Black is the colour of a default brush, so this says that Tango was not painted at all.
    QCOMPARE(genre(QStringLiteral("Tango"))->background().color(), QColor(Qt::black));
    // The map sorts by character code, which puts "Swing" before "swing". The empty name and Tango
    // with its unreadable colour are missing.
    QCOMPARE(dbAccess->genreColors.keys(), (QStringList{QStringLiteral("Café \"Vals\""), QStringLiteral("Gone"),
                                                        QStringLiteral("Swing"), QStringLiteral("swing")}));
    QCOMPARE(dbAccess->genreColors.value(QStringLiteral("Gone")), QColor(0x70, 0x80, 0x90));

    applyPage();   // nothing clicked: nothing rewritten
    // All seven are still there, the unusable ones included.
    QCOMPARE(storedGenreColours().size(), 7);

    // Tango is selected while the click reports Swing. Neither gets a new colour, but the click is
    // enough for the next apply to rewrite the array: of the seven entries two remain, as "swing"
    // and "Gone" are not in the library and Tango has no colour.
    genre(QStringLiteral("Tango"))->setSelected(true);
    page->on_lbGenre_itemClicked(genre(QStringLiteral("Swing")));
    applyPage();
    const QList<std::pair<QString, uint>> expected{{QStringLiteral("Café \"Vals\""), 0xffa0b0c0u},
                                                    {QStringLiteral("Swing"), 0xff112233u}};
    QCOMPARE(storedGenreColours(), expected);
    QCOMPARE(dbAccess->genreColors.keys(), (QStringList{QStringLiteral("Café \"Vals\""), QStringLiteral("Swing")}));
}

// A colour moved in the triangle for a genre counts only with "Set": the
// next genre or a colour button gives the genre its colour back.
void TestPlayerColorOptTab::genrePreviewWithoutSetIsUndone()
{
    writeGenreColours({{QStringLiteral("Swing"), 0xff102030u}, {QStringLiteral("Tango"), 0xff405060u}});
    openDialog(fixture->player());
    auto *triangle = control<ColorTriangle>("colortriangle");
    QVERIFY(!triangle->isEnabled());

    page->on_lbGenre_itemClicked(genre(QStringLiteral("Swing")));
    QVERIFY(triangle->isEnabled());
    QCOMPARE(triangle->color(), QColor(0x10, 0x20, 0x30));
    // Setting the colour from code stands in for dragging in the triangle; the list entry follows
    // at once, before "Set".
    triangle->setColor(Qt::green);
    QCOMPARE(genre(QStringLiteral("Swing"))->background().color(), QColor(Qt::green));
    page->on_lbGenre_itemClicked(genre(QStringLiteral("Tango")));
    QCOMPARE(genre(QStringLiteral("Swing"))->background().color(), QColor(0x10, 0x20, 0x30));
    QCOMPARE(genre(QStringLiteral("Tango"))->background().color(), QColor(0x40, 0x50, 0x60));
    QCOMPARE(triangle->color(), QColor(0x40, 0x50, 0x60));

    // The same undo by the other way out: pressing a colour button leaves the genre, and Tango
    // returns from yellow to 405060.
    triangle->setColor(Qt::yellow);
    control<QPushButton>("pBbkgnd")->click();
    QCOMPARE(genre(QStringLiteral("Tango"))->background().color(), QColor(0x40, 0x50, 0x60));
    control<QPushButton>("pBbkgnd")->click();   // unpressed again

    // This genre had no stored colour. "Set" keeps the cyan, written later as 0xff00ffff, and ends
    // the edit, which is why the triangle is disabled again.
    page->on_lbGenre_itemClicked(genre(QStringLiteral("Café \"Vals\"")));
    triangle->setColor(Qt::cyan);
    control<QPushButton>("pbSet")->click();
    QVERIFY(!triangle->isEnabled());
    // "Reset" takes the colour away, so Swing is absent from the stored array below and not stored
    // as some default.
    page->on_lbGenre_itemClicked(genre(QStringLiteral("Swing")));
    control<QPushButton>("pbReset")->click();
    applyPage();
    const QList<std::pair<QString, uint>> expected{{QStringLiteral("Café \"Vals\""), 0xff00ffffu},
                                                    {QStringLiteral("Tango"), 0xff405060u}};
    QCOMPARE(storedGenreColours(), expected);
}

// "Set" with Background fills both previews and leaves the stored alternate
// colour; "Reset" with Text removes its key and hands the player an unset
// colour. Two applies connect the player once.
void TestPlayerColorOptTab::playerColoursReachThePlayer()
{
    // The first background colour is left unset on purpose, so its preview starts out transparent
    // while the other two show their stored values.
    appSettings->setValue(QStringLiteral("Player1/bkcolor2"), 0xff445566u);
    appSettings->setValue(QStringLiteral("Player1/textcolor"), 0xff778899u);
    openDialog(fixture->player());
    QCOMPARE(shown("fmBkgnd", page), QColor(Qt::transparent));
    QCOMPARE(shown("fmBkgnd2", page), QColor(0x44, 0x55, 0x66));
    QCOMPARE(control<ColorLabel>("lbTextColor")->textColor(), QColor(0x77, 0x88, 0x99));

    control<QPushButton>("pBbkgnd")->click();
    control<ColorTriangle>("colortriangle")->setColor(QColor(200, 10, 10));
    QCOMPARE(shown("fmBkgnd", page), QColor(200, 10, 10));
    control<QPushButton>("pbSet")->click();
    // The alternate preview changes too, yet the apply below still finds 445566 stored and hands
    // that to the queue.
    QCOMPARE(shown("fmBkgnd2", page), QColor(200, 10, 10));
    control<QPushButton>("pbTxtColor")->click();
    control<QPushButton>("pbReset")->click();
    QCOMPARE(control<ColorLabel>("lbTextColor")->textColor(), QColor(Qt::black));
    applyPage();

    // 200 is 0xc8 and 10 is 0x0a, with full alpha in front: 0xffc80a0a.
    QCOMPARE(appSettings->value(QStringLiteral("Player1/bkcolor1")).toUInt(), 0xffc80a0au);
    QCOMPARE(appSettings->value(QStringLiteral("Player1/bkcolor2")).toUInt(), 0xff445566u);
    QVERIFY(!appSettings->contains(QStringLiteral("Player1/textcolor")));
    const NTableWidget *queue = fixture->player()->twQueued;
    QCOMPARE(queue->bkColor1, QColor(200, 10, 10));
    QCOMPARE(queue->bkColor2, QColor(0x44, 0x55, 0x66));
    // Alpha 0 is how an unset colour arrives at the list, while the page's sample falls back to
    // black.
    QCOMPARE(queue->textColor.alpha(), 0);

    control<QPushButton>("pBbkgnd2")->click();
    control<QPushButton>("pbSet")->click();
    applyPage();
    QVERIFY(QObject::disconnect(page, &PlayerColorOptTab::colorTabChanged, fixture->player(),
                                &Player::updateColorSettings));
    QVERIFY(!QObject::disconnect(page, &PlayerColorOptTab::colorTabChanged, fixture->player(),
                                 &Player::updateColorSettings));
}

// A queued track of a coloured genre shows the colour as soon as the page
// is applied; the player reads its colours back at the next start.
void TestPlayerColorOptTab::queueRowsShowTheGenreColour()
{
    NTableWidget *queue = fixture->player()->twQueued;
    TrackItem track;
    track.title = QStringLiteral("t");
    track.filePath = QStringLiteral("/music/t.mp3");
    track.length = QStringLiteral("3:00");
    track.genre = QStringLiteral("Tango");
    track.trackId = 1;
    // The row exists before the dialog opens, so the colours checked below can reach it only by
    // the apply recolouring rows already there.
    queue->appendTrack(track);
    const int row = queue->rowCount() - 1;
    openDialog(fixture->player());
    page->on_lbGenre_itemClicked(genre(QStringLiteral("Tango")));
    control<ColorTriangle>("colortriangle")->setColor(QColor(1, 2, 250));
    control<QPushButton>("pbSet")->click();
    control<QPushButton>("pbTxtColor")->click();
    control<ColorTriangle>("colortriangle")->setColor(QColor(250, 250, 0));
    control<QPushButton>("pbSet")->click();
    applyPage();
    QCOMPARE(queue->item(row, NTableWidget::GenreColumn)->background().color(), QColor(1, 2, 250));
    QCOMPARE(queue->item(row, NTableWidget::GenreColumn)->foreground().color(), QColor(250, 250, 0));

    // The dialog goes before the window it was opened from is stopped. After the restart the old
    // queue pointer must not be used, so the player is fetched anew.
    dialog.reset();
    fixture->mainWindowFixture->stop();
    QVERIFY(fixture->mainWindowFixture->start());
    QCOMPARE(fixture->player()->twQueued->textColor, QColor(250, 250, 0));
    QCOMPARE(dbAccess->genreColors.value(QStringLiteral("Tango")), QColor(1, 2, 250));
}

// Play without a sound output opens the dialog from the main window: the
// page still edits the player's colours, under the player's name.
void TestPlayerColorOptTab::fromTheMainWindowThePlayersColours()
{
    appSettings->setValue(QStringLiteral("Player1/bkcolor1"), 0xff010203u);
    openDialog(fixture->window());
    // indexOf() gives -1 for a widget that is not a tab, so this proves that the page was really
    // added and does not merely exist.
    QVERIFY(dialog->findChild<QTabWidget *>()->indexOf(page) >= 0);
    QCOMPARE(shown("fmBkgnd", page), QColor(1, 2, 3));
    control<QPushButton>("pbTxtColor")->click();
    control<ColorTriangle>("colortriangle")->setColor(QColor(9, 8, 7));
    control<QPushButton>("pbSet")->click();
    applyPage();
    QCOMPARE(appSettings->value(QStringLiteral("Player1/textcolor")).toUInt(), 0xff090807u);
    QVERIFY(appSettings->childGroups().contains(QStringLiteral("Player1")));
    // A page that took its key prefix from the widget that opened it would have written here.
    QVERIFY(!appSettings->contains(fixture->window()->objectName() + QStringLiteral("/textcolor")));
    QCOMPARE(fixture->player()->twQueued->textColor, QColor(9, 8, 7));
}

// After the window settings were reset nothing is written, the array's
// size included.
void TestPlayerColorOptTab::frozenSettingsTakeNothing()
{
    // "Gone" is not in the library, so even a rewrite without any edit would show by dropping it.
    writeGenreColours({{QStringLiteral("Swing"), 0xff102030u}, {QStringLiteral("Gone"), 0xff405060u}});
    openDialog(fixture->player());
    // Frozen after the page has loaded and before the first edit, so that the edits and the apply
    // all run against settings that take no writes.
    appSettings->frozen = true;
    page->on_lbGenre_itemClicked(genre(QStringLiteral("Swing")));
    control<QPushButton>("pbReset")->click();
    control<QPushButton>("pBbkgnd")->click();
    control<ColorTriangle>("colortriangle")->setColor(QColor(5, 5, 5));
    control<QPushButton>("pbSet")->click();
    applyPage();
    appSettings->frozen = false;
    const QList<std::pair<QString, uint>> unchanged{{QStringLiteral("Swing"), 0xff102030u},
                                                     {QStringLiteral("Gone"), 0xff405060u}};
    QCOMPARE(storedGenreColours(), unchanged);
    QVERIFY(!appSettings->contains(QStringLiteral("Player1/bkcolor1")));
    // The player still gets the new colour for the running session; just the storing is held back.
    QCOMPARE(fixture->player()->twQueued->bkColor1, QColor(5, 5, 5));
}

// Built in German, and back in English when the language changes while the
// dialog is open (the tone page stays as built).
void TestPlayerColorOptTab::colourPagesFollowTheLanguage()
{
    // The translator has to be in place before the dialog is built, as the tone page takes its
    // texts at that moment.
    QVERIFY(fixture->installGerman());
    openDialog(fixture->player());
    const auto *listColors = dialog->findChild<ViewColorOptions *>();
    const auto *tones = dialog->findChild<TonGeneratorDlg *>();
    QCOMPARE(control<QPushButton>("pbSet")->text(), QStringLiteral("Setzen"));
    QCOMPARE(control<QPushButton>("pBbkgnd")->text(), QStringLiteral("Hintergrund"));
    QCOMPARE(listColors->findChild<QCheckBox *>(QStringLiteral("ckForAll"))->text(),
             QStringLiteral("Für alle Listen setzen"));
    QCOMPARE(tones->findChild<QGroupBox *>(QStringLiteral("groupBox"))->title(), QStringLiteral("Frequenz"));
    QCOMPARE(tones->findChild<QPushButton *>(QStringLiteral("pbOn"))->text(), QStringLiteral("Ein"));
    fixture->removeGerman();
    // The language change reaches the widgets through posted events, so the first check keeps the
    // event loop running until the text has changed.
    QTRY_COMPARE(control<QPushButton>("pbSet")->text(), QStringLiteral("Set"));
    QCOMPARE(listColors->findChild<QCheckBox *>(QStringLiteral("ckGrid"))->text(), QStringLiteral("Show Grid"));
}

// Each of the three buttons has its preview in its row: the text sample on
// the background box beside "Text" and "Background", the alternate box
// beside "Alternate".
void TestPlayerColorOptTab::buttonsStandInLineWithTheirBoxes()
{
    openDialog(fixture->window()->player);
    const QList<std::pair<const char *, const char *>> rows{
        {"pbTxtColor", "fmBkgnd"}, {"pBbkgnd", "fmBkgnd"}, {"pBbkgnd2", "fmBkgnd2"}};
    // The box must span the button's full height: a button from 10 to 33 passes with a box from 8
    // to 40, but not with one from 12 to 40. It must also begin to the right of the button. The
    // positions go into the failure message.
    for (const auto &[button, box] : rows) {
        const QRect buttonPlace = control<QPushButton>(button)->geometry();
        const QRect boxPlace = control<QFrame>(box)->geometry();
        const QByteArray places = QStringLiteral("%1: button %2-%3, box %4-%5")
                                      .arg(QLatin1String(button))
                                      .arg(buttonPlace.top())
                                      .arg(buttonPlace.bottom())
                                      .arg(boxPlace.top())
                                      .arg(boxPlace.bottom())
                                      .toLatin1();
        QVERIFY2(boxPlace.top() <= buttonPlace.top() && boxPlace.bottom() >= buttonPlace.bottom(), places);
        QVERIFY2(boxPlace.left() > buttonPlace.right(), places);
    }
    const QRect text = control<QPushButton>("pbTxtColor")->geometry();
    const QRect ground = control<QPushButton>("pBbkgnd")->geometry();
    const QRect alternate = control<QPushButton>("pBbkgnd2")->geometry();
    // Text and Background share one box, so the loop alone would accept them lying on top of each
    // other.
    QVERIFY(!text.intersects(ground) && !ground.intersects(alternate));
    const QRect sample = control<ColorLabel>("lbTextColor")->geometry();
    // geometry() is relative to the parent and rect() to the frame itself, so the two centres are
    // comparable because the sample sits inside the frame.
    QCOMPARE(sample.center().y(), control<QFrame>("fmBkgnd")->rect().center().y());
}

// Supplies a main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPlayerColorOptTab)
#include "tst_playercoloropttab.moc"
