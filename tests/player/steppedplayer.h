#pragma once

#include "testlibrary.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class NullOutput;
class Player;

// The player panel on stepped null outputs, with a library of its own, as
// the tests of the player's timing use it: the test says how far the sound
// plays and calls the player's tick itself. Every engine the player makes
// plays on a stepped null output, which keeps what it played when
// `capturing`; the stored pause between tracks is none.
class SteppedPlayer
{
public:
    explicit SteppedPlayer(bool capturing = false);
    Q_DISABLE_COPY_MOVE(SteppedPlayer)
    // Deletes the player and gives the player back its real engines.
    ~SteppedPlayer();

    bool libraryIsOpen() const { return opened; }
    // The player, its own tick stopped; made once the test's settings stand.
    Player *make();
    // The stepped output of the engine made last: the player makes a new
    // one at each device choice.
    NullOutput *output() const { return lastOutput; }

    void queue(const QString &path, const QString &length = QStringLiteral("0")) const;
    // As a drop from a list does.
    void queueIntoEmptyPlayer(const QString &path) const;
    // Plays the stepped output on until the track in the line stands at
    // `positionMs` or past it; the mixer runs on its own thread, so the
    // position is waited for.
    void stepTo(qint64 positionMs) const;

private:
    std::unique_ptr<TestLibrary> library;
    Player *player = nullptr;
    NullOutput *lastOutput = nullptr;
    bool opened = false;
};
