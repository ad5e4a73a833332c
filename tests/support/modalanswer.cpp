/*
 * Polls the active modal widget from timers, which keep firing inside a dialog's nested event loop
 * and so can answer it while the code that opened it is blocked. The constructors tie their timer
 * to the object's life, while press uses one owned by the application. Both ways of pressing a
 * button share one lookup for message boxes and button boxes.
 */
#include "modalanswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int lookIntervalMs = 5;

} // namespace

ModalAnswer::ModalAnswer(QMessageBox::StandardButton button)
{
    timer.setInterval(lookIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, [this, button] {
        QWidget *modal = QApplication::activeModalWidget();
        QAbstractButton *target = standardButton(modal, button);
        if (!target)
            return;
        // Title and text are read before the click, which may close the box and destroy it.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            title = box->windowTitle();
            text = box->text();
        }
        target->click();
    });
    timer.start();
}

ModalAnswer::ModalAnswer(std::function<bool(QWidget *)> step)
{
    timer.setInterval(lookIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, [this, step = std::move(step)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && step(modal))
            timer.stop();
    });
    timer.start();
}

void ModalAnswer::press(QMessageBox::StandardButton button, int timeoutMs)
{
    auto *watcher = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    watcher->setInterval(lookIntervalMs);
    QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, button, deadline] {
        if (QAbstractButton *target = standardButton(QApplication::activeModalWidget(), button)) {
            // Deletion is deferred because the timer is still in the middle of calling this
            // lambda.
            watcher->deleteLater();
            target->click();
        } else if (deadline.hasExpired()) {
            watcher->deleteLater();
        }
    });
    watcher->start();
}

QAbstractButton *ModalAnswer::standardButton(QWidget *modal, QMessageBox::StandardButton button)
{
    if (!modal)
        return nullptr;
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        return box->button(button);
    auto *buttons = modal->findChild<QDialogButtonBox *>();
    // Both enums use the same values for the same buttons, so the number carries over.
    return buttons ? buttons->button(QDialogButtonBox::StandardButton(int(button))) : nullptr;
}

void ModalAnswer::chooseFile(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
}
