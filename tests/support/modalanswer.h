#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <functional>

class QFileDialog;
class QWidget;

// Answers the modal dialogs that open during a test, so the code under test
// runs as it is: a timer looks at the active modal widget every few
// milliseconds. A message box is answered through its standard button, any
// other dialog through the standard button of its button box.
class ModalAnswer
{
public:
    // Presses `button` in every dialog that comes up while this object lives,
    // remembering the title and text of the last message box answered.
    explicit ModalAnswer(QMessageBox::StandardButton button);
    // Hands the active modal widget to `step` until `step` returns true: for
    // dialogs that need more than one button.
    explicit ModalAnswer(std::function<bool(QWidget *)> step);

    // Presses `button` in the next dialog that comes up within the time-out,
    // also after the caller has returned.
    static void press(QMessageBox::StandardButton button, int timeoutMs = 5000);

    // Puts `path` into a shown file dialog's name field: selectFile leaves
    // the field alone while it has the keyboard focus, which it may or may not
    // have yet when a step looks at the dialog.
    static void chooseFile(QFileDialog *dialog, const QString &path);

    QString title;
    QString text;

private:
    static QAbstractButton *standardButton(QWidget *modal, QMessageBox::StandardButton button);

    QTimer timer;
};
