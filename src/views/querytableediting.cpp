/*
 * Carries edits made in a track list into the library and, for the tag fields, into the audio
 * file. Plain cells go from dataChanged through writeEditedCell; genre and gain use two editor
 * widgets that all lists share, and each list remembers in genreTarget and gainTarget which track
 * its editor belongs to. Both ways end in announceChange, which gathers the edited ids for one
 * later announcement. Tracks are named by id throughout, since a table row may show another track
 * after a scroll or a requery. The rest handles pre-listening from the icon column and the
 * header's menu and stored layout.
 */
#include "querytablewidget.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/shortpath.h"
#include "frame/videolauncher.h"
#include "library/dbaccess.h"
#include "library/tags/genrecombobox.h"
#include "library/tags/id3access.h"
#include "library/tags/tracktags.h"
#include "library/trackcolumntable.h"
#include "player/microplayer.h"
#include "views/nspinbox.h"

#include <QAbstractItemDelegate>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <utility>
#include <optional>

// Editing in the lists, the icon column and the column menu.

namespace {

constexpr int genreQueryType = 1004;
constexpr int headerMenuAllLists = 18;
constexpr int largestYear = 9999;

// These become null by themselves when a list is destroyed together with the editor it parents, so
// shareEditors can tell that a new one is needed.
QPointer<GenreComboBox> sharedGenreEditor;
QPointer<NSpinBox> sharedGainEditor;
// Plain pointers in order of creation. A list must leave through releaseEditors before it is
// destroyed, or a later release could pick it as heir.
QList<QueryTableWidget *> liveTables;

// What the library holds of a track that is being edited; none once the
// track was deleted.
struct StoredTrack
{
    QString path;
    QString genre;
    int gain = 0;
};

std::optional<StoredTrack> storedTrack(int id)
{
    // Negative ids belong to list entries that are not in the library, so there is no row to look
    // for. A failed query gives the same empty result as a missing track.
    if (id < 0)
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT filepath, genre, replaygain FROM tracks WHERE id=?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return StoredTrack{query.value(0).toString(), query.value(1).toString(), query.value(2).toInt()};
}

using TextTagWriter = bool (*)(const QString &path, const QString &value);

// Only fields whose tag is written as plain text stand here. Year, genre and rating have tag calls
// of their own elsewhere in the code.
const std::array<std::pair<int, TextTagWriter>, 6> textTagWriters{{
    {TrackField::Title, &Id3Access::writeTitle},
    {TrackField::Artist, &Id3Access::writeArtist},
    {TrackField::Comment, &Id3Access::writeComment},
    {TrackField::Album, &Id3Access::writeAlbum},
    {TrackField::Composer, &Id3Access::writeComposer},
    {TrackField::Performer, &Id3Access::writePerformer},
}};

// A column name cannot be bound as a value, so it comes from TrackColumnTable, and the column must
// be a valid index there. True means that the statement ran, even if no track has this id.
bool writeColumn(int id, int column, const QVariant &value)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("UPDATE tracks SET %1=? WHERE id=?")
                      .arg(QLatin1String(TrackColumnTable[size_t(column)].name)));
    query.addBindValue(value);
    query.addBindValue(id);
    return query.exec();
}

QString withoutTrailingBlanks(QString text)
{
    // Leading blanks stay: " House  " becomes " House". The expression is static, so it is built
    // once and not for each call.
    static const QRegularExpression trailingBlanks(QStringLiteral("\\s+$"));
    return text.remove(trailingBlanks);
}

// The genre box's choice as the library stores it.
QString chosenGenre(const QString &text)
{
    const QString genre = withoutTrailingBlanks(text);
    // The box's "NOT SET" entry is stored as an empty genre, the same as an empty choice.
    return genre == QLatin1String("NOT SET") ? QString() : genre;
}

// Takes the number with or without its unit: "-3dB" and "-3" both give -3. Text that is no number,
// an empty cell included, gives 0.
int gainOfText(QString text)
{
    if (text.endsWith(QLatin1String("dB")))
        text.chop(2);
    return text.toInt();
}

// A year as typed: empty clears it; anything but a number of up to four
// digits is no year.
std::optional<int> yearOfText(const QString &text)
{
    // 0 stands for a cleared year, so it must be told apart from the empty result, which means the
    // text was refused: "" gives 0, "1999" gives 1999, "19x" and "12345" give nothing.
    if (text.trimmed().isEmpty())
        return 0;
    bool isNumber = false;
    const int year = text.trimmed().toInt(&isNumber);
    if (!isNumber || year < 0 || year > largestYear)
        return std::nullopt;
    return year;
}

} // namespace

// ---- The shared editors ---------------------------------------------------------------

// The first list makes the editors.
void QueryTableWidget::shareEditors()
{
    liveTables.append(this);
    if (!sharedGenreEditor) {
        sharedGenreEditor = new GenreComboBox(this);
        sharedGenreEditor->closeEditor();
    }
    if (!sharedGainEditor) {
        sharedGainEditor = new NSpinBox(this);
        // The range also limits setValue, so the box cannot hold a gain outside -12 to 6; one step
        // moves it by 3.
        sharedGainEditor->setRange(-12, 6);
        sharedGainEditor->setSingleStep(3);
        sharedGainEditor->setSuffix(QStringLiteral("dB"));
        sharedGainEditor->setValue(0);
        sharedGainEditor->closeEditor();
    }
}

GenreComboBox *QueryTableWidget::genreEditor()
{
    return sharedGenreEditor;
}

NSpinBox *QueryTableWidget::gainEditor()
{
    return sharedGainEditor;
}

void QueryTableWidget::updateGenreEditor()
{
    if (sharedGenreEditor)
        sharedGenreEditor->fillGenres(ownGenresOnly);
}

// Ownership is the Qt parent: an editor belongs to the list it was last placed in. The other
// methods ask this before they touch an editor, so that one list never commits or closes an edit
// that runs in another.
bool QueryTableWidget::ownsEditor(const QWidget *editor) const
{
    return editor && editor->parentWidget() == this;
}

// A deleted list would take the editors with it, and the next edit in any
// other list would use them: they go to a list that stays.
void QueryTableWidget::releaseEditors()
{
    // Leaves the register first, so that the list cannot be chosen as its own heir. The targets
    // are cleared without a commit: pending edits must be taken with commitEdits before this.
    liveTables.removeOne(this);
    genreTarget = {};
    gainTarget = {};
    // Without an heir they die with this last list.
    QueryTableWidget *heir = liveTables.isEmpty() ? nullptr : liveTables.first();
    for (QWidget *editor : {static_cast<QWidget *>(sharedGenreEditor.data()),
                            static_cast<QWidget *>(sharedGainEditor.data())}) {
        if (!ownsEditor(editor))
            continue;
        editor->removeEventFilter(this);
        editor->hide();
        if (heir)
            editor->setParent(heir);
    }
}

void QueryTableWidget::commitEdits()
{
    commitItemEditors();
    commitGenreEditor();
    commitGainEditor();
}

// An open cell editor writes into whatever row its cell shows by then: its
// text is taken while the row still shows its track.
void QueryTableWidget::commitItemEditors()
{
    // Nothing to do unless Qt has a cell editor open. The shared genre and gain editors are
    // children of the table and not of its viewport, so the search below does not find them.
    if (state() != EditingState)
        return;
    const QList<QLineEdit *> editors = viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly);
    for (QLineEdit *editor : editors) {
        // An editor that was closed can still wait, hidden, for its deletion; its text was dealt
        // with when it closed.
        if (!editor->isVisible())
            continue;
        commitData(editor);
        // NoHint keeps Qt from opening the next cell for editing.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Can be called again at no cost: without a target, in another list or with an unchanged choice it
// writes nothing. Selecting a cell, closing and hiding can each call it for the same edit.
void QueryTableWidget::commitGenreEditor()
{
    if (genreTarget.trackId < 0 || !ownsEditor(sharedGenreEditor))
        return;
    const QString genre = chosenGenre(sharedGenreEditor->currentText());
    if (genre == genreTarget.shownText)
        return;
    // Remembered before the write, so that a second commit during or after writeGenre finds no
    // difference and stops.
    genreTarget.shownText = genre;
    writeGenre(genreTarget.trackId, genre);
}

void QueryTableWidget::commitGainEditor()
{
    if (gainTarget.trackId < 0 || !ownsEditor(sharedGainEditor))
        return;
    const int gain = sharedGainEditor->value();
    // Compared as numbers, since the target keeps the cell's text: a box at 3 and a cell reading
    // "3dB" are equal, and nothing is written.
    if (gain == gainOfText(gainTarget.shownText))
        return;
    gainTarget.shownText = QStringLiteral("%1dB").arg(gain);
    writeGain(gainTarget.trackId, gain);
}

void QueryTableWidget::closeSharedEditors()
{
    closeGenreEditor();
    closeGainEditor();
}

void QueryTableWidget::closeGenreEditor()
{
    // The order matters: the commit needs the target, and the target is cleared before the editor
    // hides, so that the Hide event seen by eventFilter has no track left to write to.
    commitGenreEditor();
    genreTarget = {};
    if (ownsEditor(sharedGenreEditor))
        sharedGenreEditor->closeEditor();
}

void QueryTableWidget::closeGainEditor()
{
    commitGainEditor();
    gainTarget = {};
    if (ownsEditor(sharedGainEditor))
        sharedGainEditor->closeEditor();
}

// The editor may still stand in another list, with an edit of its own.
void QueryTableWidget::placeEditor(QWidget *editor, QTableWidgetItem *cell)
{
    if (!ownsEditor(editor)) {
        if (auto *owner = qobject_cast<QueryTableWidget *>(editor->parentWidget())) {
            // The other list must finish while it is still the parent: after setParent its
            // ownsEditor test fails, and its commit would return without writing.
            owner->commitEdits();
            owner->closeSharedEditors();
            editor->removeEventFilter(owner);
        }
        editor->setParent(this);
        editor->installEventFilter(this);
    }
    QRect rect = visualItemRect(cell);
    // visualItemRect counts from the viewport's corner, while the editor is a child of the table.
    // Without the mapping it would sit too far up and left by the size of the headers.
    rect.moveTopLeft(viewport()->mapTo(this, rect.topLeft()));
    if (auto *genre = qobject_cast<GenreComboBox *>(editor))
        genre->setEditorGeometry(rect);
    else
        editor->setGeometry(rect);
}

void QueryTableWidget::placeGenreEditor(QTableWidgetItem *cell)
{
    unselectAll();
    rowShift = 0;
    placeEditor(sharedGenreEditor, cell);
    // The target keeps the cell's text as it was when the editor opened. Only a choice that
    // differs from it is written, so opening and closing the editor changes nothing.
    genreTarget = {trackIdAtRow(cell->row()), cell->text()};
    sharedGenreEditor->selectGenre(cell->text());
    // The editor is told the row within the whole result, not the table row: with firstRow 200,
    // one fixed top row and table row 4 it gets 203.
    sharedGenreEditor->openForRow(firstRow + cell->row() - fixedTopRows);
    sharedGenreEditor->raise();
    sharedGenreEditor->setFocus();
}

void QueryTableWidget::placeGainEditor(QTableWidgetItem *cell)
{
    unselectAll();
    rowShift = 0;
    placeEditor(sharedGainEditor, cell);
    gainTarget = {trackIdAtRow(cell->row()), cell->text()};
    sharedGainEditor->setValue(gainOfText(cell->text()));
    sharedGainEditor->showForRow(firstRow + cell->row() - fixedTopRows);
    sharedGainEditor->raise();
    sharedGainEditor->setFocus();
}

// Only edits reach the library: outside edit mode no editor opens, the gain
// box included.
void QueryTableWidget::itemChanged(QTableWidgetItem *current, QTableWidgetItem *)
{
    if (filling)
        return;
    // Both commits come before an editor is placed: when this list already owns the editor,
    // placeEditor does not commit, and the new target would overwrite the old one with its edit
    // unsaved.
    commitGenreEditor();
    commitGainEditor();
    const bool editsRow = current && isEditable() && rowShowsResult(current->row());
    if (editsRow && current->column() == TrackField::Genre)
        placeGenreEditor(current);
    else
        closeGenreEditor();
    if (editsRow && current->column() == TrackField::ReplayGain)
        placeGainEditor(current);
    else
        closeGainEditor();
}

void QueryTableWidget::hScrollValueChanged(int)
{
    followEditors();
}

// Called when the table scrolls sideways or a column changes its width. The cell is looked up
// again by track id; when the track is no longer among the shown rows, closing the editor writes
// its value first.
void QueryTableWidget::followEditors()
{
    if (ownsEditor(sharedGenreEditor) && genreTarget.trackId >= 0) {
        if (QTableWidgetItem *cell = cellOfTrack(genreTarget.trackId, TrackField::Genre)) {
            placeEditor(sharedGenreEditor, cell);
            sharedGenreEditor->editedRow = firstRow + cell->row() - fixedTopRows;
        } else {
            closeGenreEditor();
        }
    }
    if (ownsEditor(sharedGainEditor) && gainTarget.trackId >= 0) {
        if (QTableWidgetItem *cell = cellOfTrack(gainTarget.trackId, TrackField::ReplayGain)) {
            placeEditor(sharedGainEditor, cell);
            sharedGainEditor->row = firstRow + cell->row() - fixedTopRows;
        } else {
            closeGainEditor();
        }
    }
}

// Looks only through the rows now in the table, below the fixed top rows, and returns the first
// match. Null means that the track is not shown at present, not that it is gone from the library.
QTableWidgetItem *QueryTableWidget::cellOfTrack(int id, int column) const
{
    for (int row = fixedTopRows; row < rowCount(); ++row) {
        if (rowShowsResult(row) && trackIdAtRow(row) == id)
            return item(row, column);
    }
    return nullptr;
}

// A list's entry that is not in the library shows a file without an id; a
// track deleted since the count leaves a blank row.
bool QueryTableWidget::rowShowsResult(int row) const
{
    const QTableWidgetItem *path = item(row, TrackField::FilePath);
    // The sum is the row within the whole result. On a last page with firstRow 90, totalRows 95
    // and no fixed rows, table row 4 is result row 94 and counts, while row 5 is past the end.
    return row >= fixedTopRows && firstRow + row - fixedTopRows < totalRows && path && !path->text().isEmpty();
}

// Return, a click elsewhere or a hidden list close the editors; what they
// hold is taken first.
bool QueryTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The editor is already on its way out, so this commits and clears the target without closing
    // it again. The event is then passed on as usual.
    if (event->type() == QEvent::Hide) {
        if (watched == sharedGenreEditor && ownsEditor(sharedGenreEditor)) {
            commitGenreEditor();
            genreTarget = {};
        } else if (watched == sharedGainEditor && ownsEditor(sharedGainEditor)) {
            commitGainEditor();
            gainTarget = {};
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---- Writing back ---------------------------------------------------------------------

void QueryTableWidget::dataChanged(QTableWidgetItem *cell)
{
    const int column = cell->column();
    if (column <= TrackField::Dummy || column >= ColumnCount)
        return;
    const int row = cell->row();
    paintRowBackground(row);
    // Read before requery, after which this row may show another track; announceChange must still
    // name the edited one.
    const int id = trackIdAtRow(row);
    if (!writeEditedCell(cell, id))
        return;
    // An edit in the sort column can move the track, so the row number kept for the pre-listened
    // track could no longer be right after the requery.
    if (internalUpdate && column == sortColumn)
        stopPreListen();
    requery(internalUpdate, false);
    announceChange(id);
}

// True says that the column is handled here, not that something was stored: a refused year also
// returns true, and dataChanged still runs its requery. Genre and gain return false, because their
// editors write through writeGenre and writeGain.
bool QueryTableWidget::writeEditedCell(QTableWidgetItem *cell, int id)
{
    const int column = cell->column();
    switch (column) {
    case TrackField::Title:
    case TrackField::Artist:
    case TrackField::Comment:
    case TrackField::Album:
    case TrackField::Year:
    case TrackField::Composer:
    case TrackField::Performer:
        writeTextCell(id, column, cell->text());
        return true;
    case TrackField::Rating:
    case TrackField::Flags:
        // Both columns keep their number in the item's UserRole data and show it as an icon, so
        // the cell's text is not used.
        if (storedTrack(id))
            writeCellNumber(id, column, cell->data(Qt::UserRole).toInt());
        return true;
    default:
        return false;
    }
}

// A track deleted while its cell was edited takes no edit; a year that is no
// number is not stored.
void QueryTableWidget::writeTextCell(int id, int column, const QString &text)
{
    const std::optional<StoredTrack> track = storedTrack(id);
    if (!track)
        return;
    const QString path = toShortPath(track->path);
    if (column == TrackField::Year) {
        const std::optional<int> year = yearOfText(text);
        if (!year)
            return;
        Id3Access::writeYear(path, *year);
        writeCellNumber(id, column, *year);
        return;
    }
    const auto writer = std::find_if(textTagWriters.cbegin(), textTagWriters.cend(),
                                     [column](const auto &entry) { return entry.first == column; });
    if (writer != textTagWriters.cend())
        writer->second(path, text);
    writeCell(id, column, text, false);
}

// The track is named by its id from when the editor opened: the row may
// show another track by now.
void QueryTableWidget::writeGenre(int id, const QString &genre)
{
    const std::optional<StoredTrack> track = storedTrack(id);
    // Also compared with the library, not just with the text shown when the editor opened: the
    // same genre may have been stored by another way since.
    if (!track || track->genre == genre)
        return;
    // Passes false because recordGenreChange below decides whether the genre list has to be loaded
    // again.
    writeCell(id, TrackField::Genre, genre, false);
    Id3Access::writeGenre(toShortPath(track->path), genre);
    recordGenreChange(track->genre, genre);
    showCellText(id, TrackField::Genre, genre);
    adjustPreListenForGenreChange(id);
    announceChange(id);
}

void QueryTableWidget::writeGain(int id, int gain)
{
    const std::optional<StoredTrack> track = storedTrack(id);
    if (!track || track->gain == gain)
        return;
    writeCellNumber(id, TrackField::ReplayGain, gain);
    showCellText(id, TrackField::ReplayGain, QStringLiteral("%1dB").arg(gain));
    announceChange(id);
}

// Updates the cell only if the track is on the page. ProgramChange marks the change as the list's
// own, as opposed to an edit by the user.
void QueryTableWidget::showCellText(int id, int column, const QString &text)
{
    if (QTableWidgetItem *cell = cellOfTrack(id, column)) {
        const ProgramChange change(this);
        cell->setText(text);
    }
}

// In a genre view the track leaves the list: the pre-listened track below
// it moves up a row.
void QueryTableWidget::adjustPreListenForGenreChange(int id)
{
    if (queryType != genreQueryType || preListenRow == -1)
        return;
    const QTableWidgetItem *cell = cellOfTrack(id, TrackField::Id);
    if (!cell)
        return;
    // preListenRow counts within the whole result, so the cell's row is converted before the
    // comparison. If result row 12 leaves while row 15 plays, the playing track becomes row 14; if
    // row 12 itself plays, it stops.
    const int resultRow = firstRow + cell->row() - fixedTopRows;
    if (preListenRow > resultRow)
        --preListenRow;
    else if (preListenRow == resultRow)
        stopPreListen();
}

void QueryTableWidget::recordGenreChange(const QString &oldGenre, const QString &newGenre)
{
    if (!dbAccess)
        return;
    // For a known genre it is enough to report that one track moved from the old genre to the new
    // one. A genre not seen before needs the whole list loaded again.
    if (dbAccess->hasGenre(newGenre))
        emit signal_genreCountMoved(oldGenre, newGenre);
    else
        dbAccess->loadGenres();
}

void QueryTableWidget::announceChange(int id)
{
    // Each id is kept once, and the timer starts over with every edit, so a quick run of edits is
    // announced together.
    if (!editedIds.contains(id))
        editedIds.append(id);
    announceTimer.start();
}

void QueryTableWidget::announceChanges()
{
    // The list is emptied before the signals go out: an edit made by a receiver then lands in the
    // next round and cannot disturb the loop.
    const QList<int> ids = std::exchange(editedIds, {});
    emit signal_dataInDBchanged();
    for (int id : ids)
        emit signal_trackEdited(id);
}

bool QueryTableWidget::writeCell(int id, int column, const QString &text, bool reloadGenres)
{
    const bool written = writeColumn(id, column, text);
    if (written && reloadGenres && column == TrackField::Genre && dbAccess)
        dbAccess->loadGenres();
    return written;
}

// A number is bound as one, so a text never lands in a number column.
bool QueryTableWidget::writeCellNumber(int id, int column, int value)
{
    return writeColumn(id, column, value);
}

// The query must hold the track columns in library order, since the id is read by its column
// number, and must allow going back to its first row. All ids are read before anything is deleted.
int QueryTableWidget::deleteQueryTracks(QSqlQuery &rows)
{
    QList<int> ids;
    if (rows.first()) {
        do
            ids << rows.value(TrackField::Id).toInt();
        while (rows.next());
    }
    return deleteTrackIds(ids);
}

// Returns the number of ids passed in when the statement ran, and 0 for an empty list or a
// failure. The ids are integers, so joining them into the text needs no quoting.
int QueryTableWidget::deleteTrackIds(const QList<int> &ids)
{
    if (ids.isEmpty())
        return 0;
    QStringList numbers;
    numbers.reserve(ids.size());
    for (int id : ids)
        numbers << QString::number(id);
    QSqlQuery query(QSqlDatabase::database());
    const bool deleted =
        query.exec(QStringLiteral("DELETE FROM tracks WHERE id IN (%1)").arg(numbers.join(QLatin1Char(','))));
    return deleted ? int(ids.size()) : 0;
}

// The stars are counted as the list shows them, so a rating another tagger
// wrote (100: two stars) rises with a click on the third.
void QueryTableWidget::rateByClick(QTableWidgetItem *cell, const QPoint &viewportPos)
{
    closeSharedEditors();
    const int width = std::max(columnWidth(TrackField::Rating), 1);
    // Fifths of the column, counted from 0: in a column 100 wide, a press 50 from its left edge
    // gives 50 * 5 / 100 = 2, the third star. The clamp keeps a press on the very edge within the
    // five stars.
    const int clicked = std::clamp((viewportPos.x() - columnViewportPosition(TrackField::Rating)) * 5 / width, 0, 4);
    const int rating = ratingFromStarClick(clicked, displayStars(cell->data(Qt::UserRole).toInt()));
    const std::optional<StoredTrack> track = storedTrack(trackIdAtRow(cell->row()));
    if (!track)
        return;
    {
        const ProgramChange change(this);
        cell->setIcon(starIcons[size_t(displayStars(rating))]);
    }
    Id3Access::writeRating(toShortPath(track->path), rating);
    // Set outside the ProgramChange block, unlike the icon: this number is the edit itself, and
    // writeEditedCell reads it from the same role to store it.
    cell->setData(Qt::UserRole, rating);
}

void QueryTableWidget::toggleDuplicateFlag(QTableWidgetItem *cell)
{
    closeSharedEditors();
    // Flips only the lowest bit and leaves the other flags as they are: 4 becomes 5, and 5 becomes
    // 4 again.
    const int flags = cell->data(Qt::UserRole).toInt() ^ 1;
    {
        const ProgramChange change(this);
        cell->setIcon((flags & 1) ? duplicateYesIcon : duplicateNoIcon);
    }
    cell->setData(Qt::UserRole, flags);
}

// ---- Presses ----------------------------------------------------------------------------

// A press on a cell that acts by itself: the icon pre-listens, and in edit
// mode the stars rate and the check mark flips. True when it acted.
bool QueryTableWidget::runCellPress(QTableWidgetItem *cell, const QPoint &pos)
{
    const int row = cell->row();
    if (cell->column() == TrackField::Dummy) {
        // The result 1 also covers stopping the track and starting a video. The press counts as
        // used up even when nothing started, so true is returned either way.
        if (togglePreListen(cell) == 1) {
            unselectAll();
            setRowSelected(row, true);
        }
        return true;
    }
    if (isEditable() && rowShowsResult(row) && cell->column() == TrackField::Rating) {
        rateByClick(cell, pos);
        return true;
    }
    if (isEditable() && rowShowsResult(row) && cell->column() == TrackField::Flags) {
        toggleDuplicateFlag(cell);
        return true;
    }
    return false;
}

void QueryTableWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // In edit mode a double click keeps its Qt meaning and can open the cell's editor; outside it,
    // the double click pre-listens.
    if (isEditable()) {
        QTableWidget::mouseDoubleClickEvent(event);
        return;
    }
    QTableWidgetItem *cell = itemAt(event->position().toPoint());
    if (cell && togglePreListen(cell) == 1) {
        unselectAll();
        setRowSelected(cell->row(), true);
    }
    event->accept();
}

// ---- Showing and hiding -------------------------------------------------------------------

// The pre-listen window stays above the docks as they come and go.
void QueryTableWidget::hideEvent(QHideEvent *event)
{
    QTableWidget::hideEvent(event);
    commitEdits();
    closeSharedEditors();
    // Minimizing the window hides the list too, but the music should go on then.
    if (!window()->isMinimized())
        stopPreListen();
    microplayer *preListen = microplayer::programPlayer();
    if (preListen && preListen->isVisible())
        preListen->showWindow();
}

void QueryTableWidget::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    microplayer *preListen = microplayer::programPlayer();
    if (preListen && preListen->isVisible())
        preListen->showWindow();
}

void QueryTableWidget::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    // The header takes a new style sheet after its table.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(this, &QueryTableWidget::fitFixedSections, Qt::QueuedConnection);
    if (event->type() != QEvent::LanguageChange)
        return;
    for (int column = 0; column < ColumnCount; ++column) {
        if (QTableWidgetItem *label = horizontalHeaderItem(column))
            label->setText(DbAccess::columnLabel(column));
    }
    fitFixedSections();
    buildHeaderMenu();
}

// ---- The icon column -----------------------------------------------------------------------

int QueryTableWidget::togglePreListen(QTableWidgetItem *cell)
{
    if (!cell || !rowShowsResult(cell->row()))
        return -1;
    const int row = cell->row();
    const QString path = item(row, TrackField::FilePath)->text();
    // Any cell of a video row stands for its icon: a double click on the
    // title starts the video program too.
    if (item(row, TrackField::Dummy)->icon().cacheKey() == videoIcon.cacheKey()) {
        VideoLauncher::start(path, this);
        return 1;
    }
    const int id = trackIdAtRow(row);
    if (askMissingTrack(item(row, TrackField::Title)->text(), path, id, row) != 1)
        return -1;
    if (item(row, TrackField::PlayCount)->text().isEmpty()) {
        // Marked missing, and the file is back.
        QSqlQuery query(QSqlDatabase::database());
        // The condition on -1 protects a real play count: only the mark for a missing file is
        // reset.
        query.prepare(QStringLiteral("UPDATE tracks SET playcount=0 WHERE id=? AND playcount=-1"));
        query.addBindValue(id);
        if (query.exec() && query.numRowsAffected() > 0)
            emit signal_dataInDBchanged();
    }
    // The old row gets its play icon back first, whichever row was pressed; if it is the same row,
    // only the stop remains to be done.
    if (preListenRow != -1)
        showPlayIcon(preListenRow);
    const int resultRow = firstRow + row - fixedTopRows;
    if (resultRow == preListenRow) {
        emit signal_hideAndStop();
        preListenRow = -1;
        return 1;
    }
    preListenRow = resultRow;
    emit signal_showAndPlay(path, this, uint(preListenRow), popupPosition(row));
    showStopIcon(preListenRow);
    return 1;
}

// Returns 1 when the file exists, and only then does togglePreListen go on. Otherwise it asks: 0
// after a Yes for a library track, -4 when a list entry was removed, -1 when it was not or after a
// No, and -2 for Cancel.
int QueryTableWidget::askMissingTrack(const QString &title, const QString &path, int id, int row)
{
    if (QFileInfo::exists(path))
        return 1;
    QMessageBox box(QMessageBox::Question, QString(), tr("The track: '%1' does not exist!").arg(title),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window());
    box.setInformativeText(id == -1 ? tr("Do you want to remove it from the list?")
                                    : tr("Do you want to remove it from the database?"));
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    QSqlQuery query(QSqlDatabase::database());
    if (answer == QMessageBox::Yes) {
        if (id == -1)
            return removeListEntry(row) ? -4 : -1;
        query.prepare(QStringLiteral("DELETE FROM tracks WHERE id=?"));
        query.addBindValue(id);
        if (query.exec())
            emit signal_dataInDBchanged();
        return 0;
    }
    if (answer == QMessageBox::No) {
        // The first comparison can use an index that ignores case, where there is one; the second
        // then demands the exact path, so a file whose name differs only in case is not marked.
        query.prepare(QStringLiteral("UPDATE tracks SET playcount=-1 WHERE filepath=? COLLATE NOCASE AND filepath=?"));
        query.addBindValue(path);
        query.addBindValue(path);
        if (query.exec())
            emit signal_dataInDBchanged();
        return -1;
    }
    return -2;
}

// Here nothing is removed, so a Yes for an entry without an id makes askMissingTrack return -1.
bool QueryTableWidget::removeListEntry(int)
{
    return false;
}

void QueryTableWidget::showPlayIcon(int resultRow)
{
    if (QTableWidgetItem *cell = itemAtQueryRow(resultRow, TrackField::Dummy)) {
        const ProgramChange change(this);
        cell->setIcon(playIcon);
    }
}

void QueryTableWidget::showStopIcon(int resultRow)
{
    if (QTableWidgetItem *cell = itemAtQueryRow(resultRow, TrackField::Dummy)) {
        const ProgramChange change(this);
        cell->setIcon(stopIcon);
    }
}

QPoint QueryTableWidget::popupPosition(int row) const
{
    // The offset moves the point right of the icon, by the row header and 20 pixels, and down by
    // two header heights. The result counts from the corner of the window, not of the screen.
    const QRect cell = visualRect(model()->index(row, TrackField::Dummy));
    const QPoint corner = cell.topLeft() + QPoint(verticalHeader()->width() + 20, 2 * horizontalHeader()->height());
    return mapTo(window(), corner);
}

// ---- The column menu and the stored header ----------------------------------------------------

void QueryTableWidget::buildHeaderMenu()
{
    if (!headerMenu)
        return;
    headerMenu->clear();
    // Column 0 is left out, so it cannot be hidden from the menu. Each action carries its column
    // number, which headerMenuTriggered reads back.
    for (int column = 1; column < ColumnCount; ++column) {
        QAction *action = headerMenu->addAction(DbAccess::columnLabel(column));
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(column));
        action->setData(column);
    }
    QAction *all = headerMenu->addAction(QIcon(QStringLiteral(":/images/exchange.png")), tr("Set for all Lists"));
    // This value shares the data field with the column numbers and must stay above all of them, or
    // the last columns would be taken for this entry.
    all->setData(headerMenuAllLists);
    all->setIconVisibleInMenu(true);
}

void QueryTableWidget::headerContextMenuRequested(const QPoint &p)
{
    if (headerMenu)
        headerMenu->exec(horizontalHeader()->mapToGlobal(p));
}

void QueryTableWidget::headerMenuTriggered(QAction *action)
{
    const int column = action->data().toInt();
    if (column >= headerMenuAllLists) {
        emit signal_setHeaderLayout(horizontalHeader()->saveState(), this);
    } else if (column > 0) {
        // Qt has already switched the check mark when the signal arrives, so an action that is now
        // unchecked means that the column is to be hidden.
        setColumnHidden(column, !action->isChecked());
        storeHeaderState();
    }
    // Rebuilt once the menu has closed: the action is still in use here.
    QTimer::singleShot(0, this, &QueryTableWidget::buildHeaderMenu);
}

void QueryTableWidget::on_vSectionMoved(int, int, int)
{
    // Moving a column shifts the cells beneath an open editor, so its value is taken and it is
    // closed. A move is stored at once, while a resize waits for the timer.
    closeSharedEditors();
    storeHeaderState();
}

// Only the DJ's own resizes are stored: the stretched last column follows the
// list's width, the list's own redraws nudge the icon column, a column of
// fixed width (icon, stars, the short flags) changes only with the font, and
// a hidden column is shrunk to nothing when a style sheet lays the list out.
void QueryTableWidget::on_vSectionResized(int logicalIndex, int, int)
{
    // A drag reports many small steps; the timer starts over with each, so the header is stored
    // when the dragging pauses.
    if (isDjResize(logicalIndex))
        headerSaveTimer.start();
    followEditors();
}

bool QueryTableWidget::isDjResize(int logicalIndex) const
{
    const QHeaderView *header = horizontalHeader();
    return programChanges == 0 && !isStretchedColumn(logicalIndex) && !header->isSectionHidden(logicalIndex)
           && header->sectionResizeMode(logicalIndex) != QHeaderView::Fixed;
}

// Qt stretches the last visible column as seen on screen, which need not be the one with the
// highest number. With the columns standing as 0, 2, 1 and column 1 hidden, the stretched one is
// 2.
bool QueryTableWidget::isStretchedColumn(int logicalIndex) const
{
    const QHeaderView *header = horizontalHeader();
    if (!header->stretchLastSection())
        return false;
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            return column == logicalIndex;
    }
    return false;
}

void QueryTableWidget::timerExpired()
{
    storeHeaderState();
}

// The extra collection views keep their settings inside one group, where
// the main window reads them.
void QueryTableWidget::storeHeaderState()
{
    // A list without a settings group keeps no layout. Otherwise the key is the group's name with
    // "/header" added.
    if (settingsGroup.isEmpty())
        return;
    const QByteArray state = horizontalHeader()->saveState();
    const QString key = settingsGroup + QStringLiteral("/header");
    if (!settingsGroup.startsWith(QLatin1String("xcoll"))) {
        appSettings->setValue(key, state);
        return;
    }
    // appSettings is shared by the program, so the group must be closed again right after the
    // write, or later keys would land inside it.
    appSettings->beginGroup(extraViewsGroup);
    appSettings->setValue(key, state);
    appSettings->endGroup();
}
