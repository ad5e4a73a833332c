/*
 * Replaces the player's engine factory, which is shared by all players, for the lifetime of one
 * object. Settings a test needs are stored between construction and make; queue and stepTo need
 * the player that make returns.
 */
#include "steppedplayer.h"

#include "steppedengines.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "frame/trackitem.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtrack.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>

SteppedPlayer::SteppedPlayer(bool capturing)
    : library(std::make_unique<TestLibrary>())
{
    // The factory keeps a reference to lastOutput, so the destructor has to replace it before this
    // object is gone.
    Player::engineFactory = steppedEngines(lastOutput, capturing);
    opened = library->open();
    if (opened)
        appSettings->setValue(QStringLiteral("Player1/itpause"), 0);
}

SteppedPlayer::~SteppedPlayer()
{
    delete player;
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
}

Player *SteppedPlayer::make()
{
    delete player;
    player = new Player(nullptr);
    player->init();
    player->playTimer->stop();
    return player;
}

void SteppedPlayer::queue(const QString &path, const QString &length) const
{
    TrackItem track;
    track.title = QFileInfo(path).fileName();
    track.filePath = path;
    track.length = length;
    player->twQueued->appendTrack(track);
}

void SteppedPlayer::queueIntoEmptyPlayer(const QString &path) const
{
    MusicInfoPayload payload;
    TrackItem item;
    item.filePath = path;
    payload.append(item);
    player->queueTrack(payload.toBytes());
}

void SteppedPlayer::stepTo(qint64 positionMs) const
{
    const SoundPtr sound = player->currentSlot->sound();
    QVERIFY(lastOutput && sound);
    // At 44100 frames a second, 10 ms ahead is 441 frames; a position already reached needs no
    // step.
    const qint64 frames = (positionMs - sound->position()) * 44100 / 1000;
    if (frames > 0)
        lastOutput->step(int(frames));
    QTRY_VERIFY(sound->position() >= positionMs);
}
