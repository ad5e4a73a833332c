/*
 * Accepts drags over a label, tints it while they hover and turns a dropped track list into a
 * signal that carries the source widget. Both leaving and dropping put the normal colour back,
 * because Qt sends no leave event after a drop. The data is examined only on the drop, so here a
 * drag of any kind is accepted while it hovers.
 */
#include "frame/droplabel.h"

#include "frame/musicinfopayload.h"

#include <QDragEnterEvent>
#include <QMimeData>

DropLabel::DropLabel(QWidget *parent)
    : QLabel(parent)
    , normalColor(palette().color(QPalette::Window))
    , keptPalette(palette())
{
    setAutoFillBackground(true);
    setAcceptDrops(true);
}

void DropLabel::dragEnterEvent(QDragEnterEvent *event)
{
    setBackground(highlightColor);
    event->acceptProposedAction();
}

void DropLabel::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DropLabel::dragLeaveEvent(QDragLeaveEvent *)
{
    setBackground(normalColor);
}

void DropLabel::dropEvent(QDropEvent *event)
{
    setBackground(normalColor);
    if (deleteFromSource(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropLabel::setBackground(const QColor &color)
{
    keptPalette.setColor(backgroundRole(), color);
    setPalette(keptPalette);
}

bool DropLabel::deleteFromSource(const QMimeData *data)
{
    if (!data || !data->hasFormat(MusicInfoPayload::mimeType))
        return false;
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(data->data(MusicInfoPayload::mimeType));
    // Without a source the result is still true, so the caller accepts the drop although nothing
    // is deleted.
    if (QWidget *source = payload.source())
        emit signal_deleteSelectedItems(source);
    return true;
}
