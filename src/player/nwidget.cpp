#include "nwidget.h"

#include "ntablewidget.h"

#include "frame/musicinfopayload.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// How far above the queue's bottom edge a drag may be and still drop.
constexpr int dropMargin = 2;

} // namespace

NWidget::NWidget(QWidget *parent)
    : QWidget(parent)
{
}

void NWidget::setDropTarget(NTableWidget *table)
{
    target = table;
    setAcceptDrops(true);
}

void NWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(MusicInfoPayload::mimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Only below the queue: a drop beside it would append tracks the DJ meant to
// put in between.
void NWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!target) {
        event->ignore();
        return;
    }
    const int bottom = mapFromGlobal(target->mapToGlobal(target->rect().bottomLeft())).y();
    if (event->position().toPoint().y() >= bottom - dropMargin)
        event->acceptProposedAction();
    else
        event->ignore();
}

void NWidget::dropEvent(QDropEvent *event)
{
    if (target)
        target->handleDrop(event, QPoint(-1, -1));
    else
        event->ignore();
}

void NWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}
