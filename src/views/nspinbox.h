#pragma once

#include <QSpinBox>

// The gain editor that the track lists lay over the gain cell being edited.
// Return closes it; the list then takes its value.
class NSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit NSpinBox(QWidget *parent = nullptr);

    void showForRow(int editedRow);
    void closeEditor();

    int row = -1;  // the result row being edited, -1 when closed

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
