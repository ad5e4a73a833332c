#include "colorlabel.h"

#include <QPainter>
#include <QPaintEvent>

ColorLabel::ColorLabel(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorLabel::setTransparent(bool on)
{
    transparent = on;
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    setAttribute(Qt::WA_NoSystemBackground, on);
    repaint();
}

void ColorLabel::setTextColor(const QColor &color)
{
    textPen.setColor(color);
    repaint();
}

void ColorLabel::setBackgroundColor(const QColor &color)
{
    backgroundBrush.setColor(color);
    repaint();
}

// The text is placed in the whole label even when only a part is repainted
// (a tool tip closing over it): placed in the part, it would move.
void ColorLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!transparent)
        painter.fillRect(event->rect(), backgroundBrush);
    painter.setPen(textPen);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
