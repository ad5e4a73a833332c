#include "querytablewidget.h"

#include "app/globals.h"
#include "library/tags/trackpropertydlg.h"
#include "library/trackcolumntable.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSqlRecord>

#include <memory>

namespace {

// Files a warning names before the rest go to its details.
constexpr int namedFiles = 20;

QAction *execMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}

} // namespace

QueryTableWidget::MenuRunner QueryTableWidget::menuRunner = execMenu;

void QueryTableWidget::setMenuRunner(MenuRunner runner)
{
    menuRunner = runner ? std::move(runner) : MenuRunner(execMenu);
}

// ---- Opening the menu ---------------------------------------------------------------

void QueryTableWidget::contextMenuRequested(const QPoint &pos)
{
    // The menu key opens the menu without a press.
    pressPos = pos;
    onContextMenu();
}

void QueryTableWidget::onContextMenu()
{
    const QTableWidgetItem *cell = itemAt(pressPos);
    if (cell && cell->row() < fixedTopRows)
        return;
    commitEdits();
    closeSharedEditors();
    if (!cell || !rowShowsResult(cell->row()))
        return;
    const auto menu = std::make_unique<QMenu>(this);
    QAction *chosen = execContextMenu(menu.get(), pressPos);
    if (!chosen)
        return;
    const auto emptySelection = qScopeGuard([this] { unselectAll(); });
    runMenuCommand(chosen->data().toInt());
}

QAction *QueryTableWidget::execContextMenu(QMenu *menu, const QPoint &pos)
{
    const int answer = checkClickedRow(pos);
    if (answer == 0 || answer == -4)
        return nullptr;
    return runEntries(menu, menuEntries(answer, pos), pos);
}

int QueryTableWidget::checkClickedRow(const QPoint &pos)
{
    const QTableWidgetItem *cell = itemAt(pos);
    if (selection.size() > 1 || !cell || !rowShowsResult(cell->row()))
        return 1;
    const int row = cell->row();
    const int answer = askMissingTrack(item(row, TrackField::Title)->text(), item(row, TrackField::FilePath)->text(),
                                       trackIdAtRow(row), row);
    if (answer == 0 || answer == -4)
        return answer;
    if (selection.isEmpty())
        selection.insert(trackIdAtRow(row), resultRowOf(row));
    if (answer == -1) {
        const ProgramChange change(this);
        markRowMissing(row);
    }
    paintRowBackground(row);
    return answer;
}

QList<QueryTableWidget::MenuEntry> QueryTableWidget::menuEntries(int answer, const QPoint &) const
{
    const bool fileThere = answer == 1;
    QList<MenuEntry> entries;
    entries << MenuEntry{QueueCommand, fileThere};
    if (editEnabled)
        entries << MenuEntry{DeleteFromDatabaseCommand, true} << MenuEntry{DeleteFromFilesystemCommand, fileThere};
    if (selection.size() == 1)
        entries << MenuEntry{PropertiesCommand, true} << MenuEntry{ShowInFilesystemCommand, fileThere};
    return entries;
}

QString QueryTableWidget::menuEntryText(int id)
{
    switch (id) {
    case QueueCommand:
        return tr("Queue into Player");
    case DeleteFromDatabaseCommand:
        return tr("Delete from Database");
    case DeleteFromFilesystemCommand:
        return tr("Delete from Filesystem");
    case EditTagsCommand:
        return tr("Edit ID3 Tags");
    case ReloadTagsCommand:
        return tr("Reload ID3 Tags");
    case PropertiesCommand:
        return tr("Properties");
    case RemoveFromListCommand:
        return tr("Remove from list");
    case RemapCommand:
        return tr("Remap track");
    case ShowInFilesystemCommand:
        return tr("Show in Filesystem");
    case FixMp3Command:
        return tr("Check && Fix MP3");
    default:
        return QString();
    }
}

QAction *QueryTableWidget::runEntries(QMenu *menu, const QList<MenuEntry> &entries, const QPoint &pos)
{
    if (entries.isEmpty())
        return nullptr;
    for (const MenuEntry &entry : entries) {
        QAction *action = menu->addAction(menuEntryText(entry.id));
        action->setData(entry.id);
        action->setEnabled(entry.enabled);
    }
    return menuRunner(menu, viewport()->mapToGlobal(pos));
}

// ---- The commands -------------------------------------------------------------------

void QueryTableWidget::runMenuCommand(int id)
{
    QTableWidgetItem *clicked = itemAt(pressPos);
    const int clickedId = clicked ? trackIdAtRow(clicked->row()) : -1;
    switch (id) {
    case QueueCommand:
        queueSelection(clicked);
        break;
    case DeleteFromDatabaseCommand:
        deleteSelectedTracks(false);
        break;
    case DeleteFromFilesystemCommand:
        deleteSelectedTracks(true);
        break;
    case PropertiesCommand:
        if (TrackPropertyDlg *popup = TrackPropertyDlg::programPopup(); popup && clickedId != -1)
            popup->showTrackById(clickedId, viewport()->mapToGlobal(pressPos));
        break;
    case RemoveFromListCommand:
        removeFromList();
        break;
    case ShowInFilesystemCommand:
        if (clickedId != -1)
            emit signal_showTrackInTree(clickedId);
        break;
    default:
        break;
    }
}

void QueryTableWidget::removeFromList()
{
    const bool preListening = preListenRow != -1;
    if (preListening) {
        showPlayIcon(preListenRow);
        preListenRow = -1;
    }
    removeSelectedRows();
    if (preListening)
        emit signal_hideAndStop();
}

void QueryTableWidget::removeSelectedRows()
{
}

// ---- Deleting tracks ------------------------------------------------------------------

// The selection may reach rows paged out of sight and need not hold the
// clicked row, so removing files asks first. Files go only once their
// tracks have left the library.
void QueryTableWidget::deleteSelectedTracks(bool withFiles)
{
    QList<QSqlRecord> records;
    if (querySelectionUnsorted(&records) == 0)
        return;
    if (withFiles && !confirmFileDeletion(int(records.size())))
        return;
    stopPreListen();
    QList<int> ids;
    ids.reserve(records.size());
    for (const QSqlRecord &record : std::as_const(records))
        ids << record.value(TrackField::Id).toInt();
    if (deleteTrackIds(ids) == 0)
        return;
    requery(true, true);
    fillVisibleRows(-1);
    emit signal_dataInDBchanged();
    if (withFiles)
        removeTrackFiles(records);
}

bool QueryTableWidget::confirmFileDeletion(int count)
{
    const QString question = count == 1
        ? tr("Delete 1 track from the database and its file from the disk?")
        : tr("Delete %1 tracks from the database and their files from the disk?").arg(count);
    QMessageBox box(QMessageBox::Warning, tr("Delete from Filesystem"), question, QMessageBox::Yes | QMessageBox::No,
                    window());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QueryTableWidget::removeTrackFiles(const QList<QSqlRecord> &records)
{
    QStringList kept;
    for (const QSqlRecord &record : records) {
        const QString path = record.value(TrackField::FilePath).toString();
        if (QFileInfo::exists(path) && !QFile::remove(path))
            kept << path;
    }
    if (kept.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr("Delete from Filesystem"),
                    tr("These files could not be removed from the disk:"), QMessageBox::Ok, window());
    QString named = kept.mid(0, namedFiles).join(QLatin1Char('\n'));
    if (kept.size() > namedFiles)
        named += QStringLiteral("\n...");
    box.setInformativeText(named);
    box.setDetailedText(kept.join(QLatin1Char('\n')));
    box.exec();
}
