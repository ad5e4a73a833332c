/*
 * Three copies of the values meet here: the stored settings, the page's controls, and the fields
 * holding what was last loaded or applied. load() fills the fields from the settings and the
 * controls from the fields. apply() compares controls with fields and, on a difference, writes the
 * settings, refreshes the fields and copies them to the player. That order matters, because
 * handToPlayer() reads the fields and not the controls.
 */
#include "compressordlg.h"
#include "ui_compressordlg.h"

#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "player/player.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace {


// A value that is not a finite number (text, "nan", more than a float
// holds) counts as missing.
float storedFloat(const QString &key, float defaultValue)
{
    bool isNumber = false;
    const double value = appSettings->value(key, defaultValue).toDouble(&isNumber);
    // Finiteness is tested after narrowing: 1e39 is a finite double but infinite as a float, and
    // so yields the default.
    return isNumber && std::isfinite(float(value)) ? float(value) : defaultValue;
}

// Held within the box's range, then cut toward zero: -10.7 shows as -10.
void showHeld(QSpinBox *box, float value)
{
    // Clamped as a double first, because converting a float beyond the range of int is undefined.
    box->setValue(int(std::clamp(double(value), double(box->minimum()), double(box->maximum()))));
}

// The attack as its box shows it, to one decimal: 0.1 is no float, and a
// stored 0.1 must not count as a change on every apply.
bool differsShown(double shown, float stored)
{
    // Both sides are compared in tenths: a box at 10.0 and a stored 10.04 both round to 100.
    return std::round(shown * 10) != std::round(double(stored) * 10);
}

} // namespace

Compressordlg::Compressordlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Compressordlg>())
{
    ui->setupUi(this);
    load();
}

// Defined here, where Ui::Compressordlg is a complete type; unique_ptr cannot delete it from the
// header alone.
Compressordlg::~Compressordlg() = default;

void Compressordlg::load()
{
    gain = storedFloat(CompressorKeys::gain, 0);
    attack = storedFloat(CompressorKeys::attack, 10);
    release = storedFloat(CompressorKeys::release, 200);
    threshold = storedFloat(CompressorKeys::threshold, -20);
    ratio = storedFloat(CompressorKeys::ratio, 3);
    predelay = storedFloat(CompressorKeys::predelay, 4);
    agc = appSettings->value(CompressorKeys::agc, false).toBool();
    storeAgc = appSettings->value(CompressorKeys::storeAgc, false).toBool();

    ui->sbAttack->setValue(attack);
    showHeld(ui->sbGain, gain);
    showHeld(ui->sbRelease, release);
    showHeld(ui->sbThreshold, threshold);
    showHeld(ui->sbRatio, ratio);
    showHeld(ui->sbPredelay, predelay);
    ui->cbAGC->setChecked(agc);
    ui->cbStoreAGC->setChecked(storeAgc);

    speedControlEnabled = appSettings->value(SettingsKeys::speedControl, false).toBool();
    (speedControlEnabled ? ui->rbSpeed : ui->rbCompressor)->setChecked(true);
    ui->groupBox->setEnabled(!speedControlEnabled);
    changed = false;
}

bool Compressordlg::differsFromStored() const
{
    // The fields keep the stored value uncut, so a stored gain of -10.7, shown as -10, counts as a
    // difference and the next apply() writes -10.
    return float(ui->sbGain->value()) != gain
        || differsShown(ui->sbAttack->value(), attack)
        || float(ui->sbRelease->value()) != release
        || float(ui->sbThreshold->value()) != threshold
        || float(ui->sbRatio->value()) != ratio
        || float(ui->sbPredelay->value()) != predelay
        || ui->cbAGC->isChecked() != agc
        || ui->cbStoreAGC->isChecked() != storeAgc
        || ui->rbSpeed->isChecked() != speedControlEnabled;
}

void Compressordlg::apply()
{
    changed = differsFromStored();
    if (!changed)
        return;
    storeSettings();
    speedControlEnabled = ui->rbSpeed->isChecked();
    appSettings->setValue(SettingsKeys::speedControl, speedControlEnabled);
    mainWindow->player->enableSpeedCtrl();
    // From here the fields match the controls, so a second apply() finds no difference.
    // applyCompressor() takes no arguments, so the player's values must be in place before it is
    // called.
    takeControls();
    handToPlayer();
    mainWindow->player->applyCompressor();
    changed = false;
}

void Compressordlg::storeSettings() const
{
    // Reads the controls: the fields still hold the old values when apply() calls this.
    appSettings->setValue(CompressorKeys::gain, ui->sbGain->value());
    appSettings->setValue(CompressorKeys::attack, ui->sbAttack->value());
    appSettings->setValue(CompressorKeys::release, ui->sbRelease->value());
    appSettings->setValue(CompressorKeys::threshold, ui->sbThreshold->value());
    appSettings->setValue(CompressorKeys::ratio, ui->sbRatio->value());
    appSettings->setValue(CompressorKeys::predelay, ui->sbPredelay->value());
    appSettings->setValue(CompressorKeys::agc, ui->cbAGC->isChecked());
    appSettings->setValue(CompressorKeys::storeAgc, ui->cbStoreAGC->isChecked());
}

void Compressordlg::takeControls()
{
    gain = float(ui->sbGain->value());
    attack = float(ui->sbAttack->value());
    release = float(ui->sbRelease->value());
    threshold = float(ui->sbThreshold->value());
    ratio = float(ui->sbRatio->value());
    predelay = float(ui->sbPredelay->value());
    agc = ui->cbAGC->isChecked();
    storeAgc = ui->cbStoreAGC->isChecked();
}

void Compressordlg::handToPlayer() const
{
    Player *player = mainWindow->player;
    player->compressorGain = gain;
    // The gain is the one value handed over twice; both fields of the player start from it.
    player->baseGain = gain;
    player->compressorAttack = attack;
    player->compressorRelease = release;
    player->compressorThreshold = threshold;
    player->compressorRatio = ratio;
    player->compressorPredelay = predelay;
    player->agcOn = agc;
    player->storeAgc = storeAgc;
}

void Compressordlg::rbClicked()
{
    // Only switches the compressor's group on or off; the choice is stored and reaches the player
    // in apply().
    ui->groupBox->setEnabled(!ui->rbSpeed->isChecked());
}

void Compressordlg::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
