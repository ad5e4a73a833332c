#pragma once

#include "mainwindowfixture.h"

#include <QString>
#include <QTranslator>

#include <memory>

class Player;

// The main window started for an options test, with helpers the tests of
// several pages share.
class OptionsFixture
{
public:
    OptionsFixture();

    Corvessa *window() const { return mainWindowFixture->window(); }
    Player *player() const;

    // The player plays tango.mp3 on the null output.
    void startPlaying() const;

    // Loads the German texts; false when they are missing.
    bool installGerman();
    void removeGerman();

    std::unique_ptr<MainWindowFixture> mainWindowFixture;

private:
    QTranslator german;
};
