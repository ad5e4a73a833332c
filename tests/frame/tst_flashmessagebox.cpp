/*
 * Checks a message box that closes and deletes itself after a set time or at a click on its
 * button, and that grows wide enough to show its text on one line. The closing cases hold the box
 * through a QPointer, which turns null once the box is deleted. The other cases look at window
 * flags and at the geometry of the label and the button, found by object name.
 */
#include "frame/flashmessagebox.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

class TestFlashMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void closesByItselfAfterItsTime();
    void okClosesAtOnce();
    void isAFramelessWindowAboveTheOthers();
    void widthTakesTheWholeLine_data();
    void widthTakesTheWholeLine();
};

void TestFlashMessageBox::closesByItselfAfterItsTime()
{
    QWidget mainWindow;
    mainWindow.show();
    QElapsedTimer sinceMade;
    sinceMade.start();
    QPointer<FlashMessageBox> box = new FlashMessageBox(QStringLiteral("Cannot read file"), &mainWindow);
    box->show();

    // Looks one second before the limit, when the box must still be up, then allows three seconds
    // for it to be deleted and not just hidden.
    QTest::qWait(FlashMessageBox::autoCloseMilliseconds - 1000);
    QVERIFY(box && box->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 3000);
    // The clock started before the box was made, so it cannot show less than the box's own time
    // unless the box closed early.
    QVERIFY(sinceMade.elapsed() >= FlashMessageBox::autoCloseMilliseconds);
}

void TestFlashMessageBox::okClosesAtOnce()
{
    QWidget mainWindow;
    mainWindow.show();
    QPointer<FlashMessageBox> box = new FlashMessageBox(QStringLiteral("Cannot read file"), &mainWindow);
    box->show();

    QTest::mouseClick(box->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    QVERIFY(!box || !box->isVisible());
    // Deletion may still be pending after the click. Sending the deferred deletes by hand
    // completes it without a wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(box.isNull());
}

// With a parent it must stay a window of its own, not sink into the parent.
void TestFlashMessageBox::isAFramelessWindowAboveTheOthers()
{
    QWidget mainWindow;
    // On the stack, unlike the other boxes: it is neither shown nor closed here, so its
    // self-deletion does not come into play.
    FlashMessageBox box(QStringLiteral("Cannot read file"), &mainWindow);
    QVERIFY(box.isWindow());
    QVERIFY(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(box.findChild<QLabel *>("label")->text(), QStringLiteral("Cannot read file"));
}

void TestFlashMessageBox::widthTakesTheWholeLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("No");
    QTest::newRow("long") << QStringLiteral("The waveform of \"%1\" could not be read; the track plays without it.")
                                 .arg(QStringLiteral("/music/Orquesta Típica/Canción de cuna (1938).mp3"));
}

void TestFlashMessageBox::widthTakesTheWholeLine()
{
    QFETCH(QString, text);
    QWidget mainWindow;
    mainWindow.show();
    auto *box = new FlashMessageBox(text, &mainWindow);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));

    const auto *label = box->findChild<QLabel *>("label");
    const auto *ok = box->findChild<QPushButton *>("pushButton");
    // Equal limits mean a fixed size, so the user cannot shrink the box below its text.
    QCOMPARE(box->minimumSize(), box->maximumSize());
    QVERIFY(!label->wordWrap());
    QVERIFY(box->width() >= box->fontMetrics().boundingRect(text).width());
    // Measured with the label's own font, which may differ from that of the box.
    QVERIFY(label->width() >= label->fontMetrics().boundingRect(text).width());
    QVERIFY(label->geometry().bottom() < ok->geometry().top());
    QVERIFY(box->rect().contains(ok->geometry()));
}

QTEST_MAIN(TestFlashMessageBox)
#include "tst_flashmessagebox.moc"
