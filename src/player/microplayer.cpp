/*
 * Plays one file at a time on the pre-listen device, for the list that asked for it. A request
 * checks the device, makes the list the requester and has the file opened on the opener's thread;
 * soundOpened later takes the paused sound, and playWhenOpened and stopWhenOpened decide whether
 * it starts. A timer moves the progress bar and notices the track's end and a lost device. The
 * panel knows no neighbouring tracks: it sends a status to the requester, which is left to answer
 * with a new request. Keys arrive through KeyboardGrab and eventFilter.
 */
#include "microplayer.h"

#include "keyboardgrab.h"
#include "ntablewidget.h"
#include "player.h"
#include "runlabel.h"
#include "soundopener.h"
#include "ui_microplayer.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/optionsopener.h"
#include "frame/playingfiles.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/trackrecord.h"
#include "audio/audiodevices.h"
#include "audio/soundengine.h"
#include "library/tags/updatetagthread.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSqlRecord>

#include <cmath>

namespace {

// Values already saved are found by these strings, so changing one loses what was stored under it.
const QString volumeKey = QStringLiteral("microplayer/volume");
const QString pinnedKey = QStringLiteral("microplayer/pinned");
const QString pinPositionKey = QStringLiteral("microplayer/pinpos");
const QString titleRowKey = QStringLiteral("microplayer/runlbl");

const QString grabbedBorder = QStringLiteral("QFrame{border-width: 2px;};");
const QString focusOutBorder = QStringLiteral("QFrame{border-width: 1px;};");
const QString releasedBorder = QStringLiteral("QFrame {border-width: 1px;};");

// The slider's volume curve, and the way back from the engine's volume.
constexpr double volumeExponent = 0.67;
constexpr int sliderTop = 99;
constexpr int volumeKeyStep = 10;
// The arrow keys step a tenth of the track, a single-precision tenth.
constexpr double seekStep = double(0.1f);

// The pointer turns null by itself when the panel is destroyed, so programPlayer never returns a
// dangling one. The panel constructed last is the one it holds.
QPointer<microplayer> &servingPlayer()
{
    static QPointer<microplayer> player;
    return player;
}

// Minutes are not padded and seconds have two digits: 125400 ms gives 2:05. Fractions of a second
// are cut off.
QString timeText(qint64 ms)
{
    return QString::asprintf("%d:%.2d", int(ms / 60000), int((ms % 60000) / 1000));
}

} // namespace

microplayer::microplayer(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(std::make_unique<Ui::miniplayerClass>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("microplayer"));
    servingPlayer() = this;
    ui->volumeSlider2->hide();
    // Frameless and above the docks, yet no window of its own.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    resize(width(), ui->pbStop->height() + 3);
    ui->mcframe->resize(ui->mcframe->width(), ui->pbStop->height() + ui->volumeSlider2->height() + 8);
    connect(ui->progressBar, &ActiveProgressBar::signal_progressBarClicked, this, &microplayer::progressBar_Clicked);

    playIcon = QIcon(QStringLiteral(":/images/player-play.png"));
    pauseIcon = QIcon(QStringLiteral(":/images/player-pause.png"));
    pinInIcon = QIcon(QStringLiteral(":/images/pin-in-grey.png"));
    pinOffIcon = QIcon(QStringLiteral(":/images/pin-off-grey.png"));
    ui->pbPlay->setIcon(playIcon);
    ui->pbPin->setIcon(pinOffIcon);

    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, this, &microplayer::timetick);
    // One shot for each start: a track's end asks for the next track once, not again and again
    // until an answer comes.
    pendingNext.setSingleShot(true);
    connect(&pendingNext, &QTimer::timeout, this, &microplayer::on_pbNext_clicked);
    opener = new SoundOpener(this);
    connect(opener, &SoundOpener::signal_opened, this, &microplayer::soundOpened);

    ui->progressBar->setTextVisible(false);
    ui->progressBar->setAlignment(Qt::AlignCenter);
    ui->progressBar->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    // eventFilter sees the keys and focus changes of just these children. pbPin must stay among
    // them, because grabKeys names it as the receiver of the keys.
    for (QWidget *child : {static_cast<QWidget *>(ui->pbClose), static_cast<QWidget *>(ui->pbNext),
                           static_cast<QWidget *>(ui->pbPin), static_cast<QWidget *>(ui->pbPlay),
                           static_cast<QWidget *>(ui->pbPrev), static_cast<QWidget *>(ui->pbStop),
                           static_cast<QWidget *>(ui->pbVol), static_cast<QWidget *>(ui->progressBar),
                           static_cast<QWidget *>(ui->grip)})
        child->installEventFilter(this);
    setStyleSheet(QStringLiteral("QPushButton:focus { outline: none; }"));

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The sizes follow the screen's real density: at 96 dots per inch a large button gets 96 *
        // 3 / 10 = 28 pixels and a normal one 96 * 3 / 14 = 20.
        const int dpi = int(screen->physicalDotsPerInchX());
        preListenLargeButtonSize = dpi * 3 / 10;
        preListenButtonSize = dpi * 3 / 14;
    }
}

// The sound and its engine go first: no stop receiver may reach a player
// that is being taken apart.
microplayer::~microplayer()
{
    // The receiver holds a plain pointer to this panel.
    if (sound)
        sound->setStopReceiver(nullptr);
    sound.reset();
    engine.reset();
    playingFiles.setFile(PlayingFiles::PreListenPlayer, QString());
    saveSettings();
}

microplayer *microplayer::programPlayer()
{
    return servingPlayer();
}

// Connects those of the four request signals that the list declares and passes over the others, so
// different kinds of list can use one panel. Serving the same list twice adds no second
// connection.
void microplayer::serveList(QObject *list)
{
    const QMetaObject *meta = list->metaObject();
    const auto connectIfThere = [&](const char *signal, const char *slot) {
        // SIGNAL() puts a code digit before the signature; signal + 1 skips it, since
        // indexOfSignal expects the bare, normalized form.
        if (meta->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0)
            connect(list, signal, this, slot, Qt::UniqueConnection);
    };
    connectIfThere(SIGNAL(signal_showAndPlay(QString, QWidget *, uint, QPoint)),
                   SLOT(showAndPlay(QString, QWidget *, uint, QPoint)));
    connectIfThere(SIGNAL(signal_showAndStop(QString, QWidget *, uint, QPoint)),
                   SLOT(showAndStop(QString, QWidget *, uint, QPoint)));
    connectIfThere(SIGNAL(signal_playInvisible(QString, QWidget *)), SLOT(playInvisible(QString, QWidget *)));
    connectIfThere(SIGNAL(signal_hideAndStop()), SLOT(on_pbClose_clicked()));
}

void microplayer::connectToPlayer(Player *panel)
{
    player = panel;
    connect(this, &microplayer::signal_queueTrack, panel, &Player::queueTrack);
    connect(this, &microplayer::signal_keyPressed, panel->twQueued, &NTableWidget::extkeyPressed);
}

void microplayer::setUnhandledKeyReceiver(std::function<bool(QKeyEvent *)> receiver)
{
    unhandledKeys = std::move(receiver);
}

void microplayer::setBusyCheck(std::function<bool()> check)
{
    viewsBusy = std::move(check);
}

void microplayer::setStyleColors(const QColor &text, const QColor &lightBackground)
{
    styleText = text;
    styleBackground = lightBackground;
    if (runLabel)
        runLabel->setStyleColors(text, lightBackground);
}

bool microplayer::isPlayingFile(const QString &path) const
{
    // filePath outlives the sound, so the path alone does not mean that the file is in use. A file
    // that is still being opened counts already.
    return (sound || openRequest != 0) && path == filePath;
}

// ---- Requests --------------------------------------------------------------------

// Headphones that went away while nothing played are opened again here;
// once they are back (or plugged in late) a request plays without a word.
bool microplayer::checkDevice()
{
    // dropEngine clears deviceReady, which makes setAudioDevice below build a new engine for the
    // same name instead of returning early.
    if (engine && engine->hasLostDevice())
        dropEngine();
    if (deviceReady || setAudioDevice(deviceName))
        return true;
    QMessageBox::warning(parentWidget(), windowTitle(),
                         tr("The audio interface is not set up correctly\nPlease check your configuration"));
    OptionsOpener::open(parentWidget(), OptionsOpener::audioPage, false);
    // Read again after the options call, so a device that was set up during that call lets the
    // request go on.
    return deviceReady;
}

// A pinned panel stays where it is and the list's point is ignored. A pin whose place no longer
// fits inside the parent is given up, and the panel goes to the point like an unpinned one.
void microplayer::placeAt(QPoint point)
{
    if (pinned && isPinnedPlaceInside())
        return;
    pinned = false;
    ui->pbPin->setIcon(pinOffIcon);
    hide();
    move(point);
    show();
}

void microplayer::takeOverRequester(QWidget *list, bool showRequests)
{
    if (list != requester) {
        if (requester) {
            // Sent while the old requester is still connected; after the disconnect it would not
            // hear that it has lost the panel.
            emit signal_notifyStatus(StatusNotRequester);
            disconnect(this, nullptr, requester, nullptr);
        }
        requester = list;
        if (list)
            connect(this, SIGNAL(signal_notifyStatus(int)), list, SLOT(notifyStatus(int)));
    }
    // The same list may ask many times; the unique connection keeps one click on the title from
    // reaching it more than once.
    if (list && showRequests)
        connect(this, SIGNAL(signal_showInList(int, int)), list, SLOT(showInList(int, int)), Qt::UniqueConnection);
}

// Fills trackId and titleText. A library track reads as "Title - Artist", with the file's base
// name in place of an empty title and nothing added for an empty artist. A file without a record
// gets -1 and its base name.
void microplayer::lookUpTitle(const QString &path)
{
    QSqlRecord record;
    QString base = path;
    baseNameFromPath(base);
    if (TrackRecord::readByPath(path, record)) {
        trackId = record.value(TrackRecord::Id).toInt();
        titleText = record.value(TrackRecord::Title).toString();
        if (titleText.isEmpty())
            titleText = base;
        const QString artist = record.value(TrackRecord::Artist).toString();
        if (!artist.isEmpty())
            titleText += QStringLiteral(" - ") + artist;
    } else {
        trackId = -1;
        titleText = base;
    }
    // A hidden label is left with its old text; on_pbTag_clicked sets the new one when it shows
    // the label again.
    if (runLabel && runLabel->isVisible())
        runLabel->setText(titleText);
}

// The stop receiver goes before the sound: it can no longer be called once
// setStopReceiver has returned.
void microplayer::releaseSound()
{
    // An open still under way is given up first, so that its sound cannot arrive after the release
    // and start playing.
    forgetOpen();
    if (sound) {
        sound->setStopReceiver(nullptr);
        sound.reset();
        if (engine)
            engine->stopAll();
    }
    // The row is lost here, so a request has to store its own row after this call. filePath is
    // kept: timetick needs it to load the track again.
    currentRow = -1;
    playingFiles.setFile(PlayingFiles::PreListenPlayer, QString());
    UpdateTagThread::wake();
}

void microplayer::forgetOpen()
{
    // 0 stands for no open under way. A report that was already queued carries another number and
    // is dropped in soundOpened.
    openRequest = 0;
    playWhenOpened = false;
    stopWhenOpened = false;
    opener->forgetAll();
}

// Opening reads from the file, which a slow or sleeping disk makes slow, so
// it happens on the opener's thread; the file counts as played from now on.
void microplayer::loadPaused(const QString &path)
{
    // filePath must already equal path when the report comes, or soundOpened throws the sound
    // away. The two flags are cleared here, so callers set them after this call.
    openRequest = opener->open(engine, path, false);
    playWhenOpened = false;
    stopWhenOpened = false;
    playingFiles.setFile(PlayingFiles::PreListenPlayer, path);
}

// Paused at 0, with its stop receiver; a file the engine cannot read is as
// good as missing: the list must not go on showing it as playing.
void microplayer::soundOpened(quint64 request, const QString &path)
{
    // Taken before the check, so a sound that a newer request has overtaken is let go here on
    // return and does not stay with the opener.
    SoundPtr opened = opener->take(request);
    if (request != openRequest || path != filePath)
        return;
    openRequest = 0;
    if (!opened) {
        playWhenOpened = false;
        playingFiles.setFile(PlayingFiles::PreListenPlayer, QString());
        reportMissing();
        return;
    }
    sound = std::move(opened);
    // Cleared before the receiver is set, so an end left over from the last sound does not count
    // for this one.
    finished = false;
    // The receiver just sets a flag. The next timetick does the work, so the sound is never
    // released from within its own callback.
    sound->setStopReceiver([this] { finished = true; });
    // Goes through the button's slot, so volume, timer, icon and the list's status are set as for
    // a press by hand.
    if (std::exchange(playWhenOpened, false))
        on_pbPlay_clicked();
    // For showAndStop: the sound has just been started, and a second press pauses it, then it goes
    // back to 0. If a press during the opening had cleared playWhenOpened, the sound is still
    // paused and is left alone.
    if (std::exchange(stopWhenOpened, false) && !sound->isPaused()) {
        on_pbPlay_clicked();
        sound->setPosition(0);
    }
}

// True means that the open was asked for, not that the file can be read: a failure is reported
// later by soundOpened. False means there is no engine.
bool microplayer::openFile(const QString &path)
{
    if (!engine)
        return false;
    engine->removeAllSources();
    filePath = path;
    loadPaused(path);
    // Set after loadPaused, which clears it.
    playWhenOpened = true;
    return true;
}

void microplayer::reportMissing()
{
    emit signal_notifyStatus(StatusFileMissing);
    ui->progressBar->setEnabled(false);
}

// A request refused for want of an output is answered, so the list does not
// go on showing its row as playing.
void microplayer::showAndPlay(const QString &path, QWidget *list, uint row, QPoint point)
{
    if (!checkDevice()) {
        takeOverRequester(list, true);
        emit signal_notifyStatus(StatusClosed);
        return;
    }
    // A next step still waiting from the last track's end would otherwise move the list on from
    // the track it has just asked for.
    cancelPendingNext();
    placeAt(point);
    takeOverRequester(list, true);
    // Changing the flags hides a widget, so showWindow has to come after this line.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    showWindow();
    lookUpTitle(path);
    if (sound)
        releaseSound();
    if (!QFileInfo::exists(path)) {
        reportMissing();
        return;
    }
    ui->progressBar->setEnabled(true);
    if (!openFile(path)) {
        reportMissing();
        return;
    }
    // Stored after releaseSound, which sets the row to -1.
    currentRow = int(row);
    raise();
    setStyleSheet(grabbedBorder);
    // While the busy check says yes, the keys stay where they are. Without a check they are
    // grabbed.
    if (!viewsBusy || !viewsBusy())
        grabKeys();
}

void microplayer::showAndStop(const QString &path, QWidget *list, uint row, QPoint point)
{
    showAndPlay(path, list, row, point);
    // Set last, because loadPaused inside showAndPlay clears the flag. When nothing is being
    // opened it stays false, so it cannot stop some later track.
    stopWhenOpened = isOpeningSound();
}

// The list shows its track as playing from the moment it asks (a cortina
// button stays pressed): without an output it is told that nothing plays.
void microplayer::playInvisible(const QString &path, QWidget *list)
{
    if (!checkDevice()) {
        takeOverRequester(list, false);
        emit signal_notifyStatus(StatusStopped);
        return;
    }
    cancelPendingNext();
    // The panel is not shown for this request, so the list is not connected for clicks on the
    // title either.
    takeOverRequester(list, false);
    if (sound)
        releaseSound();
    if (!QFileInfo::exists(path) || !openFile(path))
        reportMissing();
}

// ---- Transport ---------------------------------------------------------------------

// Pressed while the sound still opens: it plays once it is open, or not.
void microplayer::on_pbPlay_clicked()
{
    if (!sound) {
        // Each press during the opening turns the wish round: after a request it is true, one
        // press makes it false, another true again. With no open under way it stays false.
        playWhenOpened = openRequest != 0 && !playWhenOpened;
        return;
    }
    // A pause sends no status and leaves the timer running, so the list goes on showing its row as
    // playing and a lost device is still noticed.
    if (!sound->isPaused()) {
        ui->pbPlay->setIcon(playIcon);
        sound->setPaused(true);
        return;
    }
    ui->pbPlay->setIcon(pauseIcon);
    timer.start();
    // The volume is set while the sound is still paused, so that it does not start at another
    // level. A newly opened sound has not been given the slider's value before.
    sound->setVolume(float(volume));
    sound->setPaused(false);
    emit signal_notifyStatus(StatusPlaying);
    ui->progressBar->setTextVisible(true);
}

// Takes back all that could start playing by itself: the waiting next step and the wishes for a
// sound still being opened. A loaded sound is paused before it moves, so the jump to 0 is not
// heard.
void microplayer::rewind()
{
    cancelPendingNext();
    playWhenOpened = false;
    stopWhenOpened = false;
    if (sound) {
        sound->setPaused(true);
        sound->setPosition(0);
    }
}

void microplayer::on_pbStop_clicked()
{
    rewind();
    ui->pbPlay->setIcon(playIcon);
    // With the timer stopped nobody watches the device; a loss in this time is found by
    // checkDevice at the next request.
    timer.stop();
    ui->progressBar->setValue(0);
    emit signal_notifyStatus(StatusStopped);
    ui->progressBar->setTextVisible(false);
}

// The sound waits at its start while the list asks for the neighbouring row.
void microplayer::moveOn(Status status)
{
    rewind();
    timer.start();
    emit signal_notifyStatus(status);
    UpdateTagThread::wake();
}

void microplayer::on_pbPrev_clicked()
{
    moveOn(StatusPrevious);
}

// Serves the button, the keys and the pendingNext timer alike.
void microplayer::on_pbNext_clicked()
{
    moveOn(StatusNext);
}

void microplayer::on_pbClose_clicked()
{
    endKeyGrab();
    cancelPendingNext();
    timer.stop();
    // Sound and path go before the status is sent, so a list that asks isPlayingFile on
    // StatusClosed gets false. The empty path also keeps setAudioDevice from loading the closed
    // track again.
    releaseSound();
    if (engine)
        engine->removeAllSources();
    filePath.clear();
    hide();
    ui->progressBar->setValue(0);
    ui->progressBar->setTextVisible(false);
    emit signal_notifyStatus(StatusClosed);
}

// Called by requests, stops and closes, since the delay after a track's end may still be running
// then.
void microplayer::cancelPendingNext()
{
    pendingNext.stop();
}

void microplayer::timetick()
{
    if (engine && engine->hasLostDevice()) {
        loseDevice();
        return;
    }
    if (!sound)
        return;
    if (finished) {
        // The order matters: this stops the timer and cancels pendingNext, so the delayed next
        // step has to be started further down. The sound is released after it, and the file is
        // then opened afresh and waits paused.
        on_pbStop_clicked();
        finished = false;
        ui->pbPlay->setIcon(playIcon);
        releaseSound();
        // The next start plays from the beginning.
        if (engine)
            loadPaused(filePath);
        if (!preListenStopAtEnd)
            pendingNext.start(nextDelayMs);
        return;
    }
    const qint64 position = sound->position();
    const qint64 length = soundLength();
    // The test also keeps a length of 0 out of the division. With a maximum of 100, 45000 of
    // 180000 ms sets the bar to 25; the product is 64 bits wide, so long tracks do not overflow
    // it.
    if (position >= 0 && position < length) {
        ui->progressBar->setValue(int(qint64(ui->progressBar->maximum()) * position / length));
        showTime(position);
    } else {
        ui->progressBar->setValue(0);
    }
    ui->progressBar->repaint();
}

void microplayer::showTime(qint64 ms)
{
    ui->progressBar->setFormat(timeText(ms));
}

// 0 without a sound, and also when the engine gives a negative length, so callers can divide by
// 1000 or compare without a check of their own.
qint64 microplayer::soundLength() const
{
    return sound ? std::max<qint64>(sound->length(), 0) : 0;
}

void microplayer::progressBar_Clicked(float fraction)
{
    if (!sound)
        return;
    // The fraction runs from 0 to 1: 0.25 of a 200000 ms track goes to 50000 ms. The time is shown
    // at once because the timer may be stopped.
    const qint64 position = qint64(double(soundLength()) * double(fraction));
    sound->setPosition(position);
    showTime(position);
}

void microplayer::on_volumeSlider2_valueChanged(int value)
{
    // The slider is not linear: 50 gives 0.5 to the power 1 / 0.67, about 0.355, and 100 gives 1.
    // The value is kept even without a sound, for the next start.
    volume = std::pow(value / 100.0, 1 / volumeExponent);
    if (sound)
        sound->setVolume(float(volume));
}

// ---- Output device ---------------------------------------------------------------

// No open may hold the engine on.
void microplayer::dropEngine()
{
    releaseSound();
    // The opener was handed the engine, so it must be done before the reset can really end it.
    // This can wait as long as a file read takes.
    opener->waitForOpens();
    engine.reset();
    deviceReady = false;
}

// The headphones went away under a track (unplugged, their sink removed):
// the engine would play on into nothing. The panel closes as its Close
// button closes it, so the list's row shows its play icon again, and the DJ
// is told; the evening on the other device plays on.
void microplayer::loseDevice()
{
    // Closing comes first, while the engine still exists; it also clears the path. deviceName
    // stays, so the next request tries the same device again.
    on_pbClose_clicked();
    dropEngine();
    ui->pbPlay->setIcon(playIcon);
    (new FlashMessageBox(tr("The pre-listen device \"%1\" has gone.\nPre-listen again once it is back, or choose "
                            "another device.")
                             .arg(deviceName),
                         parentWidget()))
        ->show();
}

// Finds the device by its description; the first match is taken. The old engine is gone before the
// new one is made, and a track that was loaded is opened again on the new device, paused at its
// start. False means that there is no output.
bool microplayer::setAudioDevice(const QString &name)
{
    if (name == deviceName && deviceReady)
        return true;
    if (engine) {
        if (sound) {
            timer.stop();
            releaseSound();
            ui->pbPlay->setIcon(playIcon);
            ui->progressBar->setValue(0);
            emit signal_notifyStatus(StatusStopped);
        }
        forgetOpen();
        opener->waitForOpens();
        engine.reset();
    }
    // Kept even when no device matches: the settings store this name and checkDevice tries it
    // again, so headphones that are away now remain the chosen ones.
    deviceName = name;
    for (const AudioDevice &device : AudioDevices::list()) {
        if (device.description != name)
            continue;
        engine = SoundEngine::create(device.id);
        deviceReady = engine != nullptr;
        // filePath survives releaseSound, so the panel's track comes along to the new device.
        if (engine && !filePath.isEmpty())
            loadPaused(filePath);
        appSettings->setValue(SettingsKeys::preListenDevice, name);
        return deviceReady;
    }
    // "Unused", or a device that is gone: pre-listening is off.
    deviceReady = false;
    saveSettings();
    return false;
}

// ---- Queueing ----------------------------------------------------------------------

void microplayer::queueToPlayer(const QString &path, bool withPosition)
{
    QSqlRecord record;
    TrackItem track;
    if (TrackRecord::readByPath(path, record)) {
        track = TrackRecord::toTrack(record);
    } else {
        // A file outside the library goes as a file, named after itself.
        track.filePath = path;
        track.title = path;
        baseNameFromPath(track.title);
        track.trackId = NTableWidget::OutsideLibraryId;
        // The length is known just for the file that is loaded here; it goes as text in whole
        // seconds, 185000 ms as "185".
        if (sound && path == filePath)
            track.length = QString::number(soundLength() / 1000);
    }
    // Whole seconds, cut down: 83500 ms becomes 83. Without a sound the track starts at 0.
    track.startOffset = withPosition && sound ? qint32(sound->position() / 1000) : 0;
    MusicInfoPayload payload;
    payload.setSource(this);
    payload.append(track);
    emit signal_queueTrack(payload.toBytes());
}

bool microplayer::requesterIsQueue() const
{
    return player && requester == player->twQueued;
}

bool microplayer::queueByKey(bool withPosition, bool thenNext)
{
    // A track heard from the queue is already in it. False hands the key on to the receiver of
    // unhandled keys.
    if (requesterIsQueue())
        return false;
    queueToPlayer(filePath, withPosition);
    if (thenNext)
        on_pbNext_clicked();
    return true;
}

// From the queue itself, the row's start moves to this place. The row is the
// one that holds the track now: a hand-over, a drop or a delete may have
// moved it since it was asked for.
bool microplayer::startQueueRowHere()
{
    if (!sound)
        return false;
    // player is not null here: handleKeyEvent comes this way only after requesterIsQueue has
    // checked it.
    const int row = player->twQueued->rowOfPreListenedTrack(trackId, filePath, currentRow);
    if (row < 0)
        return false;
    player->setSkipForQueueIndex(row, int(sound->position() / 1000));
    return true;
}

// ---- Keys --------------------------------------------------------------------------

void microplayer::seekBy(double step)
{
    double fraction = ui->progressBar->value() / 100.0 + step;
    if (step < 0 && !(fraction > 0))
        fraction = 0;
    if (step > 0 && !(fraction < 1))
        return;
    progressBar_Clicked(float(fraction));
}

void microplayer::changeVolumeBy(int step)
{
    // The ends hold the value: 95 and a step up gives 99, 5 and a step down gives 0.
    ui->volumeSlider2->setValue(std::clamp(ui->volumeSlider2->value() + step, 0, sliderTop));
}

// True means the key is used up. False lets eventFilter offer it to unhandledKeys as well, even
// where the panel has acted on it, as with Space, Home or End.
bool microplayer::handleKeyEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_MediaNext:
        on_pbNext_clicked();
        return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_MediaPrevious:
        on_pbPrev_clicked();
        return true;
    case Qt::Key_Left:
        seekBy(-seekStep);
        return true;
    case Qt::Key_Right:
        seekBy(seekStep);
        return true;
    case Qt::Key_MediaStop:
        on_pbStop_clicked();
        return true;
    case Qt::Key_Home:
        // The first press takes a running track back to its start and stops it, a second one then
        // plays it from there.
        if (sound && sound->position() == 0)
            on_pbPlay_clicked();
        else
            on_pbStop_clicked();
        return false;
    case Qt::Key_Q:
        return modifiers.testFlag(Qt::ControlModifier) && queueByKey(false, true);
    case Qt::Key_VolumeDown:
        changeVolumeBy(-volumeKeyStep);
        return true;
    case Qt::Key_VolumeUp:
        changeVolumeBy(volumeKeyStep);
        return true;
    case Qt::Key_Return:
        // The modifiers are compared as a whole, so each combination has one meaning. Ctrl queues
        // the track and moves on; Ctrl+Alt does so with the current position; Alt alone queues
        // with the position and stays, or sets the row's start when the queue is the requester.
        if (modifiers == Qt::ControlModifier)
            return queueByKey(false, true);
        if (modifiers == (Qt::ControlModifier | Qt::AltModifier))
            return queueByKey(true, true);
        if (modifiers == Qt::AltModifier)
            return requesterIsQueue() ? startQueueRowHere() : queueByKey(true, false);
        if (modifiers == Qt::NoModifier)
            on_pbPlay_clicked();
        return false;
    case Qt::Key_Enter:
    case Qt::Key_Pause:
    case Qt::Key_F5:
    case Qt::Key_Escape:
    case Qt::Key_MediaPlay:
        on_pbPlay_clicked();
        return true;
    case Qt::Key_Space:
        on_pbPlay_clicked();
        return false;
    case Qt::Key_Backspace:
    case Qt::Key_B:
        on_pbStop_clicked();
        return false;
    case Qt::Key_End:
        on_pbClose_clicked();
        return false;
    case Qt::Key_Delete:
        emit signal_keyPressed(event->key());
        return false;
    default:
        return false;
    }
}

void microplayer::grabKeys()
{
    // pbPin stands in for the whole panel: keys sent to it pass through eventFilter, which this
    // object installed on it. endKeyGrab must name the same widget.
    KeyboardGrab::grab(ui->pbPin);
}

void microplayer::endKeyGrab()
{
    KeyboardGrab::release(ui->pbPin);
}

void microplayer::releaseKeyboardFocus()
{
    endKeyGrab();
    setStyleSheet(releasedBorder);
}

// The panel's buttons never act on keys themselves: every key is the
// panel's (and the navigator's), so Space cannot press the pin or play
// twice.
bool microplayer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Swallowed in either case, and so is the release below; the button itself never sees the
        // key.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!handleKeyEvent(key) && unhandledKeys)
            unhandledKeys(key);
        return true;
    }
    case QEvent::KeyRelease:
        return true;
    // The grab follows the focus of the filtered children. Returning false lets the child still
    // handle the change itself.
    case QEvent::FocusOut:
        endKeyGrab();
        setStyleSheet(focusOutBorder);
        return false;
    case QEvent::FocusIn:
        grabKeys();
        setStyleSheet(grabbedBorder);
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// ---- Window ------------------------------------------------------------------------

void microplayer::showWindow()
{
    show();
    if (!ui->pbTag->isChecked())
        return;
    // Made on first use: an OpenGL child turns the whole main window into
    // an OpenGL-composed one.
    if (!runLabel)
        createTitleLabel();
    runLabel->show();
}

// True also when nothing is pinned or there is no parent to compare with. The whole panel must lie
// inside without touching an edge: 280 wide in a parent of 800, x may run from 1 to 519.
bool microplayer::isPinnedPlaceInside() const
{
    if (!pinned)
        return true;
    const QWidget *window = parentWidget();
    if (!window)
        return true;
    return window->rect().contains(QRect(pinPosition, size()), true);
}

void microplayer::on_pbPin_clicked(bool checked)
{
    pinned = checked;
    ui->pbPin->setIcon(checked ? pinInIcon : pinOffIcon);
    // The place is in the parent's coordinates, as isPinnedPlaceInside expects.
    if (checked)
        pinPosition = pos();
}

void microplayer::mousePressEvent(QMouseEvent *event)
{
    // Just the grip drags the panel, and just with the left button; a press elsewhere still takes
    // the keys and the focus.
    dragging = event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == ui->grip;
    if (dragging)
        dragStart = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
    grabKeys();
    ui->pbPlay->setFocus();
}

void microplayer::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    // Global coordinates, because the panel moves along with the mouse and local ones would shift
    // under it. Each move adds the way since the last one.
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + now - dragStart);
    dragStart = now;
}

void microplayer::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
    // A pinned panel may be dragged; the place where it is let go becomes the pinned one.
    if (pinned)
        pinPosition = pos();
}

// Closing the window only hides it: the sound goes on.
void microplayer::closeEvent(QCloseEvent *event)
{
    endKeyGrab();
    event->accept();
}

void microplayer::setButtonSize(int a)
{
    // All sizes derive from the button's side a: with 20 the panel is at least 280 by 26 and at
    // most 540 by 46.
    const QSize minimum(9 * a + 100, a + 6);
    const QSize maximum(9 * a + 360, a + 26);
    const auto setLimits = [&] {
        for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(ui->mcframe)}) {
            widget->setMinimumSize(minimum);
            widget->setMaximumSize(maximum);
        }
    };
    // The limits come before the resize, or those of an earlier button size could cut it.
    setLimits();
    resize(minimum);
    for (QPushButton *button : {ui->pbStop, ui->pbPlay, ui->pbPrev, ui->pbNext, ui->pbVol, ui->pbTag, ui->pbPin,
                                ui->pbClose}) {
        button->setFixedSize(a, a);
        button->setIconSize(QSize(a - 2, a - 2));
    }
    ui->progressBar->setMinimumSize(2 * a, a);
    ui->progressBar->setMaximumSize(9 * a, a);
    ui->grip->setFixedSize(a / 2, a);
    setLimits();
    ui->volumeSlider2->hide();
    ui->verticalLayout->update();
    ui->verticalLayout_2->update();
    if (runLabel)
        runLabel->setGeometry(3, ui->pbStop->height() + 6, ui->mcframe->width() - 6, ui->volumeSlider2->height() - 3);
    ui->pbTag->setChecked(false);
    ui->pbVol->setChecked(false);
    // setChecked sends no clicked signal, so the slot is called by hand to close the second row
    // and hide the title.
    on_pbTag_clicked(false);
}

// Title and volume slider share the second row. With buttons of 20 and a slider of 15 the open
// panel is 20 + 5 + 15 + 5 = 45 high; closed it asks for 25, which the minimum from setButtonSize
// raises to 26.
void microplayer::setSecondRowHeight(bool open)
{
    int height = ui->pbStop->height() + 5;
    if (open)
        height += ui->volumeSlider2->height() + 5;
    resize(width(), height);
}

void microplayer::on_pbTag_clicked(bool on)
{
    setSecondRowHeight(on);
    if (runLabel)
        runLabel->setVisible(on);
    if (!on)
        return;
    // While the panel is hidden no label is made; showWindow makes it when the panel appears with
    // this button checked.
    if (!runLabel && isVisible())
        createTitleLabel();
    if (runLabel) {
        runLabel->setText(titleText);
        runLabel->show();
    }
    ui->pbVol->setChecked(false);
    ui->volumeSlider2->hide();
}

void microplayer::on_pbVol_clicked(bool on)
{
    ui->volumeSlider2->setVisible(on);
    setSecondRowHeight(on);
    if (!on)
        return;
    // The slider takes the place of the title, so the label is hidden and its button comes up.
    if (runLabel)
        runLabel->hide();
    if (sound) {
        volume = sound->volume();
        // The curve the other way round, cut to a whole step: an engine volume of 0.25 gives 39.
        ui->volumeSlider2->setValue(int(100 * std::pow(volume, volumeExponent)));
    }
    ui->pbTag->setChecked(false);
}

// Both callers check that there is no label yet. The text is set here because lookUpTitle passes
// over a label that is missing or hidden.
void microplayer::createTitleLabel()
{
    runLabel = new RunLabel(this);
    runLabel->setStyleColors(styleText, styleBackground);
    connect(runLabel, &RunLabel::signal_mouseClick, this, &microplayer::runlabel_click);
    runLabel->setGeometry(3, ui->pbStop->height() + 6, ui->mcframe->width() - 4, ui->volumeSlider2->height() - 3);
    runLabel->setVisible(ui->pbTag->isChecked());
    runLabel->setText(titleText);
    runLabel->raise();
}

void microplayer::runlabel_click(QPoint)
{
    // The row is -1 when no request has given one or the sound was released since; trackId is then
    // what is left to go by.
    emit signal_showInList(trackId, currentRow);
}

// ---- Settings ----------------------------------------------------------------------

// Every key is read before the device is chosen: a device that is missing
// saves the settings, which must not overwrite keys not yet read.
void microplayer::loadSettings()
{
    // From here on saveSettings writes. Until then the members hold defaults, which must not
    // replace the stored values.
    settingsLoaded = true;
    volume = appSettings->value(volumeKey, 1.0).toDouble();
    const QString device = appSettings->value(SettingsKeys::preListenDevice, AudioDevices::defaultDescription()).toString();
    pinned = appSettings->value(pinnedKey, false).toBool();
    pinPosition = appSettings->value(pinPositionKey, QPoint(0, 0)).toPoint();
    // (0, 0) is also the default for a missing key, so it counts as no pinned place.
    if (pinPosition == QPoint(0, 0)) {
        pinned = false;
    } else if (pinned && isPinnedPlaceInside()) {
        move(pinPosition);
        ui->pbPin->setIcon(pinInIcon);
    }
    const bool large = appSettings->value(SettingsKeys::preListenLarge, false).toBool();
    setButtonSize(large ? preListenLargeButtonSize : preListenButtonSize);
    // Comes after setButtonSize, which unchecks this button and closes the second row.
    if (appSettings->value(titleRowKey, false).toBool()) {
        ui->pbTag->setChecked(true);
        on_pbTag_clicked(true);
    }
    preListenStopAtEnd = appSettings->value(SettingsKeys::preListenStopAtEnd, false).toBool();
    setAudioDevice(device);
}

void microplayer::saveSettings()
{
    // The destructor saves too, so a panel whose settings were never loaded has to leave the
    // stored ones alone.
    if (!settingsLoaded || !appSettings)
        return;
    appSettings->setValue(volumeKey, volume);
    appSettings->setValue(SettingsKeys::preListenDevice, deviceName);
    appSettings->setValue(pinnedKey, pinned);
    appSettings->setValue(pinPositionKey, pinPosition);
    appSettings->setValue(titleRowKey, ui->pbTag->isChecked());
}
