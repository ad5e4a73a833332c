#pragma once

#include "nqueryview.h"

#include <memory>

class QuickQueryTableWidget;

namespace Ui {
class QuickQueryView;
}

// The quick search: a query view whose query is typed into the search row
// of its own table rather than handed in by the navigator. Each time it is
// shown its fields are emptied and the last search runs again; the search
// mode survives a restart.
class QuickQueryView : public NQueryView
{
    Q_OBJECT

public:
    QuickQueryView(QWidget *parent, QSqlDatabase *db, const QString &objectName);
    ~QuickQueryView() override;

    QuickQueryTableWidget *table() const;

    void restoreSettings() override;
    void saveSettings() override;
    void refresh() override;
    void setViewFont(const QFont &font) override;
    void reloadControlImages();
    void setVisible(bool visible) override;

public slots:
    void setInternalUpdateEnabled(bool on) override;
    // After a style sheet was applied: its default text and decoration
    // colours draw the search row's header picture.
    void styleSheetLoaded(const QColor &defaultText, const QColor &decoration);

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::QuickQueryView> ui;
};
