#pragma once

#include "library/tags/tracktags.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QSqlRecord>

#include <array>
#include <memory>

class GenreComboBox;
class QMouseEvent;

namespace Ui {
class ID3MultEditDlg;
}

// The tag editor for one or more library tracks: each field beside a tick
// box, and only the ticked fields are set, to one value for every track.
// Apply rewrites the tags of each track's file (unless only the library is
// to change) and stores the nine tag columns of every track in one
// transaction. The player's keyboard control is off while it is open.
// GUI thread only.
class ID3MultEditDlg : public QDialog
{
    Q_OBJECT

public:
    // `records` (rows of "tracks" in the order of its columns) stay the
    // caller's. exec() gives 1 after Apply, 0 otherwise.
    ID3MultEditDlg(QList<QSqlRecord> *records, QWidget *parent);
    ~ID3MultEditDlg() override;

    void showRating(int value);
    int ratingValue() const;
    void updateDatabase();
    void done(int result) override;

    QList<QSqlRecord> *records;
    QList<TrackTags> editedTags;
    GenreComboBox *genreBox = nullptr;
    std::array<QPixmap, 6> starPixmaps;
    int shownStars = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private slots:
    void labelMousePressed(QMouseEvent *event);
    void on_cbArtist_clicked(bool on);
    void on_cbTitle_clicked(bool on);
    void on_cbGenre_clicked(bool on);
    void on_cbAlbum_clicked(bool on);
    void on_cbComposer_clicked(bool on);
    void on_cbPerformer_clicked(bool on);
    void on_cbComment_clicked(bool on);
    void on_cbRating_clicked(bool on);
    void on_pbOK_clicked();
    void on_pbCancel_clicked();
    void on_cbDbOnly_clicked(bool on);
    void on_cbYear_clicked(bool on);

private:
    void placeGenreBox();
    void showTrack(const QSqlRecord &record);
    TrackTags editedTrack(const QSqlRecord &record);
    void setTickedFields(TrackTags &tags) const;
    void setButtonsEnabled(bool on);

    std::unique_ptr<Ui::ID3MultEditDlg> ui;
    bool applying = false;
};
