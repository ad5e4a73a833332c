/*
 * Plays queued files through a real sound device and waits for the end. The constructor opens the
 * library, stores the pause and the device, and only then makes the player, so that it starts with
 * them. If the library does not open, the player stays null, and queue, playQueueToItsEnd and
 * flashTexts must not be called.
 */
#include "sinkplayer.h"

#include "modalanswer.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "player/dialknob.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"

#include <QFileInfo>
#include <QLabel>
#include <QTest>

SinkPlayer::SinkPlayer(const QString &device, int pauseTicks, Knob knob)
    : library(std::make_unique<TestLibrary>())
{
    if (!library->open())
        return;
    appSettings->setValue(QStringLiteral("Player1/itpause"), pauseTicks);
    appSettings->setValue(QStringLiteral("Player1/deviceinfo"), device);
    player = new Player(nullptr);
    player->init();
    if (knob == Knob::Rising)
        return;
    DialKnob *dial = player->volumeKnob;
    // Animates by hand until the knob stands at its target; the limit of 10000 steps keeps the
    // test from hanging if the two angles never become equal.
    for (int step = 0; step < 10000 && dial->angle() != dial->targetAngle(); ++step)
        dial->animate();
}

SinkPlayer::~SinkPlayer()
{
    // Runs before the members are destroyed, so the player goes while its library is still there.
    delete player;
}

void SinkPlayer::queue(const QString &path) const
{
    TrackItem track;
    track.title = QFileInfo(path).fileName();
    track.filePath = path;
    track.length = QStringLiteral("0");
    player->twQueued->appendTrack(track);
}

bool SinkPlayer::playQueueToItsEnd(int timeoutMs) const
{
    // Without a device the player asks for one: answered, the test fails
    // instead of waiting for ever.
    {
        const ModalAnswer answer(QMessageBox::Cancel);
        player->on_pbPlay_clicked();
    }
    const bool ended = QTest::qWaitFor([this] { return player->playbackState() == STATE_EMPTY && player->twPlay->isEmpty(); },
                                       timeoutMs);
    QTest::qWait(500);
    return ended;
}

QStringList SinkPlayer::flashTexts() const
{
    QStringList texts;
    for (const FlashMessageBox *box : player->findChildren<FlashMessageBox *>())
        texts << box->findChild<QLabel *>(QStringLiteral("label"))->text();
    return texts;
}
