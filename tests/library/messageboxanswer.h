#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>

// Answers every message box that comes up while it lives with `button`,
// remembering the title and text of the last one.
class MessageBoxAnswer
{
public:
    explicit MessageBoxAnswer(QMessageBox::StandardButton button);

    QString title;
    QString text;

private:
    QTimer timer;
};
