#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

// The outside video player of the tests (the program corvessa_videopeer,
// which says what it does in lines on its output and takes orders on its
// input; see videopeer.cpp), run as a process of its own.
class VideoPeerProcess
{
public:
    ~VideoPeerProcess();

    // Starts the peer, which reports the end of a video to the now-playing
    // server at `nowPlayingServer`; true once it listens.
    bool start(const QString &nowPlayingServer);
    // One order line, without its line end.
    void order(const QByteArray &line);
    // The next line that starts with `prefix`, the lines before it passed
    // over; empty when none comes within `ms`.
    QByteArray awaitLine(const QByteArray &prefix, int ms = 5000);
    // The commands the program sends from now on, each "<code>" (16 with
    // " <path in hex>"): waits up to 5 s for `count` of them, then a little
    // longer, so that one too many is seen too.
    QList<QByteArray> awaitCommands(int count);
    // Ends the peer at once, as a crash would.
    void kill();

private:
    bool takeLine(QByteArray &line);

    QProcess process;
    QByteArray output;
};
