#include "tongeneratordlg.h"
#include "ui_tongeneratordlg.h"

#include "app/corvessa.h"
#include "frame/globals.h"
#include "player/player.h"
#include "player/tongenerator.h"

#include <QMessageBox>
#include <QTimer>

namespace {

// For tones bit 1 lets the right channel sound and bit 2 the left; for
// noise the other way round.
constexpr int firstBit = 1;
constexpr int secondBit = 2;

Player *mainPlayer()
{
    return mainWindow ? mainWindow->player : nullptr;
}

} // namespace

TonGeneratorDlg::TonGeneratorDlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TonGeneratorDlg>())
{
    ui->setupUi(this);
}

// The timer is a child and goes with the page; the generator's sound stops
// as it is deleted.
TonGeneratorDlg::~TonGeneratorDlg() = default;

bool TonGeneratorDlg::isSounding() const
{
    return generator && generator->isPlaying();
}

void TonGeneratorDlg::on_pbOn_clicked(bool on)
{
    generator.reset();
    if (on)
        startSignal();
    else
        ui->pbOn->setText(tr("On"));
}

// Without an output there is nothing to build: the button goes back to
// "On" before the warning, so the alternating timer, which keeps running
// while the box waits, finds the sound off and builds nothing either.
void TonGeneratorDlg::startSignal()
{
    Player *player = mainPlayer();
    if (!player || !player->soundEngine()) {
        switchOff();
        QMessageBox::warning(mainWindow, tr("Tone Generator"),
                             tr("The audio interface is not set up correctly\nPlease check your configuration"));
        return;
    }
    toneLevel = checkedLevel();
    if (ui->cbNoise->isChecked()) {
        generator = std::make_unique<TonGenerator>();
        generator->makeNoise(levelFor(firstBit), levelFor(secondBit));
        generator->start(player);
    } else {
        leftFrequency = frequencyOf(ui->cbLeftFreq->currentText());
        rightFrequency = frequencyOf(ui->cbRightFreq->currentText());
        generator = std::make_unique<TonGenerator>(player, rightFrequency, leftFrequency, levelFor(firstBit),
                                                   levelFor(secondBit));
    }
    ui->pbOn->setText(tr("Off"));
}

void TonGeneratorDlg::switchOff()
{
    ui->pbOn->setChecked(false);
    ui->pbOn->setText(tr("On"));
}

float TonGeneratorDlg::checkedLevel() const
{
    if (ui->rbLevel_0->isChecked())
        return 1.0f;
    if (ui->rbLevel_m6->isChecked())
        return 0.5f;
    if (ui->rbLevel_m10->isChecked())
        return 0.31f;
    return 0.1f;
}

int TonGeneratorDlg::frequencyOf(const QString &text) const
{
    return text == tr("Off") ? 0 : text.toInt();
}

float TonGeneratorDlg::levelFor(int channelBit) const
{
    return channelMask & channelBit ? toneLevel : 0.0f;
}

void TonGeneratorDlg::rebuild()
{
    on_pbOn_clicked(ui->pbOn->isChecked());
}

void TonGeneratorDlg::on_rbLevel_0_clicked(bool)
{
    rebuild();
}

void TonGeneratorDlg::on_rbLevel_m6_clicked(bool)
{
    rebuild();
}

void TonGeneratorDlg::on_rbLevel_m10_clicked(bool)
{
    rebuild();
}

void TonGeneratorDlg::on_rbLevel_m20_clicked(bool)
{
    rebuild();
}

void TonGeneratorDlg::on_cbRightFreq_currentTextChanged(const QString &)
{
    rebuild();
}

void TonGeneratorDlg::on_cbLeftFreq_currentTextChanged(const QString &)
{
    rebuild();
}

void TonGeneratorDlg::on_cbAlternating_clicked(bool on)
{
    delete alternateTimer;
    alternateTimer = nullptr;
    channelMask = firstBit | secondBit;
    if (on) {
        alternateTimer = new QTimer(this);
        connect(alternateTimer, &QTimer::timeout, this, &TonGeneratorDlg::timerTo);
        alternateTimer->start(1000);
        channelMask = firstBit;
    }
    rebuild();
}

void TonGeneratorDlg::on_cbNoise_clicked(bool)
{
    rebuild();
}

void TonGeneratorDlg::timerTo()
{
    channelMask = ~channelMask;
    rebuild();
}
