#include "collectionview.h"

#include "querytablewidget.h"
#include "app/doctitlebar.h"
#include "app/globals.h"
#include "app/qnsettings.h"
#include "app/querytype.h"

#include <QCloseEvent>
#include <QColor>
#include <QScrollBar>

CollectionView::CollectionView(QWidget *parent, QSqlDatabase *db, const QString &objectName)
    : QDockWidget(parent)
    , titleBar(new DocTitleBar(this, false))
    , tableView(new QueryTableWidget(this))
    , name(objectName)
{
    setObjectName(objectName);
    setTitleBarWidget(titleBar);
    setTitle(tr("Collection Viewer"));
    setMinimumSize(275, 95);
    vScBar = tableView->placeInDock(this);
    tableView->init(db, objectName, QString(), vScBar);
}

QString CollectionView::key(const QString &keyName) const
{
    return objectName() + QLatin1Char('/') + keyName;
}

bool CollectionView::setCollectionList(const QString &listName, int listType, int listId)
{
    name = listName;
    type = listType;
    id = listId;
    setTitle(listName);
    show();
    raise();
    return tableView->totalRows > 0;
}

void CollectionView::restoreSettings()
{
    const QString lastName = appSettings->value(key(QStringLiteral("lastQueryName")), tr("Collection")).toString();
    const int lastType = appSettings->value(key(QStringLiteral("lastQueryType")), QueryType::None).toInt();
    const int lastId = appSettings->value(key(QStringLiteral("lastQueryId")), -1).toInt();
    const bool placed = restoreGeometry(appSettings->value(key(QStringLiteral("geometry"))).toByteArray());
    if (!placed || lastName.isEmpty()) {
        hide();
        return;
    }
    setCollectionList(lastName, lastType, lastId);
}

void CollectionView::saveSettings()
{
    appSettings->setValue(key(QStringLiteral("geometry")), saveGeometry());
    appSettings->setValue(key(QStringLiteral("lastQueryName")), name);
    appSettings->setValue(key(QStringLiteral("lastQueryType")), type);
    appSettings->setValue(key(QStringLiteral("lastQueryId")), id);
    tableView->saveSettings(objectName());
}

void CollectionView::refresh()
{
    if (!isVisible())
        return;
    tableView->requery(true, true);
    tableView->fillVisibleRows(-1);
}

void CollectionView::markPlayedRows()
{
    if (isVisible())
        tableView->markPlayedRows();
}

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

void CollectionView::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    emit closeMe(this);
}
