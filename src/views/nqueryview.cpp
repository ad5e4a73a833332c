#include "nqueryview.h"

#include "querytablewidget.h"
#include "app/doctitlebar.h"
#include "app/globals.h"
#include "app/qnsettings.h"
#include "app/querytype.h"

#include <QColor>
#include <QScrollBar>

NQueryView::NQueryView(QWidget *parent, QSqlDatabase *db, const QString &objectName)
    : QDockWidget(parent)
    , titleBar(new DocTitleBar(this, true))
    , tableView(new QueryTableWidget(this))
{
    setObjectName(objectName);
    setTitleBarWidget(titleBar);
    setTitle(objectName.section(QLatin1Char('_'), 0, 0));
    connect(titleBar, &DocTitleBar::signal_lockStateChanged, this, &NQueryView::setInternalUpdateEnabled);
    setMinimumSize(275, 95);
    vScBar = tableView->placeInDock(this);
    tableView->init(db, objectName, QString(), vScBar);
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

void NQueryView::setQuery(const QString &queryName, const QString &querySql, int queryType, int showId)
{
    name = queryName;
    sql = querySql;
    type = queryType;
    tableView->setQuery(sql, type, showId);
    setTitle(name);
    show();
    raise();
}

void NQueryView::setQuery(const QString &queryName, const QString &querySql, int queryType)
{
    setQuery(queryName, querySql, queryType, -1);
}

void NQueryView::restoreSettings()
{
    restoreDockGeometry();
    const QString lastSql = appSettings->value(key(QStringLiteral("lastQuery"))).toString();
    if (lastSql.isEmpty()) {
        hide();
        return;
    }
    setQuery(appSettings->value(key(QStringLiteral("lastQueryName")), QStringLiteral("Queries")).toString(),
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
    if (!isVisible())
        return;
    tableView->requery(true, true);
    tableView->fillVisibleRows(-1);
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
