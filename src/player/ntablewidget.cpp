#include "ntablewidget.h"

#include "microplayer.h"
#include "skipsbox.h"
#include "waittimedsbox.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/playlistreference.h"
#include "frame/sortintlist.h"
#include "frame/trackrecord.h"
#include "frame/videolauncher.h"
#include "browser/dexportmusic.h"
#include "browser/dsavepls2.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/playlistfile.h"
#include "library/tags/id3access.h"
#include "library/tags/trackpropertydlg.h"

#include <QCursor>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

namespace {

const QString defaultCtrlImages =
    QStringLiteral(":/images/player-play.png;:/images/player-stop.png;:/images/movie.png");
const QString defaultMovieImage = QStringLiteral(":/images/movie.png");

constexpr int iconColumnWidth = 50;
constexpr int narrowColumnWidth = 40;
constexpr int minimumIconHeight = 12;
constexpr int defaultIconHeight = 16;
constexpr int missingFileCheckMs = 2000;

QPixmap scaledImage(const QString &path, int height)
{
    const QPixmap image(path);
    return image.isNull() ? QPixmap() : image.scaledToHeight(height, Qt::SmoothTransformation);
}

QString waitText(const int *pauseTenths)
{
    return pauseTenths ? QString::asprintf("%.1f", *pauseTenths / 10.0) : QString();
}

// The exact path decides; the case-insensitive index narrows the search.
QSqlQuery prepareIdLookup()
{
    QSqlQuery lookup(databaseConnection);
    lookup.prepare(QStringLiteral("SELECT id FROM tracks WHERE filepath = ? COLLATE NOCASE AND filepath = ?"));
    return lookup;
}

int lookUpId(QSqlQuery &lookup, const QString &path)
{
    lookup.addBindValue(path);
    lookup.addBindValue(path);
    return lookup.exec() && lookup.next() ? lookup.value(0).toInt() : -1;
}

} // namespace

class NTableWidget::BulkEdit
{
public:
    explicit BulkEdit(NTableWidget *table)
        : table(table)
        , outer(std::exchange(table->bulkEdit, true))
    {
    }
    ~BulkEdit() { table->bulkEdit = outer; }

private:
    NTableWidget *table;
    bool outer;
};

NTableWidget::NTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    setColumnCount(ColumnCount);
    setDragEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    ctrlImagesText = defaultCtrlImages;
    const int height = loadStatusPixmaps(fontMetrics().height(), true);
    QPixmap transparent(height, height);
    transparent.fill(Qt::transparent);
    emptyIcon = QIcon(transparent);
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, QColor(129, 192, 255));
    setPalette(colours);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// ---- Rows ------------------------------------------------------------------------

bool NTableWidget::isEmpty() const
{
    return rowCount() == 0;
}

QTableWidgetItem *NTableWidget::newCell(const QString &text) const
{
    auto *cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

QString NTableWidget::cellText(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

QList<std::pair<int, QString>> NTableWidget::headerLabels()
{
    return {{TitleColumn, tr("Title")}, {ArtistColumn, tr("Artist")}, {LengthColumn, tr("Length")},
            {GenreColumn, tr("Genre")}, {WaitColumn, tr("Wait")},     {SkipColumn, tr("Skip")}};
}

QString NTableWidget::lengthText(int seconds)
{
    seconds = std::max(seconds, 0);
    return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

bool NTableWidget::readLength(const QString &text, int &seconds)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool minutesRead = false;
    bool secondsRead = false;
    const int minutes = parts[0].toInt(&minutesRead);
    const int rest = parts[1].toInt(&secondsRead);
    if (!minutesRead || !secondsRead)
        return false;
    seconds = minutes * 60 + rest;
    return true;
}

void NTableWidget::setRow(int row, const TrackItem *track)
{
    const auto fill = [this, row](int column, const QString &text) {
        if (!item(row, column))
            setItem(row, column, newCell(text));
    };
    if (!item(row, IconColumn)) {
        QTableWidgetItem *icon = newCell(QString::number(row));
        const bool video = QFileInfo(track->filePath).suffix().toLower() == QLatin1String("mp4");
        icon->setIcon(video ? movie : (preListenEnabled ? play : emptyIcon));
        icon->setData(Qt::UserRole, video ? videoMark : 0);
        setItem(row, IconColumn, icon);
    }
    fill(TitleColumn, track->title);
    fill(ArtistColumn, track->artist);
    fill(LengthColumn, lengthText(track->length.toInt()));
    fill(GenreColumn, track->genre);
    fill(PathColumn, track->filePath);
    fill(IdColumn, QString::number(track->trackId));
    fill(WaitColumn, waitText(pauseTenths));
    fill(SkipColumn, QString::number(track->startOffset));
    fill(GainColumn, QString::number(track->gain));
    undoHandler.addEntry(UndoItem::TrackSet, row, *track);
}

void NTableWidget::insertRowItems(int row, QList<QTableWidgetItem *> items)
{
    if (maxEntries != -1 && rowCount() == maxEntries)
        removeRow(rowCount() - 1);
    row = std::clamp(row, 0, rowCount());
    insertRow(row);
    if (items.isEmpty())
        return;
    items.first()->setText(QString());
    for (int column = 0; column < items.size() && column < ColumnCount; ++column) {
        items[column]->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        setItem(row, column, items[column]);
    }
    // Cells beyond the table's columns have no place; they are not kept.
    qDeleteAll(items.mid(ColumnCount));
    QTableWidgetItem *wait = item(row, WaitColumn);
    if (separateWaitDuration && cellEditing && wait && wait->text().isEmpty())
        wait->setText(waitText(pauseTenths));
    if (colouring)
        applyGenreColour(row);
}

void NTableWidget::insertRow(int row)
{
    QTableWidget::insertRow(row);
}

void NTableWidget::removeRow(int row)
{
    if (takeCopies || row < 0 || row >= rowCount())
        return;
    releaseRow(row);
    QTableWidget::removeRow(row);
    if (!bulkEdit)
        renumberRows();
}

void NTableWidget::releaseRow(int row)
{
    stopPreListenAtRow(row);
    closeEditorsOfRow(row);
    TrackItem track;
    trackItemAt(row, track);
    undoHandler.addEntry(UndoItem::RowRemoved, row, track);
}

// Each removal or insertion of rows walks the table's index bookkeeping once
// (and that grows with every selection the table ever held): a run of
// neighbouring rows goes in one step.
void NTableWidget::removeRowsDescending(const QList<int> &rows)
{
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] - 1)
            ++last;
        for (qsizetype i = first; i <= last; ++i)
            releaseRow(rows[i]);
        model()->removeRows(rows[last], int(last - first + 1));
        first = last + 1;
    }
}

QList<QTableWidgetItem *> NTableWidget::takeRow(int row)
{
    QList<QTableWidgetItem *> items;
    if (row < 0 || row >= rowCount())
        return items;
    if (takeCopies) {
        copyRowItems(row, items);
        return items;
    }
    // The cell leaves for another table, which may delete it: this table
    // must not keep pointing at it.
    stopPreListenAtRow(row);
    if (waitEditor && editedItem) {
        removeCellWidget(editedItem->row(), WaitColumn);
        waitEditor = nullptr;
        editedItem = nullptr;
    }
    closeEditorsOfRow(row);
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem *cell = QTableWidget::takeItem(row, column);
        // A missing cell becomes an empty one, so the cells after it keep
        // their columns in the table that receives them.
        items.append(cell ? cell : newCell());
    }
    QTableWidget::removeRow(row);
    if (!bulkEdit)
        renumberRows();
    return items;
}

void NTableWidget::renumberRows()
{
    refreshRows(0);
}

// QTableWidget finds a changed cell through the position it was set at;
// once rows above it came or went, each change to it searches the whole
// table. So a cell whose number or colour changes is taken out, changed and
// set back at its new place, with the model quiet, and the view is repainted
// once: a long queue costs the same per row as a short one.
void NTableWidget::refreshRows(int first)
{
    {
        const QSignalBlocker quiet(model());
        for (int row = std::max(first, 0); row < rowCount(); ++row) {
            numberRow(row);
            colourRow(row);
        }
    }
    viewport()->update();
    updateScrollBar();
}

void NTableWidget::changeCell(int row, int column, const std::function<void(QTableWidgetItem *)> &change)
{
    QTableWidgetItem *cell = QTableWidget::takeItem(row, column);
    change(cell);
    setItem(row, column, cell);
}

void NTableWidget::numberRow(int row)
{
    QString number;
    if (numberingMode == 1 && item(row, TitleColumn))
        number = QString::number(row + 1);
    else if (numberingMode == 2 && !cellText(row, TitleColumn).isEmpty())
        number = QString::number(row - rowCount());
    const QTableWidgetItem *icon = item(row, IconColumn);
    if (!icon)
        setItem(row, IconColumn, newCell(number));
    else if (icon->text() != number)
        changeCell(row, IconColumn, [&number](QTableWidgetItem *cell) { cell->setText(number); });
}

// ---- The stored queue and the record of plays ------------------------------------

qint64 (*NTableWidget::playClock)() = &QDateTime::currentMSecsSinceEpoch;

void NTableWidget::saveQueue()
{
    QStringList ids;
    if (storedHead && !storedHead->isEmpty()) {
        if (const QTableWidgetItem *cell = storedHead->item(0, IdColumn))
            ids.append(cell->text());
    }
    for (int row = 0; row < rowCount(); ++row) {
        if (const QTableWidgetItem *cell = item(row, IdColumn))
            ids.append(cell->text());
    }
    // An empty queue is an empty text, not a NULL.
    QString content = QStringLiteral("");
    content += ids.join(QLatin1Char(','));
    QSqlQuery store(databaseConnection);
    store.prepare(QStringLiteral("INSERT OR REPLACE  INTO currqueue VALUES (0,?)"));
    store.addBindValue(content);
    if (!store.exec())
        qWarning("The queue could not be stored: %s", qPrintable(store.lastError().text()));
}

void NTableWidget::loadQueue()
{
    undoHandler.setEnabled(false);
    QStringList parts;
    {
        QSqlQuery stored(databaseConnection);
        if (stored.exec(QStringLiteral("SELECT  content FROM currqueue")) && stored.next())
            parts = stored.value(0).toString().split(QLatin1Char(','));
    }
    QList<int> ids;
    for (const QString &part : std::as_const(parts)) {
        bool isNumber = false;
        const int id = part.toInt(&isNumber);
        if (isNumber && id != OutsideLibraryId)
            ids.append(id);
    }
    insertTracksById(ids, rowCount(), true);
    renumberRows();
    updateColors();
    undoHandler.setEnabled(true);
    emit signal_prescanNextTrack();
}

int NTableWidget::insertTracksById(const QList<int> &ids, int row, bool keepMissing)
{
    // One statement for every id: a long queue loads at start-up.
    QSqlQuery readTrack(databaseConnection);
    readTrack.prepare(QStringLiteral("SELECT %1 FROM tracks WHERE id=?").arg(TrackRecord::readColumns));
    const BulkEdit bulk(this);
    int inserted = 0;
    for (int id : ids) {
        if (id == StopMarkerId) {
            insertTrack(row + inserted++, TrackItem::stopMarker(StopMarkerId));
            continue;
        }
        readTrack.addBindValue(id);
        if (readTrack.exec())
            inserted += insertResultRows(readTrack, row + inserted, keepMissing);
    }
    return inserted;
}

int NTableWidget::insertQueryRows(const QString &sql, int row, const QVariantList &values)
{
    QSqlQuery query(databaseConnection);
    if (!query.prepare(sql))
        return 0;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() ? insertResultRows(query, row) : 0;
}

int NTableWidget::insertResultRows(QSqlQuery &query, int row, bool keepMissing)
{
    int inserted = 0;
    while (query.next()) {
        const TrackItem track = TrackRecord::toTrack(query.record());
        const bool missing = !QFileInfo::exists(track.filePath);
        if (missing && !keepMissing)
            break;
        insertTrack(row + inserted, track);
        if (missing)
            setFileMissing(row + inserted, true);
        ++inserted;
    }
    return inserted;
}

bool NTableWidget::isFileMissingAt(int row) const
{
    const QTableWidgetItem *cell = item(row, PathColumn);
    return cell && cell->data(missingFileRole).toBool();
}

// The title and artist struck through, the path as their tip; the marks are
// looked at every few seconds until every file is back.
void NTableWidget::setFileMissing(int row, bool missing)
{
    QTableWidgetItem *pathCell = item(row, PathColumn);
    if (!pathCell)
        return;
    pathCell->setData(missingFileRole, missing ? QVariant(true) : QVariant());
    const QString tip = missing ? tr("The file is missing: %1").arg(pathCell->text()) : QString();
    QFont struck = font();
    struck.setItalic(true);
    struck.setStrikeOut(true);
    for (int column : {TitleColumn, ArtistColumn}) {
        QTableWidgetItem *cell = item(row, column);
        if (!cell)
            continue;
        cell->setData(Qt::FontRole, missing ? QVariant(struck) : QVariant());
        cell->setToolTip(tip);
    }
    if (!missing)
        return;
    if (!missingFileCheck) {
        missingFileCheck = new QTimer(this);
        missingFileCheck->setInterval(missingFileCheckMs);
        connect(missingFileCheck, &QTimer::timeout, this, &NTableWidget::checkMissingFiles);
    }
    missingFileCheck->start();
}

void NTableWidget::checkMissingFiles()
{
    bool anyMissing = false;
    for (int row = 0; row < rowCount(); ++row) {
        if (!isFileMissingAt(row))
            continue;
        if (QFileInfo::exists(filePathAt(row)))
            setFileMissing(row, false);
        else
            anyMissing = true;
    }
    if (!anyMissing && missingFileCheck)
        missingFileCheck->stop();
}

void NTableWidget::updatePlayCount(int id, int seconds, int gain)
{
    if (id < 0)
        return;
    QSqlQuery update(databaseConnection);
    if (gain == noGain) {
        update.prepare(QStringLiteral("UPDATE tracks SET playcount=(playcount+1),lastplayed=?,songlen=? WHERE id=?"));
        update.addBindValue(playClock());
    } else {
        update.prepare(
            QStringLiteral("UPDATE tracks SET playcount=(playcount+1),lastplayed=?,replaygain=?,songlen=? WHERE id=?"));
        update.addBindValue(playClock());
        update.addBindValue(gain);
    }
    update.addBindValue(seconds);
    update.addBindValue(id);
    if (!update.exec())
        qWarning("A play could not be counted: %s", qPrintable(update.lastError().text()));
    if (!dbAccess || dbAccess->historyTable.isEmpty())
        return;
    QSqlQuery history(databaseConnection);
    history.prepare(QStringLiteral("INSERT INTO %1 (playid) VALUES (?)").arg(quotedTableName(dbAccess->historyTable)));
    history.addBindValue(id);
    if (!history.exec())
        qWarning("A play could not enter the history: %s", qPrintable(history.lastError().text()));
}

void NTableWidget::storeReplayGain(int id, int gain)
{
    if (gain == noGain)
        return;
    QSqlQuery update(databaseConnection);
    update.prepare(QStringLiteral("UPDATE tracks SET replaygain=? WHERE id=?"));
    update.addBindValue(gain);
    update.addBindValue(id);
    update.exec();
}

int NTableWidget::dropRowAt(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : rowCount();
}

void NTableWidget::appendTrack(const TrackItem &track)
{
    const int row = rowCount();
    insertRow(row);
    if (track.trackId == StopMarkerId)
        setStopMarker(row);
    else
        setRow(row, &track);
    // The rows before an appended one keep their numbers and colours, except
    // when rows are counted from the bottom.
    if (numberingMode == 2)
        renumberRows();
    else
        refreshRows(row);
}

void NTableWidget::insertTrack(int row, const TrackItem &track)
{
    insertRow(row);
    fillRow(row, track);
}

void NTableWidget::fillRow(int row, const TrackItem &track)
{
    if (track.trackId == StopMarkerId)
        setStopMarker(row);
    else
        setRow(row, &track);
    applyGenreColour(row);
}

void NTableWidget::setStopMarker(int row)
{
    const auto fill = [this, row](int column, const QString &text) {
        if (!item(row, column))
            setItem(row, column, newCell(text));
    };
    if (!item(row, IconColumn)) {
        QTableWidgetItem *icon = newCell(QString::number(row));
        icon->setIcon(emptyIcon);
        icon->setData(Qt::UserRole, 0);
        setItem(row, IconColumn, icon);
    }
    fill(TitleColumn, stopMarkerTitle());
    fill(ArtistColumn, stopMarkerTitle());
    fill(LengthColumn, QString());
    fill(GenreColumn, QString());
    fill(PathColumn, QString());
    fill(IdColumn, QString::number(StopMarkerId));
    fill(WaitColumn, QString());
    fill(SkipColumn, QString());
    fill(GainColumn, QString());
    for (int column : {IconColumn, TitleColumn, ArtistColumn, LengthColumn, GenreColumn, WaitColumn, SkipColumn,
                       GainColumn})
        item(row, column)->setBackground(Qt::red);
    // A marker is taken back like any track set into a row.
    undoHandler.addEntry(UndoItem::TrackSet, row, TrackItem::stopMarker(StopMarkerId));
}

bool NTableWidget::isStopMarkerRow(int row) const
{
    return trackIdAt(row) == StopMarkerId;
}

void NTableWidget::trackItemAt(int row, TrackItem &out) const
{
    const auto readText = [this, row](int column, QString &field) {
        if (const QTableWidgetItem *cell = item(row, column))
            field = cell->text();
    };
    const auto readNumber = [this, row](int column, qint32 &field) {
        if (const QTableWidgetItem *cell = item(row, column))
            field = cell->text().toInt();
    };
    readText(TitleColumn, out.title);
    readText(ArtistColumn, out.artist);
    readText(PathColumn, out.filePath);
    readText(GenreColumn, out.genre);
    readNumber(IdColumn, out.trackId);
    readNumber(GainColumn, out.gain);
    readNumber(SkipColumn, out.startOffset);
    int seconds = 0;
    out.length = readLength(cellText(row, LengthColumn), seconds) ? QString::number(seconds) : QString();
}

void NTableWidget::setRowItems(int row, const QList<QTableWidgetItem *> &items)
{
    for (int column = 0; column < items.size() && column < ColumnCount; ++column)
        setItem(row, column, items[column]);
}

void NTableWidget::resetItemColors(const QList<QTableWidgetItem *> &items)
{
    for (QTableWidgetItem *cell : items) {
        cell->setData(Qt::BackgroundRole, QVariant());
        cell->setData(Qt::ForegroundRole, QVariant());
    }
}

// ---- Accessors -------------------------------------------------------------------

QString NTableWidget::filePathAt(int row) const
{
    return cellText(row, PathColumn);
}

bool NTableWidget::getFilePath(QString &out, int row) const
{
    const QTableWidgetItem *cell = item(row, PathColumn);
    if (!cell)
        return false;
    out = cell->text();
    return true;
}

int NTableWidget::trackIdAt(int row) const
{
    const QTableWidgetItem *cell = item(row, IdColumn);
    return cell ? cell->text().toInt() : OutsideLibraryId;
}

int NTableWidget::startSecondsAt(int row) const
{
    const QTableWidgetItem *cell = item(row, SkipColumn);
    return cell ? cell->text().toInt() : 0;
}

void NTableWidget::setStartSecondsAt(int row, int milliseconds)
{
    if (QTableWidgetItem *cell = item(row, SkipColumn))
        cell->setText(QString::number(milliseconds / 1000));
}

bool NTableWidget::containsId(int id) const
{
    const QString text = QString::number(id);
    for (int row = 0; row < rowCount(); ++row) {
        if (cellText(row, IdColumn) == text && item(row, IdColumn))
            return true;
    }
    return false;
}

bool NTableWidget::isRowEmpty(int row) const
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (item(row, column))
            return false;
    }
    return true;
}

int NTableWidget::totalSeconds() const
{
    int total = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *cell = item(row, LengthColumn);
        if (!cell)
            continue;
        const QString text = cell->text();
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        total += text.left(colon < 0 ? text.size() : colon).toInt() * 60;
        if (colon >= 0)
            total += text.mid(colon + 1).toInt();
    }
    return total;
}

// ---- Colours -------------------------------------------------------------------

QColor NTableWidget::genreColour(const QString &genre) const
{
    if (!dbAccess)
        return Qt::transparent;
    return dbAccess->genreColors.value(genre, QColor(Qt::transparent));
}

void NTableWidget::setRowBackground(int row, const QBrush &brush)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setBackground(brush);
    }
}

void NTableWidget::applyGenreColour(int row)
{
    const QColor colour = genreColour(cellText(row, GenreColumn));
    if (colour != QColor(Qt::transparent))
        setRowBackground(row, colour);
}

void NTableWidget::updateTrackRows(int id)
{
    const QString idText = QString::number(id);
    QSqlRecord record;
    bool read = false;
    for (int row = 0; row < rowCount(); ++row) {
        if (cellText(row, IdColumn) != idText)
            continue;
        if (!read && !TrackRecord::readById(id, record))
            return;
        read = true;
        const TrackItem track = TrackRecord::toTrack(record);
        const QList<std::pair<int, QString>> cells{{TitleColumn, track.title}, {ArtistColumn, track.artist},
                                                   {GenreColumn, track.genre},
                                                   {GainColumn, QString::number(track.gain)}};
        for (const auto &[column, text] : cells) {
            if (QTableWidgetItem *cell = item(row, column))
                cell->setText(text);
        }
        applyGenreColour(row);
    }
}

void NTableWidget::updateColors(QColor *bk1, QColor *bk2, QColor *text)
{
    if (bk1)
        bkColor1 = *bk1;
    if (bk2)
        bkColor2 = *bk2;
    if (text)
        textColor = *text;
    if (colouring)
        refreshRows(0);
}

void NTableWidget::colourRow(int row)
{
    if (!colouring)
        return;
    const QString genre = cellText(row, GenreColumn);
    if (genre.isEmpty())
        return;
    const QColor transparent(Qt::transparent);
    const QColor colour = genreColour(genre);
    const QColor &alternate = row % 2 ? bkColor1 : bkColor2;
    const QVariant background = colour != transparent ? QVariant(QBrush(colour))
                                : alternate != transparent ? QVariant(QBrush(alternate))
                                                           : QVariant();
    const QVariant foreground = textColor != transparent ? QVariant(QBrush(textColor)) : QVariant();
    for (int column = 0; column < ColumnCount; ++column) {
        const QTableWidgetItem *cell = item(row, column);
        if (cell && (cell->data(Qt::BackgroundRole) != background || cell->data(Qt::ForegroundRole) != foreground)) {
            changeCell(row, column, [&](QTableWidgetItem *changed) {
                changed->setData(Qt::BackgroundRole, background);
                changed->setData(Qt::ForegroundRole, foreground);
            });
        }
    }
}

// ---- Icons, font and row height ----------------------------------------------------

int NTableWidget::loadStatusPixmaps(int height, bool reload)
{
    if (height <= minimumIconHeight)
        height = minimumIconHeight;
    if (reload) {
        const QStringList images = ctrlImagesText.split(QLatin1Char(';'));
        play = QIcon(scaledImage(images.value(0), height));
        stop = QIcon(scaledImage(images.value(1), height));
        movie = QIcon(scaledImage(images.size() == 3 ? images[2] : defaultMovieImage, height));
    }
    return height;
}

int NTableWidget::fontIconHeight() const
{
    return std::max(defaultIconHeight, fontMetrics().height());
}

void NTableWidget::setCtrlImages(const QString &images, int height)
{
    ctrlImagesText = images;
    loadStatusPixmaps(height == -1 ? fontIconHeight() : height, true);
    reIconRows();
}

void NTableWidget::updateIconSize(int height)
{
    ctrlImagesText = defaultCtrlImages;
    loadStatusPixmaps(height == -1 ? fontIconHeight() : height, true);
    reIconRows();
}

void NTableWidget::setStatusIcon(int row)
{
    QTableWidgetItem *cell = item(row, IconColumn);
    if (cell->data(Qt::UserRole).toInt() == videoMark)
        cell->setIcon(movie);
    else if (preListenEnabled && !isStopMarkerRow(row))
        cell->setIcon(cell == preListenItem ? stop : play);
    else
        cell->setIcon(emptyIcon);
}

void NTableWidget::reIconRows()
{
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *cell = item(row, IconColumn);
        if (cell && !cell->icon().isNull())
            setStatusIcon(row);
    }
}

void NTableWidget::showPreListenIcons(bool show)
{
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem *cell = item(row, IconColumn);
        if (!cell || cell->icon().isNull())
            continue;
        if (cell->data(Qt::UserRole).toInt() == videoMark)
            cell->setIcon(movie);
        else if (show && !isStopMarkerRow(row))
            cell->setIcon(play);
        else
            cell->setIcon(emptyIcon);
    }
}

int NTableWidget::applyRowHeight(int height)
{
    if (height == -1)
        height = fontMetrics().height() + 6;
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return height;
}

void NTableWidget::setTableFont(const QFont &font)
{
    setFont(font);
    applyRowHeight(-1);
    loadStatusPixmaps(fontMetrics().height(), true);
    verticalHeader()->setFont(font);
}

void NTableWidget::setNumberingMode(int mode)
{
    numberingMode = mode;
    renumberRows();
}

// ---- Set-up and the outside scroll bar -------------------------------------------------

void NTableWidget::initTable(QScrollBar *bar)
{
    if (bar) {
        scrollBar = bar;
        bar->setMinimum(0);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &NTableWidget::vScrollValueChanged);
        setAutoScroll(false);
        bar->setSingleStep(1);
    }
    setDragEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setColumnHidden(GenreColumn, false);
    for (int column : {PathColumn, IdColumn, GainColumn})
        setColumnHidden(column, true);
    setColumnHidden(WaitColumn, !separateWaitDuration);
    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(IconColumn, iconColumnWidth);
    header->resizeSection(WaitColumn, narrowColumnWidth);
    header->resizeSection(SkipColumn, narrowColumnWidth);
    header->setStretchLastSection(true);
    if (microplayer *preListen = microplayer::programPlayer())
        preListen->serveList(this);
    updateColors();
}

int NTableWidget::visibleRowCount(int tableHeight) const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    int rows = tableHeight / rowHeight;
    if (horizontalScrollBar()->isVisible())
        --rows;
    return rows;
}

void NTableWidget::updateScrollBar()
{
    if (scrollBar)
        fitScrollBar(visibleRowCount(height()));
}

void NTableWidget::fitScrollBar(int visibleRows)
{
    if (rowCount() > visibleRows) {
        scrollBar->setMinimum(0);
        scrollBar->setMaximum(rowCount() - visibleRows);
        scrollBar->setPageStep(visibleRows);
        scrollBar->show();
        scrollBar->update();
    } else {
        scrollBar->hide();
    }
}

void NTableWidget::scrollToEnd()
{
    if (scrollBar)
        scrollBar->setValue(scrollBar->maximum());
}

void NTableWidget::vScrollValueChanged(int value)
{
    if (QTableWidgetItem *cell = item(value, IconColumn))
        scrollToItem(cell, QAbstractItemView::PositionAtTop);
}

void NTableWidget::wheelEvent(QWheelEvent *event)
{
    if (!scrollBar)
        return;
    const int steps = event->angleDelta().y() / 120;
    const int position = scrollBar->sliderPosition();
    if ((steps > 0 && position < scrollBar->maximum()) || (steps < 0 && position > 0))
        scrollBar->setSliderPosition(position + steps);
    event->accept();
}

void NTableWidget::refreshRowLayout()
{
    const int rows = rowCount();
    QTableWidget::setRowCount(rows + 1);
    QTableWidget::setRowCount(rows);
}

void NTableWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    if (event->size().height() == event->oldSize().height()) {
        scheduleDelayedItemsLayout();
        return;
    }
    if (scrollBar)
        fitScrollBar(visibleRowCount(event->size().height()));
    refreshRowLayout();
}

// ---- Undo ---------------------------------------------------------------------------

void NTableWidget::addUndoEntry(int type, int row, int count)
{
    undoHandler.addEntry(type, row, count);
}

void NTableWidget::shiftUndoRows(int takenRow)
{
    undoHandler.rowTaken(takenRow);
}

void NTableWidget::Undo()
{
    UndoItem entry;
    if (!undoHandler.takeLast(entry))
        return;
    const bool recording = undoHandler.isEnabled();
    undoHandler.setEnabled(false);
    {
        const BulkEdit bulk(this);
        reverse(entry);
    }
    renumberRows();
    emit signal_queueChanged();
    undoHandler.setEnabled(recording);
    // A crash right after must not bring back what was undone.
    saveQueue();
}

// A group is taken back newest member first, so every member finds the rows
// as they were when it was recorded.
void NTableWidget::reverse(const UndoItem &entry)
{
    if (entry.isGroup()) {
        const QList<UndoItem> &members = entry.members;
        for (qsizetype newest = members.size() - 1; newest >= 0;) {
            qsizetype oldest = newest;
            while (oldest > 0 && members[oldest].type == UndoItem::RowRemoved
                   && members[oldest - 1].type == UndoItem::RowRemoved
                   && members[oldest - 1].row == members[oldest].row + 1)
                --oldest;
            if (oldest < newest)
                reinsertRows(members, newest, oldest);
            else
                reverse(members[newest]);
            newest = oldest - 1;
        }
        return;
    }
    switch (entry.type) {
    case UndoItem::RowRemoved:
        // A row beyond the table now: the track comes back at the end.
        insertTrack(std::min(entry.row, rowCount()), entry.track);
        break;
    case UndoItem::RowMoved:
        reverseMove(entry);
        break;
    default:
        removeRow(entry.row);
        break;
    }
}

// Removed rows, each right below the one removed after it, come back in one
// insertion (see removeRowsDescending); a row beyond the table now comes back
// at the end.
void NTableWidget::reinsertRows(const QList<UndoItem> &members, qsizetype newest, qsizetype oldest)
{
    const int at = std::min(members[newest].row, rowCount());
    const int count = int(newest - oldest + 1);
    model()->insertRows(at, count);
    for (int i = 0; i < count; ++i)
        fillRow(at + i, members[newest - i].track);
}

// The row goes back with its own cells, so a stop marker stays one and an
// edited wait or skip is kept.
void NTableWidget::reverseMove(const UndoItem &move)
{
    if (move.count < 0 || move.count >= rowCount())
        return;
    QList<QTableWidgetItem *> items = takeRow(move.count);
    insertRowItems(std::min(move.row, rowCount()), items);
}


// ---- Selection, keys and cell editors ------------------------------------------------

int NTableWidget::collectSelectedRows(const QList<QTableWidgetItem *> &items, QList<int> &rows, int order) const
{
    rows.clear();
    QSet<int> seen;
    for (const QTableWidgetItem *cell : items) {
        if (!seen.contains(cell->row())) {
            seen.insert(cell->row());
            rows.append(cell->row());
        }
    }
    if (order != 0)
        sortIntList(rows, order);
    return int(rows.size());
}

QList<int> NTableWidget::selectionRows() const
{
    QList<int> rows;
    collectSelectedRows(selectedItems(), rows, 1);
    return rows;
}

void NTableWidget::captureSelection()
{
    pickRows(selectionRows());
}

void NTableWidget::pickRows(const QList<int> &rows)
{
    selectedRows = rows;
    selectedIdentities.clear();
    for (int row : rows)
        selectedIdentities.append({row, cellText(row, IdColumn), filePathAt(row)});
}

bool NTableWidget::holds(int row, const RowIdentity &identity) const
{
    return row >= 0 && row < rowCount() && item(row, IdColumn) && cellText(row, IdColumn) == identity.id
           && filePathAt(row) == identity.path;
}

int NTableWidget::findRow(const RowIdentity &identity, const QList<int> &taken) const
{
    for (int distance = 0; distance < rowCount(); ++distance) {
        for (int row : {identity.row - distance, identity.row + distance}) {
            if (!taken.contains(row) && holds(row, identity))
                return row;
        }
    }
    return -1;
}

QList<int> NTableWidget::currentSelectedRows() const
{
    QList<int> rows;
    for (const RowIdentity &identity : selectedIdentities) {
        const int found = findRow(identity, rows);
        if (found >= 0)
            rows.append(found);
    }
    return rows;
}

// Nothing selected, nothing picked: a Delete or a drag after it takes no
// rows the DJ no longer sees selected.
void NTableWidget::unselectAll()
{
    commitWaitEditor();
    clearSelection();
    selectedRows.clear();
    selectedIdentities.clear();
    viewport()->update();
}

void NTableWidget::toggleRowSelection(int row)
{
    const bool select = !item(row, IconColumn) || !item(row, IconColumn)->isSelected();
    for (int column = IconColumn; column <= SkipColumn; ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setSelected(select);
    }
}

void NTableWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    if (event->button() == Qt::LeftButton)
        dragStartPos = event->position().toPoint();
    QTableWidgetItem *cell = itemAt(event->position().toPoint());
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        if (cell)
            QTableWidget::mousePressEvent(event);
        captureSelection();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        if (cell) {
            toggleRowSelection(cell->row());
            captureSelection();
        }
        return;
    }
    if (!cell) {
        unselectAll();
        return;
    }
    // Every press picks the rows it leaves selected, whatever its column.
    switch (cell->column()) {
    case WaitColumn:
        openWaitEditor(cell);
        QTableWidget::mousePressEvent(event);
        captureSelection();
        break;
    case SkipColumn:
        openSkipEditor(cell);
        QTableWidget::mousePressEvent(event);
        captureSelection();
        break;
    case IconColumn:
        iconColumnClicked(cell);
        QTableWidget::mousePressEvent(event);
        captureSelection();
        break;
    default: {
        const QPoint global = event->globalPosition().toPoint();
        showTrackProperties(cell, global.x(), global.y());
        const QList<int> before = selectionRows();
        QTableWidget::mousePressEvent(event);
        captureSelection();
        if (before.contains(cell->row()) && selectedRows.size() == 1)
            unselectAll();
        break;
    }
    }
}

// A double click anywhere on a row pre-listens it, as its icon does.
void NTableWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (const QTableWidgetItem *cell = itemAt(event->position().toPoint()))
        iconColumnClicked(item(cell->row(), IconColumn));
}

void NTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo)) {
        Undo();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        QTableWidget::keyPressEvent(event);
        captureSelection();
        return;
    }
    if (event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control)
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (event->key() == Qt::Key_Delete && !takeCopies) {
        captureSelection();
        deleteSelectedItems(this);
    }
    QTableWidget::keyPressEvent(event);
}

// As Delete pressed on the table: the rows selected now go.
void NTableWidget::extkeyPressed(int key)
{
    if (key != Qt::Key_Delete || takeCopies)
        return;
    captureSelection();
    deleteSelectedItems(this);
}

void NTableWidget::deleteSelectedItems(QWidget *sender)
{
    if (sender != this || takeCopies)
        return;
    QList<int> rows = currentSelectedRows();
    sortIntList(rows, 2);
    // Every row removed from a selection walks all its ranges: with the
    // selection kept, a long delete would cost more per row the longer it is.
    clearSelection();
    beginUndoGroup();
    {
        const BulkEdit bulk(this);
        removeRowsDescending(rows);
    }
    addUndoEntry(UndoItem::RowsDeleted, 0, int(rows.size()));
    renumberRows();
    unselectAll();
    emit signal_queueChanged();
    saveQueue();
}

// Only one editor is open at a time: they share the edited cell.
void NTableWidget::openWaitEditor(QTableWidgetItem *cell)
{
    if (!cellEditing || waitEditor)
        return;
    commitSkipEditor();
    auto *editor = new WaitTimeDsBox;
    connect(editor, &WaitTimeDsBox::signal_focusOut, this, &NTableWidget::waitDsbFocusOut);
    editor->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    editor->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    editor->setDecimals(1);
    editor->setMaximum(5.0);
    editor->setSingleStep(0.5);
    editor->setValue(cell->text().toDouble());
    waitEditor = editor;
    editedItem = cell;
    setCellWidget(cell->row(), WaitColumn, editor);
}

void NTableWidget::openSkipEditor(QTableWidgetItem *cell)
{
    if (skipEditor)
        return;
    commitWaitEditor();
    auto *editor = new SkipSBox;
    connect(editor, &SkipSBox::signal_focusOutSb, this, &NTableWidget::skipSbFocusOut);
    editor->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    int length = 0;
    editor->setMaximum(readLength(cellText(cell->row(), LengthColumn), length) ? length : 0);
    editor->setValue(cell->text().toInt());
    skipEditor = editor;
    editedItem = cell;
    setCellWidget(cell->row(), SkipColumn, editor);
}

void NTableWidget::commitWaitEditor()
{
    if (!cellEditing || !waitEditor || !editedItem)
        return;
    // Hiding the editor takes its focus, which commits again: the members
    // are cleared first.
    WaitTimeDsBox *editor = std::exchange(waitEditor, nullptr);
    QTableWidgetItem *cell = std::exchange(editedItem, nullptr);
    editor->interpretText();
    cell->setText(QString::asprintf("%.1f", editor->value()));
    editor->hide();
    removeCellWidget(cell->row(), WaitColumn);
}

void NTableWidget::commitSkipEditor()
{
    if (!skipEditor || !editedItem)
        return;
    SkipSBox *editor = std::exchange(skipEditor, nullptr);
    QTableWidgetItem *cell = std::exchange(editedItem, nullptr);
    editor->interpretText();
    cell->setText(QString::asprintf("%d", editor->value()));
    editor->hide();
    removeCellWidget(cell->row(), SkipColumn);
}

// An editor whose row goes goes with it, uncommitted.
void NTableWidget::closeEditorsOfRow(int row)
{
    if (!editedItem || editedItem->row() != row)
        return;
    removeCellWidget(row, WaitColumn);
    removeCellWidget(row, SkipColumn);
    waitEditor = nullptr;
    skipEditor = nullptr;
    editedItem = nullptr;
}

void NTableWidget::waitDsbFocusOut()
{
    commitWaitEditor();
}

void NTableWidget::skipSbFocusOut()
{
    commitSkipEditor();
}

void NTableWidget::itemChanged(QTableWidgetItem *current, QTableWidgetItem *)
{
    if (editedItem && current != editedItem) {
        commitWaitEditor();
        commitSkipEditor();
    }
}

// ---- The menus' row operations ----------------------------------------------------

QList<int> NTableWidget::rowsOrRowAt(QPoint pos) const
{
    QList<int> rows = selectionRows();
    if (rows.isEmpty() && indexAt(pos).isValid())
        rows.append(indexAt(pos).row());
    return rows;
}

// A stop marker has no file and is left out.
QStringList NTableWidget::pathsOfRowsOrRowAt(QPoint pos) const
{
    QStringList paths;
    for (int row : rowsOrRowAt(pos)) {
        if (!filePathAt(row).isEmpty())
            paths.append(filePathAt(row));
    }
    return paths;
}

void NTableWidget::addSelectionToLibrary(QPoint pos)
{
    const QStringList paths = pathsOfRowsOrRowAt(pos);
    if (!paths.isEmpty() && dbAccess)
        dbAccess->importPaths(paths, false);
}

int NTableWidget::saveSelectionAsPlaylist(QPoint pos)
{
    const QStringList paths = pathsOfRowsOrRowAt(pos);
    if (paths.isEmpty())
        return 0;
    DSavePls2 dialog(this, false);
    dialog.trackList = &paths;
    if (dialog.exec() == QDialog::Accepted)
        emit signal_playlistSaved(dialog.playlistName, dialog.playlistFile, dialog.playlistFolder);
    return int(paths.size());
}

int NTableWidget::exportSelection(QPoint pos)
{
    const QStringList paths = pathsOfRowsOrRowAt(pos);
    if (paths.isEmpty())
        return 0;
    DExportMusic::exportTracks(this, paths);
    return int(paths.size());
}

QList<QSqlRecord> NTableWidget::quickCollectionRecords(QPoint pos)
{
    const QList<int> rows = rowsOrRowAt(pos);
    QStringList files;
    QList<int> ids;
    for (int row : rows) {
        if (trackIdAt(row) == OutsideLibraryId) {
            // A file that is gone is not imported as a track without a file.
            if (QFileInfo(filePathAt(row)).isFile())
                files.append(filePathAt(row));
        } else if (trackIdAt(row) >= 0) {
            ids.append(trackIdAt(row));
        }
    }
    if (!files.isEmpty() && dbAccess) {
        ids.clear();
        dbAccess->importPaths(files, true);
        QSqlQuery lookup = prepareIdLookup();
        for (int row : rows) {
            const int id = lookUpId(lookup, filePathAt(row));
            if (id >= 0)
                ids.append(id);
        }
    }
    QList<QSqlRecord> records;
    fetchTrackRecords(ids, records, QStringLiteral("filepath,diridx,title"));
    return records;
}

int NTableWidget::fetchTrackRecords(const QList<int> &ids, QList<QSqlRecord> &records, const QString &columns) const
{
    if (ids.isEmpty())
        return 0;
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT %1 FROM tracks WHERE id=?")
                      .arg(columns.isEmpty() ? TrackRecord::readColumns : columns));
    int found = 0;
    for (int id : ids) {
        query.addBindValue(id);
        if (query.exec() && query.next()) {
            records.append(query.record());
            ++found;
        }
    }
    return found;
}

// ---- Drag and drop ----------------------------------------------------------------

namespace {

constexpr int dragThreshold = 6;
constexpr int indicatorHeight = 5;
constexpr int maxDragLabelLines = 6;
constexpr int firstScrollDelayMs = 200;
constexpr int scrollDelayMs = 100;

const QString uriListType = QStringLiteral("text/uri-list");

bool hasSuffix(const QString &name, const QStringList &suffixes)
{
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

const QStringList &audioSuffixes()
{
    static const QStringList suffixes{QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("wav"),
                                      QStringLiteral("ogg")};
    return suffixes;
}

// Videos are taken one by one, never out of a folder.
const QStringList &singleFileSuffixes()
{
    static const QStringList suffixes = audioSuffixes() + QStringList{QStringLiteral("mp4")};
    return suffixes;
}

QPixmap dragPicture(const QString &text, const QString &longest, int lines, const QFont &font)
{
    QLabel label;
    label.setFont(font);
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label.setText(text);
    label.setStyleSheet(QStringLiteral("background-color: rgba(255,255,255,30%)"));
    const QFontMetrics metrics(font);
    label.resize(metrics.horizontalAdvance(longest) + 6, metrics.height() * std::min(lines, maxDragLabelLines));
    QPixmap picture(label.size());
    picture.fill(Qt::transparent);
    label.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// The count at the head of a payload, without reading its records.
qint32 payloadCount(const QByteArray &bytes)
{
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    return count;
}

} // namespace

struct NTableWidget::DropRecord
{
    RowIdentity identity;  // its row: the row at drag start
    TrackItem track;
    int row = -1;          // the row that holds the track now; -1 when none does
};

TrackItem NTableWidget::fileTrack(const QString &path)
{
    // The reader may replace the path by another name for the same file.
    QString readPath = path;
    TrackTags tags;
    Id3Access::readTags(readPath, tags);
    TrackItem track;
    track.filePath = path;
    track.title = tags.title;
    if (track.title.isEmpty()) {
        track.title = path;
        baseNameFromPath(track.title);
    }
    track.artist = tags.artist;
    track.genre = tags.genre;
    track.length = QString::number(tags.songLength);
    track.trackId = OutsideLibraryId;
    return track;
}

void NTableWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || dragStartPos.isNull() || selectedRows.isEmpty()
        || int(QLineF(pos, dragStartPos).length()) < dragThreshold) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    const QList<int> rows = currentSelectedRows();
    unselectAll();
    startRowDrag(pos, rows);
    dragStartPos = QPoint();
    setSelectionMode(QAbstractItemView::SingleSelection);
    dropIndicator = QRect();
    viewport()->update();
}

void NTableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    dragStartPos = QPoint();
    QTableWidget::mouseReleaseEvent(event);
}

int NTableWidget::encodeRows(const QList<int> &rows, QByteArray &payload, QString &labelText, QString &longestTitle)
{
    MusicInfoPayload tracks;
    tracks.setSource(this);
    for (int row : rows) {
        if (!item(row, PathColumn))
            return 0;
        TrackItem track;
        trackItemAt(row, track);
        track.gain = 0;
        if (!item(row, SkipColumn))
            track.startOffset = -1;
        tracks.append(track, quint32(row));
    }
    payload = tracks.toBytes();
    longestTitle.clear();
    labelText = tracks.dragLabel(&longestTitle);
    return int(rows.size());
}

int NTableWidget::startRowDrag(QPoint point, const QList<int> &rows)
{
    QByteArray payload;
    QString label;
    QString longest;
    const int count = rows.isEmpty() ? 0 : encodeRows(rows, payload, label, longest);
    if (count == 0)
        return 0;
    // The trash label deletes what is dragged.
    pickRows(rows);
    auto *mime = new QMimeData;
    mime->setText(label);
    mime->setData(MusicInfoPayload::mimeType, payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(dragPicture(label, longest, count, font()));
    const QTableWidgetItem *cell = itemAt(point);
    drag->setHotSpot(cell ? point - visualItemRect(cell).topLeft() : QPoint());
    const bool copy = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    drag->exec(Qt::CopyAction | Qt::MoveAction, copy ? Qt::CopyAction : Qt::MoveAction);
    unselectAll();
    return count;
}

int NTableWidget::rowHeightOrDefault() const
{
    return std::max(1, verticalHeader()->defaultSectionSize());
}

void NTableWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptDrops()) {
        event->ignore();
        return;
    }
    autoScrolling = false;
    if (const QTableWidgetItem *cell = itemAt(event->position().toPoint())) {
        dropIndicator = QRect(0, visualItemRect(cell).top(), viewport()->width(), indicatorHeight);
        viewport()->update();
    }
    const QMimeData *mime = event->mimeData();
    if (mime->hasFormat(MusicInfoPayload::mimeType) || mime->hasFormat(uriListType)
        || mime->hasFormat(PlaylistReference::mimeType)) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
    dropIndicator.setWidth(0);
}

bool NTableWidget::autoScrollStep(int pointerY)
{
    if (!scrollBar)
        return false;
    const int rowHeight = rowHeightOrDefault();
    const int value = scrollBar->value();
    if (pointerY > viewport()->height() - rowHeight && value < scrollBar->maximum()) {
        scrollBar->setValue(value + 1);
        return true;
    }
    if (pointerY < rowHeight && value > 0) {
        scrollBar->setValue(value - 1);
        return true;
    }
    return false;
}

void NTableWidget::placeIndicator(const QTableWidgetItem *cell, int pointerY)
{
    dropIndicator = visualItemRect(cell);
    if (pointerY > viewport()->height() - rowHeightOrDefault() / 2) {
        dropIndicator.moveTop(viewport()->height() - indicatorHeight);
        dropBelow = true;
    }
}

void NTableWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptDrops()) {
        event->ignore();
        return;
    }
    dropBelow = false;
    const QPoint pos = event->position().toPoint();
    const QTableWidgetItem *cell = itemAt(pos);
    const QMimeData *mime = event->mimeData();
    const bool tracks = mime->hasFormat(MusicInfoPayload::mimeType);
    if (tracks && maxEntries != -1 && payloadCount(mime->data(MusicInfoPayload::mimeType)) > maxEntries) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (cell && tracks) {
        if (!autoScrolling && autoScrollStep(pos.y())) {
            autoScrolling = true;
            QTimer::singleShot(firstScrollDelayMs, this, &NTableWidget::scrollTimerUpdate);
        }
        if (!autoScrolling)
            placeIndicator(cell, pos.y());
    } else if (cell) {
        dropIndicator = visualItemRect(cell);
    } else {
        const QTableWidgetItem *last = item(rowCount() - 1, IconColumn);
        dropIndicator.moveTop(last ? visualItemRect(last).bottom() + 1 : 0);
    }
    dropIndicator.setLeft(0);
    dropIndicator.setWidth(viewport()->width());
    dropIndicator.setHeight(indicatorHeight);
    viewport()->update();
}

void NTableWidget::scrollTimerUpdate()
{
    if (!autoScrolling)
        return;
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    if (!itemAt(pos)) {
        autoScrolling = false;
        return;
    }
    QTimer::singleShot(scrollDelayMs, this, &NTableWidget::scrollTimerUpdate);
    autoScrollStep(pos.y());
    dropBelow = false;
    if (const QTableWidgetItem *cell = itemAt(pos))
        placeIndicator(cell, pos.y());
    dropIndicator.setLeft(0);
    dropIndicator.setWidth(viewport()->width());
    dropIndicator.setHeight(indicatorHeight);
    viewport()->update();
}

// An indicator on the bottom line stays: a drop there appends.
void NTableWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    autoScrolling = false;
    if (dropIndicator.top() < viewport()->height() - indicatorHeight) {
        dropIndicator = QRect();
        viewport()->update();
    }
    QTableWidget::dragLeaveEvent(event);
}

void NTableWidget::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    if (dropIndicator.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(dropLineColor.isValid() ? dropLineColor : palette().color(QPalette::Highlight), 3));
    painter.drawLine(dropIndicator.topLeft(), dropIndicator.topRight());
}

QObject *NTableWidget::dragSource(const QDropEvent *event) const
{
    return event->source();
}

void NTableWidget::dropEvent(QDropEvent *event)
{
    autoScrolling = false;
    QPoint pos = event->position().toPoint();
    if (dropBelow)
        pos.ry() += rowHeightOrDefault();
    handleDrop(event, pos);
    if (editEnabled && keysEnabled && *keysEnabled)
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(restoreKeysEventType)));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void NTableWidget::handleDrop(QDropEvent *event, QPoint pos)
{
    if (!acceptDrops()) {
        event->ignore();
        return;
    }
    const bool atEnd = pos.x() == -1;
    if (atEnd && scrollBar)
        scrollBar->setSliderPosition(scrollBar->maximum());
    commitWaitEditor();
    commitSkipEditor();
    dropIndicator = QRect();
    viewport()->update();
    const int dropRow = atEnd ? rowCount() : dropRowAt(pos);
    // The player prepares the first track of the queue: it hears of every
    // drop that changed it, also one that moved the first track away.
    const auto firstTrack = [this] { return std::pair(cellText(0, IdColumn), filePathAt(0)); };
    const auto firstBefore = firstTrack();
    const QMimeData *mime = event->mimeData();
    // Tracks first: a list's drag may offer its files as URLs as well.
    bool stored = true;
    int firstChanged = dropRow;
    if (mime->hasFormat(MusicInfoPayload::mimeType)) {
        firstChanged = dropTracks(event, dropRow);
    } else if (mime->hasFormat(PlaylistReference::mimeType)) {
        dropPlaylist(event, dropRow);
    } else if (mime->hasUrls()) {
        insertDroppedUrls(mime, dropRow);
        event->acceptProposedAction();
        // Files outside the library are not stored.
        stored = false;
    } else {
        event->ignore();
    }
    if (firstTrack() != firstBefore)
        emit signal_prescanNextTrack();
    if (!event->isAccepted())
        return;
    // The rows above the first one changed keep their numbers and colours,
    // except where rows are counted from the bottom.
    refreshRows(numberingMode == 2 ? 0 : firstChanged);
    if (atEnd)
        scrollToLastRow();
    if (stored)
        saveQueue();
}

void NTableWidget::scrollToLastRow()
{
    if (QTableWidgetItem *last = item(rowCount() - 1, IconColumn))
        scrollToItem(last, QAbstractItemView::PositionAtTop);
    if (scrollBar)
        scrollBar->setSliderPosition(scrollBar->maximum());
}

int NTableWidget::dropTracks(QDropEvent *event, int dropRow)
{
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(event->mimeData()->data(MusicInfoPayload::mimeType));
    if (maxEntries != -1 && payload.entries.size() > maxEntries) {
        event->ignore();
        return dropRow;
    }
    QList<DropRecord> records;
    for (const MusicInfoPayload::Entry &entry : payload.entries) {
        const RowIdentity identity{int(entry.sourceRow), QString::number(entry.track.trackId), entry.track.filePath};
        records.append({identity, entry.track, -1});
    }
    QWidget *source = payload.source();
    auto *table = qobject_cast<NTableWidget *>(source);
    // Rows are named by their numbers at drag start; the player may have
    // taken a track meanwhile, so each is looked up where it stands now.
    if (table) {
        QList<int> taken;
        for (DropRecord &record : records) {
            record.row = table->findRow(record.identity, taken);
            taken.append(record.row);
        }
    }
    const bool copy = event->modifiers() & Qt::ControlModifier;
    int firstChanged = dropRow;
    if (table == this) {
        for (const DropRecord &record : std::as_const(records)) {
            if (record.row >= 0)
                firstChanged = std::min(firstChanged, record.row);
        }
        beginUndoGroup();
        {
            const BulkEdit bulk(this);
            if (copy)
                copyRecords(records, dropRow);
            else
                moveRecords(records, dropRow);
        }
        if (records.size() > 1)
            addUndoEntry(copy ? UndoItem::RowsCopied : UndoItem::RowsMoved, dropRow, int(records.size()));
        else
            endUndoGroup();
    } else if (table) {
        takeRecords(table, records, dropRow, copy);
    } else {
        insertOutsideRecords(records, dropRow);
    }
    if (source && source->metaObject()->indexOfSlot("unselectAll()") >= 0)
        QMetaObject::invokeMethod(source, "unselectAll");
    event->acceptProposedAction();
    return firstChanged;
}

// Each record goes just before the track the drop pointed at, in the order
// of the records; the rows of the records still to come follow every move.
void NTableWidget::moveRecords(QList<DropRecord> &records, int dropRow)
{
    int target = dropRow;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const int from = records[i].row;
        if (from < 0)
            continue;
        const int to = from < target ? target - 1 : target;
        if (from != to) {
            insertRowItems(to, takeRow(from));
            for (qsizetype later = i + 1; later < records.size(); ++later) {
                int &row = records[later].row;
                if (row > from)
                    --row;
                if (row >= to)
                    ++row;
            }
        }
        addUndoEntry(UndoItem::RowMoved, from, to);
        target = to + 1;
    }
}

void NTableWidget::copyRecords(QList<DropRecord> &records, int dropRow)
{
    int target = dropRow;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].row < 0)
            continue;
        QList<QTableWidgetItem *> items;
        copyRowItems(records[i].row, items);
        insertRowItems(target, items);
        addUndoEntry(UndoItem::RowCopied, target, 0);
        for (qsizetype later = i + 1; later < records.size(); ++later) {
            if (records[later].row >= target)
                ++records[later].row;
        }
        ++target;
    }
}

// Rows of another of the player's tables: taken over (the history gives
// copies) or, with Ctrl, copied. Nothing is recorded for undo, so the older
// entries follow their tracks.
void NTableWidget::takeRecords(NTableWidget *source, QList<DropRecord> &records, int dropRow, bool copy)
{
    int target = dropRow;
    {
        const BulkEdit bulk(this);
        const BulkEdit sourceBulk(source);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const int from = records[i].row;
            if (from < 0)
                continue;
            QList<QTableWidgetItem *> items;
            if (copy) {
                source->copyRowItems(from, items);
            } else {
                items = source->takeRow(from);
                if (!source->takeCopies) {
                    source->shiftUndoRows(from);
                    for (qsizetype later = i + 1; later < records.size(); ++later) {
                        if (records[later].row > from)
                            --records[later].row;
                    }
                }
            }
            insertRowItems(target, items);
            shiftUndoRowsFrom(target, 1);
            ++target;
        }
    }
    source->renumberRows();
}

// From a list, the navigator or the cortinas: an id of -1 is a stop marker.
int NTableWidget::insertOutsideRecords(const QList<DropRecord> &records, int dropRow)
{
    const bool wasEmpty = isEmpty();
    beginUndoGroup();
    {
        const BulkEdit bulk(this);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const TrackItem &track = records[i].track;
            insertTrack(dropRow + int(i),
                        track.trackId == OutsideLibraryId ? TrackItem::stopMarker(StopMarkerId) : track);
        }
    }
    if (records.size() > 1)
        addUndoEntry(UndoItem::OutsideDrop, dropRow, int(records.size()));
    else
        endUndoGroup();
    announceArrivals(wasEmpty);
    emit signal_queueChanged();
    return int(records.size());
}

void NTableWidget::dropPlaylist(QDropEvent *event, int dropRow)
{
    const auto *source = qobject_cast<const QWidget *>(dragSource(event));
    if (!playlistSource || !source || !playlistSource->isAncestorOf(source)) {
        event->ignore();
        return;
    }
    QList<int> ids;
    readPlaylistIds(PlaylistReference::fromBytes(event->mimeData()->data(PlaylistReference::mimeType)), ids);
    const bool wasEmpty = isEmpty();
    beginUndoGroup();
    const int inserted = insertTracksById(ids, dropRow);
    if (inserted > 1)
        addUndoEntry(UndoItem::OutsideDrop, dropRow, inserted);
    else
        endUndoGroup();
    announceArrivals(wasEmpty);
    emit signal_queueChanged();
    event->acceptProposedAction();
}

int NTableWidget::readPlaylistIds(const QString &path, QList<int> &ids)
{
    if (path.isEmpty())
        return 0;
    const QStringList entries = PlaylistFile::entries(path, QFileInfo(path).absolutePath());
    QSqlQuery lookup = prepareIdLookup();
    int found = 0;
    for (const QString &entry : entries) {
        const int id = lookUpId(lookup, entry);
        if (id >= 0 && QFileInfo::exists(entry)) {
            ids.append(id);
            ++found;
        }
    }
    if (found < entries.size()) {
        const QString text = found > 0 ? tr("Not all of the tracks could be found!") : tr("None of the tracks exist!");
        QMessageBox::information(window(), tr("Queue tracks"), text);
    }
    return found;
}

int NTableWidget::insertDroppedUrls(const QMimeData *mime, int row)
{
    QList<QUrl> urls = mime->urls();
    if (maxEntries != -1)
        urls = urls.mid(0, maxEntries);
    const bool wasEmpty = isEmpty();
    beginUndoGroup();
    int inserted = 0;
    {
        const BulkEdit bulk(this);
        for (const QUrl &url : std::as_const(urls)) {
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            const QFileInfo info(path);
            if (info.isDir()) {
                const QDir folder(path);
                for (const QString &name : folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
                    if (hasSuffix(name, audioSuffixes()))
                        insertFileRow(folder.filePath(name), row + inserted++);
                }
            } else if (info.isFile() && hasSuffix(path, singleFileSuffixes())) {
                insertFileRow(path, row + inserted++);
            }
        }
    }
    if (inserted > 1)
        addUndoEntry(UndoItem::OutsideDrop, row, inserted);
    else
        endUndoGroup();
    announceArrivals(wasEmpty);
    return inserted;
}

void NTableWidget::announceArrivals(bool wasEmpty)
{
    if (wasEmpty && !isEmpty())
        emit signal_filledFromOutside();
}

void NTableWidget::insertFileRow(const QString &path, int row)
{
    insertTrack(row, fileTrack(path));
}

// A copy is a new row: a video keeps its mark, a stop marker stays one,
// and no copy is the row being pre-listened.
int NTableWidget::copyRowItems(int row, QList<QTableWidgetItem *> &items) const
{
    items.clear();
    const QTableWidgetItem *iconCell = item(row, IconColumn);
    QTableWidgetItem *icon = iconCell ? iconCell->clone() : newCell();
    if (isStopMarkerRow(row)) {
        icon->setBackground(Qt::red);
        icon->setIcon(emptyIcon);
    } else if (icon->data(Qt::UserRole).toInt() != videoMark) {
        icon->setIcon(preListenEnabled ? play : emptyIcon);
    }
    items.append(icon);
    for (int column = TitleColumn; column < ColumnCount; ++column) {
        const QTableWidgetItem *cell = item(row, column);
        items.append(cell ? cell->clone() : newCell());
    }
    return int(items.size());
}

void NTableWidget::showTrackProperties(QTableWidgetItem *item, int x, int y)
{
    TrackPropertyDlg *popup = TrackPropertyDlg::programPopup();
    if (item && popup && popup->isVisible())
        popup->showTrackById(trackIdAt(item->row()), QPoint(x, y));
}

// ---- Pre-listening ------------------------------------------------------------------

void NTableWidget::stopPreListenAtRow(int row)
{
    if (!preListenItem || preListenItem != item(row, IconColumn))
        return;
    emit signal_hideAndStop();
    // The cell may leave for another table: it goes with the play icon.
    if (preListenItem)
        preListenItem->setIcon(play);
    preListenItem = nullptr;
}

int NTableWidget::rowOfPreListenedTrack(int trackId, const QString &path, int askedRow) const
{
    const int marked = preListenRow();
    if (marked >= 0 && filePathAt(marked) == path)
        return marked;
    return findRow({std::max(askedRow, 0), QString::number(trackId), path}, {});
}

bool NTableWidget::isVideoRow(const QTableWidgetItem *iconCell) const
{
    return iconCell && iconCell->data(Qt::UserRole).toInt() == videoMark;
}

// Compared by address only: a table cleared while it pre-listened has
// deleted the cell, which must not be touched.
int NTableWidget::preListenRow() const
{
    if (!preListenItem)
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, IconColumn) == preListenItem)
            return row;
    return -1;
}

// Beside the row, in the coordinates of the pre-listen player's window,
// also while this table floats in a dock of its own.
QPoint NTableWidget::preListenPopupPos(const QTableWidgetItem *cell) const
{
    const QRect rect = visualItemRect(cell).translated(verticalHeader()->width() + 30, visualItemRect(cell).height());
    const QPoint global = viewport()->mapToGlobal(rect.topLeft());
    const microplayer *preListen = microplayer::programPlayer();
    const QWidget *frame = preListen && preListen->parentWidget() ? preListen->parentWidget() : window();
    return frame->mapFromGlobal(global);
}

// The library's path of the row's track, which also goes into the row; the
// row's own path for a file outside the library.
QString NTableWidget::preListenPath(int row)
{
    QSqlRecord record;
    bool isNumber = false;
    const int id = cellText(row, IdColumn).toInt(&isNumber);
    if (isNumber && id >= 0 && TrackRecord::readById(id, record)) {
        const QString libraryPath = record.value(TrackRecord::FilePath).toString();
        if (!libraryPath.isEmpty()) {
            if (QTableWidgetItem *pathCell = item(row, PathColumn))
                pathCell->setText(libraryPath);
            return libraryPath;
        }
    }
    return cellText(row, PathColumn);
}

void NTableWidget::iconColumnClicked(QTableWidgetItem *iconCell)
{
    if (!preListenEnabled || !iconCell)
        return;
    const int row = iconCell->row();
    if (isVideoRow(iconCell)) {
        if (!videoApp.isEmpty())
            VideoLauncher::start(preListenPath(row), this);
        return;
    }
    if (iconCell == preListenItem) {
        emit signal_hideAndStop();
        iconCell->setIcon(play);
        preListenItem = nullptr;
        return;
    }
    if (preListenRow() >= 0)
        preListenItem->setIcon(play);
    if (cellText(row, PathColumn).isEmpty())
        return;
    preListenItem = iconCell;
    iconCell->setIcon(stop);
    const QString path = preListenPath(row);
    emit signal_showAndPlay(path, this, uint(row), preListenPopupPos(iconCell));
}

void NTableWidget::startPreListen(QTableWidgetItem *iconCell, bool stopOnly)
{
    if (!preListenEnabled || !iconCell)
        return;
    if (iconCell == preListenItem) {
        preListenItem = nullptr;
        emit signal_hideAndStop();
        return;
    }
    if (preListenRow() >= 0)
        preListenItem->setIcon(play);
    preListenItem = iconCell;
    iconCell->setIcon(stop);
    const int row = iconCell->row();
    if (!item(row, PathColumn))
        return;
    const QString path = cellText(row, PathColumn);
    if (stopOnly)
        emit signal_showAndStop(path, this, uint(row), preListenPopupPos(iconCell));
    else
        emit signal_showAndPlay(path, this, uint(row), preListenPopupPos(iconCell));
}

// The row shown again, loaded but not playing.
void NTableWidget::reloadPreListenedRow(QTableWidgetItem *iconCell)
{
    iconCell->setIcon(play);
    preListenItem = nullptr;
    startPreListen(iconCell, true);
}

void NTableWidget::preListenRowAt(int row, bool stopOnly)
{
    QTableWidgetItem *iconCell = item(row, IconColumn);
    if (!iconCell)
        return;
    scrollToItem(iconCell);
    startPreListen(iconCell, stopOnly);
    unselectAll();
    selectRow(row);
    captureSelection();
}

void NTableWidget::notifyStatus(int code)
{
    const int row = preListenRow();
    if (row < 0) {
        preListenItem = nullptr;
        return;
    }
    QTableWidgetItem *iconCell = preListenItem;
    switch (code) {
    case microplayer::StatusStopped:
        iconCell->setIcon(play);
        preListenWasStopped = true;
        break;
    case microplayer::StatusNotRequester:
    case microplayer::StatusClosed:
    case microplayer::StatusFileMissing:
        iconCell->setIcon(play);
        preListenItem = nullptr;
        break;
    case microplayer::StatusPrevious:
        preListenPrevious(row);
        break;
    case microplayer::StatusNext:
        preListenNext(row);
        break;
    case microplayer::StatusPlaying:
        iconCell->setIcon(stop);
        break;
    default:
        break;
    }
}

void NTableWidget::preListenPrevious(int row)
{
    if (row == 0) {
        reloadPreListenedRow(preListenItem);
        return;
    }
    int above = row - 1;
    while (above >= 0 && isStopMarkerRow(above))
        --above;
    if (above >= 0)
        preListenRowAt(above, false);
}

// A stop marker passed over after the track ended by itself stops the
// pre-listening as well: the row after it is loaded, not played.
void NTableWidget::preListenNext(int row)
{
    int below = row + 1;
    while (below < rowCount() && isStopMarkerRow(below))
        ++below;
    if (below >= rowCount()) {
        reloadPreListenedRow(preListenItem);
        preListenWasStopped = false;
        return;
    }
    preListenItem->setIcon(play);
    const bool markerPassed = below > row + 1;
    preListenRowAt(below, markerPassed && preListenWasStopped);
    preListenWasStopped = false;
}

void NTableWidget::showInList(int trackId, int)
{
    unselectAll();
    if (trackId == OutsideLibraryId || trackId == StopMarkerId)
        return;
    const QString id = QString::number(trackId);
    for (int row = 0; row < rowCount(); ++row) {
        if (cellText(row, IdColumn) != id)
            continue;
        if (QTableWidgetItem *cell = item(row, IconColumn))
            scrollToItem(cell);
        selectRow(row);
        captureSelection();
        return;
    }
}
