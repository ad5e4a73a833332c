/*
 * Sends key clicks to a line edit and to counted widgets in one window, and checks who receives
 * them while the keys are grabbed, released or their owner is deleted. The edit's text shows the
 * keys that were not diverted, the counters those that were. The owner is state shared by the
 * whole program, so each test releases or deletes its owners before it ends.
 */
#include "eventcounter.h"

#include "player/keyboardgrab.h"

#include <QLineEdit>
#include <QTest>

// One owner of the program's keys at a time: the latest grab wins and a
// release hands the keys back.
class TestKeyboardGrab : public QObject
{
    Q_OBJECT

    QWidget window;
    // Owned by the window and shared by all tests; init() empties it and gives it the focus again.
    QLineEdit *edit = nullptr;

    // A widget whose key presses are counted, as the pre-listen window's
    // filter on its pin button sees them.
    QWidget *counted(EventCounter &counter)
    {
        // The caller deletes the widget; deleting it can itself be the step under test.
        auto *widget = new QWidget(&window);
        widget->installEventFilter(&counter);
        return widget;
    }

private slots:
    void initTestCase()
    {
        edit = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void init()
    {
        edit->clear();
        edit->setFocus();
    }

    void latestGrabWinsAndAReleaseHandsBack()
    {
        EventCounter first(QEvent::KeyPress);
        EventCounter second(QEvent::KeyPress);
        QWidget *pinButton = counted(first);
        QWidget *queueTable = counted(second);

        QTest::keyClick(edit, Qt::Key_A);
        QCOMPARE(edit->text(), QStringLiteral("a"));

        KeyboardGrab::grab(pinButton);
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(first.count, 1);
        QCOMPARE(edit->text(), QStringLiteral("a"));

        KeyboardGrab::grab(queueTable);
        QTest::keyClick(edit, Qt::Key_C);
        QCOMPARE(second.count, 1);
        QCOMPARE(first.count, 1);

        // The earlier grab was only covered, not lost, so its widget owns the keys again.
        KeyboardGrab::release(queueTable);
        QCOMPARE(KeyboardGrab::owner(), pinButton);
        QTest::keyClick(edit, Qt::Key_D);
        QCOMPARE(first.count, 2);

        // A key sent to the owner itself must count once, not a second time through the diversion.
        QTest::keyClick(pinButton, Qt::Key_E);
        QCOMPARE(first.count, 3);

        KeyboardGrab::release(pinButton);
        QCOMPARE(KeyboardGrab::owner(), nullptr);
        QTest::keyClick(edit, Qt::Key_F);
        // Only the keys typed without an owner, A and F, arrived here.
        QCOMPARE(edit->text(), QStringLiteral("af"));
        delete pinButton;
        delete queueTable;
    }

    void grabbingTwiceNeedsOneRelease()
    {
        EventCounter counter(QEvent::KeyPress);
        QWidget *owner = counted(counter);
        KeyboardGrab::grab(owner);
        // A repeated grab by the same owner is not stacked, so the single release below leaves no
        // owner.
        KeyboardGrab::grab(owner);
        KeyboardGrab::release(owner);
        QCOMPARE(KeyboardGrab::owner(), nullptr);
        QTest::keyClick(edit, Qt::Key_G);
        QCOMPARE(edit->text(), QStringLiteral("g"));
        delete owner;
    }

    // A window closed while it held the keys gives them back by itself.
    void goneOwnerHandsBack()
    {
        EventCounter first(QEvent::KeyPress);
        EventCounter second(QEvent::KeyPress);
        QWidget *earlier = counted(first);
        QWidget *later = counted(second);
        KeyboardGrab::grab(earlier);
        KeyboardGrab::grab(later);
        // Deleted without a release: the next key must reach the earlier owner and not the deleted
        // widget.
        delete later;
        QTest::keyClick(edit, Qt::Key_H);
        QCOMPARE(first.count, 1);
        // The last owner goes the same way, which leaves the keys with the edit.
        delete earlier;
        QTest::keyClick(edit, Qt::Key_I);
        QCOMPARE(edit->text(), QStringLiteral("i"));
        QCOMPARE(KeyboardGrab::owner(), nullptr);
    }
};

QTEST_MAIN(TestKeyboardGrab)
#include "tst_keyboardgrab.moc"
