#pragma once

#include <QByteArray>
#include <QWidget>

class Player;

// The pre-listen player: auditions one track on a second output device while
// the evening plays on the main one. One object serves every list.
class microplayer : public QWidget
{
    Q_OBJECT

public:
    explicit microplayer(QWidget *parent);

    // Tracks queued from here go to the player panel.
    void connectToPlayer(Player *player);
    void loadSettings();
    void saveSettings();
    void releaseKeyboardFocus();

signals:
    void signal_queueTrack(const QByteArray &payload);
    void signal_keyPressed(int key);
};
