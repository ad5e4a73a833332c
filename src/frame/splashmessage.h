#pragma once

#include <QString>

// Shows a progress text on the start-up splash screen while it is up.
void showSplashMessage(const QString &text);
