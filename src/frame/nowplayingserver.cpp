/*
 * Speaks a line-based protocol on a local socket. acceptClients hooks up each new connection,
 * serve cuts its buffered data into lines, and respond produces the answer to each, handling
 * appcommand itself and leaving the rest to answer. The player is fetched through the callable for
 * each such request, so it may appear or vanish between two of them. Nothing waits for input: an
 * unfinished line stays in the socket's buffer until more data arrives.
 */
#include "frame/nowplayingserver.h"

#include "frame/globals.h"
#include "frame/nowplayingsource.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <limits>
#include <optional>


namespace {

constexpr int maxPathBytes = 299;

struct Request
{
    QByteArray name;
    qint64 argument = 0;
};

// "<name> <argument>" with a whole-number argument; a CR before the line
// end is allowed.
std::optional<Request> parseRequest(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // Exactly one blank must separate the fields: "104 0" gives two, while "104" gives one and a
    // second blank gives three, and both of those are refused.
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 2 || fields[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 argument = fields[1].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return Request{fields[0], argument};
}

int playbackStatus(int state)
{
    switch (state) {
    case 2:   // paused
    case 3:   // waiting between tracks
    case 7:   // finished
        return 3;
    case 4:   // starting the next track
    case 5:   // playing
    case 8:   // going on at once
    case 9:   // starting a blend
    case 10:  // blending off
        return 1;
    default:
        return 0;
    }
}

// A line break from a tag would end the answer early.
QString withoutLineBreaks(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// One "?" for each character beyond Latin-1, a surrogate pair included.
QByteArray latin1Answer(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        // Each character adds one byte, so a path of 400 plain characters is cut after 299.
        if (bytes.size() == maxPathBytes)
            break;
        // The high half of the pair has already given the "?".
        if (c.isLowSurrogate())
            continue;
        bytes += c.unicode() <= 0xff ? char(c.unicode()) : '?';
    }
    return bytes;
}

QByteArray number(int value)
{
    return QByteArray::number(value);
}

} // namespace

NowPlayingServer::NowPlayingServer(std::function<const NowPlayingSource *()> player, QObject *parent)
    : QObject(parent)
    , player(std::move(player))
{
    // The access option takes effect when the socket is created, so it must be set before listen.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, &NowPlayingServer::acceptClients);
}

bool NowPlayingServer::listen(const QString &socketPath)
{
    // On Unix a leftover socket file would make listen fail because the address is in use.
    QLocalServer::removeServer(socketPath);
    if (server.listen(socketPath))
        return true;
    qWarning("The now-playing display cannot connect: %s", qPrintable(server.errorString()));
    return false;
}

QString NowPlayingServer::socketPath() const
{
    return server.fullServerName();
}

QString NowPlayingServer::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Listening does not create folders, so the folder must exist first.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/corvessa-") + userName();
}

QByteArray NowPlayingServer::answer(const QByteArray &request, const NowPlayingSource *player)
{
    const std::optional<Request> query = parseRequest(request);
    bool isNumber = false;
    // Without a parsed request isNumber stays false, so malformed lines, names that are not
    // numbers and a missing player share the answer 0.
    const int queryNumber = query ? query->name.toInt(&isNumber) : 0;
    if (!isNumber || !player)
        return number(0);

    switch (queryNumber) {
    case 104:
        return number(playbackStatus(player->playbackState()));
    case 124:
    case 125:
        return number(player->queueLength());
    case 211: {
        QString path;
        // Checked before narrowing to int: 4294967296 would otherwise turn into 0 and ask for the
        // play line.
        const bool fitsIndex = query->argument >= 0 && query->argument <= std::numeric_limits<int>::max();
        if (!fitsIndex || !player->filePathAtIndex(path, int(query->argument)))
            return number(0);
        return latin1Answer(withoutLineBreaks(path));
    }
    case 3034: {
        QString title;
        if (!player->currentTitle(title))
            return QByteArray();
        return withoutLineBreaks(title).toUtf8();
    }
    default:
        return number(0);
    }
}

void NowPlayingServer::acceptClients()
{
    // One signal can stand for several waiting connections, so the loop takes them all.
    while (QLocalSocket *client = server.nextPendingConnection()) {
        connect(client, &QLocalSocket::readyRead, this, [this, client] { serve(client); });
        // The deferred deletion keeps the pointer valid while serve is still running after an
        // abort.
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // Data may have come in before readyRead was connected, and no signal would follow for it.
        serve(client);
    }
}

void NowPlayingServer::serve(QLocalSocket *client)
{
    while (client->canReadLine()) {
        // The two extra bytes leave room for CR and LF: 1024 + 2 = 1026. A longer line comes back
        // without its line end and closes the connection.
        const QByteArray line = client->readLine(maxRequestLength + 2);
        if (!line.endsWith('\n')) {
            client->abort();
            return;
        }
        client->write(respond(line.chopped(1)) + '\n');
        if (client->state() != QLocalSocket::ConnectedState)
            return;
    }
    // No complete line is left here, so this bounds what a client can pile up without ever sending
    // a line end.
    if (client->bytesAvailable() > maxRequestLength)
        client->abort();
}

QByteArray NowPlayingServer::respond(const QByteArray &request)
{
    const std::optional<Request> query = parseRequest(request);
    if (query && query->name == "appcommand") {
        const bool fits = query->argument >= std::numeric_limits<int>::min()
                          && query->argument <= std::numeric_limits<int>::max();
        if (!fits)
            return number(0);
        emit appCommand(int(query->argument));
        return number(1);
    }
    // Emitted before the player is asked, so receivers connected directly run ahead of the answer.
    if (query)
        emit queryArrived();
    return answer(request, player ? player() : nullptr);
}
