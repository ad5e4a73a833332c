#include "modalanswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTimer>

namespace ModalAnswer {

void press(QMessageBox::StandardButton button, int timeoutMs)
{
    auto *timer = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, deadline] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *target = box->button(button)) {
                timer->deleteLater();
                target->click();
                return;
            }
        }
        if (auto *buttons = modal ? modal->findChild<QDialogButtonBox *>() : nullptr) {
            if (QAbstractButton *target = buttons->button(QDialogButtonBox::StandardButton(int(button)))) {
                timer->deleteLater();
                target->click();
                return;
            }
        }
        if (deadline.hasExpired())
            timer->deleteLater();
    });
    timer->start();
}

} // namespace ModalAnswer
