#include "nspinbox.h"

#include <QKeyEvent>

NSpinBox::NSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
}

void NSpinBox::showForRow(int editedRow)
{
    row = editedRow;
    show();
}

void NSpinBox::closeEditor()
{
    row = -1;
    hide();
}

// Enter on the key pad steps through the values as in any spin box.
void NSpinBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    closeEditor();
    event->accept();
}
