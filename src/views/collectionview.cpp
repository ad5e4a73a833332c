/*
 * Connects a dock panel to the stored list it shows. Showing a list reads its track ids from a
 * playlist file or a database table, according to the list's type, and hands them to the track
 * table, which loads the entries. The name, type and id are remembered afterwards, so that the
 * same list can be read again on a refresh or after a failed write, and opened again from the
 * settings at the next start. Paths the library lacks travel beside the ids in missingPaths, which
 * must be current before a playlist is loaded into the table.
 */
#include "collectionview.h"

#include "collectiontable.h"
#include "frame/doctitlebar.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "player/microplayer.h"

#include <QCloseEvent>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString collectionPrefix = QStringLiteral("coll_");
const QString historyPrefix = QStringLiteral("history_");
// Appended to the caption when a list's table cannot be read, so the failure shows in the title
// instead of a message box.
const QString readError = QStringLiteral(" **Error reading DataBase**");

// The stored name of a view may be older than the playlist's: it was
// renamed while another list was shown, or before a restart.
QString currentPlaylistName(int playlistId, const QString &storedName)
{
    // The default connection is used here, not one handed in. A failed query, a missing row and an
    // empty name all end in the stored name.
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT name FROM playlists WHERE id=?"));
    query.addBindValue(playlistId);
    const QString current = query.exec() && query.next() ? query.value(0).toString() : QString();
    return current.isEmpty() ? storedName : current;
}

} // namespace

CollectionView::CollectionView(QWidget *parent, QSqlDatabase *db, const QString &objectName)
    : QDockWidget(parent)
    , titleBar(new DocTitleBar(this, false))
    , tableView(new CollectionTable(this))
    , name(objectName)
{
    setObjectName(objectName);
    setWindowTitle(tr("Collection Viewer"));
    resize(275, 300);
    setMinimumSize(275, 95);
    QSizePolicy ignoredWidth(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tableView->setSizePolicy(ignoredWidth);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    setTitleBarWidget(titleBar);
    // The first caption is the part of the object name before its first underscore: "left_2" would
    // give "left". It stands until a list sets its own title.
    setTitle(objectName.section(QLatin1Char('_'), 0, 0));

    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The table has to be placed first: the next line needs the dock's widget(), and init() takes
    // the paging bar returned here.
    vScBar = tableView->placeInDock(this);
    widget()->setSizePolicy(ignoredWidth);
    tableView->init(db, objectName, QString(), vScBar);
    tableView->horizontalHeader()->setSortIndicatorShown(false);
    connect(tableView, &CollectionTable::signal_listWriteFailed, this, &CollectionView::reloadStoredList);
}

QString CollectionView::key(const QString &keyName) const
{
    return objectName() + QLatin1Char('/') + keyName;
}

// ---- Showing a list ---------------------------------------------------------------

// The pre-listen window stays above the list it plays from.
bool CollectionView::setCollectionList(const QString &listName, int listType, int listId)
{
    microplayer *preListen = microplayer::programPlayer();
    const bool preListenShown = preListen && preListen->isVisible();
    show();
    raise();
    if (preListenShown)
        preListen->raise();
    // Only playlists are looked up by id. Collections and histories are addressed by their table
    // name, so that name has to reach the readers unchanged.
    const QString shownName = listType == QueryType::Playlist ? currentPlaylistName(listId, listName) : listName;
    const bool loaded = showList(shownName, listType, listId);
    // Remembered even when nothing was loaded, so an empty list can still be refreshed later.
    // restoreSettings() is the caller that resets these fields on false.
    name = shownName;
    type = listType;
    id = listId;
    return loaded;
}

bool CollectionView::showList(const QString &listName, int listType, int listId)
{
    QList<int> ids;
    // An id of -1 stands for no stored list: the first three cases then skip reading and pass
    // empty ids on, which empties the table.
    switch (listType) {
    case QueryType::Playlist:
        if (listId != -1)
            loadPlaylist(listId, ids);
        setTitle(tr(" Playlist: ") + listName);
        // Each -1 in ids takes the next path of missingPaths, so both must come from the same
        // read. Ids 5, -1, 8 with one missing path give three entries, the middle one made from
        // that path.
        return tableView->loadList(ids, QueryType::Playlist, listId, QString(), &missingPaths);
    case QueryType::Collection:
        missingPaths.clear();
        if (listId == -1) {
            setTitle(QStringLiteral(" Collection "));
        } else {
            // remove() edits the string in place, so it works on a copy; the full name is still
            // needed for the query. "coll_Jazz" is shown as "Jazz".
            setTitle(tr(" Collection: ") + QString(listName).remove(collectionPrefix));
            loadCollection(listName, ids, true);
        }
        return tableView->loadListByName(ids, QueryType::Collection, listName);
    case QueryType::History:
        missingPaths.clear();
        if (listId != -1)
            loadHistory(listName, ids);
        return tableView->loadList(ids, QueryType::History, listId, listName, nullptr);
    default:
        missingPaths.clear();
        setTitle(listName);
        // loadList() takes its ids by value, so the table's own trackIds can be passed without
        // being changed while they are read.
        return tableView->loadList(tableView->trackIds, listType, listId, QString(), nullptr);
    }
}

// ---- Reading the stored lists -------------------------------------------------------

int CollectionView::loadPlaylist(int playlistId, QList<int> &ids)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so every set needs exactly one restore; the guard does it on
    // any way out.
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    const int found = tableView->readPlaylistFile(playlistId, ids);
    missingPaths = tableView->missingPaths;
    return found;
}

QString CollectionView::historyDate(const QString &tableName)
{
    const QStringList parts = tableName.mid(historyPrefix.size()).split(QLatin1Char('_'));
    // A name with fewer than three parts is not reordered, only joined: "history_20_09" gives
    // "20.09". The prefix is cut by its length, without a check that it is there.
    if (parts.size() < 3)
        return parts.join(QLatin1Char('.'));
    return parts[2] + QLatin1Char('.') + parts[1] + QStringLiteral(".20") + parts[0];
}

int CollectionView::loadHistory(const QString &tableName, QList<int> &ids)
{
    ids.clear();
    const QString title = tr(" Play history from ") + historyDate(tableName);
    setTitle(title);
    QSqlQuery query(QSqlDatabase::database());
    query.setForwardOnly(true);
    // A table name cannot be a bound value in SQL, so it is put into the text in quoted form. On
    // failure ids stays empty and the title carries the error.
    if (!query.exec(QStringLiteral("SELECT playid FROM %1 ORDER BY id").arg(quotedTableName(tableName)))) {
        setTitle(title + readError);
        return 0;
    }
    // Repeated plays of a track stay separate entries; nothing is merged here.
    while (query.next())
        ids << query.value(0).toInt();
    return int(ids.size());
}

bool CollectionView::loadCollection(const QString &tableName, QList<int> &ids, bool relocate)
{
    ids.clear();
    QStringList paths;
    QSqlQuery query(QSqlDatabase::database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT filepath FROM %1 ORDER BY id").arg(quotedTableName(tableName)))) {
        setTitle(tr("Collection: ") + QString(tableName).remove(collectionPrefix) + readError);
        return false;
    }
    while (query.next())
        paths << query.value(0).toString();
    // A collection without rows also returns false, before any relocation is tried.
    if (paths.isEmpty())
        return false;
    int found = tableView->idsForPaths(paths, ids);
    // One known path is enough to skip the search; it runs only when none is found. The ids are
    // then looked up a second time, and that count decides the result.
    if (found == 0 && relocate && dbAccess) {
        dbAccess->relocateCollectionFiles(tableName, paths);
        found = tableView->idsForPaths(paths, ids);
    }
    return found > 0;
}

// ---- Settings --------------------------------------------------------------------

void CollectionView::restoreSettings()
{
    name = appSettings->value(key(QStringLiteral("lastQueryName")), tr("Collection")).toString();
    type = appSettings->value(key(QStringLiteral("lastQueryType")), QueryType::None).toInt();
    id = appSettings->value(key(QStringLiteral("lastQueryId")), -1).toInt();
    // Hiding here is not final: setCollectionList() shows the view again. It stays hidden when the
    // name is empty or the list fails to load.
    if (!restoreGeometry(appSettings->value(key(QStringLiteral("geometry"))).toByteArray()))
        hide();
    if (name.isEmpty()) {
        hide();
        return;
    }
    // A list that loads no entry counts as failed too. The cleared name is what saveSettings()
    // stores next, so unless another list is shown before that, the following start stops at the
    // empty name above.
    if (!setCollectionList(name, type, id)) {
        name.clear();
        type = QueryType::None;
        id = 0;
        setTitle(objectName());
        hide();
    }
}

void CollectionView::saveSettings()
{
    appSettings->setValue(key(QStringLiteral("geometry")), saveGeometry());
    appSettings->setValue(key(QStringLiteral("lastQueryName")), name);
    appSettings->setValue(key(QStringLiteral("lastQueryType")), type);
    appSettings->setValue(key(QStringLiteral("lastQueryId")), id);
    tableView->saveSettings(objectName());
}

// ---- Refreshing ---------------------------------------------------------------------

void CollectionView::refresh()
{
    if (isVisible())
        reloadList();
}

void CollectionView::reloadStoredList()
{
    reloadList();
}

// A refresh runs after every played track: it neither relocates nor asks.
bool CollectionView::reloadList()
{
    QList<int> ids;
    if (type == QueryType::History && !name.isEmpty()) {
        // The player records into the table of the day the evening began,
        // also after midnight; no other day's history grows.
        if (!dbAccess || name != dbAccess->historyTable)
            return false;
        // Counts are compared, not contents: with 12 ids in the table and 12 read nothing is
        // reloaded, with 13 the list is loaded again.
        const qsizetype before = tableView->trackIds.size();
        loadHistory(name, ids);
        if (ids.size() != before)
            return tableView->loadList(ids, QueryType::History, 0, QString(), nullptr);
        return false;
    }
    if (type == QueryType::Collection && !name.isEmpty()) {
        loadCollection(name, ids, false);
        return tableView->loadListByName(ids, QueryType::Collection, name);
    }
    if (type == QueryType::Playlist && !name.isEmpty()) {
        // The id comes from the table, which holds the list on screen. Reading with false keeps an
        // unreadable file from raising a report on each refresh.
        const int playlistId = tableView->listId();
        tableView->readPlaylistFile(playlistId, ids, false);
        missingPaths = tableView->missingPaths;
        return tableView->loadList(ids, QueryType::Playlist, playlistId, QString(), &missingPaths);
    }
    // Reached for other types and for a view without a name: there is no stored list to read, so
    // the table repeats its own query.
    tableView->requery(true, false);
    tableView->fillVisibleRows(-1);
    return tableView->totalRows > 0;
}

void CollectionView::markPlayedRows()
{
    if (isVisible())
        tableView->markPlayedRows();
}

// ---- Appearance -------------------------------------------------------------------------

void CollectionView::setDeleteOnClose(bool on)
{
    titleBar->closeOnClose = on;
}

void CollectionView::setShowGrid(bool on)
{
    tableView->setShowGrid(on);
}

void CollectionView::setTitle(const QString &title)
{
    // Qt does not draw the window title once a custom title bar is set, but still uses it for dock
    // tabs and the toggle action, so both are set.
    setWindowTitle(title);
    titleBar->setTitle(title);
}

void CollectionView::setEditable(bool on)
{
    tableView->setEditable(on);
}

void CollectionView::setViewFont(const QFont &font)
{
    setFont(font);
    tableView->applyFont(font);
}

void CollectionView::setIconColumnVisible(bool on)
{
    tableView->setIconColumnVisible(on);
}

void CollectionView::updateColorSettings(QColor *background, QColor *alternate, QColor *text, bool showGrid)
{
    tableView->setColors(background, alternate, text, showGrid, objectName());
    tableView->fillVisibleRows(-1);
}

// ---- Events ------------------------------------------------------------------------------

void CollectionView::mousePressEvent(QMouseEvent *event)
{
    // A press that reaches the dock itself clears the selection; accepting it stops it from going
    // on to the parent widget.
    tableView->unselectAll();
    event->accept();
}

void CollectionView::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    // Emitted last, after the base class has handled the event, because the owner may dispose of
    // the view in response.
    emit closeMe(this);
}

void CollectionView::showEvent(QShowEvent *event)
{
    setAcceptDrops(true);
    QDockWidget::showEvent(event);
}

// The caption keeps the list's title; only the window title follows the
// language.
void CollectionView::changeEvent(QEvent *event)
{
    QDockWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Collection Viewer"));
}
