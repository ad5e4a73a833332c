#pragma once

#include <QPointer>
#include <QWidget>

class NTableWidget;

// The player panel's content: tracks dropped on it below the queue table are
// appended to the queue. Mouse moves stop here and do not reach the dock.
class NWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NWidget(QWidget *parent = nullptr);

    void setDropTarget(NTableWidget *table);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPointer<NTableWidget> target;
};
