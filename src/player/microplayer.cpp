#include "microplayer.h"

#include "ntablewidget.h"
#include "player.h"

microplayer::microplayer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("microplayer"));
}

void microplayer::connectToPlayer(Player *player)
{
    connect(this, &microplayer::signal_queueTrack, player, &Player::queueTrack);
    connect(this, &microplayer::signal_keyPressed, player->twQueued, &NTableWidget::extkeyPressed);
}

void microplayer::loadSettings()
{
}

void microplayer::saveSettings()
{
}

void microplayer::releaseKeyboardFocus()
{
    if (keyboardGrabber() == this)
        releaseKeyboard();
}
