/*
 * Keeps two callables for the whole program. restore asks for the wanted state at that moment, so
 * a choice changed since suspend counts.
 */
#include "keycontrol.h"

namespace {

std::function<void(bool)> enableControl;
std::function<bool()> wantedControl;

} // namespace

void KeyControl::setPlayer(std::function<void(bool)> enable, std::function<bool()> wanted)
{
    enableControl = std::move(enable);
    wantedControl = std::move(wanted);
}

void KeyControl::suspend()
{
    if (enableControl)
        enableControl(false);
}

void KeyControl::restore()
{
    if (enableControl)
        enableControl(wantedControl && wantedControl());
}
