#include "audioopttab.h"
#include "ui_audioopttab.h"

#include "app/corvessa.h"
#include "audio/audiodevices.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "player/microplayer.h"
#include "player/player.h"

#include <QEvent>

namespace {

constexpr int unusedIndex = 0;

} // namespace

AudioOptTab::AudioOptTab(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::AudioOptTab>())
{
    ui->setupUi(this);
    connect(ui->cb_stopPl, &QCheckBox::clicked, this, &AudioOptTab::stopAtEndClicked);
    fillDeviceLists();
    largeInterface = appSettings->value(SettingsKeys::preListenLarge, false).toBool();
    stopAtEnd = appSettings->value(SettingsKeys::preListenStopAtEnd, false).toBool();
    ui->cbLargeInterface->setChecked(largeInterface);
    ui->cb_stopPl->setChecked(stopAtEnd);
    // Filling moved the boxes, which is no change. A player without output
    // takes the device shown, though: that stops nothing, and OK is what the
    // DJ presses after being told the audio interface is not set up.
    playerDeviceChosen = !mainWindow->player->hasEngine();
    changed = playerDeviceChosen;
}

AudioOptTab::~AudioOptTab() = default;

QString AudioOptTab::unusedDevice()
{
    return QStringLiteral("Unused");
}

// The default device is stored under its English name, whatever the
// language the DJ reads.
QString AudioOptTab::shownDeviceName(const QString &description)
{
    return description == AudioDevices::defaultDescription() ? tr("default device") : description;
}

// A device listed twice under one description: the later entry is chosen,
// and the players open the first device of that description.
void AudioOptTab::fillDeviceLists()
{
    ui->cbIfPreListen->addItem(tr("Unused"));
    const QString playerDevice = mainWindow->player->deviceDescription;
    const QString preListenDevice = mainWindow->preListenPlayer->deviceDescription();
    int playerIndex = 0;
    int preListenIndex = unusedIndex;
    const QList<AudioDevice> devices = deviceList();
    for (int index = 0; index < devices.size(); ++index) {
        const QString &description = devices.at(index).description;
        ui->cbIfPlayer->addItem(shownDeviceName(description), description);
        ui->cbIfPreListen->addItem(shownDeviceName(description), description);
        if (description == playerDevice)
            playerIndex = index;
        if (description == preListenDevice)
            preListenIndex = index + 1;
    }
    ui->cbIfPlayer->setCurrentIndex(playerIndex);
    ui->cbIfPreListen->setCurrentIndex(preListenIndex);
}

void AudioOptTab::on_cbIfPlayer_currentIndexChanged(int)
{
    changed = true;
    playerDeviceChosen = true;
}

void AudioOptTab::on_cbIfPreListen_currentIndexChanged(int)
{
    changed = true;
}

void AudioOptTab::on_cbLargeInterface_clicked(bool on)
{
    if (on != largeInterface)
        changed = true;
}

void AudioOptTab::stopAtEndClicked(bool on)
{
    if (on != stopAtEnd)
        changed = true;
}

void AudioOptTab::apply()
{
    if (!changed)
        return;
    const QString playerDevice = ui->cbIfPlayer->currentData().toString();
    if (playerDeviceChosen && !playerDevice.isEmpty())
        mainWindow->player->setAudioDevice(playerDevice);
    playerDeviceChosen = false;
    applyPreListenDevice();

    largeInterface = ui->cbLargeInterface->isChecked();
    appSettings->setValue(SettingsKeys::preListenLarge, largeInterface);
    mainWindow->preListenPlayer->setButtonSize(largeInterface ? preListenLargeButtonSize : preListenButtonSize);

    stopAtEnd = ui->cb_stopPl->isChecked();
    preListenStopAtEnd = stopAtEnd;
    appSettings->setValue(SettingsKeys::preListenStopAtEnd, stopAtEnd);
    changed = false;
}

// "Unused" names no device: the pre-listen player then stops, closes its
// output and keeps the choice.
void AudioOptTab::applyPreListenDevice()
{
    const bool unused = ui->cbIfPreListen->currentIndex() == unusedIndex;
    preListenEnabled = !unused;
    mainWindow->preListenPlayer->setAudioDevice(unused ? unusedDevice() : ui->cbIfPreListen->currentData().toString());
    mainWindow->showPreListenColumnForAll(preListenEnabled);
}

void AudioOptTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    ui->retranslateUi(this);
    ui->cbIfPreListen->setItemText(unusedIndex, tr("Unused"));
}
