// The player's stored settings: read at start, written at the end, and the history table's columns.

#include "player.h"

#include "dialknob.h"
#include "historytable.h"
#include "playtabline.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/qpushbuttonshadow.h"
#include "frame/settingskeys.h"
#include "frame/storedcolour.h"
#include "audio/audiodevices.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QSplitter>

#include <algorithm>

namespace {

// These strings are the only link to what earlier runs stored, so their spelling counts,
// "continous" included: under a changed key the old value is no longer found and the default
// passed at the read applies.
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

} // namespace

// The order matters twice: restoreLayout comes before the history header is asked for the wait
// column's place, and restoreVolume fills deviceDescription before setAudioDevice uses it.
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
    // Done apart from restoreLayout, which aligns the tables only when a stored header state was
    // accepted: the wait column of the play line and the queue follows the history in either case.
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

// Carries the history's column places, hidden flags and widths over to the play line and the
// queue.
void Player::alignTablesToHistory()
{
    const QHeaderView *history = twDone->horizontalHeader();
    for (int column = 0; column < history->count(); ++column) {
        for (NTableWidget *table : {static_cast<NTableWidget *>(twPlay), twQueued}) {
            QHeaderView *header = table->horizontalHeader();
            // moveSection takes visual positions for both arguments. The column's present place is
            // looked up anew for each move, because the moves before it may have shifted it.
            header->moveSection(header->visualIndex(column), history->visualIndex(column));
            header->setSectionHidden(column, history->isSectionHidden(column));
        }
        // Stands outside the inner loop because one call sets the width in both tables; the old
        // size, given as 0, is ignored there.
        onTabHeaderResized(column, 0, history->sectionSize(column));
    }
}

// The knob turns from where it stands to the stored volume and reports every
// value on the way: a track started meanwhile starts at the value the knob
// shows, never above it.
void Player::restoreVolume()
{
    // A stored value outside the range is pulled to its nearest end, so 1.7 becomes 1.0; with
    // nothing stored the volume is full.
    const float stored = float(std::clamp(appSettings->value(volumeKey, 1.0).toDouble(), 0.0, 1.0));
    balance = std::clamp(appSettings->value(balanceKey, 0.0).toDouble(), -0.5, 0.5);
    pauseTicks = std::clamp(appSettings->value(pauseKey, 25).toInt(), 0, longestPauseTicks);
    deviceDescription = appSettings->value(deviceKey, AudioDevices::defaultDescription()).toString();
    for (PlayTrack &slot : playSlots)
        slot.volume = stored;
    showPause();
    volumeKnob->setValue(stored);
    {
        // The slider holds whole steps. Unblocked, it would hand its rounded value back to the
        // knob: with a maximum of 100, a stored 0.567 gives step 56 and the knob would go to 0.56.
        const QSignalBlocker quiet(volumeSlider);
        volumeSlider->setValue(int(volumeSlider->maximum() * stored));
    }
    // Balance runs from -0.5 to 0.5 and the slider shows it times 200. Blocking keeps the exact
    // value: 0.123 shows as 24, which the slider's handler would turn into 0.12.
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
    // No track's gain is included yet; applyCompressor later replaces this with the sum, so a base
    // gain of 3 and a track gain of -5 give -2.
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
    // setChecked does not emit clicked, so showing the mode does not act as a press of the button.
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
    // dial_valueChanged gives all slots the same volume, so the current slot can speak for the
    // knob.
    appSettings->setValue(volumeKey, double(currentSlot->volume));
    appSettings->setValue(balanceKey, balance);
    appSettings->setValue(pauseKey, pauseTicks);
    appSettings->setValue(deviceKey, deviceDescription);
    // Only the compressor's switch is written here, not its gain, times, threshold and ratio,
    // which restoreCompressor also reads.
    appSettings->setValue(compressorKey, compressorOn);
    appSettings->setValue(miniKey, miniInterface);
    appSettings->setValue(continuousKey, continuous);
    appSettings->setValue(blendKey, blendNext);
    twQueued->saveQueue();
}

// Only the queue is handed the three colours; the play line and the history are updated after it,
// without arguments.
void Player::updateColorSettings(QColor *background, QColor *alternate, QColor *text)
{
    twQueued->updateColors(background, alternate, text);
    twPlay->updateColors();
    twDone->updateColors();
}

// Shows or hides the column in all the tables. The wait column's state is also a setting, kept in
// separateWaitDuration and stored at once instead of waiting for writeSettings.
void Player::setColVisibility(int column, bool visible)
{
    if (column == NTableWidget::WaitColumn) {
        separateWaitDuration = visible;
        appSettings->setValue(SettingsKeys::separateWaitDuration, visible);
    }
    for (NTableWidget *table : tables())
        table->setColumnHidden(column, !visible);
    // Hiding a column leaves the section widths as they are.
    if (!visible)
        return;
    // Room for the column shown: every other shown section gives 10 pixels.
    QHeaderView *header = twDone->horizontalHeader();
    // Counts logical sections from 1, so section 0 keeps its width. A call for a column already
    // shown would narrow the sections again; revealSkipColumn checks for that before it calls.
    for (int section = 1; section < header->count(); ++section) {
        if (!header->isSectionHidden(section))
            header->resizeSection(section, header->sectionSize(section) - 10);
    }
}

// Callers name the column by its logical index, which stays the same when columns are dragged; it
// is turned into the present visual place because moveSection expects that.
void Player::moveHistoryColumn(int logical, int visual)
{
    QHeaderView *header = twDone->horizontalHeader();
    header->moveSection(header->visualIndex(logical), visual);
}

// Repeats a move by visual positions alone and ignores the logical index. It moves the same column
// only while the play line and the queue stand in the order the history had before the move.
void Player::onTabHeaderSectionMoved(int, int oldVisual, int newVisual)
{
    for (NTableWidget *table : {static_cast<NTableWidget *>(twPlay), twQueued})
        table->horizontalHeader()->moveSection(oldVisual, newVisual);
}

// Works by logical index, so the width reaches the right column whatever the visual order of the
// tables.
void Player::onTabHeaderResized(int logical, int, int newSize)
{
    for (NTableWidget *table : {static_cast<NTableWidget *>(twPlay), twQueued})
        table->horizontalHeader()->resizeSection(logical, newSize);
}
