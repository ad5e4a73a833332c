// The player's volume, balance, per-track gain, compressor and speed.

#include "player.h"

#include "dialknob.h"
#include "playtabline.h"

#include "frame/globals.h"
#include "frame/qpushbuttonshadow.h"
#include "audio/effectcontrol.h"

#include <QDoubleSpinBox>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The large gain box's range: a track's gain never leaves it.
constexpr int lowestGainDb = -20;
constexpr int highestGainDb = 30;

// The knob's travel is heard as loudness: its value is raised to a power,
// so the lower half of the travel is not all but silent.
float loudnessOfKnob(double knob)
{
    return std::min(1.0f, float(std::pow(knob, 1.0 / 0.67)));
}

} // namespace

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

// One law for every volume the player sets, at a start, an arming, a resume,
// a compressor switch and a knob change alike: a knob position is one
// loudness, whichever of them set it last.
float Player::volumeFor(const PlayTrack *slot) const
{
    const float loudness = loudnessOfKnob(slot->volume);
    const SoundPtr sound = slot->sound();
    const bool compressorCarriesGain = compressorOn && sound && sound->effects();
    return compressorCarriesGain ? loudness : float(loudness * slot->gainFactor);
}

void Player::applyVolume(const PlayTrack *slot) const
{
    if (const SoundPtr sound = slot->sound())
        sound->setVolume(volumeFor(slot));
}

void Player::dial_valueChanged(float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    knobValue = value;
    for (PlayTrack &slot : playSlots)
        slot.volume = value;
    applyVolume(currentSlot);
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
    applyVolume(currentSlot);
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
