#include "vlcadapter.h"

#include "frame/globals.h"
#include "frame/lumavowindow.h"

#include <QFile>
#include <QMessageBox>
#include <QtEndian>

#include <cstring>

const QString VlcAdapter::sharedMemoryKey = QStringLiteral("VLCconnect2");

namespace {

constexpr int statusOffset = 500;
constexpr int lengthOffset = 504;
constexpr int positionOffset = 508;
constexpr char fieldsValid = 1;
// A local server that exists answers at once; one that does not fails at
// once. The bound only keeps a play from ever waiting on a stuck peer.
constexpr int connectWaitMs = 200;

// Holds the memory's lock for one access; the video side takes the same.
class SegmentLock
{
public:
    explicit SegmentLock(QSharedMemory &memory) : memory(memory), held(memory.lock()) {}
    ~SegmentLock()
    {
        if (held)
            memory.unlock();
    }
    SegmentLock(const SegmentLock &) = delete;
    SegmentLock &operator=(const SegmentLock &) = delete;

    bool isHeld() const { return held; }

private:
    QSharedMemory &memory;
    const bool held;
};

void minimizeDisplayForVideo()
{
    if (minimizeLumavoForVideo)
        LumavoWindow::minimize();
}

void restoreDisplayAfterVideo()
{
    if (minimizeLumavoForVideo)
        LumavoWindow::restore();
}

} // namespace

VlcAdapter::VlcAdapter(int senderHandle)
    : senderHandle(senderHandle)
{
    memory.setKey(sharedMemoryKey);
    connect(&vlcWindow, &QLocalSocket::disconnected, this, &VlcAdapter::connectionClosed);
    // The video side has nothing to say on this connection; whatever it
    // sends is not left to pile up.
    connect(&vlcWindow, &QLocalSocket::readyRead, this, [this] { vlcWindow.readAll(); });
    connectToVlc();
}

VlcAdapter::~VlcAdapter()
{
    vlcWindow.disconnect(this);
    delete messageBox;
}

QString VlcAdapter::serverName()
{
    return sharedMemoryKey + QLatin1Char('-') + userName();
}

bool VlcAdapter::connectToVlc()
{
    if (!memory.isAttached() && !memory.create(segmentSize)) {
        // A segment a crashed run left behind is taken over; play empties it.
        if (memory.error() != QSharedMemory::AlreadyExists || !memory.attach())
            return false;
    }
    windowTitle.clear();
    vlcWindow.abort();
    vlcWindow.connectToServer(serverName());
    if (!vlcWindow.waitForConnected(connectWaitMs)) {
        vlcWindow.abort();
        return false;
    }
    windowTitle = vlcWindow.fullServerName();
    return true;
}

// A segment of another size (made by another program under the same key)
// is not ours to write.
bool VlcAdapter::hasData() const
{
    return memory.isAttached() && memory.size() >= segmentSize;
}

bool VlcAdapter::play(const QString &path)
{
    if (!isConnected() && senderHandle != 0 && !connectToVlc())
        inform(tr("VLC player no found"), tr("Please start VLC-player to display video content!"));
    if (isShut())
        return false;
    const QByteArray encodedPath = QFile::encodeName(path);
    if (encodedPath.size() + 1 > pathFieldSize) {
        inform(tr("Video path too long"),
               tr("The video player takes file paths of at most %1 bytes:\n%2").arg(pathFieldSize - 1).arg(path));
        return false;
    }
    writePath(encodedPath);
    minimizeDisplayForVideo();
    const bool posted = post(OpenPath);
    post(Show);
    // The video runs from now on: the first Play/Pause pauses it, and its
    // first position shows it once more.
    if (posted) {
        stopped = false;
        positionSeen = false;
    }
    return posted;
}

bool VlcAdapter::writePath(const QByteArray &encodedPath)
{
    if (!hasData())
        return false;
    const SegmentLock lock(memory);
    if (!lock.isHeld())
        return false;
    char *segment = static_cast<char *>(memory.data());
    std::memset(segment, 0, segmentSize);
    std::memcpy(segment, encodedPath.constData(), size_t(encodedPath.size()));
    return true;
}

bool VlcAdapter::stop()
{
    if (isShut())
        return false;
    post(Stop);
    stopped = true;
    restoreDisplayAfterVideo();
    positionSeen = false;
    return true;
}

bool VlcAdapter::pause()
{
    if (isShut())
        return false;
    post(Pause);
    stopped = true;
    return true;
}

bool VlcAdapter::resume()
{
    if (isShut())
        return false;
    post(Resume);
    stopped = false;
    positionSeen = false;
    return true;
}

std::optional<VlcAdapter::Fields> VlcAdapter::readFields()
{
    if (!hasData())
        return std::nullopt;
    const SegmentLock lock(memory);
    if (!lock.isHeld())
        return std::nullopt;
    const char *segment = static_cast<const char *>(memory.constData());
    if (segment[statusOffset] != fieldsValid)
        return std::nullopt;
    return Fields{qFromLittleEndian<qint32>(segment + lengthOffset),
                  qFromLittleEndian<quint32>(segment + positionOffset)};
}

qint64 VlcAdapter::length()
{
    const std::optional<Fields> fields = readFields();
    return fields ? qint64(fields->lengthSeconds) * 1000 : 0;
}

qint64 VlcAdapter::position()
{
    const std::optional<Fields> fields = readFields();
    if (!fields)
        return 0;
    if (fields->positionSeconds > 0 && !positionSeen && !stopped) {
        minimizeDisplayForVideo();
        post(Show);
        positionSeen = true;
    }
    return qint64(fields->positionSeconds) * 1000;
}

bool VlcAdapter::post(Command command)
{
    if (!isConnected())
        return false;
    const QByteArray line = "appcommand " + QByteArray::number(int(command)) + '\n';
    if (vlcWindow.write(line) != line.size())
        return false;
    vlcWindow.flush();
    return true;
}

// The video side is gone: a new one is looked for at the next play.
void VlcAdapter::connectionClosed()
{
    windowTitle.clear();
    stopped = true;
    positionSeen = false;
    emit linkLost();
}

// The box is opened inside the player's tick: it must not wait for an
// answer there, and a second message replaces the text of an open one.
void VlcAdapter::inform(const QString &title, const QString &text)
{
    if (!messageBox) {
        messageBox = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
        messageBox->setAttribute(Qt::WA_DeleteOnClose);
        messageBox->setWindowModality(Qt::NonModal);
    }
    messageBox->setWindowTitle(title);
    messageBox->setText(text);
    messageBox->show();
}
