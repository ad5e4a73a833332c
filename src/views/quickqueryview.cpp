#include "quickqueryview.h"

#include "quickquerytablewidget.h"
#include "ui_quickqueryview.h"
#include "frame/doctitlebar.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"

#include <QEvent>

QuickQueryView::QuickQueryView(QWidget *parent, QSqlDatabase *db, const QString &objectName)
    : NQueryView(parent)
    , ui(std::make_unique<Ui::QuickQueryView>())
{
    setObjectName(objectName);
    ui->setupUi(this);
    setTable(ui->tableView);
    vScBar = ui->vScBar;
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    setTitle(tr("Quick Search"));
    ui->tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->tableView->setDragDropMode(QAbstractItemView::DragDrop);
    ui->tableView->setDropIndicatorShown(true);
    ui->tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->init(db, objectName, QString(), ui->vScBar);
    connect(titleBarWidget(), &DocTitleBar::signal_lockStateChanged, this, &QuickQueryView::setInternalUpdateEnabled);
}

QuickQueryView::~QuickQueryView() = default;

QuickQueryTableWidget *QuickQueryView::table() const
{
    return ui->tableView;
}

// The dock's place comes from the window layout: its geometry is written at
// close but not read back.
void QuickQueryView::restoreSettings()
{
    ui->tableView->setGlobalSearch(appSettings->value(key(QStringLiteral("globalSearch")), false).toBool());
}

void QuickQueryView::saveSettings()
{
    saveDockGeometry();
    saveTableSettings();
    appSettings->setValue(key(QStringLiteral("globalSearch")), ui->tableView->isGlobalSearch());
}

// The list shows what the last search finds now; the title follows.
void QuickQueryView::refresh()
{
    if (!isVisible())
        return;
    ui->tableView->refreshSearch();
    ui->tableView->rebuildSearchEdits();
}

void QuickQueryView::setViewFont(const QFont &font)
{
    setFont(font);
    ui->tableView->setSearchFont(font);
}

void QuickQueryView::reloadControlImages()
{
    ui->tableView->reloadControlImages();
}

void QuickQueryView::setInternalUpdateEnabled(bool on)
{
    ui->tableView->setQuickUpdateEnabled(on);
}

void QuickQueryView::styleSheetLoaded(const QColor &defaultText, const QColor &decoration)
{
    ui->tableView->setStyleColors(defaultText, decoration);
    ui->tableView->styleSheetLoaded();
}

// A dock that comes up starts with empty fields; its show runs the last
// search again.
void QuickQueryView::setVisible(bool visible)
{
    if (visible)
        ui->tableView->clearSearchEdits();
    NQueryView::setVisible(visible);
}

void QuickQueryView::changeEvent(QEvent *event)
{
    QDockWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    ui->retranslateUi(this);
    // The count of the last search comes back with the next one.
    setTitle(tr("Quick Search"));
}
