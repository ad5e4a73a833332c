/*
 * Turns a mouse press into a bar value and a signal.
 */
#include "activeprogressbar.h"

#include <QMouseEvent>

ActiveProgressBar::ActiveProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
}

void ActiveProgressBar::mousePressEvent(QMouseEvent *event)
{
    QProgressBar::mousePressEvent(event);
    // Pressing at 50 of 200 pixels gives 0.25.
    const double fraction = double(float(event->position().x())) / double(float(width()));
    setValue(int(maximum() * fraction));
    emit signal_progressBarClicked(float(fraction));
    repaint();
}
