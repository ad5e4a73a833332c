#pragma once

#include <QDoubleSpinBox>

// The editor of a queue row's wait before the track. It reports losing the
// focus, which commits it.
class WaitTimeDsBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    WaitTimeDsBox() = default;

signals:
    void signal_focusOut();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
