#include "frame/stylesheet.h"
#include "stylestandins.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Global because a Qt message handler is a plain function and can carry no state of its own. It
// must be cleared before each sheet, or one sheet's warnings would fail the next.
QStringList styleWarnings;

// The headless platform says so whenever a dock's size hints change; it
// tells nothing about the sheet.
bool isHeadlessPlatformNotice(const QString &message)
{
    return message == QLatin1String("This plugin does not support propagateSizeHints()");
}

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Warnings and anything graver count, debug and info messages don't. While installed, this
    // handler takes the place of the previous one, so the list is where these messages end up.
    if (type != QtDebugMsg && type != QtInfoMsg && !isHeadlessPlatformNotice(message))
        styleWarnings << QStringLiteral("%1: %2").arg(QLatin1String(context.category), message);
}

// A window with every kind of widget the program shows, the stand-ins among them.
struct StyledWindow
{
    // Held by value and declared first, because the next initializer uses its address as parent.
    // The widgets behind the pointers below are handed to the window's tree in the constructor and
    // are deleted with it, so nothing here deletes them.
    QMainWindow window;
    Player *player = new Player(QStringLiteral("Player"), &window);
    VisWidget *visWidget = new VisWidget;
    RunLabel *runLabel = new RunLabel;
    DropLabelShadow *trash = new DropLabelShadow;
    NTableWidget *queue = new NTableWidget(4, 4);
    QueryTableWidget *archive = new QueryTableWidget;

    // Each widget has to end up somewhere below the window: that gives it an owner, and apply()
    // finds widgets by walking the window's children.
    StyledWindow()
    {
        auto *playerPanel = new QWidget;
        auto *playerLayout = new QVBoxLayout(playerPanel);
        playerLayout->addWidget(visWidget);
        playerLayout->addWidget(runLabel);
        playerLayout->addWidget(queue);
        playerLayout->addWidget(trash);
        auto *play = new QPushButtonShadow;
        play->setText(QStringLiteral("Play"));
        playerLayout->addWidget(play);
        playerLayout->addWidget(new QSlider(Qt::Horizontal));
        playerLayout->addWidget(new QSpinBox);
        playerLayout->addWidget(new QProgressBar);
        player->setWidget(playerPanel);
        window.addDockWidget(Qt::RightDockWidgetArea, player);

        auto *archiveDock = new QDockWidget(QStringLiteral("Archive"), &window);
        archiveDock->setWidget(archive);
        window.addDockWidget(Qt::BottomDockWidgetArea, archiveDock);
        // The archive dock is already in its area at this point, which tabifyDockWidget needs to
        // lay the second dock over it. The pair also brings in the tab bar that a main window
        // shows for stacked docks.
        window.tabifyDockWidget(archiveDock, new QDockWidget(QStringLiteral("History"), &window));

        auto *tabs = new QTabWidget;
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        auto *tree = new QTreeWidget;
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Genres")}));
        pageLayout->addWidget(tree);
        pageLayout->addWidget(new QLineEdit(QStringLiteral("search")));
        pageLayout->addWidget(new QComboBox);
        pageLayout->addWidget(new QCheckBox(QStringLiteral("Exact")));
        pageLayout->addWidget(new QRadioButton(QStringLiteral("better")));
        pageLayout->addWidget(new QGroupBox(QStringLiteral("Rating")));
        pageLayout->addWidget(new QToolButton);
        pageLayout->addWidget(new QScrollBar(Qt::Vertical));
        tabs->addTab(page, QStringLiteral("Navigation"));
        window.setCentralWidget(tabs);
        window.menuBar()->addMenu(QStringLiteral("Window"))->addAction(QStringLiteral("Player"));
        window.resize(900, 600);
        window.show();
        // Handles the events from showing the window now, before any collector is installed, so
        // that messages from building it are not blamed on a sheet.
        QCoreApplication::processEvents();
    }

    void apply(const QString &sheet)
    {
        window.setStyleSheet(sheet);
        // Takes in children at any depth. Widgets that are not visible yet, such as those in a
        // dock behind another, would otherwise be polished only when first shown, and qproperty-
        // values are set during polishing.
        const auto widgets = window.findChildren<QWidget *>();
        for (QWidget *widget : widgets)
            widget->ensurePolished();
        // Events posted by the style change run before apply() returns, while the caller's
        // collector is still listening.
        QCoreApplication::processEvents();
    }
};

// Needs an existing parent folder. A failed open marks the test as failed but returns only from
// this helper.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

bool isGradient(const QString &text)
{
    // The whole value must be one gradient with at least one stop, with at most one semicolon
    // after it. "qlineargradient(x1:0, stop:0 red);" passes; the same text without "stop:" or
    // ending in ";;" does not.
    static const QRegularExpression gradient(QStringLiteral(R"(^q(linear|radial|conical)gradient\(.*stop:.*\)\s*;?$)"));
    return gradient.match(text.trimmed()).hasMatch();
}

void verifyImageResources(const QString &list)
{
    // Splitting an empty string gives one empty part, which fails the prefix check. So an empty
    // list or a trailing semicolon is an error here, and callers that allow an empty list must
    // test for it first.
    for (const QString &path : list.split(QLatin1Char(';'))) {
        QVERIFY2(path.startsWith(QLatin1String(":/images/")), qPrintable(path));
        // A null image means that the resource is missing or can't be decoded.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT

private slots:
    void styleColorValue_data();
    void styleColorValue();
    void substituteStyleVariable_data();
    void substituteStyleVariable();
    void resolvesEveryVariableOfASheet();
    void darkBackgroundTextDefaultsWhenMissing();
    void noneGivesNoSheet();
    void fallsBack_data();
    void fallsBack();
    void readsUtf8AndLatin1Sheets();
    void builtInSheet_data();
    void builtInSheet();
};

// An invalid QColor in the second column means that the text must be refused, not replaced by some
// default.
void TestStyleSheet::styleColorValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("rgb, opaque") << "rgb(1,2,3)" << QColor(1, 2, 3, 255);
    QTest::newRow("rgb with alpha") << "rgb(1,2,3,128)" << QColor(1, 2, 3, 128);
    // Semicolons have to be accepted because values cut out of a sheet keep theirs, as the
    // substitution rows below show.
    QTest::newRow("blanks and semicolon") << " rgb ( 1 , 2 , 3 );" << QColor(1, 2, 3);
    QTest::newRow("two semicolons") << "rgb(250, 248, 216);;" << QColor(250, 248, 216);
    QTest::newRow("hex") << "#FF8000" << QColor(255, 128, 0);
    QTest::newRow("hex lower case, semicolon") << "#ff8000;" << QColor(255, 128, 0);
    // Only the low three bytes count: 0x80FF8000 gives FF, 80, 00, which is 255, 128, 0, and the
    // colour stays opaque.
    QTest::newRow("hex alpha byte ignored") << "#80FF8000" << QColor(255, 128, 0, 255);
    // The digits are read as the number 0x000FFF, so red is 0x00, green 0x0F = 15 and blue 0xFF =
    // 255. CSS would make this white.
    QTest::newRow("three hex digits are a number") << "#FFF" << QColor(0, 15, 255);
    // Values out of range make the whole colour invalid; they are not clamped to 255.
    QTest::newRow("component above 255") << "rgb(256,0,0)" << QColor();
    QTest::newRow("alpha above 255") << "rgb(1,2,3,300)" << QColor();
    QTest::newRow("rgba spelling is not read") << "rgba(1,2,3,128)" << QColor();
    QTest::newRow("two components") << "rgb(1,2)" << QColor();
    QTest::newRow("colour name") << "blue" << QColor();
    QTest::newRow("empty") << "" << QColor();
}

void TestStyleSheet::styleColorValue()
{
    QFETCH(QString, value);
    QFETCH(QColor, expected);
    const QColor colour = StyleSheet::styleColorValue(value);
    // Validity goes first because an invalid QColor also holds black, so comparing rgba() alone
    // could not tell it from rgb(0,0,0).
    QCOMPARE(colour.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(colour.rgba(), expected.rgba());
}

void TestStyleSheet::substituteStyleVariable_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("resolved");

    // The value is returned and inserted with its own semicolon, which is why the uses can do
    // without one. The definition is cut out but its line break stays, hence the empty line in the
    // result.
    QTest::newRow("uses before and after the definition")
        << "QLabel { color: @defaultTextColor }\n@defaultTextColor = rgb(250, 248, 216);\nQMenu { color: @defaultTextColor }"
        << "@defaultTextColor" << true << "rgb(250, 248, 216);"
        << "QLabel { color: rgb(250, 248, 216); }\n\nQMenu { color: rgb(250, 248, 216); }";
    QTest::newRow("a value ending in a semicolon gives two")
        << "@decorationColor = #FF8000;\nQFrame { border: 1px solid @decorationColor; }"
        << "@decorationColor" << true << "#FF8000;"
        << "\nQFrame { border: 1px solid #FF8000;; }";
    // Once the first definition is gone, the second is just another use of the name: "@borderColor
    // = #222222;" turns into "#111111; = #222222;".
    QTest::newRow("only the first definition counts")
        << "@borderColor = #111111;\n@borderColor = #222222;\nQFrame { border-color: @borderColor }"
        << "@borderColor" << true << "#111111;"
        << "\n#111111; = #222222;\nQFrame { border-color: #111111; }";
    // The value starts at the first character after "=" that is not blank and runs through all
    // semicolons in a row. Line breaks inside it are kept.
    QTest::newRow("blanks and line breaks in the value")
        << "@darkBkgndColor =\n  rgb( 1,\n 2, 3 );;\nQWidget { background: @darkBkgndColor }"
        << "@darkBkgndColor" << true << "rgb( 1,\n 2, 3 );;"
        << "\nQWidget { background: rgb( 1,\n 2, 3 );; }";
    // Without a definition the value is empty and the uses stay, instead of being replaced by
    // nothing.
    QTest::newRow("undefined name stays")
        << "QLabel { color: @defaultTextColor; }" << "@defaultTextColor" << true << ""
        << "QLabel { color: @defaultTextColor; }";
    QTest::newRow("names are case-sensitive")
        << "@DefaultTextColor = #010203;\nQLabel { color: @defaultTextColor; }" << "@defaultTextColor" << true << ""
        << "@DefaultTextColor = #010203;\nQLabel { color: @defaultTextColor; }";
    QTest::newRow("without remove the sheet is unchanged")
        << "@lightBkgndColor = rgb(1,2,3);\nQLabel { background: @lightBkgndColor; }" << "@lightBkgndColor" << false
        << "rgb(1,2,3);" << "@lightBkgndColor = rgb(1,2,3);\nQLabel { background: @lightBkgndColor; }";
}

void TestStyleSheet::substituteStyleVariable()
{
    QFETCH(QString, sheet);
    QFETCH(QString, name);
    QFETCH(bool, remove);
    QFETCH(QString, value);
    QFETCH(QString, resolved);
    // The sheet is changed in place by this call, so the comparison with the resolved text has to
    // come second.
    QCOMPARE(StyleSheet::substituteStyleVariable(sheet, name, remove), value);
    QCOMPARE(sheet, resolved);
}

void TestStyleSheet::resolvesEveryVariableOfASheet()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Mine.qss"));
    // "@defaultTextColor background:" has no semicolon between the two properties. It becomes
    // correct only because the value brings its own.
    writeFile(path, "@defaultTextColor = rgb(250, 248, 216);\n"
                    "@darkBkgndColor = rgb(10, 20, 30, 200);\n"
                    "@lightBkgndColor = #405060;\n"
                    "@borderColor = #80112233;\n"
                    "@decorationColor = rgb(255,128,0);\n"
                    "QWidget { color: @defaultTextColor background: @darkBkgndColor }\n"
                    "QFrame { border: 1px solid @borderColor }\n"
                    "QLabel { qproperty-glowColor: @decorationColor }\n");

    const StyleSheet sheet = StyleSheet::load(path, folder.path());
    QCOMPARE(sheet.name(), path);
    QVERIFY(!sheet.isNone());
    // The five leading line breaks are what is left of the five definitions.
    QCOMPARE(sheet.text(), QStringLiteral("\n\n\n\n\n"
                                          "QWidget { color: rgb(250, 248, 216); background: rgb(10, 20, 30, 200); }\n"
                                          "QFrame { border: 1px solid #80112233; }\n"
                                          "QLabel { qproperty-glowColor: rgb(255,128,0); }\n"));
    const StyleSheet::Colors &colours = sheet.colors();
    QCOMPARE(colours.defaultTextColor, QColor(250, 248, 216));
    QCOMPARE(colours.darkBkgndColor, QColor(10, 20, 30, 200));
    // The text form keeps the semicolon just as it stood in the sheet, unlike the default tested
    // below, which has none.
    QCOMPARE(colours.darkBkgndColorText, QStringLiteral("rgb(10, 20, 30, 200);"));
    QCOMPARE(colours.lightBkgndColor, QColor(0x40, 0x50, 0x60));
    // The alpha byte 0x80 is dropped from the colour, although the sheet text above still carries
    // all eight digits.
    QCOMPARE(colours.borderColor, QColor(0x11, 0x22, 0x33));
    QCOMPARE(colours.decorationColor, QColor(255, 128, 0));
}

// Only the text of the dark background has a default, black. The colours themselves stay invalid
// when undefined, so code using them has to check isValid().
void TestStyleSheet::darkBackgroundTextDefaultsWhenMissing()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Plain.qss"));
    writeFile(path, "@borderColor = #102030;\nQWidget { color: @defaultTextColor; }\n");

    const StyleSheet sheet = StyleSheet::load(path, folder.path());
    QCOMPARE(sheet.colors().darkBkgndColorText, QStringLiteral("rgb(0,0,0)"));
    QVERIFY(!sheet.colors().darkBkgndColor.isValid());
    QVERIFY(!sheet.colors().defaultTextColor.isValid());
    QCOMPARE(sheet.colors().borderColor, QColor(0x10, 0x20, 0x30));
    QCOMPARE(sheet.text(), QStringLiteral("\nQWidget { color: @defaultTextColor; }\n"));
}

// "none" is a choice of its own and not a missing file: it must not fall back to the built-in
// default, as the unknown names in the next test do.
void TestStyleSheet::noneGivesNoSheet()
{
    const StyleSheet sheet = StyleSheet::load(QStringLiteral("none"));
    QVERIFY(sheet.isNone());
    QCOMPARE(sheet.name(), QStringLiteral("none"));
    QVERIFY(sheet.text().isEmpty());
    QCOMPARE(sheet.colors().darkBkgndColorText, QStringLiteral("rgb(0,0,0)"));
}

// The expected order is the requested file, then a file of the same name in the program folder,
// then the built-in OceanNight sheet. The folders of the request play no part in the second step:
// "gone/folder/Mine.qss" is looked up as "program/Mine.qss".
void TestStyleSheet::fallsBack_data()
{
    QTest::addColumn<QString>("requested");     // relative to the test folder
    QTest::addColumn<QString>("expected");      // relative to the test folder, or a resource

    QTest::newRow("file of the same name beside the program")
        << "gone/folder/Mine.qss" << "program/Mine.qss";
    QTest::newRow("directory in place of a file, same name beside the program")
        << "sheets/Mine.qss" << "program/Mine.qss";
    QTest::newRow("nowhere: the built-in default") << "gone/Other.qss" << ":/images/OceanNight.qss";
    QTest::newRow("directory in place of a file, nowhere else") << "sheets/Folder.qss" << ":/images/OceanNight.qss";
    QTest::newRow("empty path") << "" << ":/images/OceanNight.qss";
    QTest::newRow("an existing file is used") << "sheets/Own.qss" << "sheets/Own.qss";
    // Without the slash after the colon the resource is still found, and name() gives the path
    // back as it was asked for.
    QTest::newRow("a built-in sheet as the default settings name it")
        << ":images/Sahara.qss" << ":images/Sahara.qss";
}

void TestStyleSheet::fallsBack()
{
    QFETCH(QString, requested);
    QFETCH(QString, expected);

    QTemporaryDir folder;
    const QDir root(folder.path());
    QVERIFY(root.mkpath(QStringLiteral("program")));
    // These are directories whose names end in .qss. A check that the path merely exists would
    // accept them, so load has to ask for a real file.
    QVERIFY(root.mkpath(QStringLiteral("sheets/Mine.qss")));
    QVERIFY(root.mkpath(QStringLiteral("sheets/Folder.qss")));
    writeFile(root.filePath(QStringLiteral("program/Mine.qss")), "@borderColor = #010203;\nQFrame { border-color: @borderColor }");
    writeFile(root.filePath(QStringLiteral("sheets/Own.qss")), "@borderColor = #040506;\nQFrame { border-color: @borderColor }");

    // An empty request must reach load empty, as filePath() would turn it into the test folder.
    // Resource paths are passed on unchanged too.
    const QString requestedPath = requested.isEmpty() || requested.startsWith(QLatin1Char(':'))
                                      ? requested : root.filePath(requested);
    const QString expectedPath = expected.startsWith(QLatin1Char(':')) ? expected : root.filePath(expected);
    const StyleSheet sheet = StyleSheet::load(requestedPath, root.filePath(QStringLiteral("program")));
    QCOMPARE(sheet.name(), expectedPath);
    QVERIFY(!sheet.text().isEmpty());
    QVERIFY(!sheet.text().contains(QLatin1String("@borderColor")));
    QVERIFY(sheet.colors().borderColor.isValid());
}

void TestStyleSheet::readsUtf8AndLatin1Sheets()
{
    QTemporaryDir folder;
    const QString utf8Path = folder.filePath(QStringLiteral("utf8.qss"));
    const QString latin1Path = folder.filePath(QStringLiteral("latin1.qss"));
    // "ß" is the two bytes C3 9F in UTF-8 but the single byte DF in Latin-1. DF followed by "e" is
    // not valid UTF-8, which is how the two files can be told apart.
    writeFile(utf8Path, QStringLiteral("QLabel { font-family: \"Straße\"; }").toUtf8());
    writeFile(latin1Path, QStringLiteral("QLabel { font-family: \"Straße\"; }").toLatin1());

    QCOMPARE(StyleSheet::load(utf8Path, folder.path()).text(), QStringLiteral("QLabel { font-family: \"Straße\"; }"));
    QCOMPARE(StyleSheet::load(latin1Path, folder.path()).text(), QStringLiteral("QLabel { font-family: \"Straße\"; }"));
}

void TestStyleSheet::builtInSheet_data()
{
    QTest::addColumn<QString>("path");
    const QStringList sheets = StyleSheet::builtInSheets();
    // Must be raised along with the list when a sheet is added. The first entry is the same sheet
    // that fallsBack expects as the last resort.
    QCOMPARE(sheets.size(), 4);
    QCOMPARE(sheets.first(), QStringLiteral(":/images/OceanNight.qss"));
    for (const QString &path : sheets)
        QTest::newRow(qPrintable(path)) << path;
}

void TestStyleSheet::builtInSheet()
{
    QFETCH(QString, path);
    const StyleSheet sheet = StyleSheet::load(path);
    QCOMPARE(sheet.name(), path);

    const StyleSheet::Colors &colours = sheet.colors();
    QVERIFY(colours.defaultTextColor.isValid());
    QVERIFY(colours.darkBkgndColor.isValid());
    QVERIFY(colours.lightBkgndColor.isValid());
    QVERIFY(colours.borderColor.isValid());
    QVERIFY(colours.decorationColor.isValid());
    // The text and the colour must come from the same definition, so reading the text again has to
    // give the same colour.
    QCOMPARE(StyleSheet::styleColorValue(colours.darkBkgndColorText), colours.darkBkgndColor);
    QVERIFY2(!sheet.text().contains(QLatin1Char('@')), "a variable left unresolved");

    // Captures what stands between the brackets as it is. A quoted path would keep its quotes and
    // fail to load as an image.
    static const QRegularExpression url(QStringLiteral(R"(url\(([^)]*)\))"));
    for (const QRegularExpressionMatch &match : url.globalMatch(sheet.text()))
        QVERIFY2(!QImage(match.captured(1)).isNull(), qPrintable(match.captured(1)));

    // Built before the collector is installed, so that only the sheet can add to the list.
    StyledWindow styled;
    styleWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    styled.apply(sheet.text());
    // Put back before the check below, since a failed QVERIFY leaves the function at once and
    // would keep the collector installed for the tests that follow.
    qInstallMessageHandler(previous);
    QVERIFY2(styleWarnings.isEmpty(), qPrintable(styleWarnings.join(QLatin1Char('\n'))));

    verifyImageResources(styled.player->ctrlImages);
    QCOMPARE(styled.player->ctrlImages.split(QLatin1Char(';')).size(), 5);
    QVERIFY(styled.player->glowColor.isValid());
    QVERIFY(styled.player->dropLineColor.isValid());

    const VisWidget &panel = *styled.visWidget;
    QVERIFY(panel.backcolor.isValid());
    QVERIFY(panel.wbLineColor.isValid());
    QVERIFY(panel.volGlowColor.isValid());
    QVERIFY(panel.fanColor.isValid());
    QVERIFY2(isGradient(panel.peekMeterBkgnd), qPrintable(panel.peekMeterBkgnd));
    QVERIFY2(isGradient(panel.wbbkgnd), qPrintable(panel.wbbkgnd));
    // A sheet may give either images or a gradient here; the resource prefix decides which check
    // applies.
    if (panel.hotSpotTexture.contains(QLatin1String(":/")))
        verifyImageResources(panel.hotSpotTexture);
    else
        QVERIFY2(isGradient(panel.hotSpotTexture), qPrintable(panel.hotSpotTexture));

    // Compared with the sheet's own colours, so this also fails if the label received a valid
    // colour from the wrong variable.
    QCOMPARE(styled.runLabel->textColor, colours.defaultTextColor);
    QCOMPARE(styled.runLabel->backColor, colours.lightBkgndColor);
    QVERIFY(styled.trash->glowColor().isValid());
    QVERIFY(styled.trash->glowEnabled());
    // A sheet may leave the queue without images, and verifyImageResources would reject an empty
    // list. The archive must then be empty as well, because both tables have to agree.
    if (!styled.queue->ctrlImages.isEmpty())
        verifyImageResources(styled.queue->ctrlImages);
    QCOMPARE(styled.archive->ctrlImages, styled.queue->ctrlImages);
}

// The widgets in StyledWindow need an application object, which QTEST_MAIN creates before it runs
// the tests.
QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
