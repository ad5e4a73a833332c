// How the player looks: icons, colours, the small interface, full screen, the clocks and lamps.

#include "player.h"

#include "activeprogressbar.h"
#include "viswidget.h"
#include "historytable.h"
#include "playtabline.h"

#include "frame/droplabelshadow.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/qpushbuttonshadow.h"
#include "frame/settingskeys.h"

#include <QEvent>
#include <QDoubleSpinBox>
#include <QScrollBar>

#include <algorithm>

namespace {

// "m:ss:hh" of milliseconds.
QString timeText(qint64 ms)
{
    // 83456 ms gives "1:23:45"; minutes run on past 59, so 3725000 ms gives "62:05:00".
    const qint64 seconds = ms / 1000;
    return QString::asprintf("%d:%.2d:%.2d", int(seconds / 60), int(seconds % 60), int(ms % 1000 / 10));
}

// The colour of the lowest bit set in the flags, or the dark background.
void showMarker(QLabel *label, uint flags, std::initializer_list<const char *> colours)
{
    QString colour = QStringLiteral("rgb(0,0,0)");
    uint bit = 1;
    for (const char *bitColour : colours) {
        // With flags 6 and three colours, bit 1 is clear and bit 2 is set, so the second colour
        // wins and the third is not reached. A bit beyond the list leaves the background.
        if (flags & bit) {
            colour = QLatin1String(bitColour);
            break;
        }
        bit <<= 1;
    }
    label->setStyleSheet(QStringLiteral("background-color: ") + colour);
}
QIcon scaledIcon(const QString &path, int height)
{
    const QPixmap image(path);
    if (image.isNull())
        return QIcon();
    // scaledToHeight gives a null pixmap for a height of 0, which iconHeight returns for a button
    // 1 pixel high.
    return QIcon(image.scaledToHeight(std::max(height, 1), Qt::SmoothTransformation));
}

} // namespace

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

int Player::iconHeight() const
{
    // Multiplied first, since 3 / 4 alone is 0 in integers: a 40 pixel button gives 30. The mini
    // buttons get pictures of this size too.
    return pbPlay->height() * 3 / 4;
}

// Puts the built-in pictures over those from setCtrlImages but leaves ctrlImagesValue alone, so
// custom pictures have to be set again afterwards. The drop line colour is reset as well.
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
    // Both bounds matter: "a;b" changes play and pause only, and a sixth entry is ignored. An
    // entry that cannot be loaded still counts and leaves its button without a picture.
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
    // Only Qt::transparent itself switches the glow off; another colour with zero alpha compares
    // unequal and counts as glowing.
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
    // The queue sets the measure: the height it returns goes to the play line and the history,
    // raised to 16 if smaller, so 12 becomes 16 there.
    const int height = std::max(twQueued->applyRowHeight(-1), 16);
    twPlay->applyRowHeight(height);
    twDone->applyRowHeight(height);
}

void Player::styleSheetLoaded(const QColor &text, const QColor &border, const QColor &lightBackground)
{
    // rgb() carries the alpha in its top byte; without the mask, opaque red would print as
    // FFFF0000 instead of FF0000.
    auto hex = [](const QColor &colour) { return QString::asprintf("%.6X", colour.rgb() & 0xFFFFFF); };
    dsbWait->setStyleSheet(QStringLiteral("QDoubleSpinBox{color: #") + hex(text) + QStringLiteral(";border: 1px solid #")
                           + hex(border) + QStringLiteral(";background-color: #") + hex(lightBackground)
                           + QStringLiteral(";}QDoubleSpinBox::up-button{subcontrol-origin: border+1;}"));
    // Must be set before showRemainingColour and on_pbUseKeys_clicked, which both read it. The
    // latter also takes the keyboard again when the keys are on.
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
    // The texts that depend on the player's state are written after retranslateUi, so that the
    // form's own texts do not replace them.
    retranslateUi(this);
    showContinuous();
    showPlayButton(isPlaying());
    updateCompressorButtons();
}

// Only moves the pointers; values and icons stay behind, so setMiniInterface reads the old gain
// box and icon before this call and carries them over.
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
    // Painting stays off until the last lines, so the half-changed layout is not seen. A return
    // added in between would leave the player unpainted.
    visWidget->setUpdatesEnabled(false);
    setUpdatesEnabled(false);
    miniInterface = mini;
    visWidget->miniMode = mini;
    QSpinBox *const oldGainBox = currentGainBox;
    const QIcon playButtonIcon = currentPlayButton->icon();
    if (mini) {
        // Shows the stored volume without setting it: the int cast drops the fraction, and a
        // signal would pass the cut value on.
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
        // An enabled box belongs to a track, so the stored gain is used: if the mini box ended at
        // 20, a gain of 25 would show as 20 there and as 25 again in the large one. A disabled box
        // has its number carried over.
        currentGainBox->setValue(oldGainBox->isEnabled() ? currentSlot->gainDb : oldGainBox->value());
    }
    currentGainBox->setEnabled(oldGainBox->isEnabled());
    if (mini) {
        // Unique, because calling twice with mini on would otherwise connect twice and handle each
        // click twice.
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
    // Hide first, then show: when the mode has not changed, both names mean the same box, and the
    // other order would leave it hidden.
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

void Player::on_pbFullScr_clicked(bool checked)
{
    QWidget *const window = mainWindow();
    if (checked) {
        // Kept so that a maximized window is maximized again on return; the full screen flag is
        // added to the state, not put in its place.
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
    // The style sheet is set only when the 15 s mark is crossed, not at each tick, as setting one
    // makes Qt style the label again.
    if (red != remainingRed) {
        remainingRed = red;
        showRemainingColour();
    }
    for (QLabel *label : {lbRemTime, lbRemTime2})
        label->setText(timeText(remaining));
    for (QLabel *label : {lbPlayTime, lbPlayTime2})
        label->setText(timeText(position));
    // Thousandths: 45000 of 180000 ms gives 250. The product is 64 bits wide; in 32 bits it would
    // overflow after about 35 minutes.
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
    // Copies of an icon share the cache key, so an unchanged picture is not set again. Only the
    // current button gets it; setMiniInterface copies the icon to the other one when switching.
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

void Player::showPause()
{
    // pauseTicks counts tenths of a second: 25 shows as "2.5s". The box is filled quietly, so
    // showing a value does not pass for an entry.
    lbWait->setText(QString::asprintf("%1.1fs", pauseTicks / 10.0));
    const QSignalBlocker quiet(dsbWait);
    dsbWait->setValue(pauseTicks / 10.0);
}

void Player::resetVisualisation()
{
    clearWaveAndCover();
    setGainBoxQuietly(0);
    applyCompressor();
    // setMiniInterface takes an enabled box as showing a track's gain, so the box must be off for
    // the 0 to carry over.
    currentGainBox->setEnabled(false);
}

void Player::clearWaveAndCover()
{
    visWidget->waveBar.clearWave();
    visWidget->setCoverImage(nullptr, QSize(100, 100));
}

void Player::showContinuous()
{
    for (QPushButton *button : {pbCont, pbCont2}) {
        // Checked stands for single play, the opposite of continuous.
        button->setChecked(!continuous);
        button->setText(continuous ? tr("Cont") : tr("Single"));
    }
}
