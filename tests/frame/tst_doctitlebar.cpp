/*
 * Clicks the buttons of a dock's title bar as a user would and checks the effect on the dock, the
 * lock signal and the lock icon. Each test builds its own window with one or two docks, so no
 * state passes between tests. Buttons and caption are looked up by object name, so renaming them
 * in the title bar breaks the lookups here.
 */
#include "frame/doctitlebar.h"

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
    // The window is shown last, with the dock in place, since visibility checks on the dock and
    // its buttons hold only inside a shown window.
    explicit DockedTitleBar(bool lockButtonVisible)
    {
        dock = new QDockWidget(QStringLiteral("Query1"), &window);
        titleBar = new DocTitleBar(dock, lockButtonVisible);
        dock->setTitleBarWidget(titleBar);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.show();
    }

    // Gives null when no button has exactly this object name.
    QPushButton *button(const char *name) const { return titleBar->findChild<QPushButton *>(name); }
    void click(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    QMainWindow window;
    // Turns null by itself when the dock is deleted, which the closing test relies on. The title
    // bar is a plain pointer that goes with the dock, so it must not be used after that.
    QPointer<QDockWidget> dock;
    DocTitleBar *titleBar = nullptr;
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
    // The signal tells whether updates run, the opposite of the checked state: the first click
    // locks and sends false, the second unlocks and sends true.
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
}

void TestDocTitleBar::lockIconFollowsTheButtonAndIsShared()
{
    DockedTitleBar first(true);
    DockedTitleBar second(true);
    // Equal cache keys mean the same icon data. Icons loaded separately for each title bar would
    // have different keys, even if they looked alike.
    const qint64 unlocked = first.button("pbLock")->icon().cacheKey();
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
    // A floating dock keeps its area in the window's layout, so the second click can bring it back
    // to the same side.
    QCOMPARE(bar.window.dockWidgetArea(bar.dock), Qt::LeftDockWidgetArea);

    bar.click("pbFloat");
    QVERIFY(!bar.dock->isFloating());
    QCOMPARE(bar.window.dockWidgetArea(bar.dock), Qt::LeftDockWidgetArea);
}

void TestDocTitleBar::closeButtonHidesOrCloses_data()
{
    QTest::addColumn<bool>("lockButtonVisible");
    QTest::addColumn<bool>("closeOnClose");

    QTest::newRow("fixed panel hides") << true << false;
    QTest::newRow("fixed panel without lock hides") << false << false;
    QTest::newRow("extra view closes") << false << true;
}

// Every dock here deletes itself when closed, as the extra collection views
// do: a hidden panel must survive, a closed one must go, and only after the
// click that closed it has returned.
void TestDocTitleBar::closeButtonHidesOrCloses()
{
    QFETCH(bool, lockButtonVisible);
    QFETCH(bool, closeOnClose);

    DockedTitleBar bar(lockButtonVisible);
    bar.dock->setAttribute(Qt::WA_DeleteOnClose);
    bar.titleBar->closeOnClose = closeOnClose;
    QVERIFY(bar.dock->isVisible());

    bar.click("pbClose");
    // Tests the pointer first: the dock must still exist here, because deleting it during the
    // click would destroy the button that is handling it.
    QVERIFY(bar.dock && !bar.dock->isVisible());

    // Deferred deletion waits for an event loop to take it up, so it is delivered here by hand.
    // Only then does the pointer tell a closed dock, now null, from a hidden one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(bar.dock.isNull(), closeOnClose);
}

void TestDocTitleBar::lockButtonVisibility()
{
    DockedTitleBar bar(false);
    // isHidden() asks only about the button's own state, while isVisible() below also needs each
    // parent to be shown.
    QVERIFY(bar.button("pbLock")->isHidden());
    bar.titleBar->setLockVisible(true);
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
