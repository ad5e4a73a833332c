#pragma once

#include <QWidget>

#include <memory>

class QTimer;
class TonGenerator;

namespace Ui {
class TonGeneratorDlg;
}

// The "Tone Generator" page of the options dialog: test tones or noise on
// the player's output, so the DJ can check the loudspeakers channel by
// channel. Every change while the sound is on builds the signal anew. The
// page stores nothing; the sound ends with the page (the dialog's close).
class TonGeneratorDlg : public QWidget
{
    Q_OBJECT

public:
    explicit TonGeneratorDlg(QWidget *parent = nullptr);
    ~TonGeneratorDlg() override;

    bool isSounding() const;
    int channels() const { return channelMask; }

public slots:
    void on_pbOn_clicked(bool on);
    void on_rbLevel_0_clicked(bool);
    void on_rbLevel_m6_clicked(bool);
    void on_rbLevel_m10_clicked(bool);
    void on_rbLevel_m20_clicked(bool);
    void on_cbRightFreq_currentTextChanged(const QString &);
    void on_cbLeftFreq_currentTextChanged(const QString &);
    void on_cbAlternating_clicked(bool on);
    void on_cbNoise_clicked(bool);
    // The channels take turns.
    void timerTo();

private:
    void rebuild();
    void startSignal();
    void switchOff();
    float checkedLevel() const;
    int frequencyOf(const QString &text) const;
    // The level a channel gets: its bit of the channel mask decides.
    float levelFor(int channelBit) const;

    std::unique_ptr<Ui::TonGeneratorDlg> ui;
    std::unique_ptr<TonGenerator> generator;
    QTimer *alternateTimer = nullptr;
    int leftFrequency = 300;
    int rightFrequency = 300;
    float toneLevel = 0.1f;
    int channelMask = 3;
};
