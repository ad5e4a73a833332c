/*
 * Drives a real Player through its buttons, slots and fields, with a NullOutput in place of a
 * sound device, and compares widgets, settings and library rows with what is expected. QTest runs
 * init() before and cleanup() after each test row, so a row starts from empty settings, a new
 * library and a factory that hands out NullOutput. The tests call makePlayer() themselves, because
 * stored settings and the clock have to be in place before the player is built. Settings, the edit
 * lock and the engine factory are shared by the whole program, so what one test changes must be
 * put back before the next.
 */
#include "audiofixtures.h"
#include "eventcounter.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/globals.h"
#include "frame/playingfiles.h"
#include "frame/qnsettings.h"
#include "frame/qpushbuttonshadow.h"
#include "audio/audiodevices.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/activeprogressbar.h"
#include "player/historytable.h"
#include "player/ntablewidget.h"
#include "player/nwidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

// The player dock as a widget, under a real X server: its glow and
// pictures, the two interfaces, the columns that follow the history, full
// screen and Exit, its settings and its end.
class TestPlayerDock : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds these slots by name and runs them in this order. A slot ending in _data fills
    // the rows of its namesake, which then runs once per row. A helper placed among them would be
    // run as a test if it took no arguments.
    void initTestCase();
    void init();
    void cleanup();
    void glow_data();
    void glow();
    void ctrlImages_data();
    void ctrlImages();
    void interfaceSwitchWhilePlaying();
    void interfaceSwitchDuringABlend();
    void languageChangeKeepsTheStates();
    void stoppedPlayerRepaintsNothing();
    void progressBarSeeksOnlyInTheMiniInterface();
    void historyHeaderLeads_data();
    void historyHeaderLeads();
    void showingAColumnMakesRoom();
    void fullScreenExitAndLock();
    void exitClosesOnlyTheMainWindow();
    void settingsRead_data();
    void settingsRead();
    void settingsWritten();
    void frozenSettingsWriteNothing();
    void damagedLayoutStatesLeaveTheLayout();
    void destroyedDuringAPreload();
    void destroyedAsASoundEnds();

private:
    void makePlayer(QWidget *parent = nullptr);
    QString picture(const QString &name, QColor colour);
    int addTrack(int replayGain);
    void queueAndPlay(int id = -1);
    static QColor iconColour(const QIcon &icon);
    // Finds a child at any depth by object name and by class or base class, so pbPlay can be asked
    // for as QPushButton or QPushButtonShadow. The result is null when name or class does not
    // match, and the callers use it unchecked. The player owns the widget, so the pointer must not
    // be kept past the player.
    template<typename Widget>
    Widget *widget(const char *name) const
    {
        return player->findChild<Widget *>(QLatin1String(name));
    }

    // Lives as long as the test object, so the tone written once in initTestCase() serves all
    // tests.
    QTemporaryDir files;
    QString track;
    std::unique_ptr<TestLibrary> library;
    // Owned here even when a window is its parent. A test that deletes it must set it to null or
    // make a new one, since cleanup() deletes what it finds.
    Player *player = nullptr;
    NullOutput *output = nullptr;
    // Read when the factory runs, not when init() installs it, so a test can still change it
    // before makePlayer().
    NullOutput::Clock clock = NullOutput::Clock::Stepped;
};

void TestPlayerDock::initTestCase()
{
    QVERIFY(files.isValid());
    // The 2000 agrees with the two seconds that addTrack() and the queue items state for this
    // file.
    track = writeToneWav(files.filePath(QStringLiteral("tone.wav")), 2000);
}

void TestPlayerDock::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // Values stored by the row before would otherwise be read by the next player.
    appSettings->clear();
    appSettings->frozen = false;
    clock = NullOutput::Clock::Stepped;
    // The device id is ignored, so whichever device the player asks for ends in a NullOutput. The
    // lambda holds this and sits in a static member, which is why cleanup() has to replace it.
    Player::engineFactory = [this](const QString &) -> std::shared_ptr<SoundEngine> {
        auto made = std::make_unique<NullOutput>(clock);
        output = made.get();
        return SoundEngine::create(std::move(made));
    };
    // A failed check leaves its test at once. fullScreenExitAndLock() could stop while the lock is
    // on, and the tests after it would then run locked.
    editEnabled = true;
}

void TestPlayerDock::makePlayer(QWidget *parent)
{
    player = new Player(parent);
    player->init();
    // Stopped after init(), since a start made inside init() would undo an earlier stop. The tests
    // that need ticks call timetick() themselves.
    player->playTimer->stop();
}

void TestPlayerDock::cleanup()
{
    // Deleting null is harmless, so tests that already deleted the player need no special case.
    // The player goes before the library, so the database is still there for whatever it does
    // while it is destroyed.
    delete player;
    player = nullptr;
    output = nullptr;
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    library.reset();
}

QString TestPlayerDock::picture(const QString &name, QColor colour)
{
    // One flat colour survives scaling, so a single pixel of the finished icon tells which file it
    // came from.
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = files.filePath(name);
    image.save(path);
    return path;
}

QColor TestPlayerDock::iconColour(const QIcon &icon)
{
    // The middle is worked out from the real size, since an icon may return a pixmap that is not
    // 16 pixels wide. An icon without a picture gives an invalid QColor, which is what the missing
    // files row of ctrlImages() expects.
    const QImage image = icon.pixmap(16, 16).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

int TestPlayerDock::addTrack(int replayGain)
{
    TestLibrary::run(
        QStringLiteral("INSERT INTO tracks (title, playcount, songlen, filepath, replaygain) VALUES ('t', 0, 2, ?, ?)"),
        {track, replayGain});
    // Takes the row with the highest id to be the new one, which holds as long as nothing else
    // inserts between the two statements.
    return TestLibrary::scalar(QStringLiteral("SELECT max(id) FROM tracks")).toInt();
}

void TestPlayerDock::queueAndPlay(int id)
{
    TrackItem item;
    item.title = QStringLiteral("tone");
    item.filePath = track;
    item.length = QStringLiteral("0:02");
    // With the default of -1 the item refers to no row made by addTrack(), which is enough for
    // tests that do not look at the library.
    item.trackId = id;
    player->twQueued->appendTrack(item);
    player->on_pbPlay_clicked();
    // The start comes some time after the click returns, so the check runs the event loop until
    // the player reports it.
    QTRY_VERIFY(player->isPlaying());
}

// ---- Glow and pictures ----------------------------------------------------------------

void TestPlayerDock::glow_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("glowing");
    QTest::newRow("transparent: no glow") << QColor(Qt::transparent) << false;
    QTest::newRow("a colour: glow") << QColor(Qt::green) << true;
}

void TestPlayerDock::glow()
{
    QFETCH(QColor, colour);
    QFETCH(bool, glowing);
    makePlayer();
    // A qproperty value is written when the widget is polished. Forcing that now puts the green in
    // first; a later polish would overwrite the colour under test. It also means that the
    // transparent row has to switch off a glow that the style sheet asked for.
    player->setStyleSheet(QStringLiteral("Player { qproperty-glowColor: #00ff00; }"));
    player->ensurePolished();
    player->setGlowColor(colour);
    const char *const buttons[] = {"pbPlay", "pbNext", "pbStop", "pbCompressor",
                                   "pbPlay2", "pbNext2", "pbStop2", "pbCompressor_2"};
    for (const char *name : buttons)
        QVERIFY2(widget<QPushButtonShadow>(name)->glowEnabled() == glowing, name);
    // The blur is 5 on the small buttons and 7 on the large compressor button. QColor::rgb()
    // leaves out the alpha, so the colour check holds at whatever point the fade has reached.
    if (glowing) {
        for (const char *name : {"pbPlay2", "pbNext2", "pbStop2", "pbCompressor_2"})
            QCOMPARE(widget<QPushButtonShadow>(name)->blurRadius(), 5);
        QCOMPARE(widget<QPushButtonShadow>("pbCompressor")->blurRadius(), 7);
        // The glow fades in from invisible: its colour is the one set.
        QCOMPARE(widget<QPushButtonShadow>("pbPlay")->glowColor().rgb(), colour.rgb());
    }
}

// Entries the value does not name keep their picture; missing files give
// empty pictures and nothing else.
void TestPlayerDock::ctrlImages_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("missingFiles");
    QTest::newRow("four entries") << 4 << false;
    QTest::newRow("two entries") << 2 << false;
    QTest::newRow("none") << 0 << false;
    QTest::newRow("seven entries") << 7 << false;
    QTest::newRow("missing files") << 4 << true;
}

void TestPlayerDock::ctrlImages()
{
    QFETCH(int, entries);
    QFETCH(bool, missingFiles);
    makePlayer();
    // The position in this list is the position in the property: 0 is play, 1 pause, 2 next, 3
    // stop and 4 middle. The seven entry row adds two more, which must not disturb these five.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::white};
    QStringList paths;
    for (int index = 0; index < entries; ++index)
        paths << (missingFiles ? files.filePath(QStringLiteral("gone%1.png").arg(index))
                               : picture(QStringLiteral("p%1.png").arg(index), colours[index]));
    // Read before the property is set, because these are the pictures that a shorter list has to
    // leave alone.
    const QColor defaultNext = iconColour(widget<QPushButton>("pbNext")->icon());
    const QColor defaultStop = iconColour(widget<QPushButton>("pbStop")->icon());
    const QColor defaultMiddle = iconColour(widget<QPushButton>("pbMiddle")->icon());
    player->setProperty("ctrlImages", paths.join(QLatin1Char(';')));
    QCOMPARE(player->ctrlImages(), paths.join(QLatin1Char(';')));

    // With two entries, index 1 gives green and index 2 gives the kept colour. With missing files,
    // an index below four gives the invalid colour of an empty icon.
    auto expected = [&](int index, const QColor &kept) {
        if (index >= entries)
            return kept;
        return missingFiles ? QColor() : colours[index];
    };
    QCOMPARE(iconColour(widget<QPushButton>("pbPlay")->icon()), expected(0, iconColour(player->playIcon)));
    QCOMPARE(iconColour(widget<QPushButton>("pbPlay2")->icon()), iconColour(widget<QPushButton>("pbPlay")->icon()));
    QCOMPARE(iconColour(player->pauseIcon), expected(1, iconColour(player->pauseIcon)));
    QCOMPARE(iconColour(widget<QPushButton>("pbNext")->icon()), expected(2, defaultNext));
    // The small stop button is compared with the default of the large one, so the two have to
    // share a picture even when the list does not name it.
    QCOMPARE(iconColour(widget<QPushButton>("pbStop2")->icon()), expected(3, defaultStop));
    QCOMPARE(iconColour(widget<QPushButton>("pbMiddle")->icon()), expected(4, defaultMiddle));
}

// ---- The two interfaces ---------------------------------------------------------------

// The gain goes over without being written: the mini box's narrower range
// would otherwise store 12 for a +20 dB track.
void TestPlayerDock::interfaceSwitchWhilePlaying()
{
    // With both keys on, a change in the gain box reaches the replaygain column of the playing
    // track. That makes an unwanted write during the switch visible in the database.
    appSettings->setValue(QStringLiteral("main/compressor/enabled"), true);
    appSettings->setValue(QStringLiteral("main/compressor/storeAGC"), true);
    makePlayer();
    const int id = addTrack(0);
    queueAndPlay(id);
    widget<QSpinBox>("sBGain")->setValue(20);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {id}).toInt(), 20);
    // QIcon has no comparison operator. Copies of an icon share its cache key, so equal keys mean
    // that the button carries this very icon.
    const qint64 pauseKey = player->pauseIcon.cacheKey();

    widget<QPushButton>("pbMini")->click();
    QVERIFY(player->miniInterface);
    QCOMPARE(player->currentPlayButton, widget<QPushButtonShadow>("pbPlay2"));
    QCOMPARE(player->currentPlayButton->icon().cacheKey(), pauseKey);
    QCOMPARE(player->currentGainBox, widget<QSpinBox>("sBGain2"));
    QCOMPARE(widget<QSpinBox>("sBGain2")->value(), 12);
    QVERIFY(widget<QSpinBox>("sBGain2")->isEnabled());
    QVERIFY(widget<QFrame>("playControlFrame")->isHidden());
    QVERIFY(!widget<QFrame>("playcontrolframe2")->isHidden());
    QVERIFY(!widget<QDoubleSpinBox>("dsbWait")->isHidden());

    widget<QPushButton>("pbMini")->click();
    QVERIFY(!player->miniInterface);
    QCOMPARE(player->currentPlayButton, widget<QPushButtonShadow>("pbPlay"));
    QCOMPARE(player->currentPlayButton->icon().cacheKey(), pauseKey);
    // The 12 shown by the small box must leave no trace: the large box, the slot and the row still
    // hold 20.
    QCOMPARE(widget<QSpinBox>("sBGain")->value(), 20);
    QCOMPARE(player->currentSlot->gainDb, 20);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE id=?"), {id}).toInt(), 20);
    QVERIFY(widget<QDoubleSpinBox>("dsbWait")->isHidden());

    // The small buttons work the same player.
    player->setMiniInterface(true);
    widget<QPushButton>("pbPlay2")->click();
    // The click pauses because the track is playing, and the state follows later, so it is polled.
    QTRY_COMPARE(player->playbackState(), int(STATE_PAUSED));
    QCOMPARE(player->currentPlayButton->icon().cacheKey(), player->playIcon.cacheKey());
    widget<QPushButton>("pbCont2")->click();
    QVERIFY(!player->continuous);
    // The small button was clicked and the large one is read: both show one state.
    QCOMPARE(widget<QPushButton>("pbCont")->text(), QStringLiteral("Single"));
}

void TestPlayerDock::interfaceSwitchDuringABlend()
{
    appSettings->setValue(QStringLiteral("Player1/blendNext"), true);
    makePlayer();
    queueAndPlay();
    TrackItem next;
    next.title = QStringLiteral("next");
    next.filePath = track;
    next.length = QStringLiteral("0:02");
    player->twQueued->appendTrack(next);
    player->on_pbNext_clicked();
    // The switch has to happen inside the blend, so the test first waits until that state is
    // reached.
    QTRY_COMPARE(player->playbackState(), int(STATE_STARTNEXTBLEND));
    player->setMiniInterface(true);
    player->setMiniInterface(false);
    QTRY_COMPARE(player->playbackState(), int(STATE_STARTNEXTBLEND));
    QVERIFY(player->currentSlot->hasSound());
    // Two tracks were appended in all and one is left, so switching back and forth took no further
    // track from the queue.
    QCOMPARE(player->twQueued->rowCount(), 1);
}

void TestPlayerDock::languageChangeKeepsTheStates()
{
    appSettings->setValue(QStringLiteral("Player1/continous"), false);
    appSettings->setValue(QStringLiteral("main/compressor/enabled"), true);
    makePlayer();
    queueAndPlay();
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers at once and does not take ownership, so the event can live on the stack
    // and the texts are final when the call returns. Single, Pause and Disable Compressor depend
    // on the player's state and have to be chosen anew after a translation; Stop is a fixed text.
    QCoreApplication::sendEvent(player, &change);
    QCOMPARE(widget<QPushButton>("pbCont")->text(), QStringLiteral("Single"));
    QCOMPARE(widget<QPushButton>("pbPlay")->text(), QStringLiteral("Pause"));
    QCOMPARE(widget<QPushButton>("pbCompressor_2")->toolTip(), QStringLiteral("Disable Compressor"));
    QCOMPARE(widget<QPushButton>("pbStop")->text(), QStringLiteral("Stop"));
}

// Every tick of a stopped player clears the times and shows the play icon
// again: the screen must not hear of it, the glows and the window behind the
// buttons would be painted with them.
void TestPlayerDock::stoppedPlayerRepaintsNothing()
{
    makePlayer();
    player->show();
    // A window that is not exposed gets no paint events, and a count of zero would then prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(player));
    queueAndPlay(addTrack(0));
    player->timetick();
    widget<QPushButton>("pbStop")->click();
    // This tick clears the times after the stop. The wait lets the repaints it causes pass before
    // the counter is installed.
    player->timetick();
    QTest::qWait(100);
    EventCounter paints(QEvent::Paint);
    for (const char *name : {"pbPlay", "lbPlayTime", "lbRemTime", "playControlFrame"})
        player->findChild<QWidget *>(QLatin1String(name))->installEventFilter(&paints);
    // Qt merges pending updates of a widget into one paint. The wait after each tick gives a
    // repaint time to arrive on its own, so ten ticks on four watched widgets could reach forty.
    for (int tick = 0; tick < 10; ++tick) {
        player->timetick();
        QTest::qWait(20);
    }
    // A late paint of the stop itself may still come on a loaded machine;
    // a repaint at every tick would be forty.
    QVERIFY2(paints.count <= 2, qPrintable(QString::number(paints.count)));
    QVERIFY(widget<QLabel>("lbPlayTime")->text().isEmpty());
    QCOMPARE(player->currentPlayButton->icon().cacheKey(), player->playIcon.cacheKey());
}

void TestPlayerDock::progressBarSeeksOnlyInTheMiniInterface()
{
    makePlayer();
    queueAndPlay();
    auto *bar = widget<ActiveProgressBar>("progressBar");
    // Emitting the signal directly leaves mouse and geometry out of it. The argument is the
    // fraction of the track to go to.
    emit bar->signal_progressBarClicked(0.5f);
    // Nothing advances the stepped clock here, so positions can be compared exactly: 0 before any
    // seek, then half the length.
    QCOMPARE(player->currentSlot->sound()->position(), qint64(0));
    player->setMiniInterface(true);
    emit bar->signal_progressBarClicked(0.5f);
    QCOMPARE(player->currentSlot->sound()->position(), player->currentSlot->length() / 2);
    player->setMiniInterface(false);
    // Asks for the start rather than the middle again, since a seek to the present position could
    // not be told from an ignored click.
    emit bar->signal_progressBarClicked(0.0f);
    QCOMPARE(player->currentSlot->sound()->position(), player->currentSlot->length() / 2);
}

// ---- Columns ----------------------------------------------------------------------------

void TestPlayerDock::historyHeaderLeads_data()
{
    QTest::addColumn<QString>("leader");
    QTest::addColumn<bool>("othersFollow");
    QTest::newRow("history leads") << "twDone" << true;
    QTest::newRow("queue does not") << "twQueued" << false;
    QTest::newRow("play line does not") << "twPlay" << false;
}

void TestPlayerDock::historyHeaderLeads()
{
    QFETCH(QString, leader);
    QFETCH(bool, othersFollow);
    makePlayer();
    QHeaderView *moved = player->findChild<NTableWidget *>(leader)->horizontalHeader();
    // moveSection() counts by position on screen, so the column is looked up first;
    // resizeSection() takes the logical number, whatever the order. The rows where nothing follows
    // rely on no table starting with a width of 77 or with this column at position 1.
    moved->moveSection(moved->visualIndex(NTableWidget::WaitColumn), 1);
    moved->resizeSection(2, 77);
    // The casts give the list a single element type, which its deduction needs.
    for (NTableWidget *table : {static_cast<NTableWidget *>(player->twDone), static_cast<NTableWidget *>(player->twPlay),
                                player->twQueued}) {
        if (table->objectName() == leader)
            continue;
        QHeaderView *header = table->horizontalHeader();
        // The history does not follow another table. With twDone leading, twPlay and twQueued must
        // match it; with twQueued leading, twDone and twPlay must both stay as they were.
        const bool follows = table != player->twDone && othersFollow;
        QCOMPARE(header->visualIndex(NTableWidget::WaitColumn) == 1, follows);
        QCOMPARE(header->sectionSize(2) == 77, follows);
    }
}

void TestPlayerDock::showingAColumnMakesRoom()
{
    makePlayer();
    QHeaderView *history = player->twDone->horizontalHeader();
    player->setColVisibility(NTableWidget::WaitColumn, false);
    QVERIFY(!appSettings->value(QStringLiteral("main/separateWaitDuration")).toBool());
    QVERIFY(player->twQueued->isColumnHidden(NTableWidget::WaitColumn));
    // Widths are noted while the column is hidden, because showing it is what takes room from the
    // others.
    QList<int> before;
    for (int section = 0; section < history->count(); ++section)
        before << history->sectionSize(section);
    player->setColVisibility(NTableWidget::WaitColumn, true);
    QVERIFY(separateWaitDuration);
    QVERIFY(appSettings->value(QStringLiteral("main/separateWaitDuration")).toBool());
    QCOMPARE(history->sectionSize(0), before[0]);
    // A visible column of 100 must come out at 90. Column 0 keeps its width, while hidden columns
    // and the one just shown are left out of the check. The queue has to show the history's new
    // widths.
    for (int section = 1; section < history->count(); ++section) {
        if (history->isSectionHidden(section) || section == NTableWidget::WaitColumn)
            continue;
        QCOMPARE(history->sectionSize(section), before[section] - 10);
        QCOMPARE(player->twQueued->horizontalHeader()->sectionSize(section), before[section] - 10);
    }
    QVERIFY(!player->twPlay->isColumnHidden(NTableWidget::WaitColumn));
}

// ---- Full screen, Exit, lock ----------------------------------------------------------------

void TestPlayerDock::fullScreenExitAndLock()
{
    QMainWindow window;
    makePlayer(&window);
    window.addDockWidget(Qt::RightDockWidgetArea, player);
    window.showMaximized();
    // Leaving full screen must bring back this maximized state, not a normal window.
    const Qt::WindowStates before = window.windowState();
    auto *exit = widget<QPushButton>("pbExit");
    QVERIFY(exit->isHidden());

    widget<QPushButton>("pbFullScr")->click();
    QVERIFY(window.windowState() & Qt::WindowFullScreen);
    QVERIFY(!exit->isHidden());
    QVERIFY(exit->isEnabled());
    QVERIFY(appSettings->value(QStringLiteral("main/fullscr")).toBool());
    editEnabled = false;
    // The lock is a plain global that announces nothing, so the button follows once this is
    // called.
    player->updateLockState();
    QVERIFY(!exit->isEnabled());
    editEnabled = true;
    player->updateLockState();
    QVERIFY(exit->isEnabled());

    widget<QPushButton>("pbFullScr")->click();
    QCOMPARE(window.windowState(), before);
    QVERIFY(exit->isHidden());
    QVERIFY(!appSettings->value(QStringLiteral("main/fullscr")).toBool());

    // Floated and docked again, the panel keeps its form.
    player->setFloating(true);
    QTRY_VERIFY(player->isWindow());
    player->setFloating(false);
    QTRY_VERIFY(!player->isWindow());
    // Floating and docking must not swap the dock's content for another widget.
    QCOMPARE(player->widget(), static_cast<QWidget *>(player->dockWidgetArea));
    QVERIFY(widget<QPushButton>("pbPlay")->isVisible());
    // The window on the stack is the player's parent and would delete it on leaving the scope.
    // Deleting it first and clearing the pointer keeps cleanup() from deleting it a second time.
    delete player;
    player = nullptr;
}

namespace {
// A main window whose close question is answered No.
class RefusingWindow : public QMainWindow
{
public:
    int asked = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Ignoring the event keeps the window open, and the counter shows how often closing was
        // tried.
        ++asked;
        event->ignore();
    }
};
} // namespace

void TestPlayerDock::exitClosesOnlyTheMainWindow()
{
    RefusingWindow window;
    makePlayer(&window);
    window.show();
    // An unrelated top-level window: it would vanish if Exit closed every window of the program.
    // The floating player is a window of its own as well, so Exit must not mistake it for the main
    // one.
    QWidget other;
    other.show();
    player->setFloating(true);
    player->show();
    player->on_pbExit_clicked();
    QCOMPARE(window.asked, 1);
    QVERIFY(other.isVisible());
    QVERIFY(player->isVisible());
    delete player;
    player = nullptr;
}

// ---- Settings ---------------------------------------------------------------------------

void TestPlayerDock::settingsRead_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<double>("volume");
    QTest::addColumn<int>("balanceSlider");
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<bool>("blend");
    QTest::addColumn<bool>("compressor");
    QTest::addColumn<bool>("mini");
    QTest::addColumn<QColor>("textColour");
    // Depends on the machine, so it is asked for rather than spelled out.
    const QString standard = AudioDevices::defaultDescription();
    // A valid colour with alpha 0, which is not equal to the invalid QColor().
    const QColor none = QColor::fromRgba(0);
    QTest::newRow("no keys: the defaults")
        << QVariantMap{} << 1.0 << 0 << "2.5s" << standard << true << false << false << false << none;
    // The text colour is stored as a decimal ARGB number: 4294901760 is 0xffff0000, opaque red.
    // The balance of 0.25 stands at 50 on the slider.
    QTest::newRow("stored values")
        << QVariantMap{{"Player1/volume", 0.5}, {"Player1/balance", 0.25}, {"Player1/itpause", 0},
                       {"Player1/deviceinfo", "USB Interface"}, {"Player1/continous", false},
                       {"Player1/blendNext", true}, {"main/compressor/enabled", true}, {"Player1/minif", true},
                       {"Player1/textcolor", "4294901760"}}
        << 0.5 << 50 << "0.0s" << "USB Interface" << false << true << true << true << QColor(Qt::red);
    // A volume of 7 is limited to 1.0 and a pause of -4 to 0. The negative colour number is not
    // taken as a colour, and the unreadable font leaves the family alone.
    QTest::newRow("bad input")
        << QVariantMap{{"Player1/volume", 7}, {"Player1/balance", "left"}, {"Player1/itpause", -4},
                       {"Player1/textcolor", "-16776961"}, {"main/font", "not a font at all,x,y"}}
        << 1.0 << 0 << "0.0s" << standard << true << false << false << false << none;
    // A key that is present but not a number counts as 0. It does not fall back to the default, so
    // the pause is 0.0s and not 2.5s, and the volume is 0.0 and not 1.0.
    QTest::newRow("text in numbers, a long pause")
        << QVariantMap{{"Player1/itpause", "abc"}, {"Player1/volume", "loud"}, {"Player1/bkcolor1", "x"}}
        << 0.0 << 0 << "0.0s" << standard << true << false << false << false << none;
    // The pause is stored in tenths of a second: 90 would be 9.0s and is cut to the limit of 5.0s.
    QTest::newRow("pause clamped")
        << QVariantMap{{"Player1/itpause", 90}} << 1.0 << 0 << "5.0s" << standard << true << false << false << false
        << none;
}

void TestPlayerDock::settingsRead()
{
    QFETCH(QVariantMap, stored);
    QFETCH(double, volume);
    QFETCH(int, balanceSlider);
    QFETCH(QString, pause);
    QFETCH(QString, device);
    QFETCH(bool, continuous);
    QFETCH(bool, blend);
    QFETCH(bool, compressor);
    QFETCH(bool, mini);
    QFETCH(QColor, textColour);
    for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry)
        appSettings->setValue(entry.key(), entry.value());
    // Taken before the player exists, so that a font it sets from main/font would show as a
    // difference.
    const QFont fontBefore = QFont();
    makePlayer();
    QCOMPARE(player->currentSlot->volume, float(volume));
    auto *slider = widget<QSlider>("volumeSlider");
    QCOMPARE(slider->value(), int(slider->maximum() * volume));
    QCOMPARE(widget<QSlider>("hsBalance")->value(), balanceSlider);
    QCOMPARE(widget<QLabel>("lbWait")->text(), pause);
    QCOMPARE(player->deviceDescription, device);
    QCOMPARE(player->continuous, continuous);
    QCOMPARE(widget<QPushButton>("pbCont")->text(), continuous ? QStringLiteral("Cont") : QStringLiteral("Single"));
    // The button is down for single play, the opposite of the stored value.
    QCOMPARE(widget<QPushButton>("pbCont")->isChecked(), !continuous);
    QCOMPARE(player->blendNext, blend);
    QCOMPARE(widget<QPushButton>("pbBlend")->isChecked(), blend);
    QCOMPARE(player->compressorOn, compressor);
    QCOMPARE(player->currentCompressorButton->isChecked(), compressor);
    QCOMPARE(player->currentGainBox->isHidden(), !compressor);
    QCOMPARE(player->miniInterface, mini);
    QCOMPARE(widget<QPushButton>("pbMini")->isChecked(), mini);
    QCOMPARE(player->twQueued->textColor, textColour);
    QCOMPARE(player->twQueued->font().family(), fontBefore.family());
    // Keyboard control is off after every start.
    QVERIFY(!player->keysEnabled);
    QVERIFY(!widget<QPushButton>("pbUseKeys")->isChecked());
}

// What is written is what the next start reads; the device written is the
// one chosen, also while it is missing.
void TestPlayerDock::settingsWritten()
{
    appSettings->setValue(QStringLiteral("Player1/deviceinfo"), QStringLiteral("Unplugged USB Interface"));
    makePlayer();
    // The factory from init() would build an engine for any id, so having none means that the
    // player itself turned the missing device down.
    QVERIFY(!player->hasEngine());
    // The two slots get different volumes, so saving the spare one's would be noticed.
    player->currentSlot->volume = 0.3f;
    player->spareSlot->volume = 0.9f;
    player->setMiniInterface(true);
    // One step adds half a second: the default of 25 tenths becomes the 30 checked below.
    player->on_pbPlus_clicked();
    player->saveSettings();
    QCOMPARE(appSettings->value(QStringLiteral("Player1/deviceinfo")).toString(),
             QStringLiteral("Unplugged USB Interface"));
    // 0.3f widened to double is not 0.3, and QCOMPARE on doubles is strict enough to tell them
    // apart, so the expected value takes the same way through float.
    QCOMPARE(appSettings->value(QStringLiteral("Player1/volume")).toDouble(), double(0.3f));
    QVERIFY(appSettings->value(QStringLiteral("Player1/minif")).toBool());
    QCOMPARE(appSettings->value(QStringLiteral("Player1/itpause")).toInt(), 30);
    for (const char *key : {"Player1/splitterSize", "Player1/header", "Player1/balance", "main/compressor/enabled",
                            "Player1/continous", "Player1/blendNext"})
        QVERIFY2(appSettings->contains(QLatin1String(key)), key);

    player->twDone->horizontalHeader()->resizeSection(1, 123);
    player->saveSettings();
    // No null is needed here, since makePlayer() sets the pointer at once. The new player has
    // nothing but the settings to learn the width from, and the queue has to get it too although
    // the history alone was resized.
    delete player;
    makePlayer();
    QCOMPARE(player->twDone->horizontalHeader()->sectionSize(1), 123);
    QCOMPARE(player->twQueued->horizontalHeader()->sectionSize(1), 123);
    QCOMPARE(player->currentSlot->volume, 0.3f);
    QVERIFY(player->miniInterface);
    QCOMPARE(widget<QLabel>("lbWait")->text(), QStringLiteral("3.0s"));
}

void TestPlayerDock::frozenSettingsWriteNothing()
{
    makePlayer();
    // Frozen from before the save until after the destructor, so a write from either would show.
    // The settings began empty, so the check also covers what building the player writes.
    appSettings->frozen = true;
    player->saveSettings();
    delete player;
    player = nullptr;
    appSettings->frozen = false;
    QVERIFY(appSettings->allKeys().isEmpty());
}

void TestPlayerDock::damagedLayoutStatesLeaveTheLayout()
{
    makePlayer();
    // A player without stored layout provides the reference for the second one.
    const QList<int> sizes = player->findChild<QSplitter *>(QStringLiteral("splitter"))->sizes();
    const int width = player->twDone->horizontalHeader()->sectionSize(1);
    delete player;
    player = nullptr;
    appSettings->clear();
    // The length is given because the data begins with zero bytes; without it the array would end
    // at the first and be empty.
    appSettings->setValue(QStringLiteral("Player1/splitterSize"), QByteArray("\x00\x00\x00\xff garbage", 12));
    appSettings->setValue(QStringLiteral("Player1/header"), QByteArray("@ByteArray(qt4)"));
    makePlayer();
    QCOMPARE(player->findChild<QSplitter *>(QStringLiteral("splitter"))->sizes(), sizes);
    QCOMPARE(player->twDone->horizontalHeader()->sectionSize(1), width);
}

// ---- The end ------------------------------------------------------------------------------

void TestPlayerDock::destroyedDuringAPreload()
{
    makePlayer();
    queueAndPlay();
    TrackItem next;
    next.title = QStringLiteral("next");
    next.filePath = track;
    next.length = QStringLiteral("0:02");
    for (int copy = 0; copy < 3; ++copy)
        player->twQueued->appendTrack(next);
    // No event loop runs between this call and the delete, so nothing waits for the preload to
    // finish.
    player->preloadNext();
    // A weak pointer does not keep the sound alive, so expired() proves that the last owner let go
    // of it.
    const std::weak_ptr<Sound> playing = player->currentSlot->sound();
    QVERIFY(isFilePlaying(track));
    delete player;
    player = nullptr;
    QVERIFY(playing.expired());
    QVERIFY(!isFilePlaying(track));
}

// A real-time sound ends while the player goes: its end must not reach the
// freed player.
void TestPlayerDock::destroyedAsASoundEnds()
{
    // In real time: on a fast clock the whole track can be over before the
    // start that comes from the opener is seen.
    clock = NullOutput::Clock::RealTime;
    makePlayer();
    queueAndPlay();
    // Five before the end and a wait of 2 ms put the end of the sound close to the delete.
    player->currentSlot->sound()->setPosition(player->currentSlot->length() - 5);
    QTest::qWait(2);
    const std::weak_ptr<Sound> ending = player->currentSlot->sound();
    delete player;
    player = nullptr;
    QVERIFY(ending.expired());
    // Gives a late end notice time to be delivered while the player is already gone.
    QTest::qWait(50);
    QVERIFY(!isFilePlaying(track));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestPlayerDock)
#include "tst_playerdock.moc"
