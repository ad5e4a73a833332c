#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

class NowPlayingSource;
class QLocalSocket;

// Answers the outside now-playing display over a local socket only this user
// can reach, "corvessa-<user name>" in the user's runtime folder. A client
// sends one request per line, "<number> <argument>", and gets one answer
// line for each:
//   104 <any>    playback status: 1 playing, 3 paused or between tracks, 0 otherwise
//   105 <any>    0
//   124, 125     tracks lined up (queue rows, plus one while a track plays)
//   211 <index>  file path of entry <index> (0 the play line, 1.. the queue) in
//                Latin-1 ("?" for other characters), at most 299 bytes; 0 when none
//   3034 <any>   the title that plays, in UTF-8; empty when none
// Line breaks inside a title or path become blanks. Anything else gets "0";
// while the player is missing, every query gets "0". A line longer than
// 1 KiB ends the connection. The video side sends "appcommand <code>",
// answered "1" and passed on as a signal.
class NowPlayingServer : public QObject
{
    Q_OBJECT

public:
    // `player` gives the player to ask, or null while there is none.
    explicit NowPlayingServer(std::function<const NowPlayingSource *()> player, QObject *parent = nullptr);

    // Removes a socket a crashed run left behind (the single-instance lock
    // makes any socket at this path stale), then listens.
    bool listen(const QString &socketPath = defaultSocketPath());
    QString socketPath() const;
    static QString defaultSocketPath();

    // The answer line, without its line end, for one request line.
    static QByteArray answer(const QByteArray &request, const NowPlayingSource *player);

    static constexpr int maxRequestLength = 1024;

signals:
    // A numbered query arrived, before it is answered.
    void queryArrived();
    void appCommand(int code);

private:
    void acceptClients();
    void serve(QLocalSocket *client);
    QByteArray respond(const QByteArray &request);

    std::function<const NowPlayingSource *()> player;
    QLocalServer server;
};
