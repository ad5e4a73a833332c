#include "player.h"

#include "app/globals.h"
#include "app/qnsettings.h"

namespace {
const QString separateWaitKey = QStringLiteral("main/separateWaitDuration");
}

Player::Player(QWidget *parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("Player1"));
    setWindowTitle(tr("Player"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto *content = new QWidget(this);
    content->setMinimumSize(400, 500);
    setWidget(content);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void Player::init()
{
    restoreSettings();
}

void Player::restoreSettings()
{
    separateWaitDuration = appSettings->value(separateWaitKey, false).toBool();
}

void Player::saveSettings()
{
    appSettings->setValue(separateWaitKey, separateWaitDuration);
}

void Player::queueFile(const QString &path)
{
    Q_UNUSED(path);
}

void Player::recordPlayInDatabase(int trackId, int seconds)
{
    Q_UNUSED(trackId);
    Q_UNUSED(seconds);
}

void Player::setLockingEnabled(bool on)
{
    Q_UNUSED(on);
}

void Player::setTablesFont(const QFont &font)
{
    setFont(font);
}

void Player::showPreListenIcons(bool on)
{
    Q_UNUSED(on);
}

void Player::connectTrashTarget(QWidget *view)
{
    Q_UNUSED(view);
}

void Player::queueTrack(const QByteArray &payload)
{
    Q_UNUSED(payload);
}

void Player::enableSpeedCtrl()
{
}
