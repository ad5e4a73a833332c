/*
 * Narrows the trash label to drags from two table classes and shows a glow on entry in place of
 * the base class's highlight colour. The source is checked once, on entry; moves are then accepted
 * unchecked, and a leave or a drop fades the glow out. A drop that was taken sets a flag that
 * holds back both fades until the mouse leaves the label.
 */
#include "frame/droplabelshadow.h"

#include <QDragEnterEvent>

namespace {
constexpr int blurRadius = 7;
constexpr int peakAlpha = 250;
}

DropLabelShadow::DropLabelShadow(QWidget *parent)
    : DropLabel(parent)
    , shadow(this, blurRadius)
{
    setGlowEnabled(true);
}

int DropLabelShadow::alpha() const
{
    return shadow.alpha();
}

void DropLabelShadow::setAlpha(int alpha)
{
    shadow.setAlpha(alpha);
}

QColor DropLabelShadow::glowColor() const
{
    return shadow.color();
}

void DropLabelShadow::setGlowColor(const QColor &color)
{
    if (!color.isValid())
        return;
    // The comparison covers all channels: Qt::transparent is black with alpha 0, so a red with
    // alpha 0 still switches the glow on.
    setGlowEnabled(color != QColor(Qt::transparent));
    shadow.setColor(color);
}

bool DropLabelShadow::glowEnabled() const
{
    return shadow.isEnabled();
}

void DropLabelShadow::setGlowEnabled(bool on)
{
    shadow.setEnabled(on);
}

void DropLabelShadow::leaveEvent(QEvent *event)
{
    dropped = false;
    DropLabel::leaveEvent(event);
}

// Only the player's queue and play line: the history keeps its rows, and a
// query view's rows are the library's.
bool DropLabelShadow::isQueueTable(const QObject *source) const
{
    if (!source)
        return false;
    // The exact class name counts, so a subclass with its own Q_OBJECT would not match.
    const QByteArray className = source->metaObject()->className();
    return className == "NTableWidget" || className == "PlayTabLine";
}

void DropLabelShadow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!isQueueTable(dragSourceOf(event))) {
        event->ignore();
        return;
    }
    fadeIn();
    event->acceptProposedAction();
}

void DropLabelShadow::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DropLabelShadow::dragLeaveEvent(QDragLeaveEvent *)
{
    fadeOut();
    setPalette(keptPalette);
}

void DropLabelShadow::dropEvent(QDropEvent *event)
{
    setBackground(normalColor);
    if (!deleteFromSource(event->mimeData())) {
        fadeOut();
        event->ignore();
        return;
    }
    // This has to run before the flag is set: with dropped true, fadeOut() does nothing and the
    // glow would stay lit.
    fadeOut();
    setPalette(keptPalette);
    event->acceptProposedAction();
    dropped = true;
}

QObject *DropLabelShadow::dragSourceOf(const QDropEvent *event) const
{
    return event->source();
}

void DropLabelShadow::fadeIn()
{
    if (!dropped)
        shadow.fadeIn(peakAlpha);
}

void DropLabelShadow::fadeOut()
{
    if (!dropped)
        shadow.fadeOut();
}
