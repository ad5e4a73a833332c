/*
 * Emits a signal in place of QLabel's own press handling.
 */
#include "frame/nlabel.h"

#include <QMouseEvent>

NLabel::NLabel(QWidget *parent)
    : QLabel(parent)
{
}

void NLabel::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event);
}
