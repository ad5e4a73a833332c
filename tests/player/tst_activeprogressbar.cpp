/*
 * Presses a mouse button at chosen pixels of a bar 200 wide with a range of 0 to 100, and checks
 * the fraction it signals, the value it then shows and that its parent receives the press.
 */
#include "eventcounter.h"

#include "player/activeprogressbar.h"

#include <QSignalSpy>
#include <QTest>

// The seek bar of the pre-listen window: a press anywhere seeks there, and
// the window still sees the press.
class TestActiveProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void pressSeeks_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("value");
        QTest::newRow("left edge") << 0 << Qt::LeftButton << 0;
        QTest::newRow("middle") << 100 << Qt::LeftButton << 50;
        // 199 / 200 is 0.995, which the bar shows as 99, cut off and not rounded.
        QTest::newRow("last pixel column") << 199 << Qt::LeftButton << 99;
        QTest::newRow("right button") << 50 << Qt::RightButton << 25;
        QTest::newRow("middle button") << 150 << Qt::MiddleButton << 75;
    }

    void pressSeeks()
    {
        QFETCH(int, x);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, value);
        QWidget window;
        auto *bar = new ActiveProgressBar(&window);
        bar->setRange(0, 100);
        bar->setGeometry(0, 0, 200, 20);
        EventCounter parentPresses(QEvent::MouseButtonPress);
        // The filter sits on the parent, so it counts a press only if the bar lets it through.
        window.installEventFilter(&parentPresses);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSignalSpy seeks(bar, &ActiveProgressBar::signal_progressBarClicked);
        QTest::mousePress(bar, button, Qt::NoModifier, QPoint(x, 10));
        QCOMPARE(seeks.size(), 1);
        const float fraction = seeks[0][0].toFloat();
        // The division is done in double and then narrowed to float, to match the signalled
        // number.
        QCOMPARE(fraction, float(x / 200.0));
        QVERIFY(fraction < 1);
        QCOMPARE(bar->value(), value);
        QCOMPARE(parentPresses.count, 1);
    }
};

QTEST_MAIN(TestActiveProgressBar)
#include "tst_activeprogressbar.moc"
