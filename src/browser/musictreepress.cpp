// What a press on an entry of the navigator opens, and in which panel. Apart
// from the branches' loading (musictree.cpp), since a press reads the tree as
// it stands and never builds it; the entries carry what it needs.

#include "musictree.h"

#include "ui_musictree.h"

#include "frame/globals.h"
#include "frame/querytype.h"
#include "frame/trackrecord.h"
#include "browser/navigatornames.h"
#include "browser/newquerydlg.h"
#include "browser/treewidget.h"
#include "library/librarytables.h"

#include <QDateTime>
#include <QDockWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlQuery>

#include <functional>
#include <optional>

using NavigatorNames::collectionPrefix;
using NavigatorNames::isNotSetGenre;

namespace {

// A press this close to the tree's left edge collapses the entry's branch.
constexpr int leftEdgeWidth = 12;

// An import's top folder often holds no file of its own: its entry stands
// for the folders below it as well.
QList<int> directoryIdsBelow(const QTreeWidgetItem *entry)
{
    QList<int> ids;
    const QVariant own = entry->data(0, TreeWidget::DirectoryIdRole);
    if (own.isValid())
        ids << own.toInt();
    for (int child = 0; child < entry->childCount(); ++child)
        ids << directoryIdsBelow(entry->child(child));
    return ids;
}

} // namespace

QString MusicTree::folderQuery(const QString &path)
{
    return TrackRecord::selectWhere(QStringLiteral("path=") + sqlTextLiteral(path));
}

QString MusicTree::importFolderQuery(const QTreeWidgetItem *entry) const
{
    return TrackRecord::selectWhere(
        importedTracksBelowCondition(entry->data(0, Qt::UserRole).toString(), directoryIdsBelow(entry)));
}

bool MusicTree::isPanelVisible(const QString &objectName) const
{
    const QDockWidget *dock = panel(objectName);
    return dock && dock->isVisible();
}

void MusicTree::openSearch(const QString &title, const QString &sql, int kind)
{
    if (isPanelVisible(QStringLiteral("Query2")))
        emit changeUserQuery(title, sql, kind);
    else
        emit changeQuery(title, sql, kind, -1);
}

void MusicTree::remember(int kind, const QString &name, const QString &activeIndex)
{
    lastQueryType = kind;
    lastQueryName = name;
    lastActiveIndex = activeIndex;
}

void MusicTree::collapseBranch(int branch)
{
    ui->treeWidget->topLevelItem(branch)->setExpanded(false);
    ui->treeWidget->horizontalScrollBar()->setValue(0);
}

void MusicTree::runAfterPress(std::function<void()> action)
{
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void MusicTree::treeMousePress(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem *entry = ui->treeWidget->itemAt(at);
    if (!entry || !(entry->flags() & Qt::ItemIsEnabled))
        return;
    pressedParent = ui->treeWidget->indexFromItem(entry->parent());
    if (!entry->parent())
        return;
    dispatchPress(entry, at.x() < leftEdgeWidth);
}

void MusicTree::dispatchPress(QTreeWidgetItem *entry, bool nearLeftEdge)
{
    TreeWidget *tree = ui->treeWidget;
    const QTreeWidgetItem *parent = entry->parent();
    const auto collapseOr = [&](TreeWidget::Branch branch, auto open) {
        if (nearLeftEdge)
            collapseBranch(branch);
        else
            open();
    };
    if (parent == tree->branch(TreeWidget::Genres)) {
        collapseOr(TreeWidget::Genres, [&] { openGenre(entry); });
    } else if (parent == tree->branch(TreeWidget::Searches)) {
        collapseOr(TreeWidget::Searches, [&] {
            if (entry == tree->newSearchItem)
                runAfterPress([this] { newSearch(); });
            else
                openSavedSearch(entry);
        });
    } else if (parent == tree->branch(TreeWidget::Playlists)) {
        if (nearLeftEdge) {
            collapseBranch(TreeWidget::Playlists);
        } else if (entry->text(0) == tree->importPlaylistItem->text(0)) {
            const int pressedId = entry->type() == TreeWidget::PlaylistItem ? entry->data(0, Qt::UserRole).toInt() : -1;
            runAfterPress([this, pressedId] { importFromPress(pressedId); });
            return;
        }
    } else if (parent == tree->branch(TreeWidget::History)) {
        collapseOr(TreeWidget::History, [&] { openHistoryDay(entry); });
    } else if (parent == tree->branch(TreeWidget::Collections)) {
        collapseOr(TreeWidget::Collections, [&] { openCollection(entry); });
    } else if (entry == tree->addMusicItem) {
        runAfterPress([this] { on_pbAddMusic_clicked(); });
        return;
    } else if (entry->type() == TreeWidget::ImportItem) {
        collapseOr(TreeWidget::Imports, [&] { openImportFolder(entry); });
    } else if (entry->type() == TreeWidget::FolderItem) {
        collapseOr(TreeWidget::Filesystem, [&] { openFolder(entry); });
    }
    if (entry->type() == TreeWidget::PlaylistItem && entry->data(0, Qt::UserRole).toInt() != -1)
        openPlaylist(entry);
}

// The entry keeps the genre's own name: its label adds blanks and the count,
// and a name such as "Waltz (1935)" must not lose its year.
void MusicTree::openGenre(const QTreeWidgetItem *entry)
{
    QString genre = entry->data(0, Qt::UserRole).toString();
    lastQueryName = genre;
    QString condition;
    if (isNotSetGenre(genre)) {
        // The library counts tracks without a genre, NULL or empty, under
        // this entry; both are listed.
        genre.clear();
        condition = QStringLiteral("(genre='' OR genre IS NULL)");
    } else {
        condition = QStringLiteral("genre=") + sqlTextLiteral(genre);
    }
    emit changeGenreQuery(genre, TrackRecord::selectWhere(condition), QueryType::Genre, -1);
    lastActiveIndex = genre;
}

// Only a search the library has stored joins the branch: the editor stays
// open while a save fails.
void MusicTree::newSearch()
{
    emit signal_typingDialogOpens();
    NewQueryDlg editor(this, -1);
    if (editor.exec() != 1 || editor.queryId <= 0)
        return;
    auto *entry = new QTreeWidgetItem(ui->treeWidget->branch(TreeWidget::Searches));
    entry->setData(0, Qt::UserRole, editor.queryId);
    entry->setFlags(Qt::ItemIsEnabled);
    entry->setText(0, editor.queryName);
    openSearch(editor.queryName, editor.querySql, QueryType::UserQuery);
    remember(QueryType::UserQuery, editor.queryName, ui->treeWidget->newSearchItem->text(0));
}

void MusicTree::openSavedSearch(const QTreeWidgetItem *entry)
{
    QString statement;
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT qtext FROM userqueries WHERE id=?"));
    query.addBindValue(entry->data(0, Qt::UserRole).toInt());
    if (query.exec() && query.next())
        statement = query.value(0).toString();
    emit changeQuery(entry->text(0), statement, QueryType::UserQuery, -1);
    remember(QueryType::UserQuery, entry->text(0), entry->text(0));
}

void MusicTree::openHistoryDay(const QTreeWidgetItem *entry)
{
    const QString table = entry->data(0, Qt::UserRole).toString();
    if (isPanelVisible(QStringLiteral("HistoryViewer")))
        emit openHistoryCollectionList(table, QueryType::History, 0);
    else
        emit openCollectionList(table, QueryType::History, 0);
    remember(QueryType::History, table, entry->text(0));
}

void MusicTree::openCollection(QTreeWidgetItem *entry)
{
    if (entry == ui->treeWidget->newCollectionItem)
        entry = newCollection();
    openListInView(entry->data(1, Qt::UserRole).toString(), QueryType::Collection, 0);
    remember(QueryType::Collection, entry->text(0), entry->text(0));
}

// A new, empty collection named by the time stamp. A second press within the
// same second moves on to the next free second, so that two entries never
// share one table.
QTreeWidgetItem *MusicTree::newCollection()
{
    const QStringList tables = databaseConnection.tables();
    QDateTime time = QDateTime::currentDateTime();
    QString stamp = time.toString(QStringLiteral("yyMMddhhmmss"));
    while (tables.contains(collectionPrefix + stamp)) {
        time = time.addSecs(1);
        stamp = time.toString(QStringLiteral("yyMMddhhmmss"));
    }
    const QString table = collectionPrefix + stamp;
    // Making the entry is no rename.
    const QSignalBlocker blocker(ui->treeWidget);
    auto *entry = new QTreeWidgetItem(ui->treeWidget->branch(TreeWidget::Collections));
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    createCollectionTable(table);
    entry->setData(1, Qt::UserRole, table);
    entry->setText(0, stamp);
    return entry;
}

// The last playlist the import registered opens, else the pressed one. Both
// are found again by their row: the import rebuilds and sorts the branch.
void MusicTree::importFromPress(int pressedPlaylistId)
{
    const std::optional<int> imported = importPlaylists();
    if (!imported)
        return;
    const int id = *imported != -1 ? *imported : pressedPlaylistId;
    if (id == -1)
        return;
    if (const QTreeWidgetItem *entry = findPlaylistItem(ui->treeWidget->branch(TreeWidget::Playlists), id))
        openPlaylist(entry);
}

void MusicTree::openPlaylist(const QTreeWidgetItem *entry)
{
    const QString name = entry->text(0);
    openListInView(name, QueryType::Playlist, entry->data(0, Qt::UserRole).toInt());
    remember(QueryType::Playlist, name, name);
}

// The first list goes to "Collection2"; while that is shown, each further
// list replaces the one in "Collection1". A list already shown stays where
// it is.
void MusicTree::openListInView(const QString &name, int kind, int id)
{
    const QString second = QStringLiteral("Collection2");
    if (viewShowsList(second, name, kind))
        emit openCollectionList(name, kind, id);
    else if (viewShowsList(QStringLiteral("Collection1"), name, kind))
        emit openUserCollectionList(name, kind, id);
    else if (!isPanelVisible(second) || viewShowsNoList(second))
        emit openCollectionList(name, kind, id);
    else
        emit openUserCollectionList(name, kind, id);
}

// A list panel that shows the renamed list shows it again, under its new name.
void MusicTree::showRenamedList(const QString &oldName, const QString &newName, int kind, int id)
{
    if (viewShowsList(QStringLiteral("Collection2"), oldName, kind))
        emit openCollectionList(newName, kind, id);
    if (viewShowsList(QStringLiteral("Collection1"), oldName, kind))
        emit openUserCollectionList(newName, kind, id);
}

bool MusicTree::viewShowsList(const QString &viewName, const QString &name, int kind) const
{
    const QDockWidget *view = panel(viewName);
    return view && !name.isEmpty() && view->property("listName").toString() == name
           && view->property("listType").toInt() == kind;
}

bool MusicTree::viewShowsNoList(const QString &viewName) const
{
    const QDockWidget *view = panel(viewName);
    return !view || view->property("listName").toString().isEmpty();
}

void MusicTree::openImportFolder(const QTreeWidgetItem *entry)
{
    const QString statement = importFolderQuery(entry);
    if (isPanelVisible(QStringLiteral("Imports_Viewer")))
        emit changeImportQuery(entry->text(0), statement, QueryType::ImportFolder, -1);
    else
        emit changeQuery(entry->text(0), statement, QueryType::ImportFolder, -1);
    remember(QueryType::ImportFolder, entry->text(0), entry->text(0));
}

void MusicTree::openFolder(const QTreeWidgetItem *entry)
{
    emit changeQuery(entry->text(0), folderQuery(entry->data(0, Qt::UserRole).toString()), QueryType::Folder, -1);
    remember(QueryType::Folder, entry->text(0), entry->text(0));
}

