#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>

class QMimeData;

// The trash: tracks dragged from a list onto this label are deleted from
// that list. The label names the list the drag came from; each list that
// listens deletes its selected rows when it is the one named. While a drag
// hovers, the label lights up.
class DropLabel : public QLabel
{
    Q_OBJECT

public:
    explicit DropLabel(QWidget *parent = nullptr);

signals:
    void signal_deleteSelectedItems(QWidget *source);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    void setBackground(const QColor &color);
    // False when the data is no track list. A track list names its source
    // by number; a source that is unknown or gone gets no signal.
    bool deleteFromSource(const QMimeData *data);

    QColor normalColor;
    const QColor highlightColor{0, 0, 249};
    QPalette keptPalette;
};
