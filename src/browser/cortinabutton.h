#pragma once

#include "frame/qpushbuttonshadow.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

// One button of the cortina panel, bound to one cortina; the panel's
// "Stop Here" button is one too. It is a drag source for the player's
// tables and, while the panel is in edit mode, a drop target for exactly
// one track. Clicks are the panel's business.
class CortinaButton : public QPushButtonShadow
{
    Q_OBJECT

public:
    enum : int { EmptyId = -1, StopHereId = -2 };

    explicit CortinaButton(QWidget *parent = nullptr);

    // " (m:ss)", minutes unpadded.
    static QString lengthText(int seconds);
    // The name followed by the length.
    static QString caption(const QString &name, int seconds);

    // What a drag of this button carries; empty when it starts no drag: an
    // empty button, or a cortina the library does not know (the queue would
    // take its id -1 for a stop marker).
    QByteArray dragPayload();

    QString filePath;
    QString cortinaName;
    int trackId = EmptyId;
    int songLength = 0;
    bool fileExists = true;
    QPoint pressPoint;

signals:
    void signal_fileDropped(CortinaButton *button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void startDrag();
    QPixmap dragPicture() const;

    // Set by a left press on the button, cleared by its release or the drag
    // it started.
    bool dragArmed = false;
};
