#include "musictree.h"

#include "app/globals.h"
#include "library/dbaccess.h"

#include <QTreeWidget>

MusicTree::MusicTree(QWidget *parent)
    : QDockWidget(parent)
    , treeWidget(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("MusicTree"));
    setWindowTitle(tr("MusicTree"));
    setMinimumSize(180, 172);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    treeWidget->setHeaderHidden(true);
    setWidget(treeWidget);
    if (dbAccess)
        connect(dbAccess, &DbAccess::signal_dbchanged, this, &MusicTree::dbchanged);
}

void MusicTree::initTree()
{
}

void MusicTree::saveState()
{
}

void MusicTree::setTreeFont(const QFont &font)
{
    setFont(font);
    treeWidget->setFont(font);
}

void MusicTree::dbchanged()
{
}
