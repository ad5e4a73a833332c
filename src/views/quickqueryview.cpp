#include "quickqueryview.h"

#include "querytablewidget.h"

QuickQueryView::QuickQueryView(QWidget *parent, QSqlDatabase *db, const QString &objectName)
    : NQueryView(parent, db, objectName)
{
    setTitle(objectName);
    resize(287, 300);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    table()->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// The dock's place comes from the window layout; its geometry is written at
// close but never read back.
void QuickQueryView::restoreSettings()
{
}

void QuickQueryView::saveSettings()
{
    saveDockGeometry();
    saveTableSettings();
}
