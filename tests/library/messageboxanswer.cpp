/*
 * Polls the active modal window every 20 milliseconds. The timer also fires in a box's own event
 * loop, so even a box that blocks its caller gets answered.
 */
#include "messageboxanswer.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxAnswer::MessageBoxAnswer(QMessageBox::StandardButton button)
{
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        if (QAbstractButton *answer = box->button(button))
            answer->click();
    });
    timer.start();
}
