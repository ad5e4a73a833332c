#pragma once

#include "nqueryview.h"

// The quick search: a query view whose query is typed into its own search
// row rather than handed in by the navigator.
class QuickQueryView : public NQueryView
{
    Q_OBJECT

public:
    QuickQueryView(QWidget *parent, QSqlDatabase *db, const QString &objectName);

    void restoreSettings() override;
    void saveSettings() override;
};
