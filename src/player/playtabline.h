#pragma once

#include "ntablewidget.h"

// The play line: the one row of the player that holds the track playing now
// or next. Every row operation acts on row 0. While the track plays the line
// is fixed (no drag, no drop, no keys); stopped or empty it takes drops and
// lets its track be dragged out or deleted. It tells the player when its
// track comes and goes, so the player's sound always matches the line.
class PlayTabLine : public NTableWidget
{
    Q_OBJECT

public:
    explicit PlayTabLine(QWidget *parent = nullptr);

    // Set-up, once, by the player.
    void init();

    bool isEmpty() const override;
    // Fills the cells of row 0 that are missing; the cells there stay.
    void setRow(int row, const TrackItem *track) override;
    // The stop marker halts the evening here: Play passes over it.
    void setStopMarker(int row) override;
    void insertRowItems(int row, QList<QTableWidgetItem *> items) override;
    void insertRow(int row) override;
    void removeRow(int row) override;
    QList<QTableWidgetItem *> takeRow(int row) override;
    void renumberRows() override;
    // The line is stored as the head of its queue: it stores that queue.
    void saveQueue() override;
    void setStoredQueue(NTableWidget *queue);
    int dropRowAt(QPoint pos) const override;

    // Follows the player's state: fixed while it plays and during the pause
    // before the line's track, interactive when stopped, empty or after a
    // start that failed; other states keep what is set.
    void setState(int state);
    void setInteractive(bool on);
    // Ends a pre-listening of the line's track; while it plays, asks for it
    // to be stopped and removed.
    void releaseLine();
    // The cells of a queue row moving into the line; they replace the line's.
    void setLineItems(const QList<QTableWidgetItem *> &items);

    bool titleText(QString &out) const;
    bool pathText(QString &out) const;
    QString pathText() const;
    // The gain of the track as a factor; its dB go to *dB, 0 when there is
    // none.
    float gainFactor(int *dB) const;
    void setGainText(int dB);

public slots:
    void deleteSelectedItems(QWidget *sender) override;
    // The line never holds a wait: one typed or brought in is cleared.
    void dataChanged(QTableWidgetItem *item);

signals:
    void signal_playitemadded();
    void signal_playitemremoved();
    void signal_resetVisualisation();
    void signal_stopAndRemove();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void putItems(const QList<QTableWidgetItem *> &items);
    void ensureRow();

    NTableWidget *storedQueue = nullptr;
    // Set while the track plays; only ever compared, never read through.
    const QTableWidgetItem *playingItem = nullptr;
};
