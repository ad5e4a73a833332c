/*
 * Starts a main window for the tests and reaches the player through it; the translator is a
 * member, so install and removal use the same object.
 */
#include "optionsfixture.h"

#include "audiofixtures.h"

#include "player/player.h"

#include <QCoreApplication>
#include <QTest>

OptionsFixture::OptionsFixture()
    : mainWindowFixture(std::make_unique<MainWindowFixture>())
{
    mainWindowFixture->start();
}

Player *OptionsFixture::player() const
{
    return window()->player;
}

void OptionsFixture::startPlaying() const
{
    window()->openFile(AudioFixtures::path(QStringLiteral("tango.mp3")));
    // Starting takes time, so this polls while events run; a timeout leaves only this function.
    QTRY_VERIFY(player()->isPlaying());
}

bool OptionsFixture::installGerman()
{
    return german.load(QStringLiteral("corvessa_de"), QStringLiteral(":/translations"))
        && QCoreApplication::installTranslator(&german);
}

void OptionsFixture::removeGerman()
{
    QCoreApplication::removeTranslator(&german);
}
