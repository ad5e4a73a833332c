#pragma once

#include <QProgressBar>

// A progress bar that is also a seek control: a press with any button moves
// the bar to the pressed place at once and reports the place as a fraction
// of its width. The press still reaches the parent widgets.
class ActiveProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit ActiveProgressBar(QWidget *parent);

signals:
    void signal_progressBarClicked(float fraction);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
