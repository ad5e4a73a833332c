#include "player.h"

#include "activeprogressbar.h"
#include "viswidget.h"
#include "historytable.h"
#include "nwidget.h"
#include "playtabline.h"
#include "qdropframe.h"
#include "preloadthread.h"
#include "soundopener.h"
#include "vlcadapter.h"

#include "frame/droplabelshadow.h"
#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/lumavowindow.h"
#include "frame/optionsopener.h"
#include "frame/playingfiles.h"
#include "frame/qnsettings.h"
#include "frame/qpushbuttonshadow.h"
#include "frame/settingskeys.h"
#include "audio/audiodevices.h"
#include "audio/soundengine.h"
#include "library/importer.h"
#include "library/tags/updatetagthread.h"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>

#include <algorithm>
#include <cmath>

namespace {

// A fading sound this quiet is gone.
constexpr float fadedVolume = 0.005f;
// A blend ends at the latest after this many ticks (30 s).
constexpr quint32 longestBlendTicks = 300;
// Files in a row that are there but do not open before the player gives up
// (a missing one waits in the queue instead).
constexpr int unplayableLimit = 3;
constexpr int pauseStepTicks = 5;

} // namespace

Player::EngineFactory Player::engineFactory = [](const QString &deviceId) {
    return SoundEngine::create(deviceId);
};

Player::Player(QWidget *parent)
    : QDockWidget(parent)
{
    setUpForm();
    currentSlot = &playSlots[0];
    spareSlot = &playSlots[1];
    useControlSet(false);
    sBGain->setEnabled(false);
    sBGain2->setEnabled(false);

    playTimer = new QTimer(this);
    playTimer->setInterval(100);
    connect(playTimer, &QTimer::timeout, this, &Player::timetick);
    playTimer->start();
    leadInPoll = new QTimer(this);
    leadInPoll->setInterval(10);
    connect(leadInPoll, &QTimer::timeout, this, &Player::pollLeadIn);
    soundOpener = new SoundOpener(this);
    connect(soundOpener, &SoundOpener::signal_opened, this, &Player::soundOpened);
    flashTimer = new QTimer(this);
    flashTimer->setSingleShot(true);
    flashTimer->setInterval(100);
    connect(flashTimer, &QTimer::timeout, this, &Player::restoreBkgndColor);

    updateButtonIcons();
    pbExit->hide();
    connectForm();

    ctrlFrame->setDropTarget(twQueued);
    dockWidgetArea->setDropTarget(twQueued);
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("QPushButton:focus { outline: none; }"));
    pbUndo->setEnabled(false);
    hsSpeedCtrl->setVisible(speedControlEnabled);
    dsbWait->hide();
    updateCompressorButtons();
    // The buttons reach their slots by their names.
    QMetaObject::connectSlotsByName(this);
}

// The settings are written while the widgets still exist; then nothing may
// run on into a freed player: neither the preload nor the panel's scan, nor
// a sound whose end the engine reports during the shut-down.
Player::~Player()
{
    writeSettings();
    playTimer->stop();
    visWidget->stopLoad();
    releaseSounds();
    dropEngine();
}

void Player::releaseSounds()
{
    forgetOpen();
    soundOpener->forgetAll();
    forgetPreload();
    if (preloadThread)
        preloadThread->wait();
    endBlend();
    for (PlayTrack &slot : playSlots) {
        if (const SoundPtr sound = slot.sound())
            sound->setStopReceiver(nullptr);
        slot.dropSound();
    }
    publishPlayingFiles();
    setState(twPlay->isEmpty() ? STATE_EMPTY : STATE_STOPPED);
}

void Player::setUpForm()
{
    setObjectName(QStringLiteral("Player1"));
    setupUi(this);
    setMinimumSize(400, 500);
    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(dockWidgetArea)})
        widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    volumeKnob = &visWidget->volumeKnob;
    setFocusPolicies();
}

void Player::setFocusPolicies()
{
    setFocusPolicy(Qt::StrongFocus);
    for (QWidget *widget : dockWidgetArea->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(widget) || widget == volumeSlider || widget == hsBalance
            || widget == static_cast<QWidget *>(progressBar))
            widget->setFocusPolicy(Qt::NoFocus);
        else if (qobject_cast<QFrame *>(widget) || qobject_cast<QScrollBar *>(widget))
            widget->setFocusPolicy(Qt::ClickFocus);
    }
    for (QWidget *widget : std::initializer_list<QWidget *>{dsbWait, pbMiddle})
        widget->setFocusPolicy(Qt::ClickFocus);
    pbUndo->setFocusPolicy(Qt::StrongFocus);
}

void Player::connectForm()
{
    connect(&visWidget->waveBar, &WaveBarItem::signal_wbPosChanged, this, &Player::progressBar_Clicked);
    connect(volumeKnob, &DialKnob::signal_dialValueChanged, this, &Player::dial_valueChanged);
    connect(twPlay, &PlayTabLine::signal_resetVisualisation, this, &Player::resetVisualisation);
    connect(twPlay, &NTableWidget::signal_playTabChanged, this, &Player::updateAGCControls);
    for (QSpinBox *box : {sBGain, sBGain2})
        connect(box, &QSpinBox::valueChanged, this, &Player::sBGainValueChanged);
    connect(&twQueued->undoHandler, &UndoHandler::s_undoAvailable, this, &Player::undoAvailable);
    connect(twQueued, &NTableWidget::signal_prescanNextTrack, this, &Player::prescanNextTrack);
    connect(twPlay, &NTableWidget::signal_prescanNextTrack, this, &Player::prescanCurrentTrack);
    connect(twQueued, &NTableWidget::signal_filledFromOutside, this, &Player::lineUpFirstQueued);
    connect(visWidget, &VisWidget::s_setMarker1, this, &Player::setMarker1);
    connect(visWidget, &VisWidget::s_setMarker2, this, &Player::setMarker2);
    connect(visWidget, &VisWidget::s_waveloaded, this, &Player::waveLoaded);
    connect(pbUndo, &QPushButton::clicked, this, &Player::undo_clicked);
    connect(hsSpeedCtrl, &QSlider::valueChanged, this, &Player::speedChanged);
}

QList<NTableWidget *> Player::tables() const
{
    return {twDone, twPlay, twQueued};
}

void Player::init()
{
    const QString fontText = appSettings->value(SettingsKeys::font, QString()).toString();
    QFont font;
    if (!fontText.isEmpty() && font.fromString(fontText))
        setTablesFont(font);
    restoreSettings();
    twPlay->init();

    twQueued->initTable(verticalScrollBar_2);
    twQueued->setAcceptDrops(true);
    twQueued->setNumberingMode(1);
    twQueued->applyRowHeight(-1);
    twDone->initTable(verticalScrollBar);
    twDone->setAcceptDrops(false);
    twDone->setNumberingMode(2);
    twDone->scrollToBottom();
    twDone->takeCopies = true;
    twDone->colouring = false;
    twDone->fillToHeight = true;
    twDone->applyRowHeight(-1);
    for (NTableWidget *table : tables())
        table->setColumnHidden(NTableWidget::SkipColumn, true);
    twQueued->pauseTenths = &pauseTicks;
    twQueued->keysEnabled = &keysEnabled;

    splitter->setChildrenCollapsible(false);
    lTrash->setAcceptDrops(true);
    connect(twPlay, &PlayTabLine::signal_playitemremoved, this, &Player::playItemRemoved);
    connect(twPlay, &PlayTabLine::signal_playitemadded, this, &Player::playItemAdded);
    connect(twQueued->horizontalScrollBar(), &QScrollBar::valueChanged, this, &Player::hScrolled);
    connect(twQueued, &QTableWidget::currentItemChanged, twQueued, &NTableWidget::itemChanged);
    // A stop marker or another track at the queue's head takes back the
    // start the engine was given.
    for (const auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(twQueued->model(), change, this, &Player::scheduleNextStart, Qt::QueuedConnection);
    connect(twQueued->model(), &QAbstractItemModel::rowsMoved, this, &Player::scheduleNextStart,
            Qt::QueuedConnection);
    connect(twDone, &HistoryTable::signal_columnVisibilityChanged, this, &Player::setColVisibility);
    connect(twDone->horizontalHeader(), &QHeaderView::sectionResized, this, &Player::onTabHeaderResized);
    connect(twDone->horizontalHeader(), &QHeaderView::sectionMoved, this, &Player::onTabHeaderSectionMoved);
    connectTrashTarget(twQueued);
    connectTrashTarget(twPlay);
    pbCompressor->setBlurRadius(7);
    pbCompressor_2->setBlurRadius(5);

    twPlay->setStoredQueue(twQueued);
    // Undo recording starts once the stored queue has loaded.
    twQueued->loadQueue();
    setMiniInterface(miniInterface);
    showPreListenIcons(preListenEnabled);
}

// ---- Interfaces, full screen, Exit ----------------------------------------------------

void Player::on_pbPlay2_clicked()
{
    on_pbPlay_clicked();
}

void Player::on_pbNext2_clicked()
{
    on_pbNext_clicked();
}

void Player::on_pbStop2_clicked()
{
    on_pbStop_clicked();
}

void Player::on_pbCont2_clicked(bool)
{
    on_pbCont_clicked();
}

QWidget *Player::mainWindow() const
{
    return parentWidget() ? parentWidget()->window() : const_cast<Player *>(this);
}

// Only the main window is closed: its close asks the question, and the
// other windows stay while the DJ answers No.
void Player::on_pbExit_clicked()
{
    mainWindow()->close();
}

// ---- Device and engine ----------------------------------------------------------------

bool Player::setAudioDevice(const QString &description)
{
    deviceDescription = description;
    if (engine && engineDescription == description)
        return true;
    if (currentSlot->hasSound()) {
        currentSlot->dropSound();
        updateTimeDisplay(false);
        showPlayButton(false);
        endBlend();
        setState(STATE_STOPPED);
    }
    dropEngine();
    for (const AudioDevice &device : AudioDevices::list()) {
        if (device.description != description)
            continue;
        engine = engineFactory(device.id);
        if (engine)
            engineDescription = description;
        visWidget->initPeakMeter(device.id, engine ? engine->peakMeter() : nullptr);
        return engine != nullptr;
    }
    return false;
}

// No sound may outlive the engine that made it, and the preload's hold on
// the engine ends with its open.
void Player::dropEngine()
{
    handOverFrom.reset();
    forgetOpen();
    soundOpener->forgetAll();
    soundOpener->waitForOpens();
    forgetPreload();
    if (preloadThread)
        preloadThread->wait();
    spareSlot->reset();
    currentSlot->dropSound();
    publishPlayingFiles();
    engine.reset();
    engineDescription.clear();
}

// The device that went away may be back (or plugged in late): then Play
// plays without a word.
bool Player::checkAudioDevice()
{
    if (engine || setAudioDevice(deviceDescription))
        return true;
    QMessageBox::warning(window(), tr("Player"),
                         tr("The audio interface is not set up correctly\nPlease check your configuration"));
    OptionsOpener::open(window(), OptionsOpener::audioPage, true);
    // A device plugged in again meanwhile counts too.
    return engine || setAudioDevice(deviceDescription);
}

// The device went away under the evening (unplugged, its sink removed). The
// engine would play on into nothing and run the queue down unheard: it is
// closed, the play line and the queue stay, and the DJ is told. Play goes on
// from where the track stood once the device is back or another is chosen.
void Player::loseDevice()
{
    const QString gone = engineDescription;
    const SoundPtr sound = currentSlot->sound();
    resumePath = sound ? currentSlot->path : QString();
    resumeAtMs = sound ? sound->position() : -1;
    endBlend();
    dropEngine();
    updateTimeDisplay(false);
    showPlayButton(false);
    if (!twPlay->isEmpty())
        setState(STATE_ERROR);
    (new FlashMessageBox(tr("The sound device \"%1\" has gone.\nPress Play once it is back, or choose another device.")
                             .arg(gone),
                         window()))
        ->show();
}

void Player::on_pbSettings_clicked()
{
    OptionsOpener::open(this, OptionsOpener::lastPage, true);
}

// ---- Opening and starting -----------------------------------------------------------

// Opening reads from the file, which a slow or sleeping disk makes slow, so
// it happens on the opener's thread.
void Player::openSound(const QString &path)
{
    if (!engine)
        return;
    forgetPreload();
    spareSlot->reset();
    currentSlot->path = path;
    openPath = path;
    openRequest = soundOpener->open(engine, path, !speedControlEnabled);
    publishPlayingFiles();
}

bool Player::isOpeningSound() const
{
    return openRequest != 0 && openPath == currentSlot->path;
}

void Player::forgetOpen()
{
    openRequest = 0;
    startOnItsWay.reset();
}

// Every report is taken, so that a sound nobody wants any more is dropped.
void Player::soundOpened(quint64 request, const QString &path)
{
    const SoundPtr sound = soundOpener->take(request);
    if (request != openRequest || path != currentSlot->path)
        return;
    openRequest = 0;
    if (sound)
        takeOpenedSound(sound);
    publishPlayingFiles();
    if (!startOnItsWay) {
        scheduleNextStart();
        return;
    }
    const StartOnItsWay start = *std::exchange(startOnItsWay, std::nullopt);
    if (sound) {
        startOpenedSound(sound, start.after, start.pauseMs);
        return;
    }
    nameUnplayable(currentSlot->path);
    if (!start.passOver || !passOverUnplayable() || !startPlaying(start.after, start.pauseMs))
        showFailedStart();
}

void Player::takeOpenedSound(const SoundPtr &sound)
{
    sound->setSpeed(speed);
    currentSlot->volume = knobValue;
    currentSlot->setSound(sound);
    // Where the sound begins is not known yet: the panel's scan finds it.
    if (currentSlot->skipStartMs < 1) {
        scanStarted = true;
        loadIntoPanel();
    } else {
        sound->setPosition(currentSlot->skipStartMs);
    }
}

bool Player::startPlaying(const SoundPtr &after, qint64 pauseMs)
{
    while (true) {
        currentSlot->path = twPlay->filePathAt(0);
        if (currentSlot->path.isEmpty())
            return false;
        if (currentSlot->isVideo) {
            if (playVideo(currentSlot->path)) {
                failedStarts = 0;
                playedTicks = 0;
                setState(STATE_PLAYING);
                showPlayButton(true);
                return true;
            }
        } else {
            // Without an engine nothing can open: the queue stays as it is.
            if (!engine)
                return false;
            if (const SoundPtr sound = currentSlot->sound()) {
                startOpenedSound(sound, after, pauseMs);
                return true;
            }
            if (!isOpeningSound())
                openSound(currentSlot->path);
            startOnItsWay = StartOnItsWay{after, pauseMs};
            setState(STATE_STARTNEXTTRACK);
            showPlayButton(true);
            return true;
        }
        nameUnplayable(currentSlot->path);
        if (!passOverUnplayable())
            return false;
    }
}

void Player::startOpenedSound(const SoundPtr &sound, const SoundPtr &after, qint64 pauseMs)
{
    failedStarts = 0;
    if (!scanStarted)
        loadIntoPanel();
    scanStarted = false;
    takeLineGain();
    if (compressorOn)
        applyCompressor();
    applyVolume(currentSlot);
    takeFoundLeadIn();
    if (leadInSought())
        waitForLeadIn(sound, after, pauseMs);
    else
        startSound(sound, after, pauseMs);
}

// One the engine started already plays on from where it is.
void Player::startSound(const SoundPtr &sound, const SoundPtr &after, qint64 pauseMs)
{
    if (sound->isPaused()) {
        setStartPosition(sound);
        if (resumeAtMs > 0 && resumePath == currentSlot->path)
            sound->setPosition(resumeAtMs);
    }
    resumeAtMs = -1;
    endAtTail(sound);
    updateTimeDisplay(true);
    if (playTimer->isActive())
        playTimer->start();
    playedTicks = 0;
    currentSlot->soundStarted = true;
    resumeSound(sound, after, pauseMs);
}

void Player::loadIntoPanel()
{
    visWidget->loadTrack(currentSlot->path, currentSlot, agcOn);
}

// A seek empties the sound's decoded buffer: one to where the sound already
// stands would start it with a gap of silence until the decoder refills it.
void Player::setStartPosition(const SoundPtr &sound) const
{
    const qint64 start = startPositionOf(currentSlot, twPlay->startSecondsAt(0));
    if (sound->position() != start)
        sound->setPosition(start);
}

qint64 Player::startPositionOf(const PlayTrack *slot, int cellSeconds) const
{
    const qint64 cell = qint64(cellSeconds) * 1000;
    const qint64 later = std::max<qint64>(cell, slot->skipStartMs);
    const bool skipLeadIn = (calcSkip & 1) && slot->skipStartMs >= 1;
    return skipLeadIn || cell >= 1 ? later : 0;
}

// The tick would see the tail up to 100 ms late, and the pause after it
// would be that much longer.
void Player::endAtTail(const SoundPtr &sound) const
{
    const qint64 end = (calcSkip & 2) && currentSlot->skipEndMs > 0 ? currentSlot->skipEndMs : -1;
    if (sound->endPosition() != end)
        sound->setEndPosition(end);
}

// The receiver and the state come first: a sound that ends at once (a start
// at its very end, a cut file) must still finish the track.
void Player::resumeSound(const SoundPtr &sound, const SoundPtr &after, qint64 pauseMs)
{
    sound->setPan(float(balance));
    installStopReceiver(sound);
    setState(STATE_PLAYING);
    showPlayButton(true);
    sound->startAfter(after, pauseMs);
}

// The pause the DJ sets is the silence the dancers hear only when the next
// track starts on the engine's own clock: the tick sees an end up to 100 ms
// late. While a track plays, the preloaded next one is made ready (gain,
// compressor, volume, balance, start) and waits on it in the engine; during
// the pause the track in the line waits on the one that ended. Single mode,
// a blend, a stop marker or another track at the queue's head, Pause and
// Stop take the schedule back.
void Player::scheduleNextStart()
{
    const int now = state.load();
    const SoundPtr playing = currentSlot->sound();
    if (const SoundPtr next = spareSlot->sound()) {
        const bool stillNext = spareSlot->path == twQueued->filePathAt(0);
        const bool waitsOnThisTrack = now == STATE_PLAYING && continuous && noBlendRunning && playing && stillNext;
        if (waitsOnThisTrack)
            armStart(spareSlot, next, twQueued, playing, qint64(waitTicks()) * 100);
        else if (!stillNext && !next->isPaused())
            dropStartedSpare();
        else
            cancelScheduledStart(next);
    }
    if (now == STATE_WAITING && playing) {
        // A track opened at the hand-over is armed once its scan knows where
        // its sound begins; until then the start at the pause's end waits
        // for it.
        if ((calcSkip & 1) && currentSlot->skipStartMs < 0)
            currentSlot->skipStartMs = visWidget->leadInSemaphore.leadInOf(currentSlot->path);
        const bool startKnown = !(calcSkip & 1) || currentSlot->skipStartMs >= 0;
        if (continuous && handOverFrom && startKnown)
            armStart(currentSlot, playing, twPlay, handOverFrom, handOverPauseMs);
        else if (!continuous)
            cancelScheduledStart(playing);
    }
}

// The start's own settings, made before the engine starts the sound; the
// start itself sets them again, unchanged. A sound that plays is left alone:
// the engine may start it at any moment, so position, volume, pan and the
// schedule go to it in one step.
void Player::armStart(PlayTrack *slot, const SoundPtr &sound, const NTableWidget *table, const SoundPtr &after,
                      qint64 pauseMs)
{
    if (!sound->isPaused())
        return;
    takeRowGain(slot, table, 0);
    if (compressorOn)
        compress(sound, float(slot->gainDb) + baseGain);
    const qint64 start = startPositionOf(slot, table->startSecondsAt(0));
    sound->armStart({start, volumeFor(slot), float(balance)}, after, pauseMs);
}

void Player::cancelScheduledStart(const SoundPtr &sound)
{
    if (sound->isStartPending())
        sound->setPaused(true);
}

// The engine started the preloaded track when the one before ended, and the
// DJ took it out of the queue before the tick's hand-over: it stops at once,
// and the hand-over starts the queue's new first track.
void Player::dropStartedSpare()
{
    spareSlot->reset();
    publishPlayingFiles();
}

void Player::installStopReceiver(const SoundPtr &sound)
{
    sound->setStopReceiver([this] { state.store(STATE_FINISHED); });
}

void Player::pauseSound(const SoundPtr &sound)
{
    sound->setStopReceiver(nullptr);
    sound->setPaused(true);
}

void Player::nameUnplayable(const QString &path)
{
    auto *box = new FlashMessageBox(tr("Cannot play %1").arg(path), window());
    box->show();
}

// A track whose file is missing (a drive not mounted yet) is never thrown
// away: it waits at the head of the queue and plays once its file is back.
// Another file that does not open is dropped, and as a vanished drive fails
// every file, the player stops after a few of those before the queue empties.
bool Player::passOverUnplayable()
{
    const bool missing = !QFileInfo::exists(twPlay->filePathAt(0));
    if (missing)
        requeueMissingLineTrack();
    else if (++failedStarts >= unplayableLimit)
        return false;
    const int row = twQueued->firstPlayableRow();
    if (row >= 0) {
        putNextTrack(row);
        return true;
    }
    if (!missing)
        qDeleteAll(twPlay->takeRow(0));
    return false;
}

bool Player::isPlaying() const
{
    const SoundPtr sound = currentSlot->sound();
    return sound && !sound->isPaused() && !sound->isFinished();
}

bool Player::isPlayingFile(const QString &path) const
{
    return currentSlot->hasSound() && currentSlot->path == path;
}

void Player::publishPlayingFiles() const
{
    const bool held = currentSlot->hasSound() || isOpeningSound();
    playingFiles.setFile(PlayingFiles::MainPlayer, held ? currentSlot->path : QString());
    playingFiles.setFile(PlayingFiles::PreloadedTrack, spareSlot->hasSound() ? spareSlot->path : QString());
}

// ---- The tick -------------------------------------------------------------------------

// The white pause lamp is lit only while the pause counts down: Play, Stop
// and Next end the pause too.
void Player::setState(int newState)
{
    const int oldState = state.load();
    if (oldState != newState)
        twPlay->setState(newState);
    state.store(newState);
    if (oldState == STATE_WAITING && newState != STATE_WAITING)
        setMarker2(0);
}

// A modal box opened inside a tick spins the event loop; the tick must not
// run again inside itself.
void Player::timetick()
{
    if (inTick)
        return;
    inTick = true;
    ++timerTicks;
    if (engine && engine->hasLostDevice())
        loseDevice();
    if (timerTicks % 10 == 0 && !twQueued->isEmpty())
        preloadNext();
    if (timerTicks % 10 == 0)
        visWidget->setRemainingSeconds(totalRemainingSeconds());
    if (timerTicks % 100 == 0)
        renewKeyboardGrab();
    switch (state.load()) {
    case STATE_STOPPED:
        showPlayButton(false);
        updateTimeDisplay(false);
        break;
    case STATE_WAITING:
        // The engine may have started the next track a little before the
        // count ran out.
        if (--waitTicksLeft < 1 || (currentSlot->hasSound() && !currentSlot->sound()->isPaused()))
            setState(continuous ? STATE_STARTNEXTTRACK : STATE_STOPPED);
        break;
    case STATE_STARTNEXTTRACK:
        if (isStartOnItsWay())
            break;
        playedTicks = 0;
        startNextAtOnce(false);
        break;
    case STATE_PLAYING: {
        ++playedTicks;
        updateTimeDisplay(true);
        if (!currentSlot->scanOk) {
            currentSlot->scanOk = true;
            (new FlashMessageBox(currentSlot->message, window()))->show();
        }
        // A video ends by the video side's report.
        if (currentSlot->isVideo)
            break;
        const SoundPtr sound = currentSlot->sound();
        // A sound that ended while its end was not heard (or no sound at
        // all) finishes the track instead of playing silence for ever. The
        // engine reports an end only after the sound's last block has gone
        // out, so a tick often sees the end first: it hands over at once, as
        // the end's own tick would, and the next track does not wait a tick
        // longer.
        const bool ended = !sound || sound->isFinished();
        if (sound && !ended)
            endAtTail(sound);
        if (ended) {
            // The end's report may still be on its way: it must not finish
            // the next track.
            if (sound)
                sound->setStopReceiver(nullptr);
            setState(STATE_FINISHED);
            endBlend();
            handOver(true);
        }
        break;
    }
    case STATE_FINISHED:
        endBlend();
        handOver(true);
        break;
    case STATE_STARTNEXTWOWAIT:
        handOver(false);
        break;
    case STATE_STARTNEXTBLEND:
        volumeKnob->setFadeActive(true);
        blendStartTick = timerTicks;
        setState(STATE_WAITBLENDEDOFF);
        break;
    case STATE_WAITBLENDEDOFF: {
        const SoundPtr sound = currentSlot->sound();
        const bool faded = !sound || sound->isFinished() || sound->volume() < fadedVolume
                           || timerTicks - blendStartTick >= longestBlendTicks;
        if (faded) {
            currentSlot->dropSound();
            publishPlayingFiles();
            clearWaveAndCover();
            UpdateTagThread::wake();
            setState(STATE_STARTNEXTWOWAIT);
        } else {
            volumeKnob->setFadeActive(true);
        }
        break;
    }
    default:
        break;
    }
    scheduleNextStart();
    inTick = false;
}

void Player::handOver(bool withPause)
{
    const SoundPtr ended = currentSlot->sound();
    handOverFrom = withPause && ended && ended->hasPlayedToItsEnd() ? ended : nullptr;
    currentSlot->dropSound();
    publishPlayingFiles();
    UpdateTagThread::wake();
    if (withPause)
        resetVisualisation();
    showPlayButton(false);
    takeFinishedLine();
    updateTimeDisplay(false);
    if (!withPause || continuous) {
        waitTicksLeft = withPause ? waitTicks() : 0;
        handOverPauseMs = qint64(waitTicksLeft) * 100;
        // A file that did not open stays in the line: the start skips it.
        putNextTrack(0);
        if (twPlay->filePathAt(0).isEmpty()) {
            setState(STATE_EMPTY);
        } else if (waitTicksLeft != 0) {
            setState(STATE_WAITING);
            setMarker2(4);
            scheduleNextStart();
        } else {
            startNextAtOnce(!withPause);
        }
    } else {
        setState(STATE_EMPTY);
    }
    twQueued->saveQueue();
    if (!withPause)
        endBlend();
}

// A scan of the new track may still look for the end of its silent lead-in,
// which the start skips. The start waits for it on a timer, not on the
// window's thread (a long silent intro takes the scan a while), and only so
// long: the evening goes on with what is known.
void Player::waitForLeadIn(const SoundPtr &sound, const SoundPtr &after, qint64 pauseMs)
{
    leadInWait = {sound, after, pauseMs, QDeadlineTimer(VisWidget::leadInWaitMs)};
    setState(STATE_STARTNEXTTRACK);
    leadInPoll->start();
}

// Stop, Next or another track in the line take the waiting start back.
void Player::pollLeadIn()
{
    const bool stillWanted = state.load() == STATE_STARTNEXTTRACK && leadInWait.sound == currentSlot->sound();
    takeFoundLeadIn();
    if (stillWanted && leadInSought() && !leadInWait.deadline.hasExpired())
        return;
    leadInPoll->stop();
    const LeadInWait wait = std::exchange(leadInWait, {});
    if (stillWanted)
        startSound(wait.sound, wait.after, wait.pauseMs);
}

bool Player::isWaitingForLeadIn() const
{
    return leadInPoll->isActive();
}

bool Player::isStartOnItsWay() const
{
    return isWaitingForLeadIn() || startOnItsWay.has_value();
}

void Player::takeFoundLeadIn()
{
    const int found = visWidget->leadInSemaphore.leadInOf(currentSlot->path);
    if (currentSlot->skipStartMs < 0 && found >= 0)
        currentSlot->skipStartMs = found;
}

// A scan holds the gate until it knows where the sound begins, or ends.
bool Player::leadInSought() const
{
    return (calcSkip & 1) && currentSlot->skipStartMs < 0 && !visWidget->leadInSemaphore.isFree();
}

// After Next and a blend the gain is settled before the start, otherwise
// once the track runs.
void Player::startNextAtOnce(bool gainFirst)
{
    if (gainFirst)
        updateAGCControls();
    if (startPlaying(std::exchange(handOverFrom, nullptr), handOverPauseMs)) {
        updateTimeDisplay(true);
        if (!gainFirst)
            updateAGCControls();
    } else {
        setState(STATE_ERROR);
        updateTimeDisplay(false);
    }
}

// Whatever way a blend ends, the knob comes back to where it stood, or the
// next track would play at the faded volume.
void Player::endBlend()
{
    if (noBlendRunning)
        return;
    noBlendRunning = true;
    volumeKnob->setFadeActive(false);
}

int Player::waitTicks() const
{
    if (separateWaitDuration) {
        if (const QTableWidgetItem *cell = twQueued->item(0, NTableWidget::WaitColumn); cell && !cell->text().isEmpty())
            return int(cell->text().toDouble() * 10);
    }
    return pauseTicks;
}

int Player::totalRemainingSeconds() const
{
    int current = twPlay->totalSeconds();
    if (currentSlot->hasSound())
        current = int(currentSlot->remaining() / 1000);
    else if (currentSlot->isVideo)
        current = int(currentSlot->length() / 1000);
    return current + twQueued->totalSeconds() + twQueued->rowCount() * waitTicks() / 10;
}

// ---- Pause between tracks and blend ---------------------------------------------------

void Player::on_pbPlus_clicked()
{
    pauseTicks = std::min(pauseTicks + pauseStepTicks, longestPauseTicks);
    showPause();
    scheduleNextStart();
}

void Player::on_pbMinus_clicked()
{
    pauseTicks = std::max(pauseTicks - pauseStepTicks, 0);
    showPause();
    scheduleNextStart();
}

// Rounded, not cut: 2.3 s is 23 ticks although 2.3 × 10 is a hair below 23.
void Player::on_dsbWait_valueChanged(double seconds)
{
    pauseTicks = std::clamp(int(std::lround(seconds * 10)), 0, longestPauseTicks);
    showPause();
    scheduleNextStart();
}

void Player::on_pbBlend_clicked(bool on)
{
    blendNext = on;
}

// ---- Transport ------------------------------------------------------------------------

void Player::startLineOrNext()
{
    failedStarts = 0;
    if (twPlay->filePathAt(0).isEmpty())
        putNextTrack(0);
    updateAGCControls();
    if (!startPlaying())
        showFailedStart();
    twQueued->saveQueue();
}

// Nothing started: the error state stays until Play, Next or Stop, or a new
// track in the line.
void Player::showFailedStart()
{
    setState(twPlay->isEmpty() ? STATE_EMPTY : STATE_ERROR);
    showPlayButton(false);
    updateTimeDisplay(false);
}

void Player::on_pbPlay_clicked()
{
    if (!checkAudioDevice())
        return;
    if (currentSlot->isVideo && isVideoRunning()) {
        pauseOrResumeVideo();
        return;
    }
    // Pressed again while the start waits for its sound or its lead-in: it
    // starts soon.
    if (isStartOnItsWay())
        return;
    const SoundPtr sound = currentSlot->sound();
    // A sound that waits to be started (in the pause between tracks, or
    // stopped before it ever played) gets the whole start (compressor, gain,
    // panel, length), as a track whose sound is not open yet.
    if (!sound || !currentSlot->soundStarted) {
        startLineOrNext();
        return;
    }
    // A pause ends a blend: the knob would fade on and the resumed track
    // play on in silence.
    if (!sound->isPaused()) {
        endBlend();
        showPlayButton(false);
        pauseSound(sound);
        setState(STATE_PAUSED);
        return;
    }
    applyVolume(currentSlot);
    if (sound->position() == 0 && (calcSkip & 1))
        sound->setPosition(std::max<qint64>(qint64(twPlay->startSecondsAt(0)) * 1000, currentSlot->skipStartMs));
    resumeSound(sound);
}

// A start on its way is taken back; the sound still opening waits in the
// slot for Play.
void Player::on_pbStop_clicked()
{
    const bool startTakenBack = std::exchange(startOnItsWay, std::nullopt).has_value();
    endBlend();
    twPlay->setState(STATE_STOPPED);
    currentSlot->path = twPlay->filePathAt(0);
    if (pathContainsMp4(currentSlot->path)) {
        stopVideo();
        showPlayButton(false);
        setState(STATE_STOPPED);
        return;
    }
    if (const SoundPtr sound = currentSlot->sound()) {
        pauseSound(sound);
        sound->setPosition(0);
        updateTimeDisplay(false);
        showPlayButton(false);
        setState(STATE_STOPPED);
    } else if (twPlay->isEmpty()) {
        showPlayButton(false);
        setState(STATE_EMPTY);
        applyCompressor();
        currentGainBox->setEnabled(false);
    } else if (startTakenBack) {
        showPlayButton(false);
        setState(STATE_STOPPED);
    }
}

void Player::on_pbNext_clicked()
{
    if (currentSlot->isVideo) {
        stopVideo();
        clearWaveAndCover();
        setState(STATE_STARTNEXTWOWAIT);
        return;
    }
    const bool loaded = currentSlot->hasSound();
    if (blendNext && loaded) {
        if (state.load() == STATE_WAITBLENDEDOFF) {
            if (!twQueued->isEmpty())
                twQueued->removeRow(0);
            return;
        }
        noBlendRunning = false;
        setState(STATE_STARTNEXTBLEND);
        return;
    }
    endBlend();
    forgetOpen();
    if (loaded) {
        currentSlot->dropSound();
        publishPlayingFiles();
        clearWaveAndCover();
        UpdateTagThread::wake();
    }
    setState(STATE_STARTNEXTWOWAIT);
}

void Player::on_pbCont_clicked()
{
    continuous = !currentContButton->isChecked();
    showContinuous();
    scheduleNextStart();
}

void Player::progressBar_Clicked(float fraction)
{
    const SoundPtr sound = currentSlot->sound();
    if (!sound)
        return;
    // NaN goes to the start too.
    const double share = fraction > 0.0f ? std::min(double(fraction), 1.0) : 0.0;
    sound->setPosition(qint64(double(currentSlot->length()) * share));
}

// The queue stores itself after an undo.
void Player::undo_clicked()
{
    twQueued->Undo();
}

void Player::undoAvailable(bool available)
{
    pbUndo->setEnabled(available);
}

// ---- Videos ---------------------------------------------------------------------------

void Player::setVideoLink(VlcAdapter *link)
{
    if (videoLink)
        videoLink->disconnect(this);
    videoLink = link;
    for (PlayTrack &slot : playSlots)
        slot.videoLink = link;
    // Without its end report the evening would wait for ever.
    if (link)
        connect(link, &VlcAdapter::linkLost, this, [this] { onVideoFinished(VlcAdapter::VideoOver); });
}

bool Player::playVideo(const QString &path)
{
    return videoLink && videoLink->play(path);
}

bool Player::isVideoRunning() const
{
    const int now = state.load();
    return now == STATE_PLAYING || now == STATE_PAUSED;
}

void Player::pauseOrResumeVideo()
{
    if (!videoLink)
        return;
    if (!videoLink->isStopped()) {
        showPlayButton(false);
        setState(STATE_PAUSED);
        videoLink->pause();
    } else {
        showPlayButton(true);
        setState(STATE_PLAYING);
        videoLink->resume();
    }
}

// Only a video that ran reports its end after the stop: a flag set for one
// that never started would turn the next video's real end into a stop.
void Player::stopVideo()
{
    const bool running = currentSlot->isVideo && isVideoRunning();
    if (videoLink && videoLink->stop() && running)
        videoStoppedByUser = true;
}

// A report counts only for the video that runs now: a late one, of a video
// that Next passed over, must not finish the next track, whose sound would
// then play on unheld.
void Player::onVideoFinished(int code)
{
    if (code != VlcAdapter::VideoOver && code != VlcAdapter::VideoClosed)
        return;
    const bool stoppedByUser = std::exchange(videoStoppedByUser, false);
    if (minimizeLumavoForVideo)
        LumavoWindow::restore();
    if (currentSlot->isVideo && isVideoRunning())
        state.store(stoppedByUser ? STATE_STOPPED : STATE_FINISHED);
}
