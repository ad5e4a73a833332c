#pragma once

#include "audio/audiodevices.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class AudioOptTab;
}

// The "Audio" page of the options dialog: the output device of the player
// and of the pre-listen player (or no pre-listening at all), the pre-listen
// window's button size and whether pre-listening stops after each track.
// Nothing changes in the running program until the dialog applies the page.
class AudioOptTab : public QWidget
{
    Q_OBJECT

public:
    explicit AudioOptTab(QWidget *parent = nullptr);
    ~AudioOptTab() override;

    // Hands the page's choices to the players; only when something changed.
    void apply();
    bool isChanged() const { return changed; }

    // The pre-listen entry that switches pre-listening off, as the pre-listen
    // player keeps and stores it: the source text, so a stored choice still
    // reads as unused after a change of language.
    static QString unusedDevice();
    static QString shownDeviceName(const QString &description);

    // The devices the page offers; tests hand in a list of their own.
    static inline std::function<QList<AudioDevice>()> deviceList = &AudioDevices::list;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_cbIfPlayer_currentIndexChanged(int index);
    void on_cbIfPreListen_currentIndexChanged(int index);
    void on_cbLargeInterface_clicked(bool on);

private:
    void fillDeviceLists();
    void stopAtEndClicked(bool on);
    void applyPreListenDevice();

    std::unique_ptr<Ui::AudioOptTab> ui;
    bool changed = false;
    // The DJ chose in the player's box. Only then does apply move the
    // player's output: moving it stops the music.
    bool playerDeviceChosen = false;
    bool largeInterface = false;
    bool stopAtEnd = false;
};
