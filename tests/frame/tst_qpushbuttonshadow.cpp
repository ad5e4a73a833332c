/*
 * Checks a push button whose glow is a widget of its own, placed beside the button in the same
 * parent. Setting a colour switches the glow on without showing it; entering with the mouse or
 * calling fadeIn() then raises its alpha, and leaving or fadeOut() lowers it again. The tests read
 * alpha and colour from the button, but visibility and geometry from the glow, and wait in real
 * time for fades to end.
 */
#include "eventcounter.h"

#include "frame/qpushbuttonshadow.h"
#include "frame/stylesheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

namespace {

// Takes the button's parent, not the button, and looks at direct children only, so a glow deeper
// down is not mistaken for this one. The result is null when there is no glow; where several
// buttons share a parent, it is the glow of just one of them.
QWidget *glowOf(const QWidget *container)
{
    return container->findChild<QWidget *>(QStringLiteral("glow"), Qt::FindDirectChildrenOnly);
}

// Waits until a fade has run to its end.
void waitForFade()
{
    // Has to be longer than a fade, since callers compare the final alpha right afterwards.
    QTest::qWait(650);
}

} // namespace

class TestQPushButtonShadow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureIsThreeQuartersOfTheHeight();
    void pictureKeepsTheButtonSizeInALayout();
    void styleSheetColourSwitchesTheGlowOnInvisibly_data();
    void styleSheetColourSwitchesTheGlowOnInvisibly();
    void colourSetWhileFrozenWaitsForUnfreezing();
    void mouseFadesTheGlowInAndOut();
    void switchedOffGlowNeverShows();
    void spaceDoesNotClick();
    void glowSurroundsTheButtonAndFollowsIt();
    void glowFollowsTheParent();
    void buttonDeletedWhileItFades();
    void clickBesideAGlowingButtonReachesTheNeighbour();
    void glowShowsItsColourUnderTheBuiltInSheets();
    void restingGlowLetsTheButtonRestBesideAChangingLabel();
};

void TestQPushButtonShadow::initTestCase()
{
    // Fixes one style, so that sizes and painting do not depend on the desktop the tests run on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestQPushButtonShadow::pictureIsThreeQuartersOfTheHeight()
{
    QPushButtonShadow button;
    button.resize(80, 30);
    button.setBtnImage(QStringLiteral(":/images/player_play_g1.png"));
    QCOMPARE(button.btnImage(), QStringLiteral(":/images/player_play_g1.png"));
    const QList<QSize> sizes = button.icon().availableSizes();
    QCOMPARE(sizes.size(), 1);
    // Three quarters of 30 is 22.5, and the fraction is dropped.
    QCOMPARE(sizes.first().height(), 22);

    button.setBtnImage(QStringLiteral(":/images/no-such-picture.png"));
    // A picture that cannot be loaded also removes the one before it.
    QVERIFY(button.icon().isNull());
}

void TestQPushButtonShadow::pictureKeepsTheButtonSizeInALayout()
{
    QWidget panel;
    auto *layout = new QHBoxLayout(&panel);
    auto *button = new QPushButtonShadow;
    layout->addWidget(button);
    button->resize(80, 30);
    button->setBtnImage(QStringLiteral(":/images/player_play_g1.png"));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(button->iconSize().height(), 22);

    const QSize settled = button->size();
    // The size hint depends on the icon, so an icon that was scaled anew after each layout pass
    // could make button and picture change each other step by step. Repeated passes would bring
    // such a drift to light.
    for (int pass = 0; pass < 5; ++pass) {
        panel.adjustSize();
        QCoreApplication::processEvents();
    }
    QCOMPARE(button->size(), settled);
    QCOMPARE(button->iconSize().height(), 22);
}

void TestQPushButtonShadow::styleSheetColourSwitchesTheGlowOnInvisibly_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("colour");

    // The expected alpha is 0 in each row, since a colour from the sheet must not light the glow.
    // The component 300 is out of range, so the glow stays off and the colour reads as blue.
    QTest::newRow("a colour") << QStringLiteral("rgb(10, 200, 30)") << true << QColor(10, 200, 30, 0);
    QTest::newRow("transparent") << QStringLiteral("transparent") << false << QColor(0, 0, 0, 0);
    QTest::newRow("invalid") << QStringLiteral("rgb(300, 0, 0)") << false << QColor(0, 0, 255, 0);
}

void TestQPushButtonShadow::styleSheetColourSwitchesTheGlowOnInvisibly()
{
    QFETCH(QString, value);
    QFETCH(bool, enabled);
    QFETCH(QColor, colour);

    QWidget panel;
    auto *button = new QPushButtonShadow(&panel);
    QVERIFY(!button->glowEnabled());
    panel.setStyleSheet(QStringLiteral("QPushButtonShadow { qproperty-glowColor: %1; }").arg(value));
    panel.show();
    // A qproperty value from a style sheet is set when the widget is polished, so this has to come
    // before the checks.
    button->ensurePolished();

    QCOMPARE(button->glowEnabled(), enabled);
    QCOMPARE(button->alpha(), 0);
    QCOMPARE(button->glowColor(), colour);
}

void TestQPushButtonShadow::colourSetWhileFrozenWaitsForUnfreezing()
{
    QWidget panel;
    auto *button = new QPushButtonShadow(&panel);
    button->setGlowColor(QColor(0, 255, 0));
    button->setGlowFrozen(true);
    button->setGlowColor(QColor(255, 0, 0));
    // The new colour is held back and the old one still reported until the button is unfrozen.
    QCOMPARE(button->glowColor(), QColor(0, 255, 0, 0));

    button->setGlowFrozen(false);
    // rgb() leaves alpha out of the comparison; the next line checks that separately.
    QCOMPARE(button->glowColor().rgb(), QColor(255, 0, 0).rgb());
    QCOMPARE(button->alpha(), 0);

    // Freezing and unfreezing with no new colour in between has to leave the current one in place.
    button->setGlowFrozen(true);
    button->setGlowFrozen(false);
    QCOMPARE(button->glowColor().rgb(), QColor(255, 0, 0).rgb());
}

void TestQPushButtonShadow::mouseFadesTheGlowInAndOut()
{
    QWidget panel;
    auto *button = new QPushButtonShadow(&panel);
    button->setGeometry(20, 20, 60, 30);
    button->setGlowColor(QColor(255, 0, 0));
    panel.show();
    QWidget *glow = glowOf(&panel);
    QVERIFY(glow);

    // Sent directly to the button, so the test does not depend on where the real pointer is. The
    // point 5,5 in the button is 25,25 in the panel because the button sits at 20,20.
    QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
    QCoreApplication::sendEvent(button, &enter);
    QVERIFY(glow->isVisible());
    waitForFade();
    QCOMPARE(button->alpha(), 200);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    // Leaving only starts the fade, so the alpha is still at its full 200 and the glow still
    // visible.
    QCOMPARE(button->alpha(), 200);
    QVERIFY(glow->isVisible());
    QTRY_VERIFY(!glow->isVisible());
    QCOMPARE(button->alpha(), 0);

    // Back in before the fade-out ends: the glow stays.
    QCoreApplication::sendEvent(button, &enter);
    waitForFade();
    QCoreApplication::sendEvent(button, &leave);
    // Stops in the middle of the fade-out. Entering now has to cancel it, or its end would hide a
    // glow that should be lit.
    QTest::qWait(100);
    QCoreApplication::sendEvent(button, &enter);
    waitForFade();
    QCOMPARE(button->alpha(), 200);
    QVERIFY(glow->isVisible());

    // Qt does not hide a sibling along with the button, so the button has to take its glow with it
    // and bring it back while it is lit.
    button->hide();
    QVERIFY(!glow->isVisible());
    button->show();
    QVERIFY(glow->isVisible());
}

void TestQPushButtonShadow::switchedOffGlowNeverShows()
{
    QWidget panel;
    auto *button = new QPushButtonShadow(&panel);
    panel.show();
    // No colour has been set, so the fade must have no effect, neither at once nor after its usual
    // time.
    button->fadeIn();
    waitForFade();
    QCOMPARE(button->alpha(), 0);
    QVERIFY(!glowOf(&panel)->isVisible());
}

void TestQPushButtonShadow::spaceDoesNotClick()
{
    QWidget panel;
    auto *button = new QPushButtonShadow(&panel);
    panel.show();
    button->setFocus();
    QSignalSpy clicks(button, &QPushButton::clicked);
    // Space normally clicks a focused QPushButton; here neither it nor Return may do so.
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(clicks.size(), 0);
}

void TestQPushButtonShadow::glowSurroundsTheButtonAndFollowsIt()
{
    QWidget panel;
    auto *button = new QPushButtonShadow(&panel);
    button->setGeometry(20, 20, 60, 30);
    panel.show();
    const QWidget *glow = glowOf(&panel);
    // The glow extends 15 pixels on each side: 20 - 15 = 5 for the corner, 60 + 30 = 90 wide and
    // 30 + 30 = 60 high.
    QCOMPARE(glow->geometry(), QRect(5, 5, 90, 60));
    QVERIFY(glow->testAttribute(Qt::WA_TransparentForMouseEvents));

    button->setGeometry(100, 40, 40, 40);
    QCOMPARE(glow->geometry(), QRect(85, 25, 70, 70));
    QCOMPARE(button->iconSize(), QSize(40, 40));

    // The margin equals the blur radius, so with 5 the corner moves to 95,35 and the size to 40 +
    // 10 = 50.
    button->setBlurRadius(5);
    QCOMPARE(glow->geometry(), QRect(95, 35, 50, 50));
}

// A button made without a parent, as a layout takes it later, never puts
// its glow on the screen as a window of its own.
void TestQPushButtonShadow::glowFollowsTheParent()
{
    auto *button = new QPushButtonShadow;
    button->setGlowColor(QColor(255, 0, 0));
    button->show();
    button->fadeIn();
    // A glow without a parent would be listed here as a second window. The check also needs the
    // earlier tests to have left no windows behind.
    QCOMPARE(QApplication::topLevelWidgets(), QWidgetList{button});

    QWidget panel;
    auto *layout = new QHBoxLayout(&panel);
    // The layout gives the button a new parent, and the glow has to move there with it.
    layout->addWidget(button);
    // The guarded pointer turns null when the glow is destroyed, so the last check proves that it
    // was deleted and not just taken out of its parent.
    QPointer<QWidget> glow = glowOf(&panel);
    QVERIFY(glow);
    QCOMPARE(QApplication::topLevelWidgets(), QWidgetList{&panel});

    QWidget other;
    button->setParent(&other);
    QVERIFY(!glowOf(&panel));
    QVERIFY(glowOf(&other));

    delete button;
    QVERIFY(!glowOf(&other));
    QVERIFY(!glow);
}

void TestQPushButtonShadow::buttonDeletedWhileItFades()
{
    QWidget panel;
    auto *button = new QPushButtonShadow(&panel);
    button->setGlowColor(QColor(255, 0, 0));
    panel.show();
    button->fadeIn();
    QTest::qWait(100);
    // The glow belongs to the panel, so the button has to delete it itself, even in mid-fade. The
    // wait afterwards gives a leftover animation step the chance to run and crash the test.
    delete button;
    QVERIFY(!glowOf(&panel));
    QTest::qWait(100);

    auto *second = new QPushButtonShadow(&panel);
    second->setGlowColor(QColor(255, 0, 0));
    second->fadeIn();
    QTest::qWait(100);
    // Covers a fade turned round before its end, followed by deletion during the way back.
    second->fadeOut();
    QTest::qWait(100);
    delete second;
    waitForFade();
}

// The glow reaches 15 pixels over the buttons beside; it must not take
// their clicks.
void TestQPushButtonShadow::clickBesideAGlowingButtonReachesTheNeighbour()
{
    QWidget panel;
    auto *layout = new QHBoxLayout(&panel);
    layout->setSpacing(4);
    auto *glowing = new QPushButtonShadow;
    glowing->setText(QStringLiteral("Play"));
    auto *neighbour = new QPushButtonShadow;
    neighbour->setText(QStringLiteral("Next"));
    layout->addWidget(glowing);
    layout->addWidget(neighbour);
    panel.resize(300, 60);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    glowing->setGlowColor(QColor(255, 0, 0));
    glowing->fadeIn();
    waitForFade();

    // Ten pixels past the button lies beyond the 4 pixel spacing but within the 15 pixel glow, so
    // the point belongs to the neighbour and the glow at once.
    const QPoint beside(glowing->geometry().right() + 10, glowing->geometry().center().y());
    QVERIFY(neighbour->geometry().contains(beside));
    QVERIFY(glowOf(&panel)->geometry().contains(beside));
    QSignalSpy neighbourClicks(neighbour, &QPushButton::clicked);
    QSignalSpy glowingClicks(glowing, &QPushButton::clicked);
    // The click goes to the window, not to a widget, so Qt itself has to find the receiver. Sent
    // straight to the neighbour it would pass even with a glow in the way.
    QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, beside);
    QCOMPARE(neighbourClicks.size(), 1);
    QCOMPARE(glowingClicks.size(), 0);
}

// The sheets give every plain widget a background; the glow keeps its colour.
void TestQPushButtonShadow::glowShowsItsColourUnderTheBuiltInSheets()
{
    QWidget panel;
    panel.setStyleSheet(StyleSheet::load(StyleSheet::defaultSheet).text());
    auto *button = new QPushButtonShadow(&panel);
    button->setGeometry(40, 40, 60, 30);
    panel.resize(200, 120);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    button->setGlowColor(QColor(255, 0, 0));
    button->fadeIn();
    waitForFade();

    const QImage picture = panel.grab().toImage();
    const QColor background = picture.pixelColor(5, 5);
    // The button starts at x = 40, so this point is 4 pixels to its left and at half its height,
    // inside the glow. The background point at 5,5 lies outside, as the glow begins at 25,25.
    const QColor beside = picture.pixelColor(36, 55);
    // Only a clear gain in red is asked for, because the exact shade depends on the blur and the
    // sheet.
    QVERIFY2(beside.red() > background.red() + 80,
             qPrintable(QStringLiteral("background %1, beside the button %2").arg(background.name(), beside.name())));
}

// The player's time labels lie within the glows of its buttons and change
// at every tick: a glow that shows nothing must not repaint, nor the button
// with it. A lit glow shows again.
void TestQPushButtonShadow::restingGlowLetsTheButtonRestBesideAChangingLabel()
{
    QWidget panel;
    auto *button = new QPushButtonShadow(&panel);
    button->setGeometry(20, 20, 60, 30);
    button->setGlowColor(QColor(255, 0, 0));
    auto *label = new QLabel(&panel);
    // The glow covers x from 5 to 94, so it overlaps the first ten columns of the label.
    label->setGeometry(85, 20, 60, 30);
    panel.resize(200, 80);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Lets the paints caused by showing the window finish, so that only those caused by the label
    // are counted.
    QTest::qWait(50);
    EventCounter paints(QEvent::Paint);
    button->installEventFilter(&paints);
    glowOf(&panel)->installEventFilter(&paints);
    for (int tick = 0; tick < 5; ++tick) {
        label->setText(QString::number(tick));
        QTest::qWait(20);
    }
    QVERIFY(label->text() == QStringLiteral("4"));
    QCOMPARE(paints.count, 0);
    QVERIFY(!glowOf(&panel)->isVisible());

    button->fadeIn();
    // The glow has to become visible as soon as the fade starts, not at its end.
    QVERIFY(glowOf(&panel)->isVisible());
}

QTEST_MAIN(TestQPushButtonShadow)
#include "tst_qpushbuttonshadow.moc"
