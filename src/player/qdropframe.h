#pragma once

#include <QFrame>
#include <QPointer>

class NTableWidget;

// The strip of the player's control buttons: tracks dropped on it are
// appended to the queue, which shows its end as soon as a track list comes
// over the strip.
class QDropFrame : public QFrame
{
    Q_OBJECT

public:
    explicit QDropFrame(QWidget *parent = nullptr);

    void setDropTarget(NTableWidget *table);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPointer<NTableWidget> target;
};
