#pragma once

#include "ntablewidget.h"

// The tracks played tonight, newest at the bottom. While fewer were played
// than fit, empty placeholder rows fill the space above them, so the list
// reads like a log that scrolls upwards. Rows are numbered from the bottom
// (-1 is the last played). Nothing of it is stored.
class HistoryTable : public NTableWidget
{
    Q_OBJECT

public:
    explicit HistoryTable(QWidget *parent = nullptr);

    void initTable(QScrollBar *bar);
    // Appends a played track from the cells taken out of the play line.
    void addRow(QList<QTableWidgetItem *> items);
    bool isEmpty() const override;
    void updateScrollBar() override;
    void updateScrollBar(bool visible);
    // A new row height changes how many rows fit: placeholders follow.
    int applyRowHeight(int height) override;

    // An empty row above the played tracks, holding no track.
    bool isPlaceholderRow(int row) const;

    int playedCount = 0;
    int visibleRows = 0;

public slots:
    void vScrollValueChanged(int value) override;
    void headerContextMenuRequested(QPoint pos);

signals:
    void signal_columnVisibilityChanged(int column, bool visible);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowsThatFit() const;
    void insertPlaceholderRow();
    // Placeholders in or out so the table fills its height, then the bar
    // and the view follow.
    void fitToHeight();
    void scrollToNewest();
};
