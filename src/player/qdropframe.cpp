#include "qdropframe.h"

#include "ntablewidget.h"

#include "frame/musicinfopayload.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

QDropFrame::QDropFrame(QWidget *parent)
    : QFrame(parent)
{
    setAcceptDrops(true);
}

void QDropFrame::setDropTarget(NTableWidget *table)
{
    target = table;
}

// The queue shows its end at once, so the DJ sees where the tracks will go
// before letting go (and also when the drag is then cancelled).
void QDropFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (!target || !event->mimeData()->hasFormat(MusicInfoPayload::mimeType)) {
        event->ignore();
        return;
    }
    target->scrollToEnd();
    event->acceptProposedAction();
}

void QDropFrame::dropEvent(QDropEvent *event)
{
    if (target)
        target->handleDrop(event, QPoint(-1, -1));
    else
        event->ignore();
}
