#pragma once

#include <QDialog>
#include <QPoint>

#include <memory>

class QSqlRecord;

namespace Ui {
class TrackPropertyDlg;
}

// The popup that shows everything the library knows about one track, its
// stars and its cover. It sits inside the main window without frame or
// title bar; the DJ drags it aside and closes it with its close icon. It
// shows and never writes. The main window owns the one instance of the run
// and names it to the lists through setProgramPopup. GUI thread only.
class TrackPropertyDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TrackPropertyDlg(QWidget *parent);
    ~TrackPropertyDlg() override;

    static void setProgramPopup(TrackPropertyDlg *popup);
    static TrackPropertyDlg *programPopup();

    // Shows `record` (one row of "tracks" in the order of its columns) with
    // the popup's top left corner at `globalPos`, kept inside the main
    // window's bottom and right edges; a popup the DJ dragged stays where it is.
    void showTrack(const QSqlRecord &record, QPoint globalPos);
    // The library's track `id`, read again; false when it is not there.
    bool showTrackById(int id, QPoint globalPos);
    void fillFromRecord(const QSqlRecord &record);

    QPoint lastGlobalPos;
    bool movedByUser = false;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void showCover(const QString &path, bool haveRecord);

    std::unique_ptr<Ui::TrackPropertyDlg> ui;
};
