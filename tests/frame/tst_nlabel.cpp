#include "frame/nlabel.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// Counts the presses that go on from the label to its parent.
class PressCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

class TestNLabel : public QObject
{
    Q_OBJECT

private slots:
    void reportsTheClickedStarForEveryButton_data();
    void reportsTheClickedStarForEveryButton();
};

void TestNLabel::reportsTheClickedStarForEveryButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("star");

    const QList<QPair<const char *, Qt::MouseButton>> buttons = {
        {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}};
    for (const auto &[name, button] : buttons) {
        for (const int star : {0, 2, 4})
            QTest::addRow("%s button, star %d", name, star + 1) << button << star;
    }
}

// A picture of five stars, 131 pixels wide as in the tag editor; the receiver
// turns the press position into a star as the rating editors do.
void TestNLabel::reportsTheClickedStarForEveryButton()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, star);

    QWidget dialog;
    PressCounter pressesReachingDialog;
    dialog.installEventFilter(&pressesReachingDialog);
    NLabel stars(&dialog);
    stars.setGeometry(30, 0, 131, 31);
    dialog.show();

    QList<QPair<Qt::MouseButton, int>> reported;
    connect(&stars, &NLabel::mousePressed, this, [&](QMouseEvent *event) {
        reported.append({event->button(), int(event->position().x()) * 5 / stars.width()});
    });

    const int starWidth = stars.width() / 5;
    QTest::mousePress(&stars, button, {}, QPoint(star * starWidth + starWidth / 2, 15));

    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first().first, button);
    QCOMPARE(reported.first().second, star);
    QCOMPARE(pressesReachingDialog.presses, 0);
}

QTEST_MAIN(TestNLabel)
#include "tst_nlabel.moc"
