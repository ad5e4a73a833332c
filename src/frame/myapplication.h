#pragma once

#include "frame/nowplayingserver.h"

#include <QApplication>

#include <functional>

class NowPlayingSource;

// The program's application object. Besides the event loop it answers the
// outside now-playing display (see NowPlayingServer) and, while the display
// is to be minimised around videos, looks for its window on every query.
class myApplication : public QApplication
{
    Q_OBJECT

public:
    myApplication(int &argc, char **argv);

    // The player the display's queries ask; null while there is none.
    void setPlayerLookup(std::function<const NowPlayingSource *()> lookup);
    // Starts answering; called once the main window stands.
    bool startNowPlayingServer(const QString &socketPath = NowPlayingServer::defaultSocketPath());
    NowPlayingServer *nowPlayingServer() { return &server; }

private:
    std::function<const NowPlayingSource *()> playerLookup;
    NowPlayingServer server;
};
