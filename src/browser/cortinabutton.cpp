#include "cortinabutton.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/trackrecord.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSqlRecord>

#include <cmath>

namespace {

constexpr int dragThreshold = 5;

// The one record a button takes: a track with a file. A stop marker, from
// the panel's own "Stop Here" or from a queue, is no cortina.
bool takesRecord(const MusicInfoPayload &payload)
{
    return payload.entries.size() == 1 && !payload.entries.first().track.filePath.isEmpty()
        && payload.entries.first().track.trackId != CortinaButton::StopHereId;
}

} // namespace

CortinaButton::CortinaButton(QWidget *parent)
    : QPushButtonShadow(parent)
{
}

QString CortinaButton::lengthText(int seconds)
{
    return QString::asprintf(" (%d:%2.2d)", seconds / 60, seconds % 60);
}

QString CortinaButton::caption(const QString &name, int seconds)
{
    return name + lengthText(seconds);
}

QByteArray CortinaButton::dragPayload()
{
    TrackItem track;
    if (trackId == StopHereId) {
        // The queue turns a foreign record with id -1 into its stop marker.
        track.title = tr("-- Stop here --");
        track.trackId = EmptyId;
        cortinaName = track.title;
    } else {
        QSqlRecord record;
        if (trackId == EmptyId || !TrackRecord::readById(trackId, record))
            return QByteArray();
        track = TrackRecord::toTrack(record);
        track.title = cortinaName;
        track.gain = cortinaAttenuation;
    }
    MusicInfoPayload payload;
    payload.setSource(this);
    payload.append(track);
    return payload.toBytes();
}

void CortinaButton::mousePressEvent(QMouseEvent *event)
{
    pressPoint = event->position().toPoint();
    dragArmed = event->button() == Qt::LeftButton;
    QPushButtonShadow::mousePressEvent(event);
}

void CortinaButton::mouseReleaseEvent(QMouseEvent *event)
{
    dragArmed = false;
    QPushButtonShadow::mouseReleaseEvent(event);
}

// A pointer passing over the button, or a move left over from a drag that
// ended, starts nothing: the next click must queue, not drop.
void CortinaButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragArmed || !(event->buttons() & Qt::LeftButton)) {
        QPushButtonShadow::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->position().toPoint() - pressPoint;
    const int distance = int(std::sqrt(float(delta.x() * delta.x() + delta.y() * delta.y())));
    if (distance > dragThreshold) {
        dragArmed = false;
        pressPoint = QPoint(0, 0);
        startDrag();
    }
}

void CortinaButton::startDrag()
{
    const QByteArray payload = dragPayload();
    if (payload.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(MusicInfoPayload::mimeType, payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap picture = dragPicture();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 3, picture.height() / 3));
    drag->exec(Qt::MoveAction);
    // The release went to the drag: the button would stay pressed.
    setDown(false);
}

QPixmap CortinaButton::dragPicture() const
{
    QLabel label;
    label.setAlignment(Qt::AlignHCenter);
    label.setFont(font());
    label.setText(cortinaName);
    const QRect bounds = QFontMetrics(font()).boundingRect(cortinaName);
    label.resize(bounds.width() + 6, bounds.height());
    QPixmap picture(label.size());
    label.render(&picture);
    return picture;
}

void CortinaButton::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!cortinaEditMode || !mime->hasFormat(MusicInfoPayload::mimeType)
        || !takesRecord(MusicInfoPayload::fromBytes(mime->data(MusicInfoPayload::mimeType)))) {
        event->ignore();
        return;
    }
    setGlowColor(QColor(0, 0, 255));
    event->acceptProposedAction();
    fadeIn();
}

void CortinaButton::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void CortinaButton::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event);
    fadeOut();
}

void CortinaButton::dropEvent(QDropEvent *event)
{
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(event->mimeData()->data(MusicInfoPayload::mimeType));
    if (!cortinaEditMode || !takesRecord(payload)) {
        event->ignore();
        return;
    }
    const TrackItem &track = payload.entries.first().track;
    cortinaName = track.title;
    filePath = track.filePath;
    trackId = track.trackId;
    songLength = track.length.toInt();
    // The panel enables a button by this flag when edit mode ends: a new file
    // that exists lights a button whose old file was missing.
    fileExists = QFileInfo::exists(filePath);
    setText(caption(cortinaName, songLength));
    event->acceptProposedAction();
    fadeOut();
    emit signal_fileDropped(this);
}
