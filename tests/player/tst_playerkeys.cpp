#include "steppedengines.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/keyboardgrab.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"
#include "player/viswidget.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// Keyboard control of the player. The window holds the player and, beside
// it, a line edit standing for another panel (the quick search), and
// shortcuts on F5, which a handled key must not trigger, and on F2, which
// keeps working. The line holds a tone
// on a stepped null output, so it plays until the test says otherwise.
class TestPlayerKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keyTable_data();
    void keyTable();
    void volumeKeys_data();
    void volumeKeys();
    void keysDuringTheFlashRestoreTheColourFromBefore();
    void keysDuringABlend_data();
    void keysDuringABlend();
    void grabFollowsTheFocusWhileUnlocked();
    void lockedLibraryKeepsTheGrab();
    void dialogThatSwitchedControlOffKeepsItsKeys();
    void newTrackInTheLineRenewsTheGrabByTheSameRules_data();
    void newTrackInTheLineRenewsTheGrabByTheSameRules();
    void dropRestoresControlAndFocusesTheQueue();
    void messageBoxAnswersItsOwnKeys();

private:
    void switchOn();
    void typeElsewhere(int key);
    void ticks(int count);
    void animateKnob(int steps);
    void queueTone(const QString &name);
    QString keysBorder() const;

    QTemporaryDir files;
    QString tone;
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<QWidget> window;
    Player *player = nullptr;
    QLineEdit *elsewhere = nullptr;
    int shortcutsFired = 0;
    NullOutput *output = nullptr;
};

void TestPlayerKeys::initTestCase()
{
    QVERIFY(files.isValid());
    tone = writeToneWav(files.filePath(QStringLiteral("tone.wav")), 4000);
}

void TestPlayerKeys::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    Player::engineFactory = steppedEngines(output);
    editEnabled = true;
    window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(window.get());
    player = new Player(window.get());
    layout->addWidget(player);
    elsewhere = new QLineEdit(window.get());
    layout->addWidget(elsewhere);
    player->init();
    player->playTimer->stop();
    shortcutsFired = 0;
    for (const Qt::Key key : {Qt::Key_F5, Qt::Key_F2})
        connect(new QShortcut(QKeySequence(key), window.get()), &QShortcut::activated, this,
                [this] { ++shortcutsFired; });
    window->resize(900, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    MusicInfoPayload payload;
    TrackItem track;
    track.title = QStringLiteral("Tone");
    track.filePath = tone;
    track.trackId = -1;
    payload.append(track);
    player->queueTrack(payload.toBytes());
    QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
}

void TestPlayerKeys::cleanup()
{
    window.reset();
    player = nullptr;
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
    library.reset();
    editEnabled = true;
}

void TestPlayerKeys::switchOn()
{
    player->findChild<QPushButton *>(QStringLiteral("pbUseKeys"))->click();
    QVERIFY(player->keysEnabled);
}

void TestPlayerKeys::typeElsewhere(int key)
{
    elsewhere->setFocus();
    QTest::keyClick(elsewhere, Qt::Key(key));
}

void TestPlayerKeys::ticks(int count)
{
    for (int tick = 0; tick < count; ++tick)
        player->timetick();
}

void TestPlayerKeys::animateKnob(int steps)
{
    for (int step = 0; step < steps; ++step)
        player->volumeKnob->animate();
}

void TestPlayerKeys::queueTone(const QString &name)
{
    MusicInfoPayload payload;
    TrackItem track;
    track.title = name;
    track.filePath = writeToneWav(files.filePath(name + QStringLiteral(".wav")), 4000);
    track.trackId = -1;
    payload.append(track);
    player->queueTrack(payload.toBytes());
}

// "held", "released" or "off", by the button's border.
QString TestPlayerKeys::keysBorder() const
{
    const QString style = player->findChild<QPushButton *>(QStringLiteral("pbUseKeys"))->styleSheet();
    if (style.contains(QLatin1String("border: 2px solid #FF0000")))
        return QStringLiteral("held");
    if (style.contains(QLatin1String("border: 1px solid #FF0000")))
        return QStringLiteral("released");
    return style.contains(QLatin1String("border: none")) ? QStringLiteral("off") : style;
}

// ---- The keys ------------------------------------------------------------------------

void TestPlayerKeys::keyTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("handled");

    QTest::newRow("F5 plays") << int(Qt::Key_F5) << true << false << int(STATE_PLAYING) << true;
    QTest::newRow("Escape pauses") << int(Qt::Key_Escape) << true << true << int(STATE_PAUSED) << true;
    QTest::newRow("B stops") << int(Qt::Key_B) << true << true << int(STATE_STOPPED) << true;
    QTest::newRow("Page Down: next") << int(Qt::Key_PageDown) << true << true << int(STATE_STARTNEXTWOWAIT) << true;
    QTest::newRow("Page Up: next") << int(Qt::Key_PageUp) << true << true << int(STATE_STARTNEXTWOWAIT) << true;
    QTest::newRow("another key") << int(Qt::Key_N) << true << true << int(STATE_PLAYING) << false;
    QTest::newRow("another shortcut") << int(Qt::Key_F2) << true << true << int(STATE_PLAYING) << false;
    QTest::newRow("off: F5") << int(Qt::Key_F5) << false << false << int(STATE_STOPPED) << false;
    QTest::newRow("off: Escape") << int(Qt::Key_Escape) << false << true << int(STATE_PLAYING) << false;
    QTest::newRow("off: B") << int(Qt::Key_B) << false << true << int(STATE_PLAYING) << false;
    QTest::newRow("off: Page Down") << int(Qt::Key_PageDown) << false << true << int(STATE_PLAYING) << false;
}

// With the library locked the grab stays while the DJ types elsewhere: a
// handled key flashes the panel and neither reaches the other panel nor
// triggers a shortcut.
void TestPlayerKeys::keyTable()
{
    QFETCH(int, key);
    QFETCH(bool, on);
    QFETCH(bool, playing);
    QFETCH(int, state);
    QFETCH(bool, handled);
    editEnabled = false;
    if (on)
        switchOn();
    if (playing) {
        player->on_pbPlay_clicked();
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    }
    const QColor panel = player->visWidget->backcolor();

    typeElsewhere(key);
    // The flash lasts 100 ms, a start may take longer to come on a busy
    // machine: the colour is read while the key is handled.
    const QColor shown = player->visWidget->backcolor();
    QTRY_COMPARE(player->playbackState(), state);
    QCOMPARE(shown == QColor(Qt::red), handled);
    QCOMPARE(shown == panel, !handled);
    QCOMPARE(shortcutsFired, (key == Qt::Key_F5 && !on) || key == Qt::Key_F2 ? 1 : 0);
    const bool typed = key == Qt::Key_B || key == Qt::Key_N;
    QCOMPARE(elsewhere->text().isEmpty(), !typed || on);
}

void TestPlayerKeys::volumeKeys_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("to");
    QTest::newRow("up from 0.9") << 0.9 << int(Qt::Key_VolumeUp) << 1.0;
    QTest::newRow("down from 0.1") << 0.1 << int(Qt::Key_VolumeDown) << 0.0;
    QTest::newRow("up from 0.5") << 0.5 << int(Qt::Key_VolumeUp) << 0.7;
    QTest::newRow("down from 0.5") << 0.5 << int(Qt::Key_VolumeDown) << 0.3;
}

void TestPlayerKeys::volumeKeys()
{
    QFETCH(double, from);
    QFETCH(int, key);
    QFETCH(double, to);
    editEnabled = false;
    switchOn();
    player->currentSlot->volume = from;
    QSlider *slider = player->findChild<QSlider *>(QStringLiteral("volumeSlider"));
    typeElsewhere(key);
    QVERIFY(qAbs(player->currentSlot->volume - to) < 1e-9);
    QCOMPARE(slider->value(), int(slider->maximum() * to));
}

// The second key finds the panel red and leaves it so: the end of the flash
// brings back the colour from before the first.
void TestPlayerKeys::keysDuringTheFlashRestoreTheColourFromBefore()
{
    editEnabled = false;
    switchOn();
    const QColor before(0x12, 0x34, 0x56);
    player->visWidget->setBackcolor(before);
    QList<QColor> seen;
    for (int key : {Qt::Key_F5, Qt::Key_Escape}) {
        typeElsewhere(key);
        seen << player->visWidget->backcolor();
    }
    QVERIFY(player->flashTimer->isActive());
    player->flashTimer->stop();
    player->restoreBkgndColor();
    seen << player->visWidget->backcolor();
    QCOMPARE(seen, (QList<QColor>{Qt::red, Qt::red, before}));
}

void TestPlayerKeys::keysDuringABlend_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("state");
    // The track in the line once the evening plays on: the fading one or the
    // next.
    QTest::addColumn<QString>("plays");

    QTest::newRow("B stops the fading track") << int(Qt::Key_B) << int(STATE_STOPPED) << "tone";
    QTest::newRow("F5 pauses it") << int(Qt::Key_F5) << int(STATE_PAUSED) << "tone";
    QTest::newRow("Escape pauses it") << int(Qt::Key_Escape) << int(STATE_PAUSED) << "tone";
    QTest::newRow("Page Down skips the next") << int(Qt::Key_PageDown) << int(STATE_WAITBLENDEDOFF) << "three";
    QTest::newRow("Page Up skips the next") << int(Qt::Key_PageUp) << int(STATE_WAITBLENDEDOFF) << "three";
    QTest::newRow("volume up") << int(Qt::Key_VolumeUp) << int(STATE_WAITBLENDEDOFF) << "two";
    QTest::newRow("volume down") << int(Qt::Key_VolumeDown) << int(STATE_WAITBLENDEDOFF) << "two";
}

// A key while the track fades out for the next: afterwards the evening plays
// on (a stopped or paused track by Play) at the knob's level from before
// the blend, or the level a volume key set, and a blend that goes on ends by
// its fade, not by the 30 s limit.
void TestPlayerKeys::keysDuringABlend()
{
    QFETCH(int, key);
    QFETCH(int, state);
    QFETCH(QString, plays);
    editEnabled = false;
    switchOn();
    queueTone(QStringLiteral("two"));
    queueTone(QStringLiteral("three"));
    player->blendNext = true;
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    animateKnob(200);
    float before = player->volumeKnob->targetAngle();
    player->on_pbNext_clicked();
    ticks(1);
    QTRY_COMPARE(player->playbackState(), int(STATE_WAITBLENDEDOFF));
    animateKnob(20);

    typeElsewhere(key);
    // A volume key sets the volume the blend gives back.
    if (key == Qt::Key_VolumeUp || key == Qt::Key_VolumeDown)
        before = player->volumeKnob->savedAngle();
    QTRY_COMPARE(player->playbackState(), state);
    if (state != STATE_WAITBLENDEDOFF)
        player->on_pbPlay_clicked();
    int blendTicks = 0;
    // Until the next track's start is asked for: its sound opens on a thread
    // of its own.
    for (int step = 0; step < 3000 && player->playbackState() != STATE_PLAYING && !player->isStartOnItsWay();
         ++step) {
        player->volumeKnob->animate();
        if (step % 10 == 0) {
            ticks(1);
            ++blendTicks;
        }
    }
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    QVERIFY2(blendTicks < 300, qPrintable(QString::number(blendTicks)));
    QCOMPARE(player->twPlay->filePathAt(0), files.filePath(plays + QStringLiteral(".wav")));
    QVERIFY(player->noBlendRunning);
    QCOMPARE(player->volumeKnob->targetAngle(), before);
    animateKnob(2000);
    QVERIFY(player->currentSlot->sound()->volume() > 0.1f);
}

// ---- The grab ------------------------------------------------------------------------

// Unlocked, the grab follows the focus: in the other panel the DJ types, also
// after ten seconds of ticks; a watched widget of the player takes it back.
void TestPlayerKeys::grabFollowsTheFocusWhileUnlocked()
{
    switchOn();
    player->on_pbPlay_clicked();
    player->twQueued->setFocus();
    QCOMPARE(keysBorder(), QStringLiteral("held"));
    QCOMPARE(KeyboardGrab::owner(), player->twQueued);

    typeElsewhere(Qt::Key_B);
    QCOMPARE(keysBorder(), QStringLiteral("released"));
    QCOMPARE(KeyboardGrab::owner(), nullptr);
    ticks(100);
    QCOMPARE(keysBorder(), QStringLiteral("released"));
    QTest::keyClick(elsewhere, Qt::Key_B);
    QCOMPARE(elsewhere->text(), QStringLiteral("bb"));
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));

    player->twPlay->setFocus();
    QCOMPARE(keysBorder(), QStringLiteral("held"));
    QCOMPARE(KeyboardGrab::owner(), player->twQueued);
    player->on_pbUseKeys_clicked(false);
    QCOMPARE(keysBorder(), QStringLiteral("off"));
    QCOMPARE(KeyboardGrab::owner(), nullptr);
}

// Locked, the grab stays wherever the focus goes; unlocking lets it go.
void TestPlayerKeys::lockedLibraryKeepsTheGrab()
{
    switchOn();
    player->on_pbPlay_clicked();
    player->setLockingEnabled(true);
    QCOMPARE(keysBorder(), QStringLiteral("released"));
    typeElsewhere(Qt::Key_N);
    editEnabled = false;
    player->setLockingEnabled(false);
    QCOMPARE(keysBorder(), QStringLiteral("held"));
    QCOMPARE(KeyboardGrab::owner(), player->twQueued);
    player->twQueued->setFocus();
    typeElsewhere(Qt::Key_B);
    QCOMPARE(keysBorder(), QStringLiteral("held"));
    QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
    QCOMPARE(elsewhere->text(), QStringLiteral("n"));

    editEnabled = true;
    player->setLockingEnabled(true);
    QCOMPARE(keysBorder(), QStringLiteral("released"));
    QCOMPARE(KeyboardGrab::owner(), nullptr);
}

// A dialog that takes typing switches control off while it is open: its
// field gets the keys, also after ten seconds of ticks and a new track in
// the line; closed, control is as before.
void TestPlayerKeys::dialogThatSwitchedControlOffKeepsItsKeys()
{
    editEnabled = false;
    switchOn();
    player->on_pbPlay_clicked();
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
    {
        QDialog dialog(window.get());
        auto *field = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(field);
        QVERIFY(player->enableKeyControl(false));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_B);
        ticks(100);
        QTest::keyClick(field, Qt::Key_B);
        QCOMPARE(field->text(), QStringLiteral("bb"));
        QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
        QCOMPARE(keysBorder(), QStringLiteral("off"));
        QVERIFY(player->keysEnabled);
        player->enableKeyControl(player->keysEnabled);
    }
    QCOMPARE(keysBorder(), QStringLiteral("held"));
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    typeElsewhere(Qt::Key_B);
    QTRY_COMPARE(player->playbackState(), int(STATE_STOPPED));
}

void TestPlayerKeys::newTrackInTheLineRenewsTheGrabByTheSameRules_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("focusInQueue");
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<QString>("border");
    QTest::newRow("unlocked, focus in the queue") << false << true << false << "held";
    QTest::newRow("unlocked, focus elsewhere") << false << false << false << "released";
    QTest::newRow("locked, focus elsewhere") << true << false << false << "held";
    QTest::newRow("locked, dialog open") << true << false << true << "off";
}

// The grab was let go (the library unlocked); Next brings a new track into
// the line.
void TestPlayerKeys::newTrackInTheLineRenewsTheGrabByTheSameRules()
{
    QFETCH(bool, locked);
    QFETCH(bool, focusInQueue);
    QFETCH(bool, dialogOpen);
    QFETCH(QString, border);
    queueTone(QStringLiteral("two"));
    switchOn();
    player->on_pbPlay_clicked();
    player->twQueued->setFocus();
    player->setLockingEnabled(true);
    QCOMPARE(keysBorder(), QStringLiteral("released"));
    if (!focusInQueue)
        elsewhere->setFocus();
    editEnabled = !locked;
    if (dialogOpen)
        player->enableKeyControl(false);

    player->on_pbNext_clicked();
    ticks(1);
    QCOMPARE(player->twPlay->filePathAt(0), files.filePath(QStringLiteral("two.wav")));
    QCOMPARE(keysBorder(), border);
    QCOMPARE(KeyboardGrab::owner(), border == QLatin1String("held") ? player->twQueued : nullptr);
}

// The queue posts event 1010 after a drop while control is on.
void TestPlayerKeys::dropRestoresControlAndFocusesTheQueue()
{
    switchOn();
    player->twQueued->setFocus();
    typeElsewhere(Qt::Key_N);
    QCOMPARE(keysBorder(), QStringLiteral("released"));
    QCoreApplication::postEvent(player->twQueued, new QEvent(QEvent::Type(NTableWidget::restoreKeysEventType)));
    QCoreApplication::processEvents();
    QCOMPARE(keysBorder(), QStringLiteral("held"));
    QCOMPARE(KeyboardGrab::owner(), player->twQueued);
    QCOMPARE(QApplication::focusWidget(), player->twQueued);
}

// Escape closes the box and does not pause the track.
void TestPlayerKeys::messageBoxAnswersItsOwnKeys()
{
    editEnabled = false;
    switchOn();
    player->on_pbPlay_clicked();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Request to Close"), QStringLiteral("Exit?"),
                    QMessageBox::Yes | QMessageBox::No, window.get());
    QTimer::singleShot(50, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
    // Should the key go astray, the box still closes.
    QTimer::singleShot(3000, &box, [&box] { box.done(QMessageBox::Yes); });
    QCOMPARE(box.exec(), int(QMessageBox::No));
    QTRY_COMPARE(player->playbackState(), int(STATE_PLAYING));
}

QTEST_MAIN(TestPlayerKeys)
#include "tst_playerkeys.moc"
