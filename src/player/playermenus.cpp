#include "player.h"

#include "historytable.h"
#include "ntablewidget.h"
#include "playtabline.h"
#include "viswidget.h"

#include "frame/globals.h"
#include "frame/trackrecord.h"
#include "library/tags/trackpropertydlg.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSqlRecord>

namespace {

QAction *execMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}

// The library id in the row's id cell; -1 for a file outside the library,
// the stop marker, a row without an id cell and a cell that holds no number.
int libraryIdAt(const NTableWidget *table, int row)
{
    const QTableWidgetItem *cell = table->item(row, NTableWidget::IdColumn);
    bool isNumber = false;
    const int id = cell ? cell->text().toInt(&isNumber) : -1;
    return isNumber && id >= 0 ? id : -1;
}

QString commandText(int command)
{
    switch (command) {
    case Player::QueueAgainCommand:
        return Player::tr("Queue again");
    case Player::RemoveFromQueueCommand:
        return Player::tr("Remove from Queue");
    case Player::SaveToPlaylistCommand:
        return Player::tr("Save to Playlist");
    case Player::PlayNowCommand:
        return Player::tr("Play now");
    case Player::AddToArchivCommand:
        return Player::tr("Add to Archiv");
    case Player::PropertiesCommand:
        return Player::tr("Properties");
    case Player::ShowInFilesystemCommand:
        return Player::tr("Show in Filesystem");
    case Player::ExportMusicCommand:
        return Player::tr("Export Music+Playlist");
    case Player::AddToQuickCollectionCommand:
        return Player::tr("Add to Quick Collection");
    default:
        return QString();
    }
}

} // namespace

Player::MenuRunner Player::menuRunner = execMenu;

QList<int> Player::requestRows(const NTableWidget *table, const QTableWidgetItem *clicked)
{
    QList<int> rows;
    table->collectSelectedRows(table->selectedItems(), rows, 1);
    if (rows.isEmpty() && clicked)
        rows.append(clicked->row());
    return rows;
}

bool Player::holdsLibraryTrack(const NTableWidget *table, int row)
{
    return libraryIdAt(table, row) >= 0;
}

int Player::runMenu(const NTableWidget *table, QPoint pos, const QList<int> &commands)
{
    QMenu menu(this);
    for (const int command : commands)
        menu.addAction(commandText(command))->setData(command);
    const QAction *chosen = menuRunner(&menu, table->viewport()->mapToGlobal(pos));
    return chosen ? chosen->data().toInt() : 0;
}

// A right click on a row that is not selected makes it the only selected
// row: the menu acts on what the DJ pointed at.
void Player::on_twQueued_customContextMenuRequested(QPoint pos)
{
    if (twQueued->rowCount() == 0)
        return;
    QTableWidgetItem *clicked = twQueued->itemAt(pos);
    QList<int> rows = requestRows(twQueued, clicked);
    if (rows.isEmpty())
        return;
    if (clicked && !clicked->isSelected()) {
        twQueued->unselectAll();
        twQueued->selectRow(clicked->row());
        rows = {clicked->row()};
    }
    twQueued->captureSelection();
    QList<int> commands{RemoveFromQueueCommand};
    const bool anyOutsideLibrary = std::any_of(rows.cbegin(), rows.cend(),
                                               [this](int row) { return !holdsLibraryTrack(twQueued, row); });
    if (editEnabled && anyOutsideLibrary)
        commands << AddToArchivCommand;
    commands << SaveToPlaylistCommand << ExportMusicCommand << AddToQuickCollectionCommand;
    if (rows.size() == 1)
        commands << PlayNowCommand << PropertiesCommand << ShowInFilesystemCommand;
    switch (const int command = runMenu(twQueued, pos, commands)) {
    case RemoveFromQueueCommand:
        twQueued->deleteSelectedItems(twQueued);
        break;
    case PlayNowCommand:
        // A hand-over while the menu was open may have taken the row.
        if (clicked && clicked->tableWidget() == twQueued)
            playNow(clicked->row());
        break;
    default:
        runTableCommand(twQueued, command, pos);
        break;
    }
}

// The history keeps its selection: its entries act on the selected rows,
// while Properties and Show in Filesystem show the row under the click.
void Player::on_twDone_customContextMenuRequested(QPoint pos)
{
    if (twDone->isEmpty())
        return;
    QTableWidgetItem *clicked = twDone->itemAt(pos);
    if (clicked && twDone->isPlaceholderRow(clicked->row()))
        clicked = nullptr;
    const QList<int> rows = requestRows(twDone, clicked);
    if (rows.isEmpty())
        return;
    QList<int> commands{QueueAgainCommand, SaveToPlaylistCommand, ExportMusicCommand};
    if (editEnabled)
        commands << AddToArchivCommand;
    commands << AddToQuickCollectionCommand;
    if (rows.size() == 1)
        commands << PropertiesCommand << ShowInFilesystemCommand;
    const int command = runMenu(twDone, pos, commands);
    if (command == QueueAgainCommand)
        requeueHistoryRows(rows);
    else
        runTableCommand(twDone, command, pos);
}

void Player::on_twPlay_customContextMenuRequested(QPoint pos)
{
    if (twPlay->isEmpty())
        return;
    runTableCommand(twPlay, runMenu(twPlay, pos, {PropertiesCommand, ShowInFilesystemCommand}), pos);
}

// The entries that the queue and the history share.
void Player::runTableCommand(NTableWidget *table, int command, QPoint pos)
{
    switch (command) {
    case SaveToPlaylistCommand:
        table->saveSelectionAsPlaylist(pos);
        break;
    case ExportMusicCommand:
        table->exportSelection(pos);
        break;
    case AddToArchivCommand:
        table->addSelectionToLibrary(pos);
        break;
    case AddToQuickCollectionCommand:
        if (const QList<QSqlRecord> records = table->quickCollectionRecords(pos); !records.isEmpty())
            emit signal_addToQuickCollection(records);
        break;
    case PropertiesCommand:
        showProperties(table, table->itemAt(pos), pos);
        break;
    case ShowInFilesystemCommand:
        showInFilesystem(table, table->itemAt(pos));
        break;
    default:
        break;
    }
}

// Without a sound output nothing leaves the queue: the DJ is told, as by Play.
// The chosen track only: one that does not open is named and the player
// stops in its error state, as after any failed start.
void Player::playNow(int row)
{
    if (!checkAudioDevice())
        return;
    clearWaveAndCover();
    failedStarts = 0;
    const bool opened = putNextTrack(row);
    if (!opened && !twPlay->filePathAt(0).isEmpty())
        nameUnplayable(twPlay->filePathAt(0));
    if (!opened || !startPlaying())
        showFailedStart();
    else if (startOnItsWay)
        startOnItsWay->passOver = false;
}

void Player::showProperties(const NTableWidget *table, const QTableWidgetItem *clicked, QPoint pos)
{
    if (!clicked)
        return;
    const int id = libraryIdAt(table, clicked->row());
    QSqlRecord record;
    if (id < 0 || !TrackRecord::readById(id, record)) {
        QMessageBox::information(mainWindow(), tr("Show track properties"),
                                 tr("Track not found in database , deleted?"));
        return;
    }
    if (TrackPropertyDlg *popup = TrackPropertyDlg::programPopup())
        popup->showTrack(record, table->viewport()->mapToGlobal(pos));
}

void Player::showInFilesystem(const NTableWidget *table, const QTableWidgetItem *clicked)
{
    if (!clicked)
        return;
    if (const int id = libraryIdAt(table, clicked->row()); id >= 0)
        emit signal_showTrackInTree(id);
}
