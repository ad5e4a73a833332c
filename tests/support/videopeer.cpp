// Plays the outside video player for the tests of the video link: it shares
// the memory "VLCconnect2", listens as "VLCconnect2-<user name>" and reports
// the end of a video to the now-playing server named as its argument.
//
// It tells what happens on standard output, one line each:
//   ready                     listening
//   connected                 the program connected
//   command <code> [<hex>]    a command line arrived; 16 adds the path found
//                             in the memory (up to its zero byte), in hex
//   answered <line>           the now-playing server's answer to a report
//   gone                      the program closed the connection
// and takes orders on standard input:
//   fields <status> <length> <position>   fills in bytes 500 … 511
//   end <code>                 reports "appcommand <code>"
//   drop                       closes the connection, as a crash would
// Like a video player, it reports 53 when a video that runs is stopped (13).

#include "frame/globals.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSharedMemory>
#include <QSocketNotifier>
#include <QtEndian>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int segmentSize = 512;

class VideoPeer : public QObject
{
public:
    explicit VideoPeer(const QString &nowPlayingServer)
        : nowPlayingServer(nowPlayingServer)
        , input(STDIN_FILENO, QSocketNotifier::Read)
    {
        memory.setKey(QStringLiteral("VLCconnect2"));
        if (!memory.attach() && !memory.create(segmentSize))
            say("no memory: " + memory.errorString().toUtf8());
        connect(&server, &QLocalServer::newConnection, this, &VideoPeer::accept);
        connect(&input, &QSocketNotifier::activated, this, &VideoPeer::readOrders);
        QLocalServer::removeServer(serverName());
        if (server.listen(serverName()))
            say("ready");
        else
            say("cannot listen: " + server.errorString().toUtf8());
    }

private:
    static QString serverName() { return QStringLiteral("VLCconnect2-") + userName(); }

    static void say(const QByteArray &line)
    {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    void accept()
    {
        while (QLocalSocket *client = server.nextPendingConnection()) {
            program = client;
            connect(client, &QLocalSocket::readyRead, this, [this, client] { readCommands(client); });
            connect(client, &QLocalSocket::disconnected, this, [client] {
                say("gone");
                client->deleteLater();
            });
            say("connected");
        }
    }

    void readCommands(QLocalSocket *client)
    {
        while (client->canReadLine()) {
            const QByteArray line = client->readLine().trimmed();
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 2 || words[0] != "appcommand") {
                say("strange " + line);
                continue;
            }
            const int code = words[1].toInt();
            if (code == 16) {
                say("command 16 " + pathInMemory().toHex());
                running = true;
            } else {
                say("command " + words[1]);
            }
            if (code == 13 && running) {
                running = false;
                report(53);
            }
        }
    }

    QByteArray pathInMemory()
    {
        if (!memory.lock())
            return QByteArray();
        const char *data = static_cast<const char *>(memory.constData());
        const QByteArray path(data, int(qstrnlen(data, size_t(memory.size()))));
        memory.unlock();
        return path;
    }

    void readOrders()
    {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, int(got));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
            pending.remove(0, end + 1);
            obey(words);
        }
    }

    void obey(const QList<QByteArray> &words)
    {
        if (words[0] == "fields" && words.size() == 4)
            writeFields(char(words[1].toInt()), words[2].toInt(), words[3].toUInt());
        else if (words[0] == "end" && words.size() == 2)
            report(words[1].toInt());
        else if (words[0] == "drop" && program)
            program->abort();
    }

    void writeFields(char status, qint32 length, quint32 position)
    {
        if (!memory.lock())
            return;
        char *data = static_cast<char *>(memory.data());
        data[500] = status;
        qToLittleEndian(length, data + 504);
        qToLittleEndian(position, data + 508);
        memory.unlock();
        say("ok");
    }

    void report(int code)
    {
        QLocalSocket link;
        link.connectToServer(nowPlayingServer);
        if (!link.waitForConnected(2000)) {
            say("no server");
            return;
        }
        link.write("appcommand " + QByteArray::number(code) + '\n');
        link.waitForBytesWritten(2000);
        while (!link.canReadLine() && link.waitForReadyRead(2000)) {
        }
        say("answered " + link.readLine().trimmed());
    }

    const QString nowPlayingServer;
    QSharedMemory memory;
    QLocalServer server;
    QSocketNotifier input;
    QPointer<QLocalSocket> program;
    QByteArray pending;
    bool running = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <now-playing server>\n", argv[0]);
        return 2;
    }
    VideoPeer peer(QString::fromLocal8Bit(argv[1]));
    return QCoreApplication::exec();
}
