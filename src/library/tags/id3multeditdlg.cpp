/*
 * Fills a modal tag editor from library rows, then applies the ticked fields to each track's file
 * and its row in "tracks". Apply runs in two passes: for each track it builds a TrackTags from the
 * row, from the file where that can be written, and from the ticked editors, and rewrites the
 * file; only then does it store all the results in the database. The results share their index
 * with the caller's records, so neither list may be reordered between the passes. Events are
 * processed during the first pass, which is why a flag blocks closing and a second Apply.
 */
#include "id3multeditdlg.h"
#include "ui_id3multeditdlg.h"

#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/trackrecord.h"
#include "library/tags/genrecombobox.h"
#include "library/tags/id3access.h"
#include "library/tags/updatetagthread.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

// The clamp comes before the cast, because a bare cast would wrap: 70000 becomes 65535 here rather
// than 4464, and -3 becomes 0.
quint16 clampedTo16Bits(qint64 value)
{
    return quint16(std::clamp<qint64>(value, 0, std::numeric_limits<quint16>::max()));
}

// A track's own library values: what the file does not supply and the DJ
// did not tick stays as the library has it.
TrackTags libraryTags(const QSqlRecord &record)
{
    using namespace TrackRecord;
    TrackTags tags;
    tags.title = record.value(Title).toString();
    tags.artist = record.value(Artist).toString();
    tags.album = record.value(Album).toString();
    tags.comment = record.value(Comment).toString();
    tags.genre = record.value(Genre).toString();
    tags.composer = record.value(Composer).toString();
    tags.performer = record.value(Performer).toString();
    tags.year = clampedTo16Bits(record.value(Year).toLongLong());
    tags.rating = clampedTo16Bits(record.value(Rating).toLongLong());
    tags.songLength = clampedTo16Bits(record.value(SongLength).toLongLong());
    tags.bitrate = record.value(Bitrate).toInt();
    return tags;
}

// A year that is no number, or none that 16 bits hold (a typo such as
// "99999" or "-1"), is no year: 0, never a number cut down to 16 bits.
quint16 typedYear(const QString &text)
{
    bool isNumber = false;
    const int year = text.toInt(&isNumber);
    return isNumber && year >= 0 && year <= std::numeric_limits<quint16>::max() ? quint16(year) : 0;
}

} // namespace

ID3MultEditDlg::ID3MultEditDlg(QList<QSqlRecord> *records, QWidget *parent)
    : QDialog(parent)
    , records(records)
    , ui(std::make_unique<Ui::ID3MultEditDlg>())
{
    // setupUi also connects the on_..._clicked slots by their object names, so renaming a slot or
    // a widget silently breaks its connection.
    ui->setupUi(this);
    setFixedSize(size());
    KeyControl::suspend();
    // Must precede the event filter loop and showTrack, which both use genreBox.
    placeGenreBox();
    connect(ui->labelRating, &NLabel::mousePressed, this, &ID3MultEditDlg::labelMousePressed);
    // Index and star count are the same number, star_0 to star_5, so showRating can use the count
    // as the index. The pixmaps have to be loaded before showTrack shows a rating.
    for (int stars = 0; stars < int(starPixmaps.size()); ++stars)
        starPixmaps[size_t(stars)] = QPixmap(QStringLiteral(":/images/star_%1.png").arg(stars));
    ui->progressBar->setMaximum(int(records->size()));
    // setChecked emits no clicked signal, so showing the stored choice does not write it back to
    // the settings.
    ui->cbDbOnly->setChecked(writeTagsToDbOnly);
    // The comment editor is left out, so Return still reaches it and starts a new line.
    for (QWidget *editor : std::initializer_list<QWidget *>{genreBox, ui->editComposer, ui->editPerformer,
                                                             ui->editAlbum, ui->editTitle, ui->editYear,
                                                             ui->editArtist})
        editor->installEventFilter(this);
    // With several tracks there is no single value to show, so the editors keep what the form gave
    // them.
    if (records->size() == 1)
        showTrack(records->first());
}

ID3MultEditDlg::~ID3MultEditDlg()
{
    KeyControl::restore();
}

// Puts the genre box where the form holds a placeholder widget. Style sheet and geometry are taken
// from the placeholder before it is deleted, and its pointer is cleared so that nothing can reach
// the deleted widget through ui.
void ID3MultEditDlg::placeGenreBox()
{
    genreBox = new GenreComboBox(this);
    genreBox->setStyleSheet(ui->dummy->styleSheet());
    const QRect place = ui->dummy->geometry();
    delete ui->dummy;
    ui->dummy = nullptr;
    genreBox->setEditorGeometry(place);
    // Starts disabled; on_cbGenre_clicked enables it with its tick.
    genreBox->setEnabled(false);
    genreBox->show();
    genreBox->closeOnDoubleClick = false;
}

void ID3MultEditDlg::showTrack(const QSqlRecord &record)
{
    using namespace TrackRecord;
    setWindowTitle(QStringLiteral("Edit ID3 Tags"));
    // The match is exact and case-sensitive. A genre the list lacks gives index -1, which selects
    // no entry.
    genreBox->setCurrentIndex(genreBox->findText(record.value(Genre).toString(),
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->editComposer->setText(record.value(Composer).toString());
    ui->editPerformer->setText(record.value(Performer).toString());
    ui->editAlbum->setText(record.value(Album).toString());
    ui->editTitle->setText(record.value(Title).toString());
    ui->editYear->setText(record.value(Year).toString());
    ui->editArtist->setText(record.value(Artist).toString());
    ui->editComment->setPlainText(record.value(Comment).toString());
    showRating(record.value(Rating).toInt());
}

// Takes a rating value, not a star count. A value that starsForRating answers with a negative
// number leaves both the picture and shownStars as they were, so shownStars stays usable as an
// index into starPixmaps.
void ID3MultEditDlg::showRating(int value)
{
    const int stars = starsForRating(value);
    if (stars < 0)
        return;
    ui->labelRating->setPixmap(starPixmaps[size_t(stars)]);
    shownStars = stars;
}

// Derived from the stars on display, so ticking the rating stores the value that belongs to that
// star count, even if the library held a different value with the same stars.
int ID3MultEditDlg::ratingValue() const
{
    return ratingForStars(shownStars);
}

// Divides the label into five equal parts, numbered 0 to 4 from the left: on a label 100 pixels
// wide, x = 50 gives 250 / 100 = 2 and x = 99 gives 4. The stars shown so far go into the new
// rating too. The minimum width of 1 prevents a division by zero.
void ID3MultEditDlg::labelMousePressed(QMouseEvent *event)
{
    const int width = std::max(1, ui->labelRating->width());
    const int clicked = int(event->position().x()) * 5 / width;
    showRating(ratingFromStarClick(clicked, shownStars));
}

// Returning true swallows the Return key press, so it neither reaches the editor nor goes on to
// the dialog, where it could trigger the default button.
bool ID3MultEditDlg::eventFilter(QObject *, QEvent *event)
{
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return;
}

void ID3MultEditDlg::on_cbArtist_clicked(bool on)
{
    ui->editArtist->setEnabled(on);
}

void ID3MultEditDlg::on_cbTitle_clicked(bool on)
{
    ui->editTitle->setEnabled(on);
}

void ID3MultEditDlg::on_cbGenre_clicked(bool on)
{
    genreBox->setEnabled(on);
    if (on) {
        genreBox->lineEdit()->setFocus();
        genreBox->lineEdit()->selectAll();
    }
}

void ID3MultEditDlg::on_cbAlbum_clicked(bool on)
{
    ui->editAlbum->setEnabled(on);
}

void ID3MultEditDlg::on_cbComposer_clicked(bool on)
{
    ui->editComposer->setEnabled(on);
}

void ID3MultEditDlg::on_cbPerformer_clicked(bool on)
{
    ui->editPerformer->setEnabled(on);
}

void ID3MultEditDlg::on_cbComment_clicked(bool on)
{
    ui->editComment->setEnabled(on);
}

void ID3MultEditDlg::on_cbRating_clicked(bool on)
{
    ui->labelRating->setEnabled(on);
}

void ID3MultEditDlg::on_cbYear_clicked(bool on)
{
    ui->editYear->setEnabled(on);
}

// Takes effect and is saved at the click, not at Apply, so Cancel does not take it back.
void ID3MultEditDlg::on_cbDbOnly_clicked(bool on)
{
    writeTagsToDbOnly = on;
    if (appSettings)
        appSettings->setValue(SettingsKeys::tagsInLibraryOnly, on);
}

// Overwrites only the ticked fields, so it has to run after the library's and the file's values
// are in `tags`. A ticked but empty editor clears its field on every track.
void ID3MultEditDlg::setTickedFields(TrackTags &tags) const
{
    if (ui->cbArtist->isChecked())
        tags.artist = ui->editArtist->text();
    if (ui->cbTitle->isChecked())
        tags.title = ui->editTitle->text();
    if (ui->cbAlbum->isChecked())
        tags.album = ui->editAlbum->text();
    if (ui->cbYear->isChecked())
        tags.year = typedYear(ui->editYear->text());
    if (ui->cbGenre->isChecked()) {
        const QString genre = genreBox->currentText();
        // An entry containing "NOT SET" stands for no genre and is stored as an empty string, not
        // as that text.
        tags.genre = genre.contains(QLatin1String("NOT SET")) ? QString() : genre;
    }
    if (ui->cbComposer->isChecked())
        tags.composer = ui->editComposer->text();
    if (ui->cbPerformer->isChecked())
        tags.performer = ui->editPerformer->text();
    if (ui->cbComment->isChecked())
        tags.comment = ui->editComment->toPlainText();
    if (ui->cbRating->isChecked())
        tags.rating = quint16(ratingValue());
}

// The values to store for one track, its file rewritten with them. Only a
// file the writers write is read: for "Set in Database only", and for Ogg
// Vorbis, WAV and ".fla" files, the unticked fields keep the library's values.
TrackTags ID3MultEditDlg::editedTrack(const QSqlRecord &record)
{
    QString path = record.value(TrackRecord::FilePath).toString();
    // Three layers, later ones winning: the library's values, then those the file supplies, then
    // the ticked editors. Changing the order would let old file values replace what was typed.
    TrackTags tags = libraryTags(record);
    const bool toFile = !ui->cbDbOnly->isChecked() && Id3Access::canWriteTags(path);
    if (toFile)
        Id3Access::readTags(path, tags);
    setTickedFields(tags);
    if (toFile)
        Id3Access::writeTags(path, tags);
    return tags;
}

void ID3MultEditDlg::setButtonsEnabled(bool on)
{
    ui->pbOK->setEnabled(on);
    ui->pbCancel->setEnabled(on);
}

void ID3MultEditDlg::on_pbOK_clicked()
{
    if (applying)
        return;
    applying = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setButtonsEnabled(false);
    UpdateTagThread::holdFailureReports(true);
    // The events processed below may delete this dialog. The QPointer then turns null, while
    // `this` would dangle.
    const QPointer<ID3MultEditDlg> self(this);
    editedTags.clear();
    for (int index = 0; index < records->size(); ++index) {
        // Appended once per record in record order, which is how updateDatabase finds the row id
        // for each result.
        editedTags.append(editedTrack(records->at(index)));
        ui->progressBar->setValue(index);
        // A rewrite costs tens of milliseconds: the player's timer runs on.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Leaves before the loop condition reads `records` through a deleted dialog.
        if (!self)
            break;
    }
    // The hold and the wait cursor are application-wide, so they are undone before the check on
    // `self`, even when the dialog is gone.
    UpdateTagThread::holdFailureReports(false);
    QApplication::restoreOverrideCursor();
    if (!self)
        return;
    updateDatabase();
    // Has to be cleared first, since done() returns at once while it is set and the dialog would
    // stay open.
    applying = false;
    done(Accepted);
}

void ID3MultEditDlg::on_pbCancel_clicked()
{
    done(Rejected);
}

void ID3MultEditDlg::done(int result)
{
    // Escape or the close button while Apply runs: Apply finishes first.
    if (applying)
        return;
    QDialog::done(result);
    // Hands keyboard control back when the dialog closes, without waiting for its destruction.
    KeyControl::restore();
}

void ID3MultEditDlg::updateDatabase()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // One transaction around all rows spares a separate commit for each track.
    databaseConnection.transaction();
    QSqlQuery update(databaseConnection);
    if (update.prepare(QStringLiteral("UPDATE tracks SET title=?, artist=?, album=?, comment=?, genre=?, rating=?, "
                                      "year=?, composer=?, performer=? WHERE id=? "))) {
        for (int index = 0; index < editedTags.size() && index < records->size(); ++index) {
            const TrackTags &tags = editedTags.at(index);
            // The values are bound by position, so their order must match the question marks in
            // the statement, with the id last. After each exec() binding starts again at the first
            // placeholder, which lets one prepared statement serve every track.
            for (const QVariant &value :
                 {QVariant(tags.title), QVariant(tags.artist), QVariant(tags.album), QVariant(tags.comment),
                  QVariant(tags.genre), QVariant(int(tags.rating)), QVariant(int(tags.year)),
                  QVariant(tags.composer), QVariant(tags.performer),
                  QVariant(records->at(index).value(TrackRecord::Id).toInt())})
                update.addBindValue(value);
            update.exec();
        }
    }
    databaseConnection.commit();
    QApplication::restoreOverrideCursor();
}
