#include "querytablewidget.h"

#include "app/globals.h"
#include "app/musicinfopayload.h"
#include "app/qnsettings.h"
#include "app/trackrecord.h"

#include <QHeaderView>
#include <QPalette>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {
constexpr int iconColumn = 0;
}

QueryTableWidget::QueryTableWidget(QWidget *parent)
    : QTableView(parent)
    , queryModel(new QSqlQueryModel(this))
{
    setModel(queryModel);
    setGridStyle(Qt::DotLine);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    horizontalHeader()->setHighlightSections(true);
}

void QueryTableWidget::init(QSqlDatabase *db, const QString &settingsGroupName)
{
    database = db;
    group = settingsGroupName;
}

int QueryTableWidget::buildTrackPayload(const QList<QSqlRecord> &records, QByteArray *out, QString *label,
                                        QString *longest)
{
    if (records.isEmpty())
        return 0;
    MusicInfoPayload payload;
    payload.setSource(this);
    for (const QSqlRecord &record : records)
        payload.append(TrackRecord::toTrack(record));
    *out = payload.toBytes();
    if (label && longest)
        *label = payload.dragLabel(longest);
    return int(records.size());
}

void QueryTableWidget::runQuery(const QString &sql)
{
    querySql = sql;
    requery();
}

void QueryTableWidget::requery()
{
    if (querySql.isEmpty() || !database || !database->isOpen()) {
        queryModel->clear();
        return;
    }
    queryModel->setQuery(QSqlQuery(querySql, *database));
    while (queryModel->canFetchMore())
        queryModel->fetchMore();
    setColumnHidden(iconColumn, !iconColumnVisible);
}

void QueryTableWidget::setIconColumnVisible(bool on)
{
    iconColumnVisible = on;
    setColumnHidden(iconColumn, !on);
}

int QueryTableWidget::rowCount() const
{
    return queryModel->rowCount();
}

bool QueryTableWidget::isBusy() const
{
    const QAbstractItemView::State s = state();
    return s == DraggingState || s == DragSelectingState || s == EditingState;
}

void QueryTableWidget::setEditable(bool on)
{
    editable = on;
    setEditTriggers(on ? (DoubleClicked | EditKeyPressed) : NoEditTriggers);
}

void QueryTableWidget::setColors(const QColor &background, const QColor &alternate, const QColor &text, bool showGridLines)
{
    QPalette p = palette();
    if (background.isValid())
        p.setColor(QPalette::Base, background);
    if (alternate.isValid())
        p.setColor(QPalette::AlternateBase, alternate);
    if (text.isValid())
        p.setColor(QPalette::Text, text);
    setPalette(p);
    setShowGrid(showGridLines);
}

void QueryTableWidget::applyFont(const QFont &font)
{
    setFont(font);
    const int height = QFontMetrics(font).height() + 4;
    verticalHeader()->setDefaultSectionSize(height);
}

void QueryTableWidget::setHeaderLayout(const QByteArray &state, QObject *sender)
{
    if (sender == this)
        return;
    horizontalHeader()->restoreState(state);
    appSettings->setValue(group + QStringLiteral("/header"), state);
}
