#pragma once

#include <functional>

// The player's keyboard control as the dialogs that take typing see it:
// switched off while one is open, and given back as the DJ last chose it
// (the player's use-keys button) however the dialog closes. The main window
// hands in the player; without one nothing happens. GUI thread only.
class KeyControl
{
public:
    // `enable` switches the control on or off; `wanted` is the DJ's choice.
    static void setPlayer(std::function<void(bool)> enable, std::function<bool()> wanted);

    static void suspend();
    static void restore();
};
