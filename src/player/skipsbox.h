#pragma once

#include <QSpinBox>

// The editor of a queue row's skip (start offset): whole seconds from 0 up
// to the track's length. It reports losing the focus, which commits it.
class SkipSBox : public QSpinBox
{
    Q_OBJECT

public:
    SkipSBox();

signals:
    void signal_focusOutSb();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
