#pragma once

#include <QString>
#include <QtGui/qwindowdefs.h>

// The outside now-playing display's window: the first window the window
// manager lists (_NET_CLIENT_LIST) whose title (_NET_WM_NAME, else WM_NAME)
// holds "Lumavo", titles of 101 characters and more left out. Only on X11;
// elsewhere no window is found. The window found is kept in the program-wide
// `lumavoWindow`.
namespace LumavoWindow {

WId find();
// Whether the window is still listed and still so titled: X reuses the
// numbers of closed windows.
bool isLumavo(WId window);
bool isLumavoTitle(const QString &title);

// Searches while no window is known and the display is to be minimised
// around videos.
void searchIfWanted();

// Act on the kept window after checking it again; a window that is gone
// is forgotten and false returned.
bool minimize();
bool restore();

}
