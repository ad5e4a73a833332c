/*
 * Turns one database row into label texts, a star picture and a cover, and places the popup. A
 * track id is first read into a row, so both ways in end in showTrack, which limits the position,
 * sets the window flags, fills the labels and then shows the popup. The mouse handlers share two
 * fields with it: lastGlobalPos is the point a drag is measured from, and movedByUser keeps
 * showTrack from placing the popup until the close icon clears it.
 */
#include "trackpropertydlg.h"
#include "ui_trackpropertydlg.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/trackrecord.h"
#include "library/tags/coverimage.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QSqlRecord>

namespace {

// Becomes null by itself when the popup is destroyed, so programPopup() never returns a dangling
// pointer.
QPointer<TrackPropertyDlg> sharedPopup;

// A column counts when the record has it with a value: an SQL NULL is none.
bool isPresent(const QSqlRecord &record, int column)
{
    return !record.isEmpty() && column < record.count() && !record.isNull(column);
}

// The stars of a rating by the band it falls in; 0 beyond the scale.
int starsOfRating(int rating)
{
    if (rating <= 0 || rating > 255)
        return 0;
    if (rating == 1)
        return 1;
    // Each bound belongs to the band below it: 2 to 64 give two stars, 65 to 128 three, 129 to 204
    // four, 205 to 255 five.
    if (rating <= 64)
        return 2;
    if (rating <= 128)
        return 3;
    return rating <= 204 ? 4 : 5;
}

QString lengthText(int seconds)
{
    // The seconds are padded to two digits and the minutes run on past the hour: 125 gives 2:05,
    // 3725 gives 62:05.
    return QString::asprintf("%d:%2.2d", seconds / 60, seconds % 60);
}

// Day names in the program's language, not the system's.
QLocale programLocale()
{
    return QLocale(appSettings ? appSettings->value(SettingsKeys::locale, QStringLiteral("en")).toString()
                               : QStringLiteral("en"));
}

// The cover fits the label; a smaller one keeps its size.
QPixmap fitted(const QPixmap &cover, QSize room)
{
    if (cover.isNull() || (cover.width() <= room.width() && cover.height() <= room.height()))
        return cover;
    // One side too large is enough to shrink both: 600 x 300 in a room of 200 x 200 becomes 200 x
    // 100.
    return cover.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TrackPropertyDlg::TrackPropertyDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TrackPropertyDlg>())
{
    ui->setupUi(this);
}

// Defined here, where the Ui class is complete; the header only declares it, and unique_ptr could
// not delete it there.
TrackPropertyDlg::~TrackPropertyDlg() = default;

void TrackPropertyDlg::setProgramPopup(TrackPropertyDlg *popup)
{
    sharedPopup = popup;
}

TrackPropertyDlg *TrackPropertyDlg::programPopup()
{
    return sharedPopup;
}

void TrackPropertyDlg::showTrack(const QSqlRecord &record, QPoint globalPos)
{
    QWidget *window = parentWidget();
    if (window) {
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        // Both edges are compared in global coordinates: with the window's bottom at 800, a popup
        // 300 high asked for at 600 moves up to 500.
        if (globalPos.y() + height() > area.y() + area.height())
            globalPos.setY(area.y() + area.height() - height());
        if (globalPos.x() + width() > area.x() + area.width())
            globalPos.setX(area.x() + area.width() - width());
    }
    // Without a window type among the flags the dialog becomes a plain child of its parent, which
    // is why its geometry is set in the parent's coordinates below. Changing the flags hides a
    // widget, so it is done only when they differ, and before show().
    const Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint;
    if (windowFlags() != flags)
        setWindowFlags(flags);
    lastGlobalPos = globalPos;
    if (!movedByUser)
        setGeometry(QRect(window ? window->mapFromGlobal(globalPos) : globalPos, size()));
    fillFromRecord(record);
    activateWindow();
    raise();
    show();
}

bool TrackPropertyDlg::showTrackById(int id, QPoint globalPos)
{
    QSqlRecord record;
    if (!TrackRecord::readById(id, record))
        return false;
    showTrack(record, globalPos);
    return true;
}

void TrackPropertyDlg::fillFromRecord(const QSqlRecord &record)
{
    const auto text = [&record](int column) { return record.value(column).toString(); };
    const auto number = [&record](int column) { return record.value(column).toInt(); };
    // Both texts are built before the column is checked. A missing or NULL column converts to an
    // empty string or 0 on the way, and the absent text is then chosen.
    const auto line = [&record](QLabel *label, int column, const QString &present, const QString &absent) {
        label->setText(isPresent(record, column) ? present : absent);
    };
    using namespace TrackRecord;
    line(ui->label_title, Title, tr("Title:\t ") + text(Title), tr("Title:\t\tn/a"));
    line(ui->label_artist, Artist, tr("Artist:\t ") + text(Artist), tr("Artist:\t\tn/a"));
    line(ui->label_album, Album, tr("Album:\t ") + text(Album), tr("Album:\t\tn/a"));
    line(ui->label_composer, Composer, tr("Composer:\t ") + text(Composer), tr("Composer:\t\tn/a"));
    line(ui->label_performer, Performer, tr("Performer:\t ") + text(Performer), tr("Performer:\t\tn/a"));
    line(ui->label_genre, Genre, tr("Genre:\t ") + text(Genre), tr("Genre:\t\tn/a"));
    line(ui->label_songlen, SongLength, tr("Song Length: ") + lengthText(number(SongLength)),
         tr("Song Length: \tn/a"));
    const QString noBitrate = tr("Bitrate:\t\tn/a");
    line(ui->label_bitrate, Bitrate,
         number(Bitrate) == 0 ? noBitrate : tr("Bitrate: ") + QString::asprintf("%d kbit/s", number(Bitrate)), noBitrate);
    line(ui->label_replaygain, ReplayGain, tr("ReplayGain:\t ") + QString::asprintf("%ddB", number(ReplayGain)),
         tr("ReplayGain:\t\tn/a"));
    // A count of -1 is a marker for a missing file, not a number to show; NULL still gives n/a.
    line(ui->label_playcount, PlayCount,
         number(PlayCount) == -1 ? tr("File does not exist !") : tr("Playcount:\t ") + text(PlayCount),
         tr("Playcount:\t\tn/a"));
    line(ui->label_filename, FilePath, tr("Filepath:") + QLatin1Char('\n') + text(FilePath), tr("Filepath:\t\tn/a"));
    line(ui->label_year, Year, tr("Year: ") + text(Year), tr("Year:\t\tn/a"));
    line(ui->label_comment, Comment, tr("Comment:") + QLatin1Char('\n') + text(Comment), tr("Comment:\t\tn/a"));
    line(ui->label_dbid, Id, tr("Database ID:   ") + text(Id), tr("Database ID:   n/a"));

    // Never played is 0, no date.
    const qint64 lastPlayed = record.value(LastPlayed).toLongLong();
    ui->label_lastplayed->setText(
        isPresent(record, LastPlayed) && lastPlayed != 0
            ? tr("Last time played: ")
                  + programLocale().toString(QDateTime::fromMSecsSinceEpoch(lastPlayed).toLocalTime(),
                                             QStringLiteral("ddd, dd.MM.yy hh:mm"))
            : tr("Last time played:\t\tn/a"));

    // The five stars are wider than their place: shown smaller, all five.
    ui->label_ratingicon->setPixmap(
        isPresent(record, Rating)
            ? fitted(QPixmap(QStringLiteral(":/images/star_%1.png").arg(starsOfRating(number(Rating)))),
                     ui->label_ratingicon->size())
            : QPixmap());
    showCover(text(FilePath), !record.isEmpty());
}

void TrackPropertyDlg::showCover(const QString &path, bool haveRecord)
{
    // A fresh pixmap: a file without a tag leaves it untouched, and the
    // last track's cover must not stay.
    QPixmap cover;
    // Without a record the path is empty, and no cover is shown whatever the load returns.
    const bool loaded = loadCoverImage(path, &cover) && haveRecord;
    ui->labelImage->setPixmap(loaded ? fitted(cover, ui->labelImage->contentsRect().size()) : QPixmap());
}

void TrackPropertyDlg::mousePressEvent(QMouseEvent *event)
{
    lastGlobalPos = event->globalPosition().toPoint();
    if (ui->label->geometry().contains(event->position().toPoint())) {
        // Closing forgets the drag, so the next track's popup opens at the position asked for
        // again.
        movedByUser = false;
        hide();
    }
}

// Left empty on purpose of the event's path: without the base handler the release stays accepted
// and does not travel on to the parent window.
void TrackPropertyDlg::mouseReleaseEvent(QMouseEvent *)
{
}

void TrackPropertyDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint global = event->globalPosition().toPoint();
    // Global points are used because local ones shift with the popup. At (100, 50), a mouse going
    // from (400, 300) to (410, 295) moves it to (110, 45); the new point then becomes the start of
    // the next step.
    move(pos() + global - lastGlobalPos);
    lastGlobalPos = global;
    movedByUser = true;
}
