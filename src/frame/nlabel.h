#pragma once

#include <QLabel>

class QMouseEvent;

// A label that reports mouse presses, so a picture of rating stars can be
// clicked; the receiver works out the star from the press position.
class NLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NLabel(QWidget *parent = nullptr);

signals:
    void mousePressed(QMouseEvent *event);

protected:
    // The press is the receiver's alone: it does not go on to the parent.
    void mousePressEvent(QMouseEvent *event) override;
};
