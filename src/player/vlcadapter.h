#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QSharedMemory>
#include <QString>

#include <optional>

class QMessageBox;

// The link to the outside video player that shows the evening's videos.
//
// Both sides share the 512-byte memory "VLCconnect2" (a QSharedMemory key),
// little-endian:
//   0 … 499  the file path in UTF-8, ending with a zero byte (written here)
//   500      status: 1 when length and position are valid (video side)
//   504      length of the video in seconds, signed 32-bit (video side)
//   508      position in the video in seconds, unsigned 32-bit (video side)
// Commands go to the video side's local server "VLCconnect2-<user name>" as
// lines "appcommand <code>": 16 open the path, 56 show the picture, 13 stop,
// 47 pause, 46 resume. The video side reports the end of a video, also of one
// stopped by 13, to the program's now-playing server as "appcommand 53" or
// "appcommand 58".
//
// An open connection stands for the video player's window: it is looked for
// at construction and again at a play while there is none. GUI thread only;
// every access to the memory holds its lock.
class VlcAdapter : public QObject
{
    Q_OBJECT

public:
    enum Command { OpenPath = 16, Show = 56, Stop = 13, Pause = 47, Resume = 46 };
    // The video side's reports that a video is over.
    enum Report { VideoOver = 53, VideoClosed = 58 };

    static constexpr int segmentSize = 512;
    // The path with its zero byte fills at most this much.
    static constexpr int pathFieldSize = 500;
    static const QString sharedMemoryKey;

    // `senderHandle` 0 keeps the link shut: nothing is ever sent.
    explicit VlcAdapter(int senderHandle);
    ~VlcAdapter() override;

    // Makes or attaches the memory and connects to the video side.
    bool connectToVlc();
    // Writes the path into the emptied memory and sends 16 and 56. Without
    // the video side it tells the DJ, in a box that waits for nobody; a path
    // that does not fit is refused, never cut short (the video side would
    // open another file).
    bool play(const QString &path);
    bool stop();
    bool pause();
    bool resume();
    // In milliseconds, 0 while the video side has not filled them in. The
    // first position above 0 of a running video sends 56 once more.
    qint64 length();
    qint64 position();
    bool isStopped() const { return stopped; }
    bool isConnected() const { return vlcWindow.state() == QLocalSocket::ConnectedState; }

    // The video side's server, resolved like every local socket name.
    static QString serverName();

    QString windowTitle;

signals:
    // The video side closed the connection (it quit or crashed).
    void linkLost();

private:
    struct Fields
    {
        qint32 lengthSeconds = 0;
        quint32 positionSeconds = 0;
    };

    bool hasData() const;
    std::optional<Fields> readFields();
    bool writePath(const QByteArray &encodedPath);
    bool post(Command command);
    bool isShut() const { return senderHandle == 0 || !isConnected(); }
    void inform(const QString &title, const QString &text);
    void connectionClosed();

    QSharedMemory memory;
    bool stopped = true;
    bool positionSeen = false;
    const int senderHandle;
    QLocalSocket vlcWindow;
    QPointer<QMessageBox> messageBox;
};
