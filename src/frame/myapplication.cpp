/*
 * Connects the now-playing server to a player lookup read at each request, so setPlayerLookup may
 * come after construction, and lets arriving queries start the window search.
 */
#include "frame/myapplication.h"

#include "frame/lumavowindow.h"

myApplication::myApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , server([this] { return playerLookup ? playerLookup() : nullptr; })
{
    connect(&server, &NowPlayingServer::queryArrived, this, &LumavoWindow::searchIfWanted);
}

void myApplication::setPlayerLookup(std::function<const NowPlayingSource *()> lookup)
{
    playerLookup = std::move(lookup);
}

bool myApplication::startNowPlayingServer(const QString &socketPath)
{
    return server.listen(socketPath);
}
