/*
 * Puts a query table into a dock and keeps the table, the dock's title and the stored settings in
 * step. A query enters through setQuery, which hands it to the table, shows the dock and builds
 * the title from the table's row count. Showing the dock also runs refresh through showEvent, so a
 * dock that was hidden catches up then. restoreSettings sends the stored query down the same path,
 * and saveSettings writes back the name, type and text held here. The settings keys start with the
 * object name, so that name must be set first and stay the same between runs.
 */
#include "nqueryview.h"

#include "querytablewidget.h"
#include "frame/doctitlebar.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/querytype.h"
#include "player/microplayer.h"

#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

// The first title is the part of the object name before the first underscore: "genre_1" gives
// "genre". setQuery replaces it later. The table is placed in the dock before init, because init
// needs the paging bar that placeInDock returns.
NQueryView::NQueryView(QWidget *parent, QSqlDatabase *db, const QString &objectName)
    : QDockWidget(parent)
    , titleBar(new DocTitleBar(this, true))
    , tableView(new QueryTableWidget(this))
{
    setObjectName(objectName);
    setTitleBarWidget(titleBar);
    setTitle(objectName.section(QLatin1Char('_'), 0, 0));
    connect(titleBar, &DocTitleBar::signal_lockStateChanged, this, &NQueryView::setInternalUpdateEnabled);
    resize(275, 300);
    setMinimumSize(275, 95);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    tableView->setDragDropMode(QAbstractItemView::DragDrop);
    tableView->setDropIndicatorShown(true);
    tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableView->horizontalHeader()->setHighlightSections(true);
    vScBar = tableView->placeInDock(this);
    tableView->init(db, objectName, QString(), vScBar);
}

// tableView stays null until the derived class calls setTable. That has to happen before the dock
// is shown, because showEvent runs refresh, and the refresh of this class uses the table without a
// check.
NQueryView::NQueryView(QWidget *parent)
    : QDockWidget(parent)
    , titleBar(new DocTitleBar(this, true))
{
    setTitleBarWidget(titleBar);
}

QString NQueryView::key(const QString &name) const
{
    return objectName() + QLatin1Char('/') + name;
}

void NQueryView::setTitle(const QString &title)
{
    setWindowTitle(title);
    titleBar->setTitle(title);
}

bool NQueryView::restoreDockGeometry()
{
    const bool restored = restoreGeometry(appSettings->value(key(QStringLiteral("geometry"))).toByteArray());
    if (!restored)
        hide();
    return restored;
}

// The pre-listen window stays in front of the dock that comes up.
void NQueryView::setQuery(const QString &queryName, const QString &querySql, int queryType, int showId)
{
    microplayer *preListen = microplayer::programPlayer();
    const bool preListenShown = preListen && preListen->isVisible();
    name = queryName;
    sql = querySql;
    type = queryType;
    // The table gets the query before the dock is shown: showing a hidden dock runs refresh
    // through showEvent, and that must already work on the new query.
    tableView->setQuery(sql, type, showId);
    show();
    raise();
    if (preListenShown) {
        // stackUnder works only between siblings; a pre-listen window with another parent is
        // raised instead.
        if (preListen->parentWidget() == parentWidget())
            stackUnder(preListen);
        else
            preListen->raise();
    }
    updateTitle(type);
}

// Reads the row count from the table, so the table must have its query by now. A genre House with
// 120 rows becomes " Genre: House, 120 Entries "; an import folder and the default case show no
// count.
void NQueryView::updateTitle(int queryType)
{
    const QString count = QString::number(tableView->totalRows);
    switch (queryType) {
    case QueryType::Genre:
        setTitle(tr(" Genre: ") + name + QStringLiteral(", %1").arg(count) + tr(" Entries "));
        break;
    case QueryType::UserQuery:
        setTitle(tr(" User Query: ") + name + QStringLiteral(", %1").arg(count) + tr(" Entries "));
        break;
    case QueryType::ImportFolder:
        setTitle(tr(" Import Folder: ") + name);
        break;
    case QueryType::Archive:
        setTitle(tr(" Archive: ") + QStringLiteral(" %1 ").arg(count) + tr(" Entries "));
        break;
    default:
        setTitle(name);
        break;
    }
}

void NQueryView::setQuery(const QString &queryName, const QString &querySql, int queryType)
{
    setQuery(queryName, querySql, queryType, -1);
}

void NQueryView::restoreSettings()
{
    restoreDockGeometry();
    const QString lastSql = appSettings->value(key(QStringLiteral("lastQuery"))).toString();
    // Without a stored query the dock is hidden, even when its geometry could be restored.
    if (lastSql.isEmpty()) {
        hide();
        return;
    }
    setQuery(appSettings->value(key(QStringLiteral("lastQueryName")), tr("Queries")).toString(),
             lastSql,
             appSettings->value(key(QStringLiteral("lastQueryType")), QueryType::None).toInt());
}

void NQueryView::saveSettings()
{
    saveDockGeometry();
    appSettings->setValue(key(QStringLiteral("lastQueryName")), name);
    appSettings->setValue(key(QStringLiteral("lastQueryType")), type);
    appSettings->setValue(key(QStringLiteral("lastQuery")), sql);
    saveTableSettings();
}

void NQueryView::saveDockGeometry()
{
    appSettings->setValue(key(QStringLiteral("geometry")), saveGeometry());
}

void NQueryView::saveTableSettings()
{
    tableView->saveSettings(objectName());
}

void NQueryView::refresh()
{
    // A hidden dock does no query work; showEvent calls this again when the dock appears.
    if (!isVisible())
        return;
    tableView->requery(true, true);
    tableView->fillVisibleRows(-1);
    updateTitle(type);
}

void NQueryView::setIconColumnVisible(bool on)
{
    tableView->setIconColumnVisible(on);
}

void NQueryView::setViewFont(const QFont &font)
{
    setFont(font);
    tableView->applyFont(font);
}

void NQueryView::markPlayedRows()
{
    if (isVisible())
        tableView->markPlayedRows();
}

void NQueryView::setEditingEnabled(bool on)
{
    tableView->setEditable(on);
    setLockingEnabled(on);
}

void NQueryView::setLockingEnabled(bool on)
{
    titleBar->setLockVisible(on);
    if (tableView)
        tableView->setUpdatesEnabled(true);
}

bool NQueryView::isInternalUpdateEnabled() const
{
    return tableView->internalUpdate;
}

void NQueryView::updateColorSettings(QColor *background, QColor *alternate, QColor *text, bool showGrid)
{
    tableView->setColors(background, alternate, text, showGrid, objectName());
    tableView->fillVisibleRows(-1);
}

void NQueryView::setInternalUpdateEnabled(bool on)
{
    tableView->setInternalUpdateEnabled(on);
}

void NQueryView::deleteSelectedItems(QWidget *)
{
}

// A press beside the table empties its selection.
void NQueryView::mousePressEvent(QMouseEvent *event)
{
    if (tableView)
        tableView->unselectAll();
    event->accept();
}

void NQueryView::showEvent(QShowEvent *event)
{
    QDockWidget::showEvent(event);
    refresh();
}

void NQueryView::changeEvent(QEvent *event)
{
    QDockWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("NQuery Viewer"));
}
