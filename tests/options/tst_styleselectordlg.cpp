/*
 * Runs the style page against a running main window, with temporary folders in place of the real
 * program and data folders. A test stores values, builds the page or the whole options dialog,
 * works its widgets and then reads the window, the settings and the installed translators. The
 * program folder and the font dialog are reached through static function members of the page,
 * which init and the tests replace and cleanup puts back. Those members, the data folder and the
 * translators are global, so a value left behind by one test would reach the next.
 */
#include "optionsfixture.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/translations.h"
#include "options/optiondialog.h"
#include "options/styleselectordlg.h"
#include "player/player.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

// The style, font and language page on the running main window: the styles
// it lists, what load shows for the stored values, and what apply hands to
// the window, the translator and the settings.
class TestStyleSelectorDlg : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each data row,
    // so rows do not share settings made on the window.
    void init();
    void cleanup();
    void styleListOrderAndPaths();
    void copyOfBuiltInStyleIsApplied();
    void vanishedStyleFallsBackToTheDefault();
    void loadMarksNothingChanged_data();
    void loadMarksNothingChanged();
    void applyHandsOnOnlyWhatChanged();
    void cancelledFontDialogKeepsTheChoice();
    void languageSwitchesTheOpenDialog();
    void startLanguageAndMissingTranslation();

private:
    // findChild gives null for an unknown name, so the names in these helpers must match the
    // object names of the page's widgets.
    QListWidget *styles(const StyleSelectorDlg &page) const
    {
        return page.findChild<QListWidget *>(QStringLiteral("listWidget"));
    }
    QListWidget *languages(const StyleSelectorDlg &page) const
    {
        return page.findChild<QListWidget *>(QStringLiteral("lwLanguage"));
    }
    QPushButton *fontButton(const StyleSelectorDlg &page) const
    {
        return page.findChild<QPushButton *>(QStringLiteral("pbFont"));
    }
    // Writes a style file whose sheet sets the tool tips' text colour.
    void writeStyle(const QString &path, const QString &marker) const;
    void clickStyle(StyleSelectorDlg &page, const QString &path) const;
    // Looked up anew on each call, so it tells which program translator is installed at that
    // moment, whatever an open dialog shows.
    QString translatedTitle() const { return QCoreApplication::translate("OptionDialog", "Player Options"); }

    std::unique_ptr<OptionsFixture> fixture;
    // Held by pointer so that init can hand each test empty folders; QTemporaryDir removes its
    // folder from disk when it is destroyed.
    std::unique_ptr<QTemporaryDir> programFolder;
    std::unique_ptr<QTemporaryDir> dataFolder;
    // Copied while the test object is built, before a test puts in its own chooser, so cleanup has
    // the real one to restore.
    const StyleSelectorDlg::FontChooser realFontChooser = StyleSelectorDlg::fontChooser;
};

void TestStyleSelectorDlg::init()
{
    fixture = std::make_unique<OptionsFixture>();
    // Without a window QVERIFY leaves init here, and Qt Test then skips the test function.
    QVERIFY(fixture->window());
    programFolder = std::make_unique<QTemporaryDir>();
    dataFolder = std::make_unique<QTemporaryDir>();
    // programFolder is read at each call, not copied now, so the function follows the folder of
    // the current test.
    StyleSelectorDlg::programDirectory = [this] { return programFolder->path(); };
    // One folder serves as program and data folder until a test sets dataDirectory to another.
    dataDirectory = programFolder->path();
    // A known start language: the tests compare translated titles and labels and expect English
    // until they switch.
    Translations::installAtStart(Translations::english);
}

void TestStyleSelectorDlg::cleanup()
{
    // Destroying a QTranslator also takes it out of the application, so German texts do not reach
    // the next test.
    appTranslator.reset();
    qtTranslator.reset();
    // The replacement captured this test object, so it must not stay in the static member after
    // the object is gone.
    StyleSelectorDlg::programDirectory = &QCoreApplication::applicationDirPath;
    StyleSelectorDlg::fontChooser = realFontChooser;
    fixture.reset();
    dataDirectory.clear();
}

// The colour variable is the same in each file written here and ends up in the window's
// defaultTextColor; the marker ends up in the sheet and tells the files apart. A failed open
// records a failure but returns only from this helper, not from the calling test.
void TestStyleSelectorDlg::writeStyle(const QString &path, const QString &marker) const
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("@defaultTextColor = rgb(1, 2, 3);\nQToolTip { color: %1; }\n").arg(marker).toUtf8());
}

void TestStyleSelectorDlg::clickStyle(StyleSelectorDlg &page, const QString &path) const
{
    // Matched by path and not by the text shown, because a built-in style and its copy have the
    // same name in the list.
    for (int row = 0; row < styles(page)->count(); ++row) {
        QListWidgetItem *entry = styles(page)->item(row);
        if (entry->data(Qt::UserRole).toString() == path) {
            styles(page)->setCurrentItem(entry);
            // setCurrentItem moves the selection but emits no itemClicked, so the slot is called
            // by hand to complete the click.
            page.on_listWidget_itemClicked(entry);
            return;
        }
    }
    // Returns only from this helper: the test is marked as failed, but its next statements still
    // run.
    QFAIL(qPrintable(QStringLiteral("no style entry for ") + path));
}

// Built-in first, then beside the program, then the data folder; files only,
// named up to their first dot.
void TestStyleSelectorDlg::styleListOrderAndPaths()
{
    const QDir program(programFolder->path());
    const QDir data(dataFolder->path());
    writeStyle(program.filePath(QStringLiteral("OceanNight.qss")), QStringLiteral("red"));
    // The text shown must stop at the first dot, before v2, while the path keeps the whole file
    // name. The quotes and the accent must come through unaltered in both.
    writeStyle(program.filePath(QStringLiteral("Bar \"Café\" 'late'.v2.qss")), QStringLiteral("red"));
    // Neither another suffix nor, below, a folder whose name ends in .qss may appear in the list.
    writeStyle(program.filePath(QStringLiteral("notes.txt")), QStringLiteral("red"));
    QVERIFY(program.mkdir(QStringLiteral("x.qss")));
    writeStyle(data.filePath(QStringLiteral("Mine.qss")), QStringLiteral("red"));

    const QList<QPair<QString, QString>> builtIn{{"Neon", ":/images/Neon.qss"},
                                                 {"OceanNight", ":/images/OceanNight.qss"},
                                                 {"Racing", ":/images/Racing.qss"},
                                                 {"Sahara", ":/images/Sahara.qss"}};
    // Within a folder the order is by name: OceanNight was written first but is listed after Bar.
    QList<QPair<QString, QString>> beside{
        {QStringLiteral("Bar \"Café\" 'late'"), program.filePath(QStringLiteral("Bar \"Café\" 'late'.v2.qss"))},
        {QStringLiteral("OceanNight"), program.filePath(QStringLiteral("OceanNight.qss"))}};
    // Collects text and path of each row from top to bottom. The pages passed in are only
    // constructed, never loaded, so the list must already be filled by the constructor.
    const auto listed = [this](const StyleSelectorDlg &page) {
        QList<QPair<QString, QString>> entries;
        for (int row = 0; row < styles(page)->count(); ++row)
            entries.append({styles(page)->item(row)->text(), styles(page)->item(row)->data(Qt::UserRole).toString()});
        return entries;
    };

    // The data folder is the program's folder: listed once.
    QCOMPARE(listed(StyleSelectorDlg()), builtIn + beside);

    // With a folder of its own, the data folder adds its entry at the end: four built-in styles,
    // two beside the program and this one make seven rows.
    dataDirectory = dataFolder->path();
    beside.append({QStringLiteral("Mine"), data.filePath(QStringLiteral("Mine.qss"))});
    QCOMPARE(listed(StyleSelectorDlg()), builtIn + beside);
}

// A DJ's edited copy of a built-in style, kept under the same name beside
// the program, is the one applied when its entry is chosen; choosing the
// built-in one again brings that back.
void TestStyleSelectorDlg::copyOfBuiltInStyleIsApplied()
{
    const QString copy = QDir(programFolder->path()).filePath(QStringLiteral("OceanNight.qss"));
    writeStyle(copy, QStringLiteral("rgb(9, 8, 7)"));
    // Stored first, so that load selects the built-in entry and choosing the copy counts as a
    // change although both are called OceanNight.
    appSettings->setValue(QStringLiteral("main/style"), QStringLiteral(":/images/OceanNight.qss"));
    Corvessa *window = fixture->window();
    // Counts the sheets the window has loaded: one for each apply with a changed style, so 1 after
    // the copy and 2 after Racing.
    QSignalSpy loaded(window, &Corvessa::signal_styleSheetLoaded);

    StyleSelectorDlg page;
    page.load();
    QCOMPARE(styles(page)->currentItem()->data(Qt::UserRole).toString(), QStringLiteral(":/images/OceanNight.qss"));
    clickStyle(page, copy);
    QCOMPARE(page.changedBits(), int(StyleSelectorDlg::StyleChanged));
    page.apply();
    QCOMPARE(page.changedBits(), 0);
    QCOMPARE(appSettings->value(QStringLiteral("main/style")).toString(), copy);
    QCOMPARE(window->styleName, copy);
    QVERIFY(window->styleSheet().contains(QStringLiteral("rgb(9, 8, 7)")));
    // This value stands in the file that writeStyle made, so the window has read the copy's
    // content and not just taken over its path.
    QCOMPARE(window->defaultTextColor, QColor(1, 2, 3));
    // A window left with its updates disabled would no longer repaint.
    QVERIFY(window->updatesEnabled());
    QCOMPARE(loaded.count(), 1);

    clickStyle(page, QStringLiteral(":/images/Racing.qss"));
    page.apply();
    QCOMPARE(appSettings->value(QStringLiteral("main/style")).toString(), QStringLiteral(":/images/Racing.qss"));
    QCOMPARE(window->styleName, QStringLiteral(":/images/Racing.qss"));
    QVERIFY(!window->styleSheet().contains(QStringLiteral("rgb(9, 8, 7)")));
    QCOMPARE(loaded.count(), 2);
}

// A style file gone between listing and applying: the window falls back to
// the built-in default, and the choice is stored as made.
void TestStyleSelectorDlg::vanishedStyleFallsBackToTheDefault()
{
    const QString gone = QDir(programFolder->path()).filePath(QStringLiteral("Gone.qss"));
    writeStyle(gone, QStringLiteral("rgb(9, 8, 7)"));
    QSignalSpy loaded(fixture->window(), &Corvessa::signal_styleSheetLoaded);
    StyleSelectorDlg page;
    page.load();
    // Removed only after the page is built: the list is filled from the files present then, and
    // without the entry clickStyle would find nothing to choose.
    QVERIFY(QFile::remove(gone));
    clickStyle(page, gone);
    page.apply();
    QCOMPARE(fixture->window()->styleName, QStringLiteral(":/images/OceanNight.qss"));
    QVERIFY(!fixture->window()->styleSheet().isEmpty());
    QCOMPARE(appSettings->value(QStringLiteral("main/style")).toString(), gone);
    // The fallback is part of the same load, so the missing file and the default together give one
    // signal, not two.
    QCOMPARE(loaded.count(), 1);
}

void TestStyleSelectorDlg::loadMarksNothingChanged_data()
{
    // QVariant columns can hold an invalid value, which here means that the key is not stored at
    // all. That differs from a stored empty string, as the rows on the locale show.
    QTest::addColumn<QVariant>("style");
    QTest::addColumn<QVariant>("locale");
    QTest::addColumn<QVariant>("font");
    QTest::addColumn<QString>("styleShown");    // the path of the entry selected; empty for none
    QTest::addColumn<int>("languageRow");
    QTest::addColumn<QString>("fontShown");     // empty: the window's font

    const QString ocean = QStringLiteral(":/images/OceanNight.qss");
    const QVariant none;
    QTest::newRow("nothing stored") << none << none << none << ocean << 1 << QString();
    // The stored name has neither a folder nor the capital R, and must still select the built-in
    // Racing entry.
    QTest::newRow("bare file name, German") << QVariant("racing.qss") << QVariant("de") << none
                                            << QStringLiteral(":/images/Racing.qss") << 0 << QString();
    QTest::newRow("moved path, by name") << QVariant("/gone/Sahara.qss") << QVariant("en") << none
                                         << QStringLiteral(":/images/Sahara.qss") << 1 << QString();
    // A row of -1 means that nothing is selected: a stored locale outside the list does not fall
    // back to English.
    QTest::newRow("no style") << QVariant("none") << QVariant("ru") << none << QString() << -1 << QString();
    QTest::newRow("unknown style") << QVariant("Gone.qss") << QVariant("xx") << none << QString() << -1 << QString();
    // An empty locale selects no language, while a missing one gives row 1. The font text has only
    // three fields, and the button must then show the window's font.
    QTest::newRow("empty locale") << QVariant(ocean) << QVariant("") << QVariant("Serif,12,5") << ocean << -1 << QString();
    // Only family and size are compared, so fontShown holds just these two, separated by a comma.
    QTest::newRow("Qt 5 font") << QVariant(ocean) << QVariant("en") << QVariant("Serif,13,-1,5,75,1,0,0,0,0") << ocean
                               << 1 << QStringLiteral("Serif,13");
    QTest::newRow("Qt 6 font") << QVariant(ocean) << QVariant("en") << QVariant(QFont("Monospace", 7).toString())
                               << ocean << 1 << QStringLiteral("Monospace,7");
}

void TestStyleSelectorDlg::loadMarksNothingChanged()
{
    QFETCH(QVariant, style);
    QFETCH(QVariant, locale);
    QFETCH(QVariant, font);
    QFETCH(QString, styleShown);
    QFETCH(int, languageRow);
    QFETCH(QString, fontShown);
    const QList<QPair<QString, QVariant>> stored{
        {"main/style", style}, {"main/locale", locale}, {"main/font", font}};
    for (const auto &[key, value] : stored) {
        if (value.isValid())
            appSettings->setValue(key, value);
    }
    // Size 11 occurs in none of the rows, so the window's font on the button can be told from one
    // read from the settings.
    fixture->window()->setFont(QFont(QStringLiteral("Sans Serif"), 11));

    OptionDialog dialog(fixture->window(), OptionDialog::StylePage);
    const auto *page = dialog.findChild<StyleSelectorDlg *>();
    // load itself selects rows and sets the button's font; none of that may count as a change made
    // by the user.
    QCOMPARE(page->changedBits(), 0);
    const QListWidgetItem *selected = styles(*page)->currentItem();
    QCOMPARE(selected ? selected->data(Qt::UserRole).toString() : QString(), styleShown);
    QCOMPARE(languages(*page)->currentRow(), languageRow);
    const QFont shown = fontButton(*page)->font();
    // For example, "Serif,13" is split at the comma into the family Serif and the size 13.
    const QFont expected = fontShown.isEmpty() ? fixture->window()->font()
                                               : QFont(fontShown.section(',', 0, 0), fontShown.section(',', 1).toInt());
    QCOMPARE(shown.family(), expected.family());
    QCOMPARE(shown.pointSize(), expected.pointSize());

    // OK with nothing changed hands nothing on.
    QSignalSpy loaded(fixture->window(), &Corvessa::signal_styleSheetLoaded);
    dialog.on_pbOk_clicked();
    QCOMPARE(loaded.count(), 0);
    // For a key that was never stored both sides are invalid QVariants, so this also checks that
    // OK has not created it.
    for (const auto &[key, value] : stored)
        QCOMPARE(appSettings->value(key), value);
}

// Each change reaches its own place; the style already applied, clicked
// again, changes nothing.
void TestStyleSelectorDlg::applyHandsOnOnlyWhatChanged()
{
    appSettings->setValue(QStringLiteral("main/style"), QStringLiteral(":/images/Neon.qss"));
    QSignalSpy loaded(fixture->window(), &Corvessa::signal_styleSheetLoaded);
    const QFont chosen(QStringLiteral("Serif"), 15);
    // Answers in place of the modal font dialog, which would wait for a user, and ignores the
    // initial font it is offered.
    StyleSelectorDlg::fontChooser = [chosen](bool *accepted, const QFont &, QWidget *) {
        *accepted = true;
        return chosen;
    };
    StyleSelectorDlg page;
    page.load();
    clickStyle(page, QStringLiteral(":/images/Neon.qss"));
    QCOMPARE(page.changedBits(), 0);
    page.on_pbFont_clicked();
    QCOMPARE(page.changedBits(), int(StyleSelectorDlg::FontChanged));
    QCOMPARE(fontButton(page)->font().pointSize(), 15);
    page.apply();

    // Only the font bit was set, so no sheet is loaded, the style key keeps its value and no
    // locale key appears.
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(appSettings->value(QStringLiteral("main/style")).toString(), QStringLiteral(":/images/Neon.qss"));
    QVERIFY(!appSettings->contains(QStringLiteral("main/locale")));
    // The font is stored as text. Reading it back must give an equal font in all its properties,
    // not only in family and size.
    QFont stored;
    QVERIFY(stored.fromString(appSettings->value(QStringLiteral("main/font")).toString()));
    QCOMPARE(stored, chosen);
    QCOMPARE(fixture->window()->font().pointSize(), 15);
    QCOMPARE(fixture->window()->font().family(), chosen.family());
}

// The button keeps showing the font chosen before, and that font is still
// the one applied.
void TestStyleSelectorDlg::cancelledFontDialogKeepsTheChoice()
{
    QList<QFont> initialFonts;
    bool accept = true;
    // Captures the local variables by reference, so that changing accept below turns the same
    // chooser into a cancelled dialog. cleanup takes it out of the static member before another
    // test runs.
    StyleSelectorDlg::fontChooser = [&](bool *accepted, const QFont &initial, QWidget *) {
        initialFonts.append(initial);
        *accepted = accept;
        // On cancel QFontDialog::getFont also returns the initial font, so the page has to go by
        // the accepted flag and not by the font it gets.
        return accept ? QFont(QStringLiteral("Serif"), 17) : initial;
    };
    fixture->window()->setFont(QFont(QStringLiteral("Sans Serif"), 10));
    StyleSelectorDlg page;
    page.load();
    page.on_pbFont_clicked();
    accept = false;
    page.on_pbFont_clicked();
    QCOMPARE(initialFonts.size(), 2);
    // The second dialog opens on the window's font of size 10, not on the 17 just chosen, because
    // nothing has been applied yet.
    QCOMPARE(initialFonts.at(1).pointSize(), 10);
    QCOMPARE(fontButton(page)->font().pointSize(), 17);
    QCOMPARE(page.changedBits(), int(StyleSelectorDlg::FontChanged));
    page.apply();
    QCOMPARE(fixture->window()->font().pointSize(), 17);
}

// German installs the program's translator: the open dialog follows at
// once, the page itself keeps its texts until the dialog is opened again.
// English takes the translator out.
void TestStyleSelectorDlg::languageSwitchesTheOpenDialog()
{
    OptionDialog dialog(fixture->player(), OptionDialog::StylePage);
    auto *page = dialog.findChild<StyleSelectorDlg *>();
    // Row 0 is German and row 1 English; with no locale stored, English is selected.
    QCOMPARE(languages(*page)->currentRow(), 1);
    languages(*page)->setCurrentRow(0);
    QCOMPARE(page->changedBits(), int(StyleSelectorDlg::LanguageChanged));
    dialog.on_pbApply_clicked();
    QCOMPARE(appSettings->value(QStringLiteral("main/locale")).toString(), QStringLiteral("de"));
    QCOMPARE(translatedTitle(), QStringLiteral("Player-Optionen"));
    // The application passes a language change on to its top-level windows through posted events,
    // so the title follows only once the event loop has run. QTRY_COMPARE keeps it running while
    // it waits.
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Player-Optionen"));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Styles:"));
    {
        // A page built now takes the German texts while the first dialog stays open. The block
        // closes it again before the switch back to English.
        OptionDialog reopened(fixture->player(), OptionDialog::StylePage);
        auto *german = reopened.findChild<StyleSelectorDlg *>();
        QCOMPARE(german->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Stile:"));
        QCOMPARE(languages(*german)->currentRow(), 0);
        QCOMPARE(languages(*german)->item(0)->text(), QStringLiteral("Deutsch"));
        QCOMPARE(german->changedBits(), 0);
    }

    languages(*page)->setCurrentRow(1);
    dialog.on_pbApply_clicked();
    QCOMPARE(appSettings->value(QStringLiteral("main/locale")).toString(), QStringLiteral("en"));
    QCOMPARE(translatedTitle(), QStringLiteral("Player Options"));
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Player Options"));
}

// Start-up installs Qt's texts with the program's; a switch to a language
// whose file is missing leaves the program's texts in English.
void TestStyleSelectorDlg::startLanguageAndMissingTranslation()
{
    Translations::installAtStart(QStringLiteral("de"));
    QCOMPARE(translatedTitle(), QStringLiteral("Player-Optionen"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // The switch reports failure, yet the German program texts are gone: the old translator is
    // taken out even when no new one can be loaded.
    QVERIFY(!Translations::switchProgramLanguage(QStringLiteral("xx")));
    QCOMPARE(translatedTitle(), QStringLiteral("Player Options"));
    // This text comes from Qt's own translation, which switchProgramLanguage leaves in place, so
    // it stays German beside an English title.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    QVERIFY(Translations::switchProgramLanguage(QStringLiteral("de")));
    QCOMPARE(translatedTitle(), QStringLiteral("Player-Optionen"));
}

// The widgets need the QApplication that QTEST_MAIN sets up. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestStyleSelectorDlg)
#include "tst_styleselectordlg.moc"
