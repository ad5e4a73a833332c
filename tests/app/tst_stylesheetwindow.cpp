// The main window applying style sheets: what it keeps, what it tells the
// panels, and the style it starts with.

#include "app/corvessa.h"
#include "frame/stylesheet.h"
#include "mainwindowfixture.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A panel as the player or the navigator is one: connected to the window's
// broadcast, reading the window's style colours when it arrives.
class StyleReceiver : public QObject
{
    Q_OBJECT

public:
    explicit StyleReceiver(Corvessa *window)
        : window(window)
    {
        // The connection is made by name at run time: a renamed signal or slot would still
        // compile, print a warning and leave calls at 0.
        connect(window, SIGNAL(signal_styleSheetLoaded()), this, SLOT(styleSheetLoaded()));
    }

    int calls = 0;
    QColor decorationColor;
    QString appliedSheet;

public slots:
    // Copies what the window shows at the moment of the signal. If the window sent it before
    // setting its colours and sheet, the copies would hold the old values and the test would fail.
    void styleSheetLoaded()
    {
        ++calls;
        decorationColor = window->decorationColor;
        appliedSheet = window->styleSheet();
    }

private:
    // Not owned; the window must outlive the receiver's last signal.
    Corvessa *window;
};

} // namespace

class TestStyleSheetWindow : public QObject
{
    Q_OBJECT

private slots:
    void appliesSheetAndTellsPanels_data();
    void appliesSheetAndTellsPanels();
    void noneClearsWithoutTellingPanels();
    void missingSheetFallsBackForTheCaller();
    void startsWithTheStyleOfTheSettings();
    void listPicturesFollowTheSheet();
};

void TestStyleSheetWindow::appliesSheetAndTellsPanels_data()
{
    QTest::addColumn<QString>("path");
    // One row for each built-in sheet, named by its path, so a new sheet is covered without a
    // change here.
    for (const QString &path : StyleSheet::builtInSheets())
        QTest::newRow(qPrintable(path)) << path;
}

void TestStyleSheetWindow::appliesSheetAndTellsPanels()
{
    QFETCH(QString, path);
    MainWindowFixture fixture;
    // Starting without a sheet makes sure that what is found later comes from the call below and
    // not from the start.
    fixture.writeSetting(QStringLiteral("main/style"), QStringLiteral("none"));
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    StyleReceiver first(window);
    StyleReceiver second(window);

    // loadStyleSheet may change the string it is given, so it gets a copy. For a sheet that exists
    // the copy must come back unchanged.
    QString requested = path;
    window->loadStyleSheet(requested);

    // The same sheet is loaded a second time apart from the window, which gives the text and the
    // colours to compare with.
    const StyleSheet expected = StyleSheet::load(path);
    QCOMPARE(requested, path);
    QCOMPARE(window->styleName, path);
    QCOMPARE(window->styleSheet(), expected.text());
    QCOMPARE(window->defaultTextColor, expected.colors().defaultTextColor);
    QCOMPARE(window->darkBkgndColor, expected.colors().darkBkgndColor);
    QCOMPARE(window->darkBkgndColorText, expected.colors().darkBkgndColorText);
    QCOMPARE(window->lightBkgndColor, expected.colors().lightBkgndColor);
    QCOMPARE(window->borderColor, expected.colors().borderColor);
    QCOMPARE(window->decorationColor, expected.colors().decorationColor);
    for (const StyleReceiver *panel : {&first, &second}) {
        // Each panel must be told exactly once, and both must have found the new values already in
        // place.
        QCOMPARE(panel->calls, 1);
        QCOMPARE(panel->decorationColor, expected.colors().decorationColor);
        QCOMPARE(panel->appliedSheet, expected.text());
    }
}

void TestStyleSheetWindow::noneClearsWithoutTellingPanels()
{
    MainWindowFixture fixture;
    fixture.writeSetting(QStringLiteral("main/style"), QStringLiteral(":/images/Sahara.qss"));
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    const QColor saharaDecoration = window->decorationColor;
    // An invalid colour would make the last comparison of this test worthless, so the sheet has to
    // have set one.
    QVERIFY(saharaDecoration.isValid());
    QSignalSpy loaded(window, &Corvessa::signal_styleSheetLoaded);

    QString none = QStringLiteral("none");
    window->loadStyleSheet(none);
    // Removing the sheet sends no signal, so panels keep what they took from the last one.
    QCOMPARE(loaded.count(), 0);
    QVERIFY(window->styleSheet().isEmpty());
    QCOMPARE(window->styleName, QStringLiteral("none"));
    // Only the sheet text and the name change; the window's colours stay those of the sheet
    // before.
    QCOMPARE(window->decorationColor, saharaDecoration);
}

void TestStyleSheetWindow::missingSheetFallsBackForTheCaller()
{
    MainWindowFixture fixture;
    fixture.writeSetting(QStringLiteral("main/style"), QStringLiteral("none"));
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    QSignalSpy loaded(window, &Corvessa::signal_styleSheetLoaded);

    QString path = QStringLiteral("/no/such/folder/Vanished.qss");
    window->loadStyleSheet(path);
    // The caller's own string is replaced by the default sheet, so a caller that goes on to show
    // or store it has the sheet really in use.
    QCOMPARE(path, StyleSheet::defaultSheet);
    QCOMPARE(window->styleName, StyleSheet::defaultSheet);
    // The fallback counts as an ordinary load: the panels hear of it, and just once.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(window->styleSheet(), StyleSheet::load(StyleSheet::defaultSheet).text());
}

void TestStyleSheetWindow::startsWithTheStyleOfTheSettings()
{
    MainWindowFixture fixture;
    fixture.writeSetting(QStringLiteral("main/style"), QStringLiteral(":/images/Neon.qss"));
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    // Nothing is loaded by the test itself; name, text and colour all have to be in place when
    // start() returns.
    QCOMPARE(window->styleName, QStringLiteral(":/images/Neon.qss"));
    QCOMPARE(window->styleSheet(), StyleSheet::load(QStringLiteral(":/images/Neon.qss")).text());
    QCOMPARE(window->decorationColor, StyleSheet::load(QStringLiteral(":/images/Neon.qss")).colors().decorationColor);
}

// A sheet that names no pictures for the lists brings the default ones back.
void TestStyleSheetWindow::listPicturesFollowTheSheet()
{
    MainWindowFixture fixture;
    fixture.writeSetting(QStringLiteral("main/style"), QStringLiteral("none"));
    QVERIFY(fixture.start());
    Corvessa *window = fixture.window();
    QueryTableWidget *archive = window->archiveView->table();
    // Taken while no sheet is loaded, so these are the table's own pictures.
    const QString defaults = archive->ctrlImagesText();
    QString racing = QStringLiteral(":/images/Racing.qss");
    window->loadStyleSheet(racing);
    // The two picture paths are joined by a semicolon.
    QCOMPARE(archive->ctrlImagesText(), QStringLiteral(":/images/media-play-5.png;:/images/player-stop.png"));
    QString neon = QStringLiteral(":/images/Neon.qss");
    window->loadStyleSheet(neon);
    // Going straight from one sheet to the other shows that the pictures of the first do not
    // linger when the second names none.
    QCOMPARE(archive->ctrlImagesText(), defaults);
}

QTEST_MAIN(TestStyleSheetWindow)
#include "tst_stylesheetwindow.moc"
