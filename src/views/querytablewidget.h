#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTableView>

class QSqlDatabase;
class QSqlQueryModel;
class QSqlRecord;

// The table of tracks inside a view: shows the rows of one library query.
// Its settings live under the group of the view that holds it.
class QueryTableWidget : public QTableView
{
    Q_OBJECT

public:
    explicit QueryTableWidget(QWidget *parent = nullptr);

    void init(QSqlDatabase *db, const QString &group);
    const QString &settingsGroup() const { return group; }

    // Runs the query on the view's connection; an empty text clears the table.
    void runQuery(const QString &sql);
    void requery();
    int rowCount() const;

    // Dragging, drag-selecting or editing: the pre-listen player must not
    // take the keyboard then.
    bool isBusy() const;

    bool isAutoUpdate() const { return autoUpdate; }
    void setAutoUpdate(bool on) { autoUpdate = on; }

    // Column 0 holds the pre-listen icons; the choice outlives a new query.
    void setIconColumnVisible(bool on);
    bool isIconColumnVisible() const { return iconColumnVisible; }

    void setEditable(bool on);
    bool isEditable() const { return editable; }

    // Writes the drag and queueing payload of library records (columns in
    // the order of table "tracks"); the label and the longest title of a
    // drag's picture when both are asked for. Returns the record count.
    int buildTrackPayload(const QList<QSqlRecord> &records, QByteArray *out, QString *label, QString *longest);

    void setColors(const QColor &background, const QColor &alternate, const QColor &text, bool showGrid);
    void applyFont(const QFont &font);

public slots:
    // A header layout chosen in another view; this table's own is ignored.
    virtual void setHeaderLayout(const QByteArray &state, QObject *sender);

signals:
    void signal_setHeaderLayout(QByteArray state, QObject *sender);
    void signal_dataInDBchanged();

private:
    QSqlDatabase *database = nullptr;
    QSqlQueryModel *queryModel = nullptr;
    QString group;
    QString querySql;
    bool autoUpdate = true;
    bool iconColumnVisible = true;
    bool editable = true;
};
