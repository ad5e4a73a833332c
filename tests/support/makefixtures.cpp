// Test set-up: writes the audio fixtures once per build, before any test runs.
#include "audiofixtures.h"

#include <QCoreApplication>
#include <QFileInfo>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return QFileInfo::exists(AudioFixtures::path(AudioFixtures::damagedMp3)) ? 0 : 1;
}
