/*
 * Tests a dock panel's title bar by clicking its buttons with simulated mouse events and checking
 * what the dock, the main window and the emitted signal then show. Test bodies build their own
 * window and docked panel on the stack, so no widget carries over from one run to the next.
 * Buttons are found by object name. The float and close tests are data-driven: the _data slot
 * fills the rows and its namesake runs once per row.
 */
#include "app/doctitlebar.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// A dock panel as the main window holds one, with the title bar installed.
struct DockedTitleBar
{
    explicit DockedTitleBar(bool lockButtonVisible)
    {
        dock = new QDockWidget(QStringLiteral("Query1"), &window);
        titleBar = new DocTitleBar(dock, lockButtonVisible);
        dock->setTitleBarWidget(titleBar);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.show();
    }

    // Returns null if no child button has this object name, so renaming a button in the title bar
    // breaks the tests here.
    QPushButton *button(const char *name) const { return titleBar->findChild<QPushButton *>(name); }
    void click(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    QMainWindow window;
    // Owned by window as its parent. The QPointer turns null when the dock is deleted; titleBar, a
    // child of the dock, is then left dangling, so click() and button() must not be used after
    // that.
    QPointer<QDockWidget> dock;
    DocTitleBar *titleBar = nullptr;
};

// Counts the close requests that reach the dock panel itself.
class CloseCounter : public QObject
{
public:
    int closeEvents = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closeEvents;
        // False lets the event go on to the dock; true would swallow the close and the dock would
        // stay open.
        return false;
    }
};

class TestDocTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void lockButtonReportsWhetherUpdatesRun();
    void lockIconFollowsTheButtonAndIsShared();
    void floatButtonTogglesFloating_data();
    void floatButtonTogglesFloating();
    void closeButtonHidesOrCloses_data();
    void closeButtonHidesOrCloses();
    void lockButtonVisibility();
    void titleShowsInTheCaption();
};

void TestDocTitleBar::lockButtonReportsWhetherUpdatesRun()
{
    DockedTitleBar bar(true);
    QSignalSpy spy(bar.titleBar, &DocTitleBar::signal_lockStateChanged);

    bar.click("pbLock");
    QVERIFY(bar.button("pbLock")->isChecked());
    bar.click("pbLock");
    QVERIFY(!bar.button("pbLock")->isChecked());

    QCOMPARE(spy.count(), 2);
    // The argument is the opposite of the checked state: the first click checks the button and
    // sends false, the second unchecks it and sends true.
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
}

void TestDocTitleBar::lockIconFollowsTheButtonAndIsShared()
{
    DockedTitleBar first(true);
    DockedTitleBar second(true);
    const qint64 unlocked = first.button("pbLock")->icon().cacheKey();
    // Equal cache keys mean both bars hold the same icon data; icons loaded separately would
    // differ even with the same picture.
    QCOMPARE(second.button("pbLock")->icon().cacheKey(), unlocked);

    first.click("pbLock");
    second.click("pbLock");
    const qint64 locked = first.button("pbLock")->icon().cacheKey();
    QVERIFY(locked != unlocked);
    QCOMPARE(second.button("pbLock")->icon().cacheKey(), locked);

    first.click("pbLock");
    QCOMPARE(first.button("pbLock")->icon().cacheKey(), unlocked);
}

void TestDocTitleBar::floatButtonTogglesFloating_data()
{
    QTest::addColumn<bool>("lockButtonVisible");
    QTest::newRow("with lock button") << true;
    QTest::newRow("without lock button") << false;
}

void TestDocTitleBar::floatButtonTogglesFloating()
{
    QFETCH(bool, lockButtonVisible);
    DockedTitleBar bar(lockButtonVisible);
    QVERIFY(!bar.dock->isFloating());

    bar.click("pbFloat");
    QVERIFY(bar.dock->isFloating());
    // A floating dock keeps its area in the main window, which is where the next click puts it
    // back.
    QCOMPARE(bar.window.dockWidgetArea(bar.dock), Qt::LeftDockWidgetArea);

    bar.click("pbFloat");
    QVERIFY(!bar.dock->isFloating());
    QCOMPARE(bar.window.dockWidgetArea(bar.dock), Qt::LeftDockWidgetArea);
}

void TestDocTitleBar::closeButtonHidesOrCloses_data()
{
    QTest::addColumn<bool>("lockButtonVisible");
    QTest::addColumn<bool>("closeOnClose");
    QTest::addColumn<int>("expectedCloseEvents");
    QTest::addColumn<bool>("expectedDeleted");

    // Zero close events tells hiding from closing: QWidget::close() would send one, hide() sends
    // none.
    QTest::newRow("fixed panel hides") << true << false << 0 << false;
    QTest::newRow("fixed panel without lock hides") << false << false << 0 << false;
    QTest::newRow("extra view closes and goes") << false << true << 1 << true;
}

// Extra collection views are made with delete-on-close: closing must remove
// them, and only after the click that closed them has returned.
void TestDocTitleBar::closeButtonHidesOrCloses()
{
    QFETCH(bool, lockButtonVisible);
    QFETCH(bool, closeOnClose);
    QFETCH(int, expectedCloseEvents);
    QFETCH(bool, expectedDeleted);

    DockedTitleBar bar(lockButtonVisible);
    bar.dock->setAttribute(Qt::WA_DeleteOnClose, closeOnClose);
    bar.titleBar->closeOnClose = closeOnClose;
    CloseCounter counter;
    bar.dock->installEventFilter(&counter);
    QVERIFY(bar.dock->isVisible());

    bar.click("pbClose");
    QCOMPARE(counter.closeEvents, expectedCloseEvents);
    // The dock must still exist here, since Qt only posts the deletion; a null pointer would mean
    // it was destroyed during the click.
    QVERIFY(bar.dock && !bar.dock->isVisible());

    // No event loop runs between the click and this check, so the posted deletion is delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(bar.dock.isNull(), expectedDeleted);
}

void TestDocTitleBar::lockButtonVisibility()
{
    DockedTitleBar bar(false);
    QVERIFY(bar.button("pbLock")->isHidden());
    bar.titleBar->setLockVisible(true);
    // isVisible() also needs every ancestor shown, which holds because the fixture shows its
    // window.
    QVERIFY(bar.button("pbLock")->isVisible());
    bar.titleBar->setLockVisible(false);
    QVERIFY(bar.button("pbLock")->isHidden());
}

void TestDocTitleBar::titleShowsInTheCaption()
{
    DockedTitleBar bar(true);
    bar.titleBar->setTitle(QStringLiteral("Rock 'n' Roll"));
    QCOMPARE(bar.titleBar->findChild<QLabel *>("label")->text(), QStringLiteral("Rock 'n' Roll"));
}

QTEST_MAIN(TestDocTitleBar)
#include "tst_doctitlebar.moc"
