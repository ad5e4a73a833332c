// The navigator's context menus and the operations behind their entries,
// apart from the branches and the presses: a menu asks before it changes the
// library, a press only opens what an entry stands for.

#include "musictree.h"

#include "ui_musictree.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/querytype.h"
#include "browser/dsavepls.h"
#include "browser/navigatornames.h"
#include "browser/newquerydlg.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/playlistfile.h"
#include "library/remapdlg.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

#include <unistd.h>

using NavigatorNames::collectionPrefix;

namespace {

// The code travels as the action's data and is read back as an int once the menu closes. There 0
// stands for "nothing chosen", so an entry given the code 0 would do nothing when clicked.
void addEntry(QMenu *menu, const QString &caption, int code)
{
    menu->addAction(caption)->setData(code);
}

// Values fill the "?" marks from left to right, continuing after any already added with
// addBindValue. The list must therefore follow the order of the marks in the statement, and
// prepare() has to come first.
void bindValues(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
}

// Counts rows; a failed count is no rows.
int countOf(const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query(databaseConnection);
    query.prepare(statement);
    bindValues(query, values);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

// "history_yy_MM_dd" as its day; an invalid date for any other name.
QDate historyDay(const QString &table)
{
    // "history_24_03_09" loses its first eight characters, splits into "24", "03" and "09", and
    // becomes 9 March 2024. Parts that are no numbers turn into 0, and a month or day of 0 makes
    // the date invalid. An invalid date differs from today's, so such a table counts as a past day
    // for the callers.
    const QStringList parts = table.mid(QStringLiteral("history_").size()).split(QLatin1Char('_'));
    if (parts.size() != 3)
        return {};
    return QDate(parts[0].toInt() + 2000, parts[1].toInt(), parts[2].toInt());
}

// A path's own rows and those below it, compared as plain text: LIKE would
// take '_' and '%' in a folder's name as wildcards, and "Disc1%" would reach
// the sibling "Disc10".
QString belowCondition(const QString &column)
{
    // The condition holds two "?" marks, and both take the same prefix: the first gives the length
    // to cut, the second the text to compare. With the prefix "/m/Disc1/" the first nine
    // characters are compared, so "/m/Disc1/a.mp3" matches and "/m/Disc10/a.mp3" does not. A
    // prefix ending in '/' leaves out the folder itself, so a caller that wants that row too has
    // to ask for it separately.
    return QStringLiteral("substr(%1,1,length(?))=?").arg(column);
}

// The same for the tracks' files, their case-insensitive index first
// narrowing the search to the names between the folder's and the next
// (its '/' counted one up, '0'): the plain-text comparison decides, but
// reads only those.
QString tracksBelowCondition()
{
    return QStringLiteral("filepath>=? COLLATE NOCASE AND filepath<? COLLATE NOCASE AND ")
           + belowCondition(QStringLiteral("filepath"));
}

// Four values for the four marks of tracksBelowCondition(), in its order: lower bound, upper
// bound, then the prefix twice. For "/m/Disc1" these are "/m/Disc1/", "/m/Disc10", "/m/Disc1/" and
// "/m/Disc1/". The folder is expected without a closing '/', since one is added here. Changing the
// condition means changing this list with it.
QVariantList tracksBelowValues(const QString &folder)
{
    const QString prefix = folder + QLatin1Char('/');
    return {prefix, QString(folder + QLatin1Char('0')), prefix, prefix};
}

// Uses the same condition and values as the deletion in deleteFolderFromDatabase(), so the number
// shown in the question is counted by the rule that later deletes. A failed count shows as 0.
int tracksBelow(const QString &folder)
{
    return countOf(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE ") + tracksBelowCondition(),
                   tracksBelowValues(folder));
}

// Line breaks and tabs included, and the separators that break lines too.
bool isControlCharacter(QChar character)
{
    const QChar::Category category = character.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph;
}

long longestFileName(const QString &folder)
{
    // pathconf() answers -1 both on an error, such as a folder that does not exist, and when there
    // is no fixed limit. Both cases fall back to 255. The limit is in bytes, not characters.
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? longest : 255;
}

} // namespace

// ---- Choosing and building the menu -------------------------------------------------

MusicTree::MenuKind MusicTree::menuKindFor(const QTreeWidgetItem *item) const
{
    // Decides by the item's place in the tree, its type and the edit lock, and not by its text.
    // The menu is built from this answer, and runMenuCode() asks again before acting, so a rule
    // changed here changes both what is offered and what is carried out. The item must not be
    // null.
    const TreeWidget *tree = ui->treeWidget;
    if (!item->parent()) {
        // Top-level branches offer nothing but changes, so they have no menu at all while editing
        // is locked. This is also what protects the global path replacement, whose entry exists
        // for the kind ImportsRoot alone.
        if (!editEnabled)
            return MenuKind::None;
        if (item == tree->branch(TreeWidget::Imports))
            return MenuKind::ImportsRoot;
        return item == tree->branch(TreeWidget::Playlists) ? MenuKind::PlaylistFolder : MenuKind::None;
    }
    const QTreeWidgetItem *top = item;
    while (top->parent())
        top = top->parent();
    // indexOfChild() gives -1 for an item deeper than one level, so just the branch's direct first
    // child counts as first. In the searches and collections that child gets no menu.
    const bool firstChild = top->indexOfChild(const_cast<QTreeWidgetItem *>(item)) == 0;
    // The branch values of TreeWidget are compared with positions in the tree, so the order of the
    // top-level items has to match that enumeration. A branch inserted at another place would give
    // its neighbours the wrong menus.
    switch (tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(top))) {
    case TreeWidget::Searches:
        return firstChild ? MenuKind::None : MenuKind::Search;
    case TreeWidget::Collections:
        return firstChild ? MenuKind::None : MenuKind::Collection;
    case TreeWidget::Playlists:
        // Both tests are needed: a playlist has the playlist type and an id other than -1. Folder
        // entries made by createPlaylistFolder() carry -1 and are told apart by their own type on
        // the next lines.
        if (item->data(0, Qt::UserRole).toInt() != -1 && item->type() == TreeWidget::PlaylistItem)
            return MenuKind::Playlist;
        return editEnabled && item->type() == TreeWidget::PlaylistFolderItem ? MenuKind::PlaylistFolder
                                                                              : MenuKind::None;
    case TreeWidget::History:
        return MenuKind::HistoryDay;
    case TreeWidget::Imports:
        return item == tree->addMusicItem ? MenuKind::None : MenuKind::Import;
    case TreeWidget::Filesystem:
        return MenuKind::Folder;
    default:
        return MenuKind::None;
    }
}

// Returns null when there is nothing to offer, including for a click beside the items. Otherwise
// the caller gets a menu to delete after use; its parent is this widget, so without that delete
// menus would pile up until the navigator goes.
QMenu *MusicTree::buildContextMenu(QTreeWidgetItem *item)
{
    const MenuKind kind = item ? menuKindFor(item) : MenuKind::None;
    if (kind == MenuKind::None)
        return nullptr;
    auto *menu = new QMenu(this);
    switch (kind) {
    case MenuKind::Search:
        addSearchEntries(menu);
        break;
    case MenuKind::PlaylistFolder:
        addPlaylistFolderEntries(menu, item);
        break;
    case MenuKind::Playlist:
        addPlaylistEntries(menu);
        break;
    case MenuKind::HistoryDay:
        addHistoryEntries(menu, item);
        break;
    case MenuKind::Collection:
        addCollectionEntries(menu, item);
        break;
    case MenuKind::ImportsRoot:
        addEntry(menu, tr("Replace Path globally"), ReplacePathGlobally);
        break;
    case MenuKind::Import:
        addImportEntries(menu, item);
        break;
    case MenuKind::Folder:
        addFolderEntries(menu, item);
        break;
    case MenuKind::None:
        break;
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void MusicTree::addSearchEntries(QMenu *menu)
{
    addEntry(menu, tr("Show in separate table"), ShowSeparately);
    if (editEnabled) {
        addEntry(menu, tr("Edit Query"), EditSearch);
        addEntry(menu, tr("Delete Query"), DeleteEntry);
    }
}

void MusicTree::addPlaylistFolderEntries(QMenu *menu, const QTreeWidgetItem *item)
{
    addEntry(menu, tr("Create Folder"), CreateFolder);
    addEntry(menu, tr("Create empty Playlist"), SavePlaylist);
    // The persistent index turns invalid by itself when the cut playlist leaves the tree, so the
    // entry vanishes too once that playlist has been removed.
    if (cutPlaylistItem.isValid())
        addEntry(menu, tr("Insert Playlist"), CutOrInsert);
    // An item without a parent is the playlist branch itself, which shares this menu but cannot be
    // removed. deleteEntry() makes the same test again.
    if (item->parent())
        addEntry(menu, tr("Remove Folder"), DeleteEntry);
}

// Opening a playlist's menu forgets an earlier "Cut".
void MusicTree::addPlaylistEntries(QMenu *menu)
{
    cutPlaylistItem = QPersistentModelIndex();
    addEntry(menu, tr("Show in separate table"), ShowSeparately);
    addEntry(menu, tr("Queue into Player"), QueueTracks);
    addEntry(menu, tr("Edit Playlist"), EditPlaylist);
    if (editEnabled) {
        addEntry(menu, tr("Remove Playlist"), DeleteEntry);
        addEntry(menu, tr("Cut"), CutOrInsert);
    }
}

void MusicTree::addHistoryEntries(QMenu *menu, const QTreeWidgetItem *item)
{
    addEntry(menu, tr("Show in separate table"), ShowSeparately);
    const QString table = item->data(0, Qt::UserRole).toString();
    // Today's history is kept from deletion, and deleteEntry() holds to the same rule. A table
    // whose name gives no valid day can be deleted.
    if (editEnabled && historyDay(table) != QDate::currentDate())
        addEntry(menu, tr("Delete History"), DeleteEntry);
    // A table name cannot be bound as a value in SQL, so it is quoted and put into the text. An
    // empty or unreadable table leaves out the entries that need tracks.
    if (countOf(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTableName(table)) > 0) {
        addEntry(menu, tr("Export Music+Playlist"), ExportMusic);
        addEntry(menu, tr("Save to Playlist"), SavePlaylist);
    }
}

void MusicTree::addCollectionEntries(QMenu *menu, const QTreeWidgetItem *item)
{
    addEntry(menu, tr("Show in separate table"), ShowSeparately);
    // Collections keep their table name in column 1, while history days keep theirs in column 0.
    // Reading the wrong column would yield an empty name, a failed count and a menu without its
    // track entries.
    const QString table = item->data(1, Qt::UserRole).toString();
    if (countOf(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTableName(table)) > 0) {
        addEntry(menu, tr("Queue into Player"), QueueTracks);
        addEntry(menu, tr("Export Music+Playlist"), ExportMusic);
        addEntry(menu, tr("Save to Playlist"), SavePlaylist);
    }
    if (editEnabled) {
        addEntry(menu, tr("Delete Collection"), DeleteEntry);
        addEntry(menu, tr("Copy Collection"), CopyCollection);
    }
}

void MusicTree::addImportEntries(QMenu *menu, const QTreeWidgetItem *item)
{
    addEntry(menu, tr("Show in separate table"), ShowSeparately);
    if (!editEnabled)
        return;
    addEntry(menu, tr("Delete this Import"), DeleteEntry);
    // Remapping works on a whole import table, and remapImport() reads that table's name straight
    // from the item. The entry is therefore limited to the direct children of the branch; deeper
    // directories can still be deleted.
    if (item->parent() == ui->treeWidget->branch(TreeWidget::Imports))
        addEntry(menu, tr("Remap Import Path"), RemapImport);
}

// Deleting from the library is a change: it waits for the unlock like every
// other one, and is shown disabled meanwhile.
void MusicTree::addFolderEntries(QMenu *menu, const QTreeWidgetItem *item)
{
    addEntry(menu, tr("Show in separate table"), ShowSeparately);
    // A folder with sub folders counts as empty.
    if (item->childCount() == 0
        && countOf(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE path=?"), {item->data(0, Qt::UserRole)}) > 0) {
        // These entries rest on tracks lying directly in the folder, matched by an exact path. The
        // deletion below reaches the subfolders as well, so it is offered whatever this count
        // says.
        addEntry(menu, tr("Queue into Player"), QueueTracks);
        addEntry(menu, tr("Set as new Collection"), CollectionFromFolder);
        addEntry(menu, tr("Save as Playlist"), SavePlaylist);
    }
    QAction *remove = menu->addAction(tr("Delete from Database"));
    remove->setData(DeleteFromLibrary);
    remove->setEnabled(editEnabled);
}

void MusicTree::on_treeWidget_customContextMenuRequested(const QPoint &point)
{
    QTreeWidgetItem *item = ui->treeWidget->itemAt(point);
    QMenu *menu = buildContextMenu(item);
    // Besides an item without a menu, this catches a click on empty space: itemAt() then gives
    // null, which buildContextMenu() accepts.
    if (!menu)
        return;
    // The menu runs its own event loop: the entry may leave the tree meanwhile.
    const QPersistentModelIndex entry = ui->treeWidget->indexFromItem(item);
    const QAction *chosen = menu->exec(ui->treeWidget->viewport()->mapToGlobal(point));
    // The chosen action belongs to the menu, so its code has to be read before the menu is
    // deleted. A menu closed without a choice gives 0.
    const int code = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (code != 0 && entry.isValid())
        runMenuCode(ui->treeWidget->itemFromIndex(entry), code);
}

// ---- Running an entry -----------------------------------------------------------------

void MusicTree::runMenuCode(QTreeWidgetItem *item, int code)
{
    // The kind is worked out afresh instead of being carried over from the menu, because the edit
    // lock may have changed while the menu was open. Changes to the library also test editEnabled
    // here, so a menu opened before locking cannot carry them out afterwards.
    const MenuKind kind = menuKindFor(item);
    switch (code) {
    case ShowSeparately:
        showSeparately(item, kind);
        break;
    case EditSearch:
        if (kind == MenuKind::Search && editEnabled)
            editQuery(item);
        break;
    case DeleteEntry:
        if (editEnabled)
            deleteEntry(item, kind);
        break;
    case DeleteFromLibrary:
        if (kind == MenuKind::Folder && editEnabled)
            deleteFolderAsked(item);
        break;
    case RemapImport:
        if (kind == MenuKind::Import && editEnabled)
            remapImport(item);
        break;
    case ReplacePathGlobally:
        if (kind == MenuKind::ImportsRoot)
            replacePathGlobally();
        break;
    case QueueTracks:
        queueEntryTracks(item, kind);
        break;
    case SavePlaylist:
        // One code serves two purposes: on a playlist folder it creates an empty playlist, on
        // other items it saves their tracks. If editing was locked meanwhile, a folder falls
        // through to saveEntryAsPlaylist(), which has no case for folders of playlists and does
        // nothing.
        if (kind == MenuKind::PlaylistFolder && editEnabled) {
            createEmptyPlaylist(item);
            break;
        }
        saveEntryAsPlaylist(item, kind);
        break;
    case CreateFolder:
        if (kind == MenuKind::PlaylistFolder && editEnabled)
            createPlaylistFolder(item);
        break;
    case CopyCollection:
        if (kind == MenuKind::Collection && editEnabled)
            copyCollection(item->data(1, Qt::UserRole).toString());
        break;
    case CollectionFromFolder:
        if (kind == MenuKind::Folder)
            newCollectionFromFolder(item->text(0), item->data(0, Qt::UserRole).toString());
        break;
    case EditPlaylist:
        if (kind == MenuKind::Playlist)
            editPlaylist(item->data(0, Qt::UserRole).toInt());
        break;
    case ExportMusic:
        if (kind == MenuKind::Collection)
            exportMusic(QueryType::Collection, item->data(1, Qt::UserRole).toString());
        else if (kind == MenuKind::HistoryDay)
            exportMusic(QueryType::History, item->data(0, Qt::UserRole).toString());
        break;
    case CutOrInsert:
        // "Cut" just marks the entry; neither the tree nor the disk changes until
        // insertCutPlaylist() runs. The mark is a persistent index, which follows the row when
        // others are added or removed around it.
        if (kind == MenuKind::Playlist && editEnabled)
            cutPlaylistItem = ui->treeWidget->indexFromItem(item);
        else if (kind == MenuKind::PlaylistFolder && editEnabled)
            insertCutPlaylist(item);
        break;
    default:
        break;
    }
}

void MusicTree::queueEntryTracks(QTreeWidgetItem *item, MenuKind kind)
{
    // The helpers fill the payload and return how many tracks it holds. Kinds without a case here
    // leave the count at 0, so an empty payload is not sent to the player.
    QByteArray payload;
    int count = 0;
    if (kind == MenuKind::Playlist)
        count = queuePlaylist(item, payload);
    else if (kind == MenuKind::Collection)
        count = ui->treeWidget->encodeItemTracks(item, QueryType::Collection, 0, payload);
    else if (kind == MenuKind::Folder)
        count = ui->treeWidget->encodeItemTracks(item, QueryType::Folder, 0, payload);
    if (count > 0)
        emit signal_queueTrack(payload);
}

void MusicTree::saveEntryAsPlaylist(QTreeWidgetItem *item, MenuKind kind)
{
    if (kind == MenuKind::Collection)
        saveCollectionAsPlaylist(item->data(1, Qt::UserRole).toString());
    else if (kind == MenuKind::HistoryDay)
        saveHistoryAsPlaylist(item->data(0, Qt::UserRole).toString());
    else if (kind == MenuKind::Folder)
        saveFolderAsPlaylist(item->text(0), item->data(0, Qt::UserRole).toString());
}

void MusicTree::showSeparately(QTreeWidgetItem *item, MenuKind kind)
{
    const QString text = item->text(0);
    switch (kind) {
    case MenuKind::Search: {
        QSqlQuery query(databaseConnection);
        query.prepare(QStringLiteral("SELECT qtext FROM userqueries WHERE id=?"));
        query.addBindValue(item->data(0, Qt::UserRole).toInt());
        // A search whose row is gone or cannot be read is still sent, with an empty statement.
        const QString statement = query.exec() && query.next() ? query.value(0).toString() : QString();
        emit changeUserQuery(text, statement, QueryType::UserQuery);
        break;
    }
    case MenuKind::Playlist:
        emit signal_showExtraCollection(text, QueryType::Playlist, item->data(0, Qt::UserRole).toInt());
        break;
    case MenuKind::HistoryDay: {
        const QString table = item->data(0, Qt::UserRole).toString();
        emit signal_showHistoryView();
        emit openHistoryCollectionList(table, QueryType::History, 0);
        remember(QueryType::History, table, text);
        break;
    }
    case MenuKind::Collection:
        emit signal_showExtraCollection(item->data(1, Qt::UserRole).toString(), QueryType::Collection, 0);
        break;
    case MenuKind::Import: {
        const QString statement = importFolderQuery(item);
        emit signal_showImportsView();
        emit changeImportQuery(text, statement, QueryType::ImportFolder, -1);
        remember(QueryType::ImportFolder, statement, text);
        break;
    }
    case MenuKind::Folder: {
        const QString statement = folderQuery(item->data(0, Qt::UserRole).toString());
        emit signal_showImportsView();
        emit changeImportQuery(text, statement, QueryType::Folder, -1);
        remember(QueryType::Folder, statement, text);
        break;
    }
    default:
        break;
    }
}

void MusicTree::deleteEntry(QTreeWidgetItem *item, MenuKind kind)
{
    switch (kind) {
    case MenuKind::Search:
        deleteQuery(item);
        break;
    case MenuKind::PlaylistFolder:
        if (item->parent()
            && QMessageBox::question(this, tr("Delete Playlist Folder"), tr("Really delete this folder?"),
                                     QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes)
            removePlaylistFolder(item);
        break;
    case MenuKind::Playlist: {
        // The name is copied first because removePlaylist() deletes the item, and the views have
        // to be searched by that name afterwards.
        const QString name = item->text(0);
        removePlaylist(item);
        closeListInViews(name, QueryType::Playlist);
        break;
    }
    case MenuKind::HistoryDay:
        if (historyDay(item->data(0, Qt::UserRole).toString()) == QDate::currentDate())
            break;
        deleteHistory(item);
        // An empty name with the position -1 is sent instead of a table. It goes to the history
        // panel when that is visible, and otherwise to the ordinary collection list.
        if (isPanelVisible(QStringLiteral("HistoryViewer")))
            emit openHistoryCollectionList(QString(), QueryType::History, -1);
        else
            emit openCollectionList(QString(), QueryType::History, -1);
        break;
    case MenuKind::Collection:
        deleteCollection(item);
        break;
    case MenuKind::Import: {
        const QTreeWidgetItem *top = item;
        // The table's name is taken from the entry directly below the imports branch, so the walk
        // stops there. It relies on the item lying inside that branch: from anywhere else it would
        // run past the top of the tree into a null parent. The name is read before deleteImport()
        // destroys items.
        while (top->parent() != ui->treeWidget->branch(TreeWidget::Imports))
            top = top->parent();
        deleteImport(item, top->data(0, TreeWidget::ImportTableRole).toString());
        reloadFileSystem();
        if (isPanelVisible(QStringLiteral("Imports_Viewer")))
            emit changeImportQuery(QString(), QString(), QueryType::ImportFolder, -1);
        else
            emit changeQuery(QString(), QString(), QueryType::ImportFolder, -1);
        emit signal_updateAllViews();
        emit signal_tracksDeleted();
        break;
    }
    default:
        break;
    }
}

void MusicTree::closeListInViews(const QString &name, int kind)
{
    // The two views are tested independently, since both may show the same list. Views showing
    // something else are left alone. The name must be the one the view was opened with: the
    // playlist's name, or the table name for a collection.
    if (viewShowsList(QStringLiteral("Collection2"), name, kind))
        emit openCollectionList(QString(), kind, -1);
    if (viewShowsList(QStringLiteral("Collection1"), name, kind))
        emit openUserCollectionList(QString(), kind, -1);
}

// The root holds every track: it is never deleted. Any other folder is
// named with its track count before its tracks go.
void MusicTree::deleteFolderAsked(QTreeWidgetItem *item)
{
    const QString path = item->data(0, Qt::UserRole).toString();
    if (path.isEmpty())
        return;
    // Read before anything is deleted, because reloadFileSystem() rebuilds the branch and the item
    // must not be used after it. The parent folder is what gets shown in place of the deleted one.
    const QString parentPath = item->parent()->data(0, Qt::UserRole).toString();
    // The path goes in last. Were it put in first, a folder called "%1" would have its own name
    // replaced by the track count.
    const QString question = tr("Delete the %1 tracks in \"%2\" and its subfolders from the library?")
                                 .arg(tracksBelow(path))
                                 .arg(path);
    if (QMessageBox::question(this, tr("Delete from Database"), question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!deleteFolderFromDatabase(item))
        return;
    reloadFileSystem();
    showFolder(parentPath, -1);
    // Every list drops the tracks at once: its count, its rows, its paging.
    emit signal_updateAllViews();
    emit signal_tracksDeleted();
}

void MusicTree::remapImport(const QTreeWidgetItem *item)
{
    RemapDlg dialog(window());
    dialog.setTable(item->data(0, TreeWidget::ImportTableRole).toString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    afterPathsRemapped();
}

void MusicTree::replacePathGlobally()
{
    RemapDlg dialog(window());
    dialog.setTable(RemapDlg::globalReplace);
    // There is no test of editEnabled here, because menuKindFor() yields ImportsRoot while editing
    // is unlocked and at no other time.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The marks are renewed for the new path before the branches are rebuilt and the views read
    // the tracks again. Storing the path on the branch item starts no rename, as treeItemChanged()
    // ignores items without a parent.
    markMissingTracks(dialog.newPath());
    ui->treeWidget->branch(TreeWidget::Imports)->setData(0, Qt::UserRole, dialog.newPath());
    afterPathsRemapped();
}

// The rebuilt branches show the new paths; the cortina buttons and the views
// read theirs again.
void MusicTree::afterPathsRemapped()
{
    reloadImports();
    reloadFileSystem();
    emit signal_pathsRemapped();
    emit signal_updateAllViews();
}

// ---- Item operations ------------------------------------------------------------------

void MusicTree::editQuery(QTreeWidgetItem *item)
{
    // Sent before exec(), which does not return until the dialog is closed; afterwards the
    // announcement would come too late.
    emit signal_typingDialogOpens();
    NewQueryDlg editor(this, item->data(0, Qt::UserRole).toInt());
    if (editor.exec() != 1)
        return;
    item->setText(0, editor.queryName);
    openSearch(editor.queryName, editor.querySql, QueryType::UserQuery);
    remember(QueryType::UserQuery, editor.queryName, item->text(0));
}

void MusicTree::deleteQuery(QTreeWidgetItem *item)
{
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("DELETE FROM userqueries WHERE id=?"));
    query.addBindValue(item->data(0, Qt::UserRole).toInt());
    if (query.exec())
        delete item;
}

// The playlist file stays; the library forgets the tracks it named whose
// files are gone, unless their whole folder is missing (a drive not plugged
// in tonight).
void MusicTree::removePlaylist(QTreeWidgetItem *item)
{
    const int id = item->data(0, Qt::UserRole).toInt();
    // The file's path stands in the row about to be deleted, so it is fetched first. The block
    // ends the reading query before the deletion starts.
    QString file;
    {
        QSqlQuery query(databaseConnection);
        query.prepare(QStringLiteral("SELECT filepath FROM playlists WHERE id=?"));
        query.addBindValue(id);
        if (query.exec() && query.next())
            file = query.value(0).toString();
    }
    QSqlQuery remove(databaseConnection);
    remove.prepare(QStringLiteral("DELETE FROM playlists WHERE id=?"));
    remove.addBindValue(id);
    // When the row cannot be deleted, the entry stays in the tree and no track is touched.
    if (!remove.exec())
        return;
    if (!file.isEmpty()) {
        databaseConnection.transaction();
        QSqlQuery removeTrack(databaseConnection);
        removeTrack.prepare(QStringLiteral("DELETE FROM tracks WHERE filepath=?"));
        for (const QString &track : PlaylistFile::entries(file, playlistsDirectory)) {
            // If "/usb/Tango" exists but "/usb/Tango/a.flac" does not, the track is forgotten. If
            // "/usb/Tango" is missing as well, the track is kept.
            const QFileInfo info(track);
            if (info.exists() || !info.absoluteDir().exists())
                continue;
            // Executing a prepared query starts its positional binding again at the first mark, so
            // one statement serves the whole loop. The transaction around it spares a separate
            // write to disk per track.
            removeTrack.addBindValue(track);
            removeTrack.exec();
        }
        databaseConnection.commit();
    }
    delete item;
}

void MusicTree::removePlaylistFolder(QTreeWidgetItem *item)
{
    // takeChildren() detaches the children first and hands over a list of its own. The loop can
    // then delete them, directly or through removePlaylist(), without changing the list it walks.
    for (QTreeWidgetItem *child : item->takeChildren()) {
        if (child->type() == TreeWidget::PlaylistItem)
            removePlaylist(child);
        else
            delete child;
    }
    delete item;
    // Removed playlists may have taken the last tracks of an import.
    reloadFileSystem();
    removeEmptyImports(nullptr);
}

void MusicTree::deleteHistory(QTreeWidgetItem *item)
{
    if (queueTableDrop(databaseConnection, item->data(0, Qt::UserRole).toString()))
        delete item;
}

// The table is renamed before it is queued, so that the collection's own
// name is free again at once. When the rename fails the collection stays as
// it is: queueing the old name would drop it behind the DJ's back later.
void MusicTree::deleteCollection(QTreeWidgetItem *item)
{
    const QString table = item->data(1, Qt::UserRole).toString();
    const QStringList tables = databaseConnection.tables();
    // At 21:15:00 on 5 March 2024 the name becomes "050324_211500_del". If that table exists,
    // "050324_211500_2_del" is tried, then "_3_del" and so on, so two deletions within one second
    // do not collide.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyy_hhmmss"));
    QString deleted = stamp + QStringLiteral("_del");
    for (int counter = 2; tables.contains(deleted); ++counter)
        deleted = stamp + QStringLiteral("_%1_del").arg(counter);
    QSqlQuery rename(databaseConnection);
    if (!rename.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedTableName(table), quotedTableName(deleted))))
        return;
    // If the table cannot be queued, the rename is undone, so the name stored on the entry fits
    // its table again. The entry leaves the tree after both steps have succeeded.
    if (!queueTableDrop(databaseConnection, deleted)) {
        rename.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedTableName(deleted), quotedTableName(table)));
        return;
    }
    // The views know the collection by its old table name, so that name is passed and not the one
    // ending in "_del".
    closeListInViews(table, QueryType::Collection);
    delete item;
}

void MusicTree::deleteImport(QTreeWidgetItem *item, const QString &importTable)
{
    // The directory itself goes first. If its tracks cannot be deleted, the method stops with the
    // tree unchanged, so the deletion can be tried again.
    if (!deleteImportDirectory(item, importTable))
        return;
    for (QTreeWidgetItem *child : item->takeChildren()) {
        deleteImportDirectory(child, importTable);
        delete child;
    }
    delete item;
    // The item is deleted before this point because reloadImports() rebuilds the branch it stood
    // in. The table is queued for dropping when removeEmptyImportDirs() answers true, and the
    // reload follows if the queueing worked too.
    if (removeEmptyImportDirs(importTable) && queueTableDrop(databaseConnection, importTable))
        reloadImports();
}

bool MusicTree::deleteImportDirectory(QTreeWidgetItem *item, const QString &importTable)
{
    const int directory = item->data(0, TreeWidget::DirectoryIdRole).toInt();
    QSqlQuery tracks(databaseConnection);
    // Both conditions must hold: the directory's id and a file below its path. A track with the
    // same id elsewhere, or one below the path under another id, stays. The id is bound first
    // because its mark comes first.
    tracks.prepare(QStringLiteral("DELETE FROM tracks WHERE diridx=? AND ") + tracksBelowCondition());
    tracks.addBindValue(directory);
    bindValues(tracks, tracksBelowValues(item->data(0, Qt::UserRole).toString()));
    if (!tracks.exec())
        return false;
    // The directory's row goes after its tracks. In the opposite order, a failure in between would
    // leave tracks whose diridx names no row. The result tells of the tracks alone; a row that
    // could not be removed is not reported.
    QSqlQuery row(databaseConnection);
    row.prepare(QStringLiteral("DELETE FROM %1 WHERE dirid=?").arg(quotedTableName(importTable)));
    row.addBindValue(directory);
    row.exec();
    return true;
}

bool MusicTree::deleteFolderFromDatabase(QTreeWidgetItem *item)
{
    const QString path = item->data(0, Qt::UserRole).toString();
    // An empty path would become the prefix "/", which matches every absolute path, so it is
    // turned away here as well as in deleteFolderAsked().
    if (path.isEmpty())
        return false;
    QSqlQuery tracks(databaseConnection);
    tracks.prepare(QStringLiteral("DELETE FROM tracks WHERE ") + tracksBelowCondition());
    bindValues(tracks, tracksBelowValues(path));
    if (!tracks.exec())
        return false;
    const QString prefix = path + QLatin1Char('/');
    // A folder may appear in several import tables, so each is searched. The folder's own row is
    // matched by "name=?" and its subfolders by the prefix with the closing '/'. Import tables
    // left without directories can then be dropped.
    for (const QString &table : tableNamesWithPrefix(databaseConnection, QStringLiteral("import_"))) {
        QSqlQuery rows(databaseConnection);
        rows.prepare(QStringLiteral("DELETE FROM %1 WHERE name=? OR ").arg(quotedTableName(table))
                     + belowCondition(QStringLiteral("name")));
        rows.addBindValue(path);
        rows.addBindValue(prefix);
        rows.addBindValue(prefix);
        rows.exec();
    }
    dbAccess->dropEmptyImportTables();
    return true;
}

// Paths compare exactly everywhere else, so the new path is looked for as
// it stands.
void MusicTree::markMissingTracks(const QString &path)
{
    // The override cursor is a stack, so each way out of this method has to restore it once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<int> missing;
    QSqlQuery select(databaseConnection);
    select.prepare(QStringLiteral("SELECT filepath,id FROM tracks WHERE instr(filepath,?)>0"));
    select.addBindValue(path);
    if (!select.exec()) {
        QApplication::restoreOverrideCursor();
        return;
    }
    // The disk is checked and the ids collected before anything is written, so the tracks table is
    // not updated while it is still being read.
    while (select.next()) {
        if (!QFile::exists(select.value(0).toString()))
            missing << select.value(1).toInt();
    }
    QSqlQuery reset(databaseConnection);
    // A playcount of -1 marks a missing file. Clearing the old marks before setting new ones lets
    // found files lose theirs: if tracks 7 and 9 both had -1 and 7 now exists, both go to 0 and
    // then 9 returns to -1. A missing file's real count is overwritten too, and when it is found
    // again it starts from 0.
    reset.prepare(QStringLiteral("UPDATE tracks SET playcount=0 WHERE playcount=-1 AND instr(filepath,?)>0"));
    reset.addBindValue(path);
    reset.exec();
    if (!missing.isEmpty()) {
        databaseConnection.transaction();
        QSqlQuery mark(databaseConnection);
        mark.prepare(QStringLiteral("UPDATE tracks SET playcount=-1 WHERE id=?"));
        for (int id : std::as_const(missing)) {
            mark.addBindValue(id);
            mark.exec();
        }
        databaseConnection.commit();
    }
    emit signal_updateAllViews();
    QApplication::restoreOverrideCursor();
}

// ---- Renames in place ----------------------------------------------------------------------

void MusicTree::treeItemChanged(QTreeWidgetItem *item, int column)
{
    // Qt reports changes of stored data as well as of text. Data in other columns is ignored here,
    // and for column 0 the rename methods compare old and new names, so a change that leaves the
    // text alone ends without a rename.
    if (column != 0 || !item->parent())
        return;
    if (item->type() == TreeWidget::PlaylistItem)
        renamePlaylist(item);
    else if (item->type() == TreeWidget::PlaylistFolderItem)
        renamePlaylistFolder(item);
    else if (item->parent() == ui->treeWidget->branch(TreeWidget::Collections)
             && item != ui->treeWidget->newCollectionItem)
        renameCollection(item);
}

// Putting the old text back is no rename.
void MusicTree::putTextBack(QTreeWidgetItem *item, const QString &text)
{
    const QSignalBlocker blocker(ui->treeWidget);
    item->setText(0, text);
}

void MusicTree::renameCollection(QTreeWidgetItem *item)
{
    const QString oldTable = item->data(1, Qt::UserRole).toString();
    // The table is named by the prefix followed by the visible text, so both must change together.
    // Comparing whole table names also catches the case where nothing but data changed.
    const QString newTable = collectionPrefix + item->text(0);
    if (newTable == oldTable || item->text(0) == tr("Quick Collection"))
        return;
    // An entry without text could not be told from any other.
    if (item->text(0).isEmpty()) {
        putTextBack(item, QString(oldTable).remove(collectionPrefix));
        return;
    }
    QSqlQuery rename(databaseConnection);
    // SQLite refuses the rename when another table already has that name. The entry then gets back
    // its old text, taken from the old table name without the prefix.
    if (!rename.exec(
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedTableName(oldTable), quotedTableName(newTable)))) {
        putTextBack(item, QString(oldTable).remove(collectionPrefix));
        return;
    }
    {
        // Without the blocker, storing the new table name would send another change notice while
        // this rename is still running.
        const QSignalBlocker blocker(ui->treeWidget);
        item->setData(1, Qt::UserRole, newTable);
    }
    if (isPanelVisible(QStringLiteral("Collection2")))
        emit openUserCollectionList(newTable, QueryType::Collection, 0);
    else
        emit openCollectionList(newTable, QueryType::Collection, 0);
    remember(QueryType::Collection, item->text(0), item->text(0));
}

// Items are also given their text while a branch is built, before they
// carry an id: no row, no rename. The row's name and its file's name change
// together or not at all: two entries of one name would be two files the
// DJ cannot tell apart.
void MusicTree::renamePlaylist(QTreeWidgetItem *item)
{
    const int id = item->data(0, Qt::UserRole).toInt();
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT filepath,name FROM playlists WHERE id=?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return;
    const QString oldFile = query.value(0).toString();
    const QString oldName = query.value(1).toString();
    const QString newName = item->text(0);
    if (newName == oldName)
        return;
    if (newName.isEmpty()) {
        putTextBack(item, oldName);
        return;
    }
    // The name and the old suffix: the old name may stand in the suffix too
    // ("m3" in "m3.m3u").
    const QFileInfo info(oldFile);
    // For "/pl/m3.m3u" renamed to "waltz", the path is "/pl" and the suffix ".m3u", giving
    // "/pl/waltz.m3u". A file without a suffix gets none, not even a dot.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString newFile = info.path() + QLatin1Char('/') + newName + suffix;
    // The order is name, disk, library. The cheap test runs before anything changes, and the row
    // is updated once the file has its new name, so a refusal at either of the first two steps
    // leaves nothing in the library to undo.
    QString refusal = fileNameRefusal(newName, info.path(), suffix);
    if (refusal.isEmpty() && newFile != oldFile)
        refusal = TreeWidget::renameOnDisk(oldFile, newFile);
    if (!refusal.isEmpty()) {
        putTextBack(item, oldName);
        tellRenameRefused(oldName, refusal);
        return;
    }
    QSqlQuery update(databaseConnection);
    update.prepare(QStringLiteral("UPDATE playlists SET name=?, filepath=? WHERE id=?"));
    update.addBindValue(newName);
    update.addBindValue(newFile);
    update.addBindValue(id);
    if (update.exec()) {
        showRenamedList(oldName, newName, QueryType::Playlist, id);
        return;
    }
    // The row still names the old file: it is found there at the next start.
    if (newFile != oldFile)
        QFile::rename(newFile, oldFile);
    putTextBack(item, oldName);
    tellRenameRefused(oldName, TreeWidget::libraryRefusal(update.lastError()));
}

// Returns the reason for a refusal, or an empty string when the name can be used. An empty name
// passes, so callers deal with that before asking. The suffix counts towards the length alone;
// whether a file of that name exists is not tested here.
QString MusicTree::fileNameRefusal(const QString &name, const QString &folder, const QString &suffix)
{
    if (name.contains(QLatin1Char('/')))
        return tr("a name cannot hold \"/\"");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return tr("\".\" and \"..\" are no names");
    if (std::any_of(name.cbegin(), name.cend(), isControlCharacter))
        return tr("a name cannot hold line breaks, tabs or other control characters");
    const long longest = longestFileName(folder);
    // The length is measured in encoded bytes. With a limit of 255 and the suffix ".m3u", 126
    // letters "ñ" take 252 bytes in UTF-8, and the sum of 256 is refused although the name has
    // just 130 characters.
    if (QFile::encodeName(name + suffix).size() > longest)
        return tr("the name is longer than the file system takes (%1 bytes at most)").arg(longest);
    return QString();
}

void MusicTree::tellRenameRefused(const QString &name, const QString &reason)
{
    // Both texts are inserted in one call, so a playlist called "%2" is shown as it is and not
    // replaced by the reason.
    const QString text = tr("\"%1\" could not be renamed, and the old name stays: %2").arg(name, reason);
    (new FlashMessageBox(text, window()))->show();
}

void MusicTree::renamePlaylistFolder(QTreeWidgetItem *item)
{
    // The item's text is already the new one, so the old name comes from column 2 and the folder's
    // path, with its closing '/', from column 1. Without a stored path there is nothing to rename
    // on disk.
    const QString oldName = item->data(2, Qt::UserRole).toString();
    const QString oldPath = item->data(1, Qt::UserRole).toString();
    const QString newName = item->text(0);
    if (newName == oldName || oldPath.isEmpty())
        return;
    if (newName.isEmpty()) {
        putTextBack(item, oldName);
        return;
    }
    // Cuts the old name and the closing '/' off: "/pl/Tango/" has ten characters, and 10 - 5 - 1
    // leaves "/pl/". This holds as long as columns 1 and 2 describe the same folder, which is why
    // both are updated together at the end.
    const QString parentPath = oldPath.left(oldPath.size() - oldName.size() - 1);
    const QString newPath = parentPath + newName + QLatin1Char('/');
    QString refusal = fileNameRefusal(newName, parentPath, QString());
    if (refusal.isEmpty())
        refusal = TreeWidget::renameOnDisk(parentPath + oldName, parentPath + newName);
    if (!refusal.isEmpty()) {
        putTextBack(item, oldName);
        tellRenameRefused(oldName, refusal);
        return;
    }
    QSqlQuery update(databaseConnection);
    // One statement moves all playlists below the folder, including those in subfolders. For
    // "/pl/Tango/" renamed to "/pl/Milonga/", the text from the eleventh character of
    // "/pl/Tango/a.m3u" is kept, giving "/pl/Milonga/a.m3u". The new path fills the first mark,
    // the old path the other three.
    update.prepare(QStringLiteral("UPDATE playlists SET filepath=? || substr(filepath,length(?)+1) WHERE ")
                   + belowCondition(QStringLiteral("filepath")));
    update.addBindValue(newPath);
    update.addBindValue(oldPath);
    update.addBindValue(oldPath);
    update.addBindValue(oldPath);
    if (!update.exec()) {
        // The folder already has its new name on disk while the rows still hold the old paths, so
        // the folder is renamed back to keep both in step.
        QDir().rename(newPath, oldPath);
        putTextBack(item, oldName);
        tellRenameRefused(oldName, TreeWidget::libraryRefusal(update.lastError()));
        return;
    }
    const QSignalBlocker blocker(ui->treeWidget);
    item->setData(2, Qt::UserRole, newName);
    updateFolderPaths(item, newPath);
}

// Brings the stored paths of the subfolders in line after a rename, from the top down: with
// "/pl/Milonga/" the child "Vals" gets "/pl/Milonga/Vals/" and passes that on to its own
// subfolders. It touches folder items alone; the playlists' rows have been changed by the caller's
// statement.
void MusicTree::updateFolderPaths(QTreeWidgetItem *item, const QString &path)
{
    if (item->type() != TreeWidget::PlaylistFolderItem)
        return;
    item->setData(1, Qt::UserRole, path);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (child->type() == TreeWidget::PlaylistFolderItem)
            updateFolderPaths(child, path + child->text(0) + QLatin1Char('/'));
    }
}

// An empty name gives an entry without a directory; a name holding '/'
// would make a folder elsewhere and is refused.
void MusicTree::createPlaylistFolder(QTreeWidgetItem *item)
{
    emit signal_typingDialogOpens();
    DSavePls dialog(this, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.playlistFolder;
    const QString refusal =
        name.isEmpty() ? QString() : fileNameRefusal(name, item->data(1, Qt::UserRole).toString(), QString());
    if (!refusal.isEmpty()) {
        (new FlashMessageBox(tr("The folder \"%1\" could not be created: %2").arg(name, refusal), window()))->show();
        return;
    }
    // Setting flags and data would otherwise be reported as edits of the new entry while it is
    // still being set up.
    const QSignalBlocker blocker(ui->treeWidget);
    QTreeWidgetItem *folder = findOrCreateFolderItem(name, item, TreeWidget::PlaylistFolderItem);
    folder->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEditable);
    // The id -1 says that no playlist row belongs to this entry; menuKindFor() relies on it
    // together with the type.
    folder->setData(0, Qt::UserRole, -1);
    // mkpath() also creates missing parent folders and is content with a directory that already
    // exists.
    if (!name.isEmpty())
        QDir().mkpath(folder->data(1, Qt::UserRole).toString());
}

// The file moves first: when it cannot (the folder holds a file of its
// name, the playlist's row is gone), the entry stays where its file is, and
// stays marked.
void MusicTree::insertCutPlaylist(QTreeWidgetItem *folder)
{
    // The mark may have lapsed since the menu was built, for instance when the cut playlist was
    // removed from the tree.
    if (!cutPlaylistItem.isValid())
        return;
    QTreeWidgetItem *playlist = ui->treeWidget->itemFromIndex(cutPlaylistItem);
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT filepath FROM playlists WHERE id=?"));
    query.addBindValue(playlist->data(0, Qt::UserRole).toInt());
    const QString file = query.exec() && query.next() ? query.value(0).toString() : QString();
    // Goes into the move as the folder's directory. What the variable holds afterwards is stored
    // as the playlist's path, so it must not be replaced by a constant in the call.
    QString newFile = folder->data(1, Qt::UserRole).toString();
    if (!TreeWidget::movePlaylistFile(file, newFile, this))
        return;
    // removeChild() takes the item out without deleting it, and addChild() gives it its new owner.
    // Moving the row ends the persistent index, so the playlist pointer has to be fetched before
    // this line.
    playlist->parent()->removeChild(playlist);
    folder->addChild(playlist);
    {
        const QSignalBlocker blocker(ui->treeWidget);
        playlist->setData(1, Qt::UserRole, newFile);
    }
    cutPlaylistItem = QPersistentModelIndex();
    folder->setExpanded(true);
}

void MusicTree::createEmptyPlaylist(QTreeWidgetItem *item)
{
    emit signal_typingDialogOpens();
    DSavePls dialog(this, false);
    dialog.playlistFolder = item->data(1, Qt::UserRole).toString();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // completeBaseName() removes just the last suffix: "/pl/slow.set.m3u" gives the name
    // "slow.set".
    const QString name = QFileInfo(dialog.playlistFile).completeBaseName();
    QTreeWidgetItem *playlist = addPlayList(name, dialog.playlistFile, dialog.playlistFolder, QString());
    if (!playlist)
        return;
    // The id is read from the finished entry, because the views open a playlist by name and id
    // together. When addPlayList() returns no entry, no view is changed and nothing is remembered.
    const int id = playlist->data(0, Qt::UserRole).toInt();
    if (isPanelVisible(QStringLiteral("Collection2")) && viewShowsNoList(QStringLiteral("Collection2")))
        emit openCollectionList(name, QueryType::Playlist, id);
    else if (!isPanelVisible(QStringLiteral("Collection1")))
        emit openUserCollectionList(name, QueryType::Playlist, id);
    remember(QueryType::Playlist, name, playlist->text(0));
}
