#include "glcanvas.h"

#include "player/runlabel.h"
#include "player/runlabelscroll.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Steps until a fitting text rests, at most a bound; the number of steps.
int stepsUntilRest(RunLabelScroll &scroll, int bound)
{
    for (int steps = 1; steps <= bound; ++steps)
        if (!scroll.step())
            return steps;
    return -1;
}

} // namespace

// The scrolling title: its movement as arithmetic, and the label drawn
// under Xvfb.
class TestRunLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NGLWidget::setDefaultSurfaceFormat();
    }

    void fittingTextRestsCentredAfterOnePass_data()
    {
        QTest::addColumn<int>("textWidth");
        QTest::newRow("exactly as wide as the label") << 200;
        QTest::newRow("narrower") << 120;
    }

    void fittingTextRestsCentredAfterOnePass()
    {
        QFETCH(int, textWidth);
        RunLabelScroll scroll;
        scroll.start(textWidth, 200);
        QVERIFY(scroll.fits());
        QCOMPARE(scroll.strip(), 200);
        QCOMPARE(scroll.speed(), 3.0f);
        const int steps = stepsUntilRest(scroll, 2000);
        QVERIFY(steps > 0);
        QCOMPARE(scroll.offset(), 0.0f);
        QVERIFY(!scroll.isFirstPass());
    }

    void widerTextScrollsForEverWithAGap()
    {
        RunLabelScroll scroll;
        scroll.start(201, 200);
        QVERIFY(!scroll.fits());
        QCOMPARE(scroll.strip(), 211);
        QCOMPARE(stepsUntilRest(scroll, 20000), -1);
        QVERIFY(!scroll.isFirstPass());
        QCOMPARE(scroll.speed(), 1.0f);
        // Half a pixel to the left a step; back to the start only once the
        // strip, text and gap, has gone by whole: at least twice in 1,000 steps.
        const float halfPixel = 0.5f / 200;
        int restarts = 0;
        for (int i = 0; i < 1000; ++i) {
            const float before = scroll.offset();
            scroll.step();
            const bool stripGone = before - halfPixel < -scroll.share();
            if (stripGone) {
                QCOMPARE(scroll.offset(), 0.0f);
                ++restarts;
            } else {
                QVERIFY(std::abs(before - scroll.offset() - halfPixel) < 1e-6f);
            }
        }
        QVERIFY(restarts >= 2);
    }

    // 1.5 pixels a step until the text's end is a fifth of the label from
    // the left edge, then slower, down to half a pixel at the edge.
    void firstPassEasesAtItsEnd()
    {
        RunLabelScroll scroll;
        scroll.start(400, 200);
        QCOMPARE(scroll.share(), 410 / 200.0f);
        float previousSpeed = scroll.speed();
        while (scroll.offset() + scroll.share() >= 0.2f) {
            scroll.step();
            if (scroll.offset() + scroll.share() >= 0.2f)
                QCOMPARE(scroll.speed(), 3.0f);
        }
        while (scroll.isFirstPass()) {
            const float end = scroll.offset() + scroll.share();
            if (end >= 0 && end < 0.2f) {
                QVERIFY(std::abs(scroll.speed() - (end * 2 / 0.2f + 1)) < 1e-4f);
                QVERIFY(scroll.speed() <= previousSpeed);
            }
            previousSpeed = scroll.speed();
            scroll.step();
        }
        QCOMPARE(scroll.speed(), 1.0f);
    }

    void labelZeroWide()
    {
        RunLabelScroll scroll;
        scroll.start(50, 0);
        QVERIFY(std::isfinite(scroll.share()));
        scroll.step();
        QVERIFY(std::isfinite(scroll.offset()));
    }

    void emptyTextStartsNoTimer()
    {
        QWidget window;
        window.resize(200, 30);
        auto *label = new RunLabel(&window);
        label->setGeometry(0, 0, 200, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        label->setText(QString());
        QVERIFY(!label->isScrolling());
        label->setText(QStringLiteral("Quejas de bandoneón"));
        QVERIFY(label->isScrolling());
    }

    void clickReportsItsPosition()
    {
        QWidget window;
        auto *label = new RunLabel(&window);
        label->setGeometry(0, 0, 200, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(label, &RunLabel::signal_mouseClick);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(37, 11));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks[0][0].toPoint(), QPoint(37, 11));
    }

    // Without a style sheet the window has no style colours: the title takes
    // the palette's, not black on black.
    void titleIsReadableWithoutAStyle()
    {
        if (!GlCanvas::contextAvailable())
            QSKIP("no OpenGL context can be made on this display");
        QWidget window;
        window.resize(300, 30);
        auto *label = new RunLabel(&window);
        label->setGeometry(0, 0, 300, 30);
        label->setStyleColors(QColor(), QColor());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        label->setText(QStringLiteral("Milonga"));
        QVERIFY(!(label->textColor() == label->backColor()));
        QCOMPARE(label->textColor(), label->palette().color(QPalette::WindowText));

        QTRY_VERIFY_WITH_TIMEOUT(!label->isScrolling(), 5000);
        const QImage frame = label->grabFramebuffer();
        const QColor back = label->backColor();
        int textPixels = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixelColor(x, y).lightness() < back.lightness() - 100)
                    ++textPixels;
        QVERIFY2(textPixels > 30, qPrintable(QString::number(textPixels)));
        QCOMPARE(frame.pixelColor(2, 2).rgb(), back.rgb());
    }
};

QTEST_MAIN(TestRunLabel)
#include "tst_runlabel.moc"
