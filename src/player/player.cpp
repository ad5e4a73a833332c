#include "player.h"

#include "activeprogressbar.h"
#include "dialknob.h"
#include "viswidget.h"
#include "historytable.h"
#include "ntablewidget.h"
#include "nwidget.h"
#include "playtabline.h"
#include "qdropframe.h"
#include "preloadthread.h"
#include "vlcadapter.h"

#include "frame/droplabelshadow.h"
#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/lumavowindow.h"
#include "frame/musicinfopayload.h"
#include "frame/optionsopener.h"
#include "frame/playingfiles.h"
#include "frame/qnsettings.h"
#include "frame/qpushbuttonshadow.h"
#include "frame/settingskeys.h"
#include "frame/storedcolour.h"
#include "audio/audiodevices.h"
#include "audio/effectcontrol.h"
#include "audio/soundengine.h"
#include "library/importer.h"
#include "library/tags/updatetagthread.h"

#include <QAbstractButton>
#include <QCursor>
#include <QEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
const QString deviceKey = QStringLiteral("Player1/deviceinfo");
const QString pauseKey = QStringLiteral("Player1/itpause");
const QString volumeKey = QStringLiteral("Player1/volume");
const QString continuousKey = QStringLiteral("Player1/continous");
const QString blendKey = QStringLiteral("Player1/blendNext");
const QString balanceKey = QStringLiteral("Player1/balance");
const QString compressorKey = QStringLiteral("main/compressor/enabled");
const QString backgroundKey = QStringLiteral("Player1/bkcolor1");
const QString alternateKey = QStringLiteral("Player1/bkcolor2");
const QString textColourKey = QStringLiteral("Player1/textcolor");
const QString splitterKey = QStringLiteral("Player1/splitterSize");
const QString headerKey = QStringLiteral("Player1/header");
const QString miniKey = QStringLiteral("Player1/minif");

constexpr quint32 playedThresholdTicks = 150;
// A fading sound this quiet is gone.
constexpr float fadedVolume = 0.005f;
// A blend ends at the latest after this many ticks (30 s).
constexpr quint32 longestBlendTicks = 300;
// Files in a row that did not open before the player gives up.
constexpr int unplayableLimit = 3;
// The large gain box's range: a track's gain never leaves it.
constexpr int lowestGainDb = -20;
constexpr int highestGainDb = 30;
constexpr int longestPauseTicks = 50;
constexpr int pauseStepTicks = 5;

// "m:ss:hh" of milliseconds.
QString timeText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QString::asprintf("%d:%.2d:%.2d", int(seconds / 60), int(seconds % 60), int(ms % 1000 / 10));
}

// The colour of the lowest bit set in the flags, or the dark background.
void showMarker(QLabel *label, uint flags, std::initializer_list<const char *> colours)
{
    QString colour = QStringLiteral("rgb(0,0,0)");
    uint bit = 1;
    for (const char *bitColour : colours) {
        if (flags & bit) {
            colour = QLatin1String(bitColour);
            break;
        }
        bit <<= 1;
    }
    label->setStyleSheet(QStringLiteral("background-color: ") + colour);
}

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

// ---- Settings -------------------------------------------------------------------------

void Player::restoreSettings()
{
    restoreLayout();
    restoreVolume();
    restoreColours();
    restoreCompressor();
    restoreModes();
    const bool fullScreen = appSettings->value(SettingsKeys::fullScreen, false).toBool();
    pbFullScr->setChecked(fullScreen);
    showFullScreenButtons(fullScreen);
    setAudioDevice(deviceDescription);
    miniInterface = appSettings->value(miniKey, false).toBool();
    pbMini->setChecked(miniInterface);
    separateWaitDuration = appSettings->value(SettingsKeys::separateWaitDuration, false).toBool();
    const int waitVisual = twDone->horizontalHeader()->visualIndex(NTableWidget::WaitColumn);
    for (NTableWidget *table : {static_cast<NTableWidget *>(twPlay), twQueued})
        table->horizontalHeader()->moveSection(table->horizontalHeader()->visualIndex(NTableWidget::WaitColumn),
                                               waitVisual);
    on_pbUseKeys_clicked(keysEnabled);
}

// A state that does not restore (another toolkit's, or damaged) leaves the
// form's layout as it is.
void Player::restoreLayout()
{
    splitter->restoreState(appSettings->value(splitterKey).toByteArray());
    if (twDone->horizontalHeader()->restoreState(appSettings->value(headerKey).toByteArray()))
        alignTablesToHistory();
}

void Player::alignTablesToHistory()
{
    const QHeaderView *history = twDone->horizontalHeader();
    for (int column = 0; column < history->count(); ++column) {
        for (NTableWidget *table : {static_cast<NTableWidget *>(twPlay), twQueued}) {
            QHeaderView *header = table->horizontalHeader();
            header->moveSection(header->visualIndex(column), history->visualIndex(column));
            header->setSectionHidden(column, history->isSectionHidden(column));
        }
        onTabHeaderResized(column, 0, history->sectionSize(column));
    }
}

// The knob turns from where it stands to the stored volume and reports every
// value on the way: a track started meanwhile starts at the value the knob
// shows, never above it.
void Player::restoreVolume()
{
    const float stored = float(std::clamp(appSettings->value(volumeKey, 1.0).toDouble(), 0.0, 1.0));
    balance = std::clamp(appSettings->value(balanceKey, 0.0).toDouble(), -0.5, 0.5);
    pauseTicks = std::clamp(appSettings->value(pauseKey, 25).toInt(), 0, longestPauseTicks);
    deviceDescription = appSettings->value(deviceKey, AudioDevices::defaultDescription()).toString();
    for (PlayTrack &slot : playSlots)
        slot.volume = stored;
    showPause();
    volumeKnob->setValue(stored);
    {
        const QSignalBlocker quiet(volumeSlider);
        volumeSlider->setValue(int(volumeSlider->maximum() * stored));
    }
    const QSignalBlocker quiet(hsBalance);
    hsBalance->setValue(int(balance * 200));
}

void Player::restoreColours()
{
    QColor background = storedColour(backgroundKey);
    QColor alternate = storedColour(alternateKey);
    QColor text = storedColour(textColourKey);
    twQueued->updateColors(&background, &alternate, &text);
}

void Player::restoreCompressor()
{
    compressorOn = appSettings->value(compressorKey, false).toBool();
    baseGain = appSettings->value(CompressorKeys::gain, 0.0).toFloat();
    compressorGain = baseGain;
    compressorAttack = appSettings->value(CompressorKeys::attack, 10.0).toFloat();
    compressorRelease = appSettings->value(CompressorKeys::release, 200.0).toFloat();
    compressorThreshold = appSettings->value(CompressorKeys::threshold, -20.0).toFloat();
    compressorRatio = appSettings->value(CompressorKeys::ratio, 3.0).toFloat();
    compressorPredelay = appSettings->value(CompressorKeys::predelay, 4.0).toFloat();
    agcOn = appSettings->value(CompressorKeys::agc, false).toBool();
    storeAgc = appSettings->value(CompressorKeys::storeAgc, false).toBool();
    updateCompressorButtons();
    currentGainBox->setVisible(compressorOn);
}

void Player::restoreModes()
{
    blendNext = appSettings->value(blendKey, false).toBool();
    pbBlend->setChecked(blendNext);
    calcSkip = appSettings->value(SettingsKeys::calcSkip, 0).toInt();
    continuous = appSettings->value(continuousKey, true).toBool();
    showContinuous();
}

void Player::saveSettings()
{
    writeSettings();
}

// The device written is the one the DJ chose, also when it was missing
// this evening: the next evening may have it again.
void Player::writeSettings()
{
    appSettings->setValue(splitterKey, splitter->saveState());
    appSettings->setValue(headerKey, twDone->horizontalHeader()->saveState());
    appSettings->setValue(volumeKey, double(currentSlot->volume));
    appSettings->setValue(balanceKey, balance);
    appSettings->setValue(pauseKey, pauseTicks);
    appSettings->setValue(deviceKey, deviceDescription);
    appSettings->setValue(compressorKey, compressorOn);
    appSettings->setValue(miniKey, miniInterface);
    appSettings->setValue(continuousKey, continuous);
    appSettings->setValue(blendKey, blendNext);
    twQueued->saveQueue();
}


void Player::queueFile(const QString &path)
{
    const bool wasEmpty = twPlay->isEmpty() && twQueued->isEmpty();
    twQueued->appendTrack(NTableWidget::fileTrack(path));
    twQueued->saveQueue();
    // Queued, not called: before the event loop runs, the panel may never
    // get its drawing set up (a dock hidden at the last close), and nothing
    // may wait for it.
    if (wasEmpty)
        QMetaObject::invokeMethod(this, &Player::startQueuedFile, Qt::QueuedConnection);
}

// Meanwhile the DJ may have started something else: that is left alone.
void Player::startQueuedFile()
{
    if (currentSlot->hasSound() || !twPlay->isEmpty())
        return;
    startLineOrNext();
}

void Player::requeueHistoryRows(const QList<int> &rows)
{
    for (const int row : rows) {
        if (row < 0 || row >= twDone->rowCount() || twDone->isRowEmpty(row))
            continue;
        twDone->stopPreListenAtRow(row);
        QList<QTableWidgetItem *> items;
        if (twDone->copyRowItems(row, items) == 0)
            continue;
        const int end = twQueued->rowCount();
        twQueued->insertRowItems(end, items);
        twQueued->shiftUndoRowsFrom(end, 1);
    }
    twQueued->renumberRows();
    twQueued->saveQueue();
}

// The gain stored with a play is the track's own, never one that the
// compressor's base gain has raised: that would grow with every play.
void Player::recordPlayInDatabase(int trackId, int seconds)
{
    if (historyEnabled)
        twQueued->updatePlayCount(trackId, seconds, storeAgc ? currentSlot->gainDb : NTableWidget::noGain);
}

void Player::setTablesFont(const QFont &font)
{
    setFont(font);
    for (NTableWidget *table : tables())
        table->setTableFont(font);
}

void Player::showPreListenIcons(bool on)
{
    for (NTableWidget *table : tables())
        table->showPreListenIcons(on);
}

void Player::showWaitColumn(bool show)
{
    for (NTableWidget *table : tables())
        table->setColumnHidden(NTableWidget::WaitColumn, !show);
}

DropLabel *Player::trashLabel() const
{
    return lTrash;
}

void Player::updateLockState()
{
    pbExit->setEnabled(editEnabled);
}

// ---- Form: icons, glow, style ---------------------------------------------------------

int Player::iconHeight() const
{
    return pbPlay->height() * 3 / 4;
}

namespace {
QIcon scaledIcon(const QString &path, int height)
{
    const QPixmap image(path);
    if (image.isNull())
        return QIcon();
    return QIcon(image.scaledToHeight(std::max(height, 1), Qt::SmoothTransformation));
}
} // namespace

void Player::updateButtonIcons()
{
    const int height = iconHeight();
    playIcon = scaledIcon(QStringLiteral(":/images/player_play_g1.png"), height);
    pauseIcon = scaledIcon(QStringLiteral(":/images/player_pause_g1.png"), height);
    nextIcon = scaledIcon(QStringLiteral(":/images/player_next_g1.png"), height);
    stopIcon = scaledIcon(QStringLiteral(":/images/player_stop_r1_64.png"), height);
    middleIcon = scaledIcon(QStringLiteral(":/images/arrow32r.png"), height);
    showPlayIcon();
    for (QPushButton *button : {pbNext, pbNext2})
        button->setIcon(nextIcon);
    for (QPushButton *button : {pbStop, pbStop2})
        button->setIcon(stopIcon);
    pbMiddle->setIcon(middleIcon);
    for (NTableWidget *table : tables())
        table->updateIconSize(-1);
    visWidget->setFanColor(Qt::red);
    visWidget->setDefaultAlbumImage(QStringLiteral(":/images/corvessa196.png"));
    setDropLineColor(QColor());
}

void Player::showPlayIcon()
{
    const QIcon &icon = isPlaying() ? pauseIcon : playIcon;
    for (QPushButton *button : {pbPlay, pbPlay2})
        button->setIcon(icon);
}

// Up to five pictures: play, pause, next, stop, middle. A picture the value
// does not name keeps the one shown.
void Player::setCtrlImages(const QString &paths)
{
    ctrlImagesValue = paths;
    const QStringList images = paths.split(QLatin1Char(';'));
    const int height = iconHeight();
    QIcon *const icons[] = {&playIcon, &pauseIcon, &nextIcon, &stopIcon, &middleIcon};
    for (int index = 0; index < int(std::size(icons)) && index < images.size(); ++index)
        *icons[index] = scaledIcon(images[index], height);
    showPlayIcon();
    if (images.size() > 2) {
        for (QPushButton *button : {pbNext, pbNext2})
            button->setIcon(nextIcon);
    }
    if (images.size() > 3) {
        for (QPushButton *button : {pbStop, pbStop2})
            button->setIcon(stopIcon);
    }
    if (images.size() > 4)
        pbMiddle->setIcon(middleIcon);
}

void Player::setGlowColor(const QColor &color)
{
    glowColorValue = color;
    const bool glowing = color != QColor(Qt::transparent);
    for (QPushButtonShadow *button : {pbNext2, pbPlay2, pbStop2})
        button->setBlurRadius(5);
    for (QPushButtonShadow *button : {pbNext, pbPlay, pbStop, pbCompressor, pbNext2, pbPlay2, pbStop2, pbCompressor_2}) {
        if (glowing)
            button->setGlowColor(color);
        button->setGlowEnabled(glowing);
    }
}

void Player::setDropLineColor(const QColor &color)
{
    dropLineColorValue = color;
    twQueued->setDropLineColor(color);
}

void Player::updateRowHeights()
{
    const int height = std::max(twQueued->applyRowHeight(-1), 16);
    twPlay->applyRowHeight(height);
    twDone->applyRowHeight(height);
}

void Player::styleSheetLoaded(const QColor &text, const QColor &border, const QColor &lightBackground)
{
    auto hex = [](const QColor &colour) { return QString::asprintf("%.6X", colour.rgb() & 0xFFFFFF); };
    dsbWait->setStyleSheet(QStringLiteral("QDoubleSpinBox{color: #") + hex(text) + QStringLiteral(";border: 1px solid #")
                           + hex(border) + QStringLiteral(";background-color: #") + hex(lightBackground)
                           + QStringLiteral(";}QDoubleSpinBox::up-button{subcontrol-origin: border+1;}"));
    normalTimeStyle = QStringLiteral("color: #") + hex(text) + QLatin1Char(';');
    for (QLabel *label : {lbPlayTime, lbPlayTime2})
        label->setStyleSheet(normalTimeStyle);
    showRemainingColour();
    on_pbUseKeys_clicked(keysEnabled);
}

void Player::hScrolled(int value)
{
    for (NTableWidget *table : {static_cast<NTableWidget *>(twPlay), static_cast<NTableWidget *>(twDone)})
        table->horizontalScrollBar()->setValue(value);
}

void Player::changeEvent(QEvent *event)
{
    QDockWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslateUi(this);
    showContinuous();
    showPlayButton(isPlaying());
    updateCompressorButtons();
}

// ---- Interfaces, full screen, Exit ----------------------------------------------------

void Player::useControlSet(bool mini)
{
    currentPlayButton = mini ? pbPlay2 : pbPlay;
    currentNextButton = mini ? pbNext2 : pbNext;
    currentStopButton = mini ? pbStop2 : pbStop;
    currentCompressorButton = mini ? pbCompressor_2 : pbCompressor;
    currentContButton = mini ? pbCont2 : pbCont;
    currentGainBox = mini ? sBGain2 : sBGain;
}

// The gain goes over quietly: the narrower mini box would otherwise clamp
// a large gain and store the clamped value as the track's.
void Player::setMiniInterface(bool mini)
{
    visWidget->setUpdatesEnabled(false);
    setUpdatesEnabled(false);
    miniInterface = mini;
    visWidget->miniMode = mini;
    QSpinBox *const oldGainBox = currentGainBox;
    const QIcon playButtonIcon = currentPlayButton->icon();
    if (mini) {
        const QSignalBlocker quiet(volumeSlider);
        volumeSlider->setValue(int(volumeSlider->maximum() * currentSlot->volume));
    }
    playControlFrame->setVisible(!mini);
    playcontrolframe2->setVisible(mini);
    useControlSet(mini);
    currentPlayButton->setIcon(playButtonIcon);
    updateCompressorButtons();
    showContinuous();
    {
        // The track's own gain, not the narrower box's clamped view of it.
        const QSignalBlocker quiet(currentGainBox);
        currentGainBox->setValue(oldGainBox->isEnabled() ? currentSlot->gainDb : oldGainBox->value());
    }
    currentGainBox->setEnabled(oldGainBox->isEnabled());
    if (mini) {
        connect(progressBar, &ActiveProgressBar::signal_progressBarClicked, this, &Player::progressBar_Clicked,
                Qt::UniqueConnection);
    } else {
        disconnect(progressBar, &ActiveProgressBar::signal_progressBarClicked, this, &Player::progressBar_Clicked);
    }
    const int panelHeight = mini ? 85 : 140;
    visWidget->setMinimumSize(mini ? 178 : 0, panelHeight);
    visWidget->setMaximumHeight(panelHeight);
    if (mini)
        visWidget->resize(178, panelHeight);
    else
        visWidget->resize(visFrame->width(), panelHeight);
    visFrame->setFixedHeight(mini ? 112 : 140);
    showPause();
    dsbWait->setVisible(mini);
    oldGainBox->setVisible(false);
    currentGainBox->setVisible(compressorOn);
    visWidget->rebuildInstruments();
    setUpdatesEnabled(true);
    visWidget->setUpdatesEnabled(true);
}

void Player::on_pbMini_clicked(bool mini)
{
    setMiniInterface(mini);
}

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

void Player::on_pbFullScr_clicked(bool checked)
{
    QWidget *const window = mainWindow();
    if (checked) {
        windowStateBeforeFullScreen = window->windowState();
        window->setWindowState(windowStateBeforeFullScreen | Qt::WindowFullScreen);
    } else {
        window->setWindowState(windowStateBeforeFullScreen);
    }
    showFullScreenButtons(checked);
    appSettings->setValue(SettingsKeys::fullScreen, checked);
}

void Player::showFullScreenButtons(bool fullScreen)
{
    pbExit->setVisible(fullScreen);
    pbExit->setEnabled(editEnabled);
}

// Only the main window is closed: its close asks the question, and the
// other windows stay while the DJ answers No.
void Player::on_pbExit_clicked()
{
    mainWindow()->close();
}

// A damaged payload gives its complete records, a foreign one none.
void Player::queueTrack(const QByteArray &payload)
{
    const MusicInfoPayload tracks = MusicInfoPayload::fromBytes(payload);
    if (tracks.entries.isEmpty())
        return;
    qsizetype next = 0;
    if (twPlay->isEmpty() && twQueued->isEmpty()) {
        const TrackItem &first = tracks.entries.first().track;
        // The cortina's "Stop here" has nothing to stop in an empty player.
        if (first.trackId == NTableWidget::StopMarkerId && cortinaSource && tracks.source() == cortinaSource)
            return;
        putIntoEmptyLine(first);
        next = 1;
    }
    twQueued->beginUndoGroup();
    for (qsizetype i = next; i < tracks.entries.size(); ++i)
        twQueued->appendTrack(tracks.entries[i].track);
    if (tracks.entries.size() > 1)
        twQueued->addUndoEntry(UndoItem::OutsideDrop, twQueued->rowCount(), int(tracks.entries.size()));
    else
        twQueued->endUndoGroup();
    twQueued->saveQueue();
    if (tracks.entries.last().track.startOffset > 0)
        revealSkipColumn();
    emit twQueued->signal_queueChanged();
}

// Tracks dropped into an empty player: the first waits in the line for Play,
// as with tracks queued there; a stop marker stays in the queue.
void Player::lineUpFirstQueued()
{
    if (!twPlay->isEmpty() || currentSlot->hasSound() || twQueued->isEmpty())
        return;
    TrackItem first;
    twQueued->trackItemAt(0, first);
    if (first.filePath.isEmpty())
        return;
    twQueued->stopPreListenAtRow(0);
    qDeleteAll(twQueued->takeRow(0));
    twQueued->shiftUndoRows();
    twQueued->renumberRows();
    putIntoEmptyLine(first);
    twQueued->saveQueue();
}

void Player::putIntoEmptyLine(const TrackItem &track)
{
    twPlay->appendTrack(track);
    takeLineTrackIntoSlot();
}

// A track that reached the line by a drop. The queue's hand-over, which
// takes a row through putNextTrack, has made the slot the track's already.
void Player::prescanCurrentTrack()
{
    if (!twPlay->isEmpty())
        takeLineTrackIntoSlot();
}

// The track waits in the line, not started; its sound opens at Play. The
// slot forgets the track before it (its lead-in, tail, gains, id and
// waveform are not this one's) and the new one is scanned at once, so Play
// starts it where its own sound begins and a gain edit reaches its own row.
void Player::takeLineTrackIntoSlot()
{
    currentSlot->reset();
    currentSlot->path = twPlay->filePathAt(0);
    currentSlot->isVideo = pathContainsMp4(currentSlot->path);
    currentSlot->id = twPlay->trackIdAt(0);
    publishPlayingFiles();
    scanStarted = false;
    takeLineGain();
    prescanSlot();
}

bool Player::isTrackQueued(int trackId) const
{
    return twPlay->containsId(trackId) || twQueued->containsId(trackId);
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

void Player::updateColorSettings(QColor *background, QColor *alternate, QColor *text)
{
    twQueued->updateColors(background, alternate, text);
    twPlay->updateColors();
    twDone->updateColors();
}

// ---- Opening and starting -----------------------------------------------------------

SoundPtr Player::openSound(const QString &path)
{
    if (!engine)
        return nullptr;
    forgetPreload();
    spareSlot->reset();
    SoundPtr sound = engine->openSound(path, !speedControlEnabled);
    if (sound) {
        sound->setSpeed(speed);
        currentSlot->path = path;
        currentSlot->setLength(sound->length());
        currentSlot->volume = knobValue;
    }
    currentSlot->setSound(sound);
    if (sound) {
        // Where the sound begins is not known yet: the panel's scan finds it.
        if (currentSlot->skipStartMs < 1) {
            scanStarted = true;
            loadIntoPanel();
        } else {
            sound->setPosition(currentSlot->skipStartMs);
        }
    }
    publishPlayingFiles();
    return sound;
}

bool Player::startPlaying(const SoundPtr &after, qint64 pauseMs)
{
    SoundPtr sound;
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
            sound = currentSlot->sound();
            if (!sound)
                sound = openSound(currentSlot->path);
            if (sound)
                break;
        }
        nameUnplayable(currentSlot->path);
        // A vanished drive fails every file: stop before the queue empties.
        if (++failedStarts >= unplayableLimit)
            return false;
        putNextTrack(0);
    }
    failedStarts = 0;
    if (!scanStarted)
        loadIntoPanel();
    scanStarted = false;
    takeLineGain();
    if (compressorOn)
        applyCompressor();
    applyVolume(sound, currentSlot->volume);
    currentSlot->setLength(sound->length());
    currentLengthSeconds = int(currentSlot->length() / 1000);
    if ((calcSkip & 1) && currentSlot->skipStartMs < 0)
        waitForLeadIn();
    // One the engine started already plays on from where it is.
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
    return true;
}

// The compressor carries the track's gain; a sound opened without it (speed
// control on) takes the gain as a factor, so the track keeps its loudness.
// A gain in the play line's cell is the track's gain; 0 leaves the slot's.
void Player::takeLineGain()
{
    takeRowGain(currentSlot, twPlay, 0);
}

void Player::takeRowGain(PlayTrack *slot, const NTableWidget *table, int row)
{
    const QTableWidgetItem *cell = table->item(row, NTableWidget::GainColumn);
    const int dB = cell ? cell->text().toInt() : 0;
    if (dB != 0) {
        slot->gainDb = dB;
        slot->gainFactor = std::pow(10.0f, float(dB) / 20.0f);
    }
}

void Player::loadIntoPanel()
{
    visWidget->loadTrack(currentSlot->path, currentSlot, agcOn);
}

void Player::applyVolume(const SoundPtr &sound, double volume, const PlayTrack *slot) const
{
    const bool compressorCarriesGain = compressorOn && sound->effects();
    const double gainFactor = (slot ? slot : currentSlot)->gainFactor;
    sound->setVolume(float(compressorCarriesGain ? volume : volume * gainFactor));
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
        const bool waitsOnThisTrack = now == STATE_PLAYING && continuous && noBlendRunning && playing
                                      && spareSlot->path == twQueued->filePathAt(0);
        if (waitsOnThisTrack)
            armStart(spareSlot, next, twQueued, playing, qint64(waitTicks()) * 100);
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
// start itself sets them again, unchanged. A sound that plays is left alone.
void Player::armStart(PlayTrack *slot, const SoundPtr &sound, const NTableWidget *table, const SoundPtr &after,
                      qint64 pauseMs)
{
    if (!sound->isPaused())
        return;
    takeRowGain(slot, table, 0);
    if (compressorOn)
        compress(sound, float(slot->gainDb) + baseGain);
    applyVolume(sound, slot->volume, slot);
    sound->setPan(float(balance));
    const qint64 start = startPositionOf(slot, table->startSecondsAt(0));
    if (sound->position() != start)
        sound->setPosition(start);
    sound->startAfter(after, pauseMs);
}

void Player::cancelScheduledStart(const SoundPtr &sound)
{
    if (sound->isStartPending())
        sound->setPaused(true);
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
    playingFiles.setFile(PlayingFiles::MainPlayer, currentSlot->hasSound() ? currentSlot->path : QString());
    playingFiles.setFile(PlayingFiles::PreloadedTrack, spareSlot->hasSound() ? spareSlot->path : QString());
}

// ---- Preloading -----------------------------------------------------------------------

void Player::preloadNext()
{
    const QString next = twQueued->filePathAt(0);
    if (next.isEmpty() || !engine || (spareSlot->hasSound() && spareSlot->path == next))
        return;
    if (preloadThread && preloadThread->isBusy())
        return;
    makePreloadThread();
    spareSlot->reset();
    spareSlot->path = next;
    spareSlot->id = twQueued->trackIdAt(0);
    preloadPath = next;
    if (preloadThread->preload(engine, next, ++preloadRequest, !speedControlEnabled))
        setMarker1(1);
    publishPlayingFiles();
}

// Whatever the preload thread does now is not wanted any more: its scan
// stops early and its result is dropped.
void Player::forgetPreload()
{
    ++preloadRequest;
    if (preloadThread)
        preloadThread->cancel();
}

void Player::makePreloadThread()
{
    if (preloadThread)
        return;
    preloadThread = new PreloadThread(this);
    connect(preloadThread, &PreloadThread::signal_preloaded, this, &Player::preloaded);
}

// The track waits in the line for Play, which then finds where its sound
// begins. The scan runs on the preload thread, as the queue was empty; a
// preload still running there is for a queue that is gone and is ended, but
// waited for only so long.
void Player::prescanSlot()
{
    if (currentSlot->isVideo || currentSlot->path.isEmpty())
        return;
    makePreloadThread();
    forgetPreload();
    if (!preloadThread->wait(QDeadlineTimer(VisWidget::leadInWaitMs)))
        return;
    // The panel's scan, if any, was of a track that left the line.
    visWidget->stopLoad();
    LeadInGate &gate = visWidget->leadInSemaphore;
    const bool taken = gate.take(VisWidget::leadInWaitMs);
    lineScanRequest = ++preloadRequest;
    const quint64 threshold = quint64(std::max(silenceThreshold, 0));
    if (preloadThread->prescan(currentSlot->path, lineScanRequest, &gate, threshold))
        setMarker1(1);
    else if (taken)
        gate.give();
}

void Player::preloaded(quint64 request, const QString &path)
{
    const SoundPtr sound = preloadThread->takeSound(request);
    const WaveScanResult scan = preloadThread->takeScan(request);
    setMarker1(0);
    if (request == lineScanRequest) {
        if (currentSlot->path == path && currentSlot->skipEndMs == -1)
            currentSlot->takeScan(scan, agcOn);
        return;
    }
    if (request != preloadRequest || path != preloadPath || !sound)
        return;
    sound->setSpeed(speed);
    spareSlot->setSound(sound);
    spareSlot->path = path;
    spareSlot->setLength(sound->length());
    spareSlot->volume = knobValue;
    spareSlot->takeScan(scan, agcOn);
    if (!agcOn) {
        spareSlot->gainFactor = 1.0;
        spareSlot->gainDb = 0;
    }
    publishPlayingFiles();
}

void Player::prescanNextTrack()
{
    forgetPreload();
    spareSlot->reset();
    publishPlayingFiles();
    preloadNext();
}

// ---- Hand-over ------------------------------------------------------------------------

bool Player::putNextTrack(int row)
{
    currentSlot->isVideo = false;
    twPlay->stopPreListenAtRow(0);
    const QList<QTableWidgetItem *> old = twPlay->takeRow(0);
    if (!old.isEmpty() && playedTicks > playedThresholdTicks) {
        twDone->addRow(old);
        twDone->scrollToEnd();
    } else {
        qDeleteAll(old);
    }
    twQueued->stopPreListenAtRow(row);
    QList<QTableWidgetItem *> taken = row < twQueued->rowCount() ? twQueued->takeRow(row) : QList<QTableWidgetItem *>();
    twQueued->shiftUndoRows(row);
    if (taken.isEmpty())
        return false;
    // The stored queue never still holds the track that left it.
    twQueued->saveQueue();
    renewKeyboardGrab();
    NTableWidget::resetItemColors(taken);
    twPlay->setLineItems(taken);
    currentGainBox->setEnabled(true);
    const QString path = twPlay->filePathAt(0);
    scanStarted = false;
    if (!path.isEmpty()) {
        if (pathContainsMp4(path)) {
            currentSlot->reset();
            currentSlot->path = path;
            currentSlot->isVideo = true;
        } else if (spareSlot->path == path && spareSlot->hasSound()) {
            std::swap(currentSlot, spareSlot);
        } else {
            currentSlot->reset();
            openSound(path);
        }
        currentSlot->id = twPlay->trackIdAt(0);
        // Known from now on, so that a gain stored before the start (Play,
        // Next) is the track's own, as at a hand-over with a pause.
        takeLineGain();
    }
    publishPlayingFiles();
    return currentSlot->hasSound() || currentSlot->isVideo;
}

void Player::playItemAdded()
{
    setState(STATE_STOPPED);
}

void Player::playItemRemoved()
{
    if (currentSlot->hasSound()) {
        endBlend();
        setState(STATE_EMPTY);
        currentSlot->dropSound();
        publishPlayingFiles();
    }
    showPlayButton(false);
    updateTimeDisplay(false);
    // The line's track is stored with the queue: one taken off is not
    // brought back by a restart.
    twQueued->saveQueue();
}

// The row that played leaves the line; a played one goes to the history and
// counts in the library with the length of what played (the row's length
// cell when the slot knows none).
void Player::takeFinishedLine()
{
    twPlay->setState(STATE_STOPPED);
    const int id = twPlay->trackIdAt(0);
    int seconds = int(currentSlot->length() / 1000);
    if (seconds == 0 && twPlay->item(0, NTableWidget::LengthColumn))
        NTableWidget::readLength(twPlay->item(0, NTableWidget::LengthColumn)->text(), seconds);
    const bool played = playedTicks > playedThresholdTicks;
    playedTicks = 0;
    const QList<QTableWidgetItem *> row = twPlay->takeRow(0);
    if (row.isEmpty() || !played) {
        qDeleteAll(row);
        return;
    }
    twDone->addRow(row);
    emit signal_dbHistoryChanged(id, seconds);
    twDone->scrollToEnd();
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
// which the start skips; it is waited for, but only so long: the evening goes
// on with what is known.
void Player::waitForLeadIn()
{
    LeadInGate &gate = visWidget->leadInSemaphore;
    if (gate.take(VisWidget::leadInWaitMs))
        gate.give();
    const int found = gate.leadInOf(currentSlot->path);
    if (currentSlot->skipStartMs < 0 && found >= 0)
        currentSlot->skipStartMs = found;
}

// After Next and a blend the gain is settled before the start, otherwise
// once the track runs.
void Player::startNextAtOnce(bool gainFirst)
{
    waitForLeadIn();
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

void Player::updateTimeDisplay(bool withTrack)
{
    if (!withTrack || !(currentSlot->hasSound() || currentSlot->isVideo)) {
        // Every tick of a stopped player comes here: a label cleared again
        // would repaint, and the window around it with it.
        for (QLabel *label : {lbPlayTime, lbRemTime, lbPlayTime2, lbRemTime2})
            if (!label->text().isEmpty())
                label->clear();
        progressBar->setValue(0);
        visWidget->setProgress(-1, 0, nullptr);
        visWidget->clock.setBlinking(false);
        return;
    }
    const qint64 remaining = currentSlot->remaining();
    const qint64 position = currentSlot->position();
    const qint64 length = currentSlot->length();
    visWidget->setProgress(length > 0 ? float(double(position) / length) : 0, int(position), currentSlot);
    const bool red = remaining <= 15000;
    visWidget->clock.setBlinking(red);
    if (red != remainingRed) {
        remainingRed = red;
        showRemainingColour();
    }
    for (QLabel *label : {lbRemTime, lbRemTime2})
        label->setText(timeText(remaining));
    for (QLabel *label : {lbPlayTime, lbPlayTime2})
        label->setText(timeText(position));
    if (miniInterface)
        progressBar->setValue(length > 0 ? int(position * 1000 / length) : 0);
}

void Player::showRemainingColour()
{
    for (QLabel *label : {lbRemTime, lbRemTime2})
        label->setStyleSheet(remainingRed ? QStringLiteral("color: red") : normalTimeStyle);
}

// The mini buttons show pictures only.
void Player::showPlayButton(bool playing)
{
    const QIcon &icon = playing ? pauseIcon : playIcon;
    if (currentPlayButton->icon().cacheKey() != icon.cacheKey())
        currentPlayButton->setIcon(icon);
    pbPlay->setText(playing ? tr("Pause") : tr("Play"));
}

void Player::setMarker1(uint flags)
{
    showMarker(lb_marker, flags, {"rgb(0, 0, 255)", "rgb(255, 0, 0)"});
}

void Player::setMarker2(uint flags)
{
    showMarker(lb_marker2, flags, {"rgb(0, 255, 0)", "rgb(255, 255, 0)", "rgb(255, 255, 255)"});
}

// ---- Volume ---------------------------------------------------------------------------

// The knob's travel is heard as loudness: its value is raised to a power,
// so the lower half of the travel is not all but silent.
void Player::dial_valueChanged(float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    knobValue = value;
    for (PlayTrack &slot : playSlots)
        slot.volume = value;
    if (const SoundPtr sound = currentSlot->sound())
        applyVolume(sound, std::min(1.0f, float(std::pow(double(value), 1.0 / 0.67))));
}

void Player::on_volumeSlider_valueChanged(int value)
{
    volumeKnob->setValue(float(value) / float(volumeSlider->maximum()));
}

void Player::on_hsBalance_valueChanged(int value)
{
    balance = value / 200.0;
    if (const SoundPtr sound = currentSlot->sound())
        sound->setPan(float(balance));
}

void Player::on_pbMiddle_clicked()
{
    hsBalance->setValue(0);
    on_hsBalance_valueChanged(0);
}

// ---- Gain and compressor --------------------------------------------------------------

void Player::updateAGCControls()
{
    if (twPlay->isEmpty())
        return;
    currentGainBox->setEnabled(true);
    int cellDb = 0;
    twPlay->gainFactor(&cellDb);
    if (compressorOn)
        setTrackGain(agcOn ? currentSlot->gainDb : 0);
    else
        setTrackGain(cellDb);
}

// Only the automatic gain comes from the scan; any other gain in force is
// not set (and stored) once more.
void Player::waveLoaded()
{
    if (compressorOn && agcOn)
        updateAGCControls();
}

void Player::setTrackGain(int dB)
{
    dB = std::clamp(dB, lowestGainDb, highestGainDb);
    setGainBoxQuietly(dB);
    twPlay->setGainText(dB);
    storeTrackGain(currentSlot->gainDb);
    currentSlot->gainDb = dB;
    compressorGain = float(dB);
    applyCompressor();
}

void Player::sBGainValueChanged(int dB)
{
    currentSlot->rms = 0.0f;
    if (dB == currentSlot->gainDb)
        return;
    currentSlot->gainDb = dB;
    compressorGain = float(dB);
    applyCompressor();
    storeTrackGain(dB);
}

void Player::storeTrackGain(int dB)
{
    if (!storeAgc || currentSlot->id == -1)
        return;
    twQueued->storeReplayGain(currentSlot->id, dB);
    emit signal_gainStored();
}

// The box only shows the gain here; the DJ's changes come through its signal.
void Player::setGainBoxQuietly(int dB)
{
    const QSignalBlocker quiet(currentGainBox);
    currentGainBox->setValue(dB);
}

void Player::applyCompressor()
{
    currentGainBox->setVisible(compressorOn);
    if (!compressorOn)
        return;
    const SoundPtr sound = currentSlot->sound();
    EffectControl *effects = sound ? sound->effects() : nullptr;
    if (!effects)
        return;
    compressorGain = float(currentSlot->gainDb) + baseGain;
    setGainBoxQuietly(currentSlot->gainDb);
    compress(sound, compressorGain);
}

void Player::applyCompressorTo(const SoundPtr &sound) const
{
    if (compressorOn && sound)
        compress(sound, baseGain);
}

void Player::compress(const SoundPtr &sound, float gainDb) const
{
    if (EffectControl *effects = sound->effects())
        effects->enableCompressor(gainDb, compressorAttack, compressorRelease, compressorThreshold, compressorRatio,
                                  compressorPredelay);
}

void Player::on_pbCompressor_clicked(bool on)
{
    compressorOn = on;
    updateCompressorButtons();
    currentGainBox->setVisible(on);
    const SoundPtr sound = currentSlot->sound();
    if (!sound)
        return;
    if (on) {
        applyCompressor();
    } else if (EffectControl *effects = sound->effects()) {
        effects->disableCompressor();
    }
    applyVolume(sound, currentSlot->volume);
}

void Player::on_pbCompressor_2_clicked(bool on)
{
    on_pbCompressor_clicked(on);
}

// Both buttons show the switch; with speed control on no sound has a
// compressor, so they stand off and cannot be pressed.
void Player::updateCompressorButtons()
{
    for (QPushButtonShadow *button : {pbCompressor, pbCompressor_2}) {
        button->setToolTip(compressorOn ? tr("Disable Compressor") : tr("Enable Compressor"));
        button->setEnabled(!speedControlEnabled);
        button->setChecked(compressorOn && !speedControlEnabled);
    }
}

// ---- Speed ----------------------------------------------------------------------------

void Player::enableSpeedCtrl()
{
    hsSpeedCtrl->setVisible(speedControlEnabled);
    updateCompressorButtons();
    speed = 1.0f;
    for (PlayTrack &slot : playSlots)
        if (const SoundPtr sound = slot.sound())
            sound->setSpeed(speed);
}

void Player::speedChanged(int value)
{
    value = std::clamp(value, 0, 100);
    speed = 0.85f + 0.003f * float(value);
    for (PlayTrack &slot : playSlots)
        if (const SoundPtr sound = slot.sound())
            sound->setSpeed(speed);
    QToolTip::showText(QCursor::pos(), QString::asprintf("%+2d%%", (value - 50) * 15 / 50));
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

void Player::showPause()
{
    lbWait->setText(QString::asprintf("%1.1fs", pauseTicks / 10.0));
    const QSignalBlocker quiet(dsbWait);
    dsbWait->setValue(pauseTicks / 10.0);
}

void Player::on_pbBlend_clicked(bool on)
{
    blendNext = on;
}

void Player::resetVisualisation()
{
    clearWaveAndCover();
    setGainBoxQuietly(0);
    applyCompressor();
    currentGainBox->setEnabled(false);
}

void Player::clearWaveAndCover()
{
    visWidget->waveBar.clearWave();
    visWidget->setCoverImage(nullptr, QSize(100, 100));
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
    applyVolume(sound, currentSlot->volume);
    if (sound->position() == 0 && (calcSkip & 1))
        sound->setPosition(std::max<qint64>(qint64(twPlay->startSecondsAt(0)) * 1000, currentSlot->skipStartMs));
    resumeSound(sound);
}

void Player::on_pbStop_clicked()
{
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

void Player::showContinuous()
{
    for (QPushButton *button : {pbCont, pbCont2}) {
        button->setChecked(!continuous);
        button->setText(continuous ? tr("Cont") : tr("Single"));
    }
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

void Player::setSkipForQueueIndex(int trackidx, int skipsecs)
{
    if (trackidx < 0 || trackidx >= twQueued->rowCount() || !twQueued->item(trackidx, NTableWidget::SkipColumn))
        return;
    const int seconds = std::clamp(skipsecs, 0, INT_MAX / 1000);
    twQueued->setStartSecondsAt(trackidx, seconds * 1000);
    if (seconds > 0)
        revealSkipColumn();
}

void Player::revealSkipColumn()
{
    if (!twDone->isColumnHidden(NTableWidget::SkipColumn))
        return;
    setColVisibility(NTableWidget::SkipColumn, true);
    moveHistoryColumn(NTableWidget::SkipColumn, 1);
}

// ---- Columns: the history's header leads ---------------------------------------------

void Player::setColVisibility(int column, bool visible)
{
    if (column == NTableWidget::WaitColumn) {
        separateWaitDuration = visible;
        appSettings->setValue(SettingsKeys::separateWaitDuration, visible);
    }
    for (NTableWidget *table : tables())
        table->setColumnHidden(column, !visible);
    if (!visible)
        return;
    // Room for the column shown: every other shown section gives 10 pixels.
    QHeaderView *header = twDone->horizontalHeader();
    for (int section = 1; section < header->count(); ++section) {
        if (!header->isSectionHidden(section))
            header->resizeSection(section, header->sectionSize(section) - 10);
    }
}

void Player::moveHistoryColumn(int logical, int visual)
{
    QHeaderView *header = twDone->horizontalHeader();
    header->moveSection(header->visualIndex(logical), visual);
}

void Player::onTabHeaderSectionMoved(int, int oldVisual, int newVisual)
{
    for (NTableWidget *table : {static_cast<NTableWidget *>(twPlay), twQueued})
        table->horizontalHeader()->moveSection(oldVisual, newVisual);
}

void Player::onTabHeaderResized(int logical, int, int newSize)
{
    for (NTableWidget *table : {static_cast<NTableWidget *>(twPlay), twQueued})
        table->horizontalHeader()->resizeSection(logical, newSize);
}

// ---- What the outside display asks ----------------------------------------------------

int Player::queueLength() const
{
    return twQueued->rowCount() + (isPlaying() ? 1 : 0);
}

bool Player::filePathAtIndex(QString &path, int index) const
{
    if (index < 0)
        return false;
    if (index == 0)
        return twPlay->getFilePath(path, 0);
    return twQueued->getFilePath(path, index - 1);
}

bool Player::currentTitle(QString &title) const
{
    return twPlay->titleText(title);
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
