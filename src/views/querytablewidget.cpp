// The track list: its query, its paging and how its rows are read and
// filled. Over a thousand lines, since paging and filling share the row
// cache and the cell helpers of the unnamed namespace below; editing, the
// menu and the selection are in the files beside it.

#include "querytablewidget.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/storedcolour.h"
#include "frame/trackitem.h"
#include "frame/trackrecord.h"
#include "library/dbaccess.h"
#include "library/mp3checkworker.h"
#include "library/tags/tracktags.h"
#include "library/trackcolumntable.h"
#include "player/microplayer.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDockWidget>
#include <QDateTime>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QWheelEvent>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace {

// Cells carry no ItemIsSelectable: what looks selected is the background given to rows whose id is
// in the selection map.
constexpr Qt::ItemFlags enabled = Qt::ItemIsEnabled;
constexpr Qt::ItemFlags editable = Qt::ItemIsEnabled | Qt::ItemIsEditable;
constexpr Qt::ItemFlags inert = Qt::NoItemFlags;
constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

// Play, stop and movie picture, in the order in which loadImages takes them apart at the
// semicolons.
const QString defaultCtrlImages =
    QStringLiteral(":/images/player-play.png;:/images/player-stop.png;:/images/movie.png");
const QString movieImage = QStringLiteral(":/images/movie.png");

// A song length with this value shows as an empty cell.
constexpr int lengthWithoutText = 65535;
constexpr int playedHours = 7;
// Written into the play count by markTracksMissing when a file is gone.
constexpr int missingPlayCount = -1;
// Bits of one number: flags of 3 mean both duplicate and video.
constexpr int duplicateBit = 1;
constexpr int videoBit = 2;
constexpr int playedAlpha = 160;

// Transparent stands for no colour chosen; rowBackground and markRowNormal then leave the colour
// to the style.
QColor colourOrTransparent(const QColor *colour)
{
    return colour ? *colour : QColor(Qt::transparent);
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Minutes are not split into hours: 245 gives 4:05 and 3725 gives 62:05.
QString lengthText(int seconds)
{
    if (seconds == lengthWithoutText)
        return QString();
    const int rest = seconds % 60;
    return QString::number(seconds / 60) + (rest < 10 ? QStringLiteral(":0") : QStringLiteral(":"))
           + QString::number(rest);
}

// Cuts the title at an embedded NUL, which columnValue lets through, and falls back to the file's
// base name when nothing is left.
QString titleText(const TrackRow &row)
{
    QString title = row[TrackField::Title].toString();
    const qsizetype nul = title.indexOf(QChar(u'\0'));
    if (nul >= 0)
        title.truncate(nul);
    if (title.isEmpty()) {
        title = row[TrackField::FilePath].toString();
        baseNameFromPath(title);
    }
    return title;
}

// Icons do not compare as values: an unchanged one is not set again, which
// would repaint and report the cell.
void showIcon(QTableWidgetItem *item, const QIcon &icon)
{
    if (item->icon().cacheKey() != icon.cacheKey())
        item->setIcon(icon);
}

void setTextWithToolTip(QTableWidgetItem *item, const QString &text)
{
    item->setText(text);
    item->setToolTip(text);
}

QPixmap scaledPicture(const QString &path, int size)
{
    const QPixmap picture(path);
    return picture.isNull() ? picture : picture.scaledToHeight(size, Qt::SmoothTransformation);
}

// Integers are read as 64 bits, since a last-played time in milliseconds does not fit 32. Text is
// taken by its byte count rather than up to a NUL; sqlite3_column_text comes before
// sqlite3_column_bytes, so that the count belongs to the UTF-8 form.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
        return QVariant();
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    }
}

} // namespace

// The rows of these tracks, by id; a track deleted since has none. Read
// straight from SQLite: a page is read after every step of the paging bar.
// Large id lists go in parts, below SQLite's limit of bound values.
QHash<int, TrackRow> QueryTableWidget::readTrackRows(const QList<int> &ids, QHash<int, int> *dirIndexes)
{
    // 25,000 ids run as three statements of 10,000, 10,000 and 5,000. The result has no order of
    // its own: callers look each id up and take the order from their list. A part that cannot be
    // prepared adds no rows.
    constexpr qsizetype idsPerStatement = 10000;
    QHash<int, TrackRow> tracks;
    sqlite3 *db = OrderedTrackIds::handleOf(QSqlDatabase::database());
    if (ids.isEmpty() || !db)
        return tracks;
    for (qsizetype from = 0; from < ids.size(); from += idsPerStatement) {
        const QList<int> part = ids.mid(from, idsPerStatement);
        QStringList marks;
        marks.fill(QStringLiteral("?"), part.size());
        // The directory index follows the track's own columns, so it stands at position
        // ColumnCount.
        const QByteArray text = QStringLiteral("SELECT %1,diridx FROM tracks WHERE id IN (%2)")
                                    .arg(TrackRecord::readColumns, marks.join(QLatin1Char(',')))
                                    .toUtf8();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) == SQLITE_OK) {
            for (int i = 0; i < part.size(); ++i)
                sqlite3_bind_int(statement, i + 1, part[i]);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                TrackRow row;
                // Values are stored by position, so the order of TrackRecord::readColumns has to
                // match TrackField.
                for (int column = 0; column < ColumnCount; ++column)
                    row[size_t(column)] = columnValue(statement, column);
                const int id = sqlite3_column_int(statement, TrackField::Id);
                if (dirIndexes)
                    dirIndexes->insert(id, sqlite3_column_int(statement, ColumnCount));
                tracks.insert(id, std::move(row));
            }
        }
        // Also reached after a failed prepare, where the statement is null and finalizing does
        // nothing.
        sqlite3_finalize(statement);
    }
    return tracks;
}

namespace {

// Answers no for each track, so that queueCheck can be called without testing whether one was set.
std::function<bool(int)> noQueueCheck()
{
    return [](int) { return false; };
}

} // namespace

// One entry per table column, in column order. adjustRowCount indexes it unchecked, so a new
// column needs an entry here and in the alignments.
const std::array<Qt::ItemFlags, 20> TrackColumnFlags{
    enabled, enabled, editable, editable, editable, enabled, enabled, enabled, enabled, editable,
    editable, editable, enabled, enabled, inert, editable, enabled, editable, inert, inert};

const std::array<Qt::Alignment, 20> TrackColumnAlignment{
    centred, centred, left, left, left, left, centred, centred, centred, left,
    left, left, left, centred, centred, centred, centred, centred, centred, centred};

// Static, so one check serves all tables; lastPlayedText asks it before it looks at the time of
// the last play.
std::function<bool(int)> QueryTableWidget::queueCheck = noQueueCheck();

// ---- The guard of the program's own changes ----------------------------------

QueryTableWidget::ProgramChange::ProgramChange(QueryTableWidget *table)
    : table(table)
{
    // Guards nest: only the outermost cuts the signal and stops the painting. When fillRows calls
    // clearRows, the counter goes from 1 to 2 and back without a repaint in between.
    if (table->programChanges++ > 0)
        return;
    table->cutItemChanges(true);
    // The widget's own setting is saved, not updatesEnabled(), which is also false while a parent
    // has its updates off.
    table->updatesWereEnabled = !table->testAttribute(Qt::WA_ForceUpdatesDisabled);
    table->setUpdatesEnabled(false);
}

QueryTableWidget::ProgramChange::~ProgramChange()
{
    if (--table->programChanges > 0)
        return;
    table->setUpdatesEnabled(table->updatesWereEnabled);
    table->cutItemChanges(false);
}

void QueryTableWidget::cutItemChanges(bool cut)
{
    // Without the cut, a cell set by the program would reach dataChanged as if the DJ had edited
    // it. UniqueConnection keeps a repeated connect from calling it twice.
    if (cut)
        disconnect(this, &QTableWidget::itemChanged, this, &QueryTableWidget::dataChanged);
    else
        connect(this, &QTableWidget::itemChanged, this, &QueryTableWidget::dataChanged, Qt::UniqueConnection);
}

// ---- Construction ----------------------------------------------------------------

QueryTableWidget::QueryTableWidget(QWidget *parent)
    : QTableWidget(parent)
    , ctrlImages(defaultCtrlImages)
{
    headerSaveTimer.setSingleShot(true);
    headerSaveTimer.setInterval(100);
    setGridStyle(Qt::DotLine);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Makes the first connection to dataChanged; ProgramChange cuts and renews it later.
    cutItemChanges(false);
    // Measured before the next line, which computes the header width from it.
    digitWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    setVerticalHeaderWidth(10);

    // A zero interval fires once control is back in the event loop, so changes made in one go can
    // be announced together.
    announceTimer.setSingleShot(true);
    announceTimer.setInterval(0);
    connect(&announceTimer, &QTimer::timeout, this, &QueryTableWidget::announceChanges);
    // Mind the names: a new current cell calls this class's itemChanged, while Qt's itemChanged
    // signal leads to dataChanged.
    connect(this, &QTableWidget::currentItemChanged, this, &QueryTableWidget::itemChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &QueryTableWidget::hScrollValueChanged);
    connect(this, &QWidget::customContextMenuRequested, this, &QueryTableWidget::contextMenuRequested);
    shareEditors();
    if (microplayer *preListen = microplayer::programPlayer())
        preListen->serveList(this);
}

QueryTableWidget::~QueryTableWidget()
{
    releaseEditors();
}

void QueryTableWidget::setQueueCheck(std::function<bool(int)> check)
{
    // An empty function would throw when called, so the one that says no takes its place.
    queueCheck = check ? std::move(check) : noQueueCheck();
}

QScrollBar *QueryTableWidget::placeInDock(QDockWidget *dock)
{
    // Puts the table into a contents widget beside its paging bar; showInList finds the dock
    // through these two parents. The bar is returned for the caller to pass to init, which
    // connects it.
    auto *contents = new QWidget(dock);
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto *layout = new QHBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setParent(contents);
    auto *bar = new QScrollBar(Qt::Vertical, contents);
    layout->addWidget(this);
    layout->addWidget(bar);
    dock->setWidget(contents);
    return bar;
}

void QueryTableWidget::init(QSqlDatabase *db, const QString &group, const QString &sql, QScrollBar *bar)
{
    database = db;
    // The font comes first: row height, icon size and column widths below are measured from it.
    const QString fontText = appSettings->value(SettingsKeys::font).toString();
    QFont stored;
    if (!fontText.isEmpty() && stored.fromString(fontText))
        setFont(stored);

    pagingBar = bar;
    if (pagingBar) {
        pagingBar->setMinimum(0);
        pagingBar->hide();
        connect(pagingBar, &QScrollBar::valueChanged, this, &QueryTableWidget::vScrollValueChanged);
        connect(pagingBar, &QScrollBar::sliderReleased, this, &QueryTableWidget::vScrollReleased);
        connect(pagingBar, &QScrollBar::sliderPressed, this, &QueryTableWidget::vScrollPressed);
    }

    setStyleSheet(QStringLiteral("QHeaderView { background-color: grey };"));
    // The columns must exist before restoreSettings, which keeps a stored header only when it has
    // ColumnCount sections.
    setColumnCount(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        setHorizontalHeaderItem(column, new QTableWidgetItem(DbAccess::columnLabel(column)));
    QHeaderView *header = horizontalHeader();
    header->setVisible(true);
    header->setDefaultSectionSize(150);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    header->setSortIndicator(1, Qt::AscendingOrder);
    verticalHeader()->setVisible(true);
    setRowHeight(-1);

    restoreSettings(group);
    // Loaded before the widths are fixed, because the rating column is made as wide as its star
    // picture plus a margin.
    loadImages(fontMetrics().height(), true);
    setAlternatingRowColors(true);
    const auto fixWidth = [header](int column, int width) {
        header->resizeSection(column, width);
        header->setSectionResizeMode(column, QHeaderView::Fixed);
    };
    fixWidth(0, fontMetrics().height() + 6);
    fixWidth(6, starPixmaps[0].width() + 10);
    for (int column : {14, 15, 16})
        fixWidth(column, fontMetrics().horizontalAdvance(DbAccess::columnLabel(column)) + 8);

    // Creates the rows and their cells, which setQuery then fills.
    adjustRowCount();
    resizeEvent(nullptr);
    if (!sql.isEmpty())
        setQuery(sql, QueryType::None, -1);

    // A header click sorts, so Qt's selecting of the whole column is cut off. The header's move
    // and resize signals are connected only now, after the stored layout and the fixed widths are
    // set, so that those do not arrive as changes by the DJ.
    disconnect(header, &QHeaderView::sectionPressed, this, &QTableWidget::selectColumn);
    connect(header, &QHeaderView::sectionClicked, this, &QueryTableWidget::on_sectionHeaderClicked);
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, &QueryTableWidget::on_vSectionHeaderClicked);
    header->setSortIndicatorShown(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &QueryTableWidget::headerContextMenuRequested);
    connect(header, &QHeaderView::sectionMoved, this, &QueryTableWidget::on_vSectionMoved);
    connect(header, &QHeaderView::sectionResized, this, &QueryTableWidget::on_vSectionResized);
    connect(&headerSaveTimer, &QTimer::timeout, this, &QueryTableWidget::timerExpired, Qt::UniqueConnection);
    // Created once and kept, so another init does not add a second menu.
    if (!headerMenu) {
        headerMenu = new QMenu(this);
        connect(headerMenu, &QMenu::triggered, this, &QueryTableWidget::headerMenuTriggered);
    }
    buildHeaderMenu();
    setWordWrap(false);
    setColumnHidden(0, !preListenEnabled);
    setCornerButtonEnabled(true);
    if (auto *corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        connect(corner, &QAbstractButton::clicked, this, &QueryTableWidget::cornerButtonClicked);
}

// ---- Query texts -----------------------------------------------------------------

QString QueryTableWidget::orderTerm(bool withDirection) const
{
    // The column name comes from the fixed table, not from the header's label, and
    // readSortIndicator keeps sortColumn below ColumnCount. Without a direction SQL sorts
    // ascending.
    const QString name = QLatin1String(TrackColumnTable[size_t(sortColumn)].name);
    QString term = name + QStringLiteral(" COLLATE NOCASE");
    if (withDirection)
        term += sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
    return term;
}

// The count reads the text from its first upper-case "FROM": the program's
// own texts write it so, and a text without one counts nothing.
bool QueryTableWidget::countRows(const QString &sql, int &count) const
{
    // "SELECT id FROM tracks WHERE year=1999" is counted as "SELECT COUNT(*) FROM tracks WHERE
    // year=1999". When counting fails, count stays as it was and the callers keep the old total.
    const qsizetype from = sql.indexOf(QLatin1String("FROM"));
    sqlite3 *db = OrderedTrackIds::handleOf(QSqlDatabase::database());
    if (from < 0 || !db)
        return false;
    const QByteArray text = (QStringLiteral("SELECT COUNT(*) ") + sql.mid(from)).toUtf8();
    sqlite3_stmt *statement = nullptr;
    const bool counted = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) == SQLITE_OK
                         && sqlite3_step(statement) == SQLITE_ROW;
    if (counted)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return counted;
}

void QueryTableWidget::applyCount(int count, int shownRows)
{
    // The total is set first because fitPagingBar reads it. When the result fits, the rows below
    // it are emptied: 12 results in 30 shown rows clear 18 rows, from the thirteenth on.
    totalRows = count;
    const bool paging = visibleRowCount() < totalRows;
    fitPagingBar();
    if (!paging)
        clearRows(fixedTopRows + totalRows, shownRows - totalRows);
}

// A text that does not run leaves the ids and the rows of the text before.
bool QueryTableWidget::runOrderedIds(const QString &sql, bool bSort)
{
    // Started in a second object and swapped in on success; the old ids end with that object when
    // it leaves the scope.
    OrderedTrackIds fresh;
    if (!fresh.start(QSqlDatabase::database(), sql, orderTerm(bSort)))
        return false;
    orderedIds.swap(fresh);
    return true;
}

bool QueryTableWidget::setQuery(const QString &sql, int type, int showId)
{
    // Edits are written while the cells still show the tracks they belong to.
    commitEdits();
    closeSharedEditors();
    {
        const ProgramChange change(this);
        setCurrentItem(nullptr);
    }
    unselectAll();
    // preListenRow counts rows of the old result and would point to another track in a new one.
    // The same text run again keeps the pre-listening.
    if (sql != lastSql)
        stopPreListen();
    lastSql = sql;

    // An empty text empties the table and returns false, though nothing failed. storedSql keeps
    // the text before it, which a later requery runs. The rows are cleared before the total
    // becomes 0, since it says how many there are.
    if (sql.isEmpty()) {
        clearRows(fixedTopRows, totalRows);
        viewport()->update();
        OrderedTrackIds none;
        orderedIds.swap(none);
        setPagingBarVisible(false);
        totalRows = 0;
        return false;
    }

    queryType = type;
    storedSql = sql;
    if (!runOrderedIds(sql, true))
        return false;
    int count = 0;
    if (countRows(sql, count))
        applyCount(count, dataRowCount());

    firstRow = 0;
    // Blocked, because the bar's signal would fill the rows once more.
    if (pagingBar) {
        const QSignalBlocker blocker(pagingBar);
        pagingBar->setValue(0);
    }
    // The width comes before renumberRows, which hands it to the labels. The fill comes before it
    // too, as showing showId can move firstRow.
    setVerticalHeaderWidth(totalRows);
    fillVisibleRows(showId);
    renumberRows();
    viewport()->update();
    return true;
}

// Replaces the ids; the rows stay as they are, so the caller has to fill them next. Without
// bCalcCount the old total stands, which fits a change of order but not of the number of tracks.
void QueryTableWidget::requery(bool bSort, bool bCalcCount)
{
    if (storedSql.isEmpty())
        return;
    if (runOrderedIds(storedSql, bSort))
        releaseIdsLater();
    // The table last showed another text, or none, so a pre-listened row of that one means nothing
    // here.
    if (storedSql != lastSql) {
        stopPreListen();
        lastSql = storedSql;
    }
    int count = 0;
    if (bCalcCount && countRows(storedSql, count))
        applyCount(count, visibleRowCount());
}

void QueryTableWidget::requery(bool bSort)
{
    requery(bSort, false);
}

void QueryTableWidget::requery()
{
    requery(true, false);
}

void QueryTableWidget::setInternalUpdateEnabled(bool on)
{
    // Tracks may have changed while updates were off, so turning them on reads the list again.
    if (on) {
        requery(true, false);
        fillVisibleRows(-1);
    }
    internalUpdate = on;
}

// The caller fills the rows next, reading on from the statement just run; a
// caller that does not must not leave it open.
void QueryTableWidget::releaseIdsLater()
{
    // The zero timer runs after the caller's own fill. The widget is its context, so nothing is
    // called if the widget goes first.
    QTimer::singleShot(0, this, [this] { orderedIds.release(); });
}

// ---- Filling the window ------------------------------------------------------------

void QueryTableWidget::fillVisibleRows(int showId)
{
    // Fills the window from firstRow, or so that the track showId is in it; -1 asks for no track.
    // Both ways out release the ids, so reading does not stay open.
    if (totalRows == 0) {
        orderedIds.release();
        renumberRows();
        return;
    }
    // A result that fits starts at its first row, whatever firstRow says.
    int startRow = visibleRowCount() >= totalRows ? 0 : firstRow;
    const int shownAt = showId == -1 ? -1 : orderedIds.find(showId);
    if (shownAt >= 0) {
        // The track to be shown replaces the whole selection.
        selection.clear();
        selection.insert(showId, shownAt);
        // The track goes to the top unless the list ends first: with 100 tracks and 20 visible
        // rows the bar's maximum is 80, so a track found at 95 starts the page at 80 and stands 15
        // rows down.
        firstRow = visibleRowCount() < totalRows ? shownAt : 0;
        if (pagingBar && firstRow > pagingBar->maximum())
            firstRow = pagingBar->maximum();
        startRow = firstRow;
        if (pagingBar) {
            const QSignalBlocker blocker(pagingBar);
            pagingBar->setValue(firstRow);
        }
    }
    fillRows(startRow);
    orderedIds.release();
}

void QueryTableWidget::fillRows(int startRow)
{
    commitEdits();
    const ProgramChange change(this);
    // One row more than is counted as visible, for a row cut off at the bottom, but no more than
    // the table has.
    const int wanted = std::min(visibleRowCount() + 1, dataRowCount());
    orderedIds.read(startRow + wanted);
    QList<int> ids;
    for (int row = startRow; row < std::min(startRow + wanted, orderedIds.knownCount()); ++row)
        ids << orderedIds.idAt(row);
    // One read for the whole page; the order comes from ids, the contents from the hash.
    const QHash<int, TrackRow> tracks = readTrackRows(ids);

    int filled = 0;
    for (; filled < ids.size(); ++filled) {
        const int tableRow = fixedTopRows + filled;
        const auto track = tracks.constFind(ids[filled]);
        if (track == tracks.cend()) {
            // Deleted since the count: the row stays blank.
            clearRows(tableRow, 1);
            continue;
        }
        // Looked up by id, so a selected track keeps its colour when paging or sorting moves it to
        // another row.
        const QBrush background = selection.contains(ids[filled]) ? QBrush(selectionColour) : rowBackground(tableRow);
        for (int column = 0; column < ColumnCount; ++column) {
            QTableWidgetItem *cell = item(tableRow, column);
            if (!cell)
                return;
            cell->setBackground(background);
            fillCell(cell, *track);
        }
    }
    // Rows past the end of the result, or below the page, may still show earlier tracks.
    if (filled < dataRowCount()) {
        clearRows(fixedTopRows + filled, dataRowCount() - filled);
        renumberRows();
    }
    // ProgramChange cuts the way to dataChanged, but currentItemChanged still arrives; filling
    // marks it as the program's doing.
    filling = true;
    setCurrentItem(nullptr);
    filling = false;
    followEditors();
    viewport()->update();
}

void QueryTableWidget::fillCell(QTableWidgetItem *item, const TrackRow &row)
{
    // Writes one cell in the form its column shows. LastPlayed reaches beyond its own cell:
    // lastPlayedText also colours the text of the row.
    const int column = item->column();
    if (column >= ColumnCount)
        return;
    switch (column) {
    case TrackField::Dummy: {
        const int playCount = row[TrackField::PlayCount].toInt();
        const int flags = row[TrackField::Flags].toInt();
        // preListenRow is a result row and the item has a table row, so it is converted; a fill
        // after paging thus puts the stop icon on the right row again.
        const bool preListened =
            preListenRow != -1 && tableRowOfQueryRow(preListenRow) + fixedTopRows == item->row();
        // A missing file wins over pre-listening, and that over the video sign.
        if (playCount == missingPlayCount)
            showIcon(item, missingIcon);
        else if (preListened)
            showIcon(item, stopIcon);
        else
            showIcon(item, (flags & videoBit) ? videoIcon : playIcon);
        break;
    }
    case TrackField::Title:
        setTextWithToolTip(item, titleText(row));
        break;
    case TrackField::Comment:
    case TrackField::Album:
    case TrackField::FilePath:
        setTextWithToolTip(item, row[column].toString());
        break;
    case TrackField::Rating: {
        const int rating = row[column].toInt();
        // The raw rating is kept beside the icon, which shows only its stars. The number of stars
        // indexes starIcons unchecked, so displayStars has to stay within it.
        item->setData(Qt::UserRole, rating);
        showIcon(item, starIcons[size_t(displayStars(rating))]);
        break;
    }
    case TrackField::SongLength:
        item->setText(lengthText(row[column].toInt()));
        break;
    case TrackField::PlayCount: {
        const int playCount = row[column].toInt();
        item->setText(playCount == missingPlayCount ? QString() : QString::number(playCount));
        break;
    }
    case TrackField::Year: {
        const int year = row[column].toInt();
        item->setText(year == 0 ? QString() : row[column].toString());
        break;
    }
    case TrackField::LastPlayed:
        item->setText(lastPlayedText(row, item->row(), false));
        break;
    case TrackField::Bitrate: {
        const int bitrate = row[column].toInt();
        item->setText(bitrate > 0 ? QString::number(bitrate) : QString());
        break;
    }
    case TrackField::ReplayGain:
        item->setText(QStringLiteral("%1dB").arg(row[column].toInt()));
        break;
    case TrackField::Flags: {
        const int flags = row[column].toInt();
        // showIdleIcon reads the video bit back from here.
        item->setData(Qt::UserRole, flags);
        showIcon(item, (flags & duplicateBit) ? duplicateYesIcon : duplicateNoIcon);
        break;
    }
    default:
        item->setText(row[column].toString());
        break;
    }
}

// A track counts as played while it is queued or playing and for eight
// hours after its last play; its row takes the matching colour.
QString QueryTableWidget::lastPlayedText(const TrackRow &row, int tableRow, bool colourOnly)
{
    // The first case that fits decides: missing, queued, not played yet, too old or in the future,
    // played lately. Each colours the row; colourOnly merely leaves out the time text.
    if (row[TrackField::PlayCount].toInt() == missingPlayCount) {
        markRowMissing(tableRow);
        return tr("File does not exist!");
    }
    if (queueCheck(row[TrackField::Id].toInt())) {
        markRowPlayed(tableRow);
        return QString();
    }
    const qint64 lastPlayed = row[TrackField::LastPlayed].toLongLong();
    if (lastPlayed == 0) {
        markRowNormal(tableRow);
        return QString();
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Division drops the rest: 7 hours 59 minutes give 7 and the row counts as played, 8 hours
    // give 8 and it is normal again.
    const qint64 hours = (now - lastPlayed) / 1000 / 3600;
    const QDateTime played = QDateTime::fromMSecsSinceEpoch(lastPlayed).toLocalTime();
    // A time in the future (a clock set wrong) is no play of this evening.
    if (hours > playedHours || lastPlayed > now) {
        markRowNormal(tableRow);
        return colourOnly ? QString() : played.toString(QStringLiteral("ddd, dd.MM.yy hh:mm"));
    }
    markRowPlayed(tableRow);
    return colourOnly ? QString() : played.toString(QStringLiteral("hh:mm"));
}

void QueryTableWidget::markPlayedRows()
{
    // Colours the shown rows anew from the database without touching their texts, so a row changes
    // once its track is queued or its hours have passed.
    const ProgramChange change(this);
    const int lastRow = std::min(visibleRowCount() + fixedTopRows, rowCount());
    QList<int> ids;
    for (int row = fixedTopRows; row < lastRow; ++row) {
        const QTableWidgetItem *idItem = item(row, TrackField::Id);
        // Ends at the first row without an id instead of skipping it, because the loop below takes
        // the table row from the position in ids.
        if (!idItem || idItem->text().isEmpty())
            break;
        ids << idItem->text().toInt();
    }
    const QHash<int, TrackRow> tracks = readTrackRows(ids);
    for (int i = 0; i < ids.size(); ++i) {
        const auto track = tracks.constFind(ids[i]);
        if (track == tracks.cend())
            continue;
        lastPlayedText(*track, fixedTopRows + i, true);
    }
}

// ---- Rows and their colours ----------------------------------------------------------

void QueryTableWidget::markRowNormal(int row)
{
    // Without a chosen text colour the brush is empty, which leaves the colour to the palette.
    // Column 0 holds an icon and no text, so the loop starts at 1.
    const QBrush brush = isTransparent(textBrush.color()) ? QBrush() : textBrush;
    for (int column = 1; column < ColumnCount; ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setForeground(brush);
    }
}

void QueryTableWidget::markRowPlayed(int row)
{
    for (int column = 1; column < ColumnCount; ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setForeground(playedBrush);
    }
}

void QueryTableWidget::markRowMissing(int row)
{
    for (int column = 1; column <= TrackField::ReplayGain; ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setForeground(missingBrush);
    }
}

void QueryTableWidget::clearRows(int fromRow, int count)
{
    // Empties texts and icons; backgrounds and cell flags stay. The range is cut at the last table
    // row, and a count of 0 or less clears nothing, so callers need not check it.
    const ProgramChange change(this);
    for (int row = fromRow; row < std::min(fromRow + count, rowCount()); ++row) {
        if (QTableWidgetItem *icon = item(row, TrackField::Dummy))
            showIcon(icon, QIcon());
        QTableWidgetItem *rating = item(row, TrackField::Rating);
        if (!rating)
            return;
        showIcon(rating, QIcon());
        for (int column = 1; column < ColumnCount; ++column) {
            if (QTableWidgetItem *cell = item(row, column))
                cell->setText(QString());
        }
        QTableWidgetItem *flags = item(row, TrackField::Flags);
        if (!flags)
            return;
        showIcon(flags, QIcon());
    }
}

QBrush QueryTableWidget::rowBackground(int row) const
{
    // With no colours chosen the brush is empty and Qt's alternating rows show. Otherwise the
    // table row decides, odd or even, so the stripes stand still while the tracks page through
    // them.
    if (isTransparent(background1) && isTransparent(background2))
        return QBrush();
    return QBrush(row % 2 == 1 ? background1 : background2);
}

void QueryTableWidget::applyRowBackgrounds()
{
    const ProgramChange change(this);
    for (int row = 0; row < rowCount(); ++row) {
        const QBrush background = rowBackground(row);
        for (int column = 0; column < ColumnCount; ++column) {
            if (QTableWidgetItem *cell = item(row, column))
                cell->setBackground(background);
        }
    }
}

void QueryTableWidget::paintRowBackground(int row)
{
    const ProgramChange change(this);
    const QBrush background = isRowSelected(row) ? QBrush(selectionColour) : rowBackground(row);
    for (int column = 0; column < ColumnCount; ++column) {
        if (QTableWidgetItem *cell = item(row, column))
            cell->setBackground(background);
    }
}

void QueryTableWidget::repaintRowBackgrounds()
{
    // paintRowBackground opens a guard per row; this outer one turns them into a single stop and
    // start of painting.
    const ProgramChange change(this);
    const int end = visibleRowCount() + fixedTopRows;
    for (int row = fixedTopRows; row < end; ++row)
        paintRowBackground(row);
    const QBrush below = rowBackground(end);
    for (int column = 0; column < ColumnCount; ++column) {
        if (QTableWidgetItem *cell = item(end, column))
            cell->setBackground(below);
    }
    viewport()->update();
}

// ---- Colours and settings ----------------------------------------------------------------

void QueryTableWidget::setColors(QColor *bk1, QColor *bk2, QColor *textColour, bool grid, const QString &group)
{
    // A null colour means none chosen, and the brushes for missing and played rows then fall back
    // to greys; otherwise they are the text colour made partly transparent. The colours are stored
    // under the keys restoreSettings reads.
    gridShown = grid;
    setShowGrid(grid);
    background1 = colourOrTransparent(bk1);
    background2 = colourOrTransparent(bk2);
    const QColor text = colourOrTransparent(textColour);
    textBrush.setColor(text);
    const bool ownText = !isTransparent(text);
    missingBrush = QBrush(withAlpha(ownText ? text : QColor(Qt::lightGray), playedAlpha));
    playedBrush = QBrush(withAlpha(ownText ? text : QColor(Qt::gray), playedAlpha));
    applyRowBackgrounds();
    storeColour(group + QStringLiteral("/bkcolor1"), background1);
    storeColour(group + QStringLiteral("/bkcolor2"), background2);
    storeColour(group + QStringLiteral("/textcolor"), text);
    appSettings->setValue(group + QStringLiteral("/showgrid"), gridShown);
}

// The options' list-colour page: stored under this table's own group, where
// restoreSettings finds the colours again at the next start.
void QueryTableWidget::updateColorSettings(QColor *bk1, QColor *bk2, QColor *tc, bool bShowGrid)
{
    setColors(bk1, bk2, tc, bShowGrid, settingsGroup);
    playedBrush = QBrush(withAlpha(textBrush.color(), playedAlpha));
}

void QueryTableWidget::restoreSettings(const QString &group)
{
    settingsGroup = group;
    QHeaderView *header = horizontalHeader();
    // restoreState can succeed with a layout of another column count. The state from before is
    // kept to go back to, and the count is checked after restoring.
    const QByteArray defaultState = header->saveState();
    const QByteArray stored = appSettings->value(group + QStringLiteral("/header")).toByteArray();
    const bool restored = !stored.isEmpty() && header->restoreState(stored) && header->count() == ColumnCount;
    if (!restored) {
        header->restoreState(defaultState);
        header->setSortIndicator(1, Qt::AscendingOrder);
    }
    background1 = storedColour(group + QStringLiteral("/bkcolor1"));
    background2 = storedColour(group + QStringLiteral("/bkcolor2"));
    textBrush.setColor(storedColour(group + QStringLiteral("/textcolor")));
    gridShown = appSettings->value(group + QStringLiteral("/showgrid"), true).toBool();
    setShowGrid(gridShown);
    // Comes after the header is restored, since the stored state brings the sort indicator with
    // it.
    readSortIndicator();
}

void QueryTableWidget::saveSettings(const QString &group)
{
    // These are the keys restoreSettings reads, so a new setting has to be added to both.
    appSettings->setValue(group + QStringLiteral("/header"), horizontalHeader()->saveState());
    storeColour(group + QStringLiteral("/bkcolor1"), background1);
    storeColour(group + QStringLiteral("/bkcolor2"), background2);
    storeColour(group + QStringLiteral("/textcolor"), textBrush.color());
    appSettings->setValue(group + QStringLiteral("/showgrid"), gridShown);
}

// The icon column sorts by id; a header that names no column orders by id too.
void QueryTableWidget::readSortIndicator()
{
    const QHeaderView *header = horizontalHeader();
    sortOrder = header->sortIndicatorOrder();
    const int section = header->sortIndicatorSection();
    // Sections 0 and -1 both give 1, so orderTerm has a valid column in either case.
    sortColumn = section >= 1 && section < ColumnCount ? section : 1;
}

// ---- Pictures and fonts ----------------------------------------------------------------

void QueryTableWidget::loadImages(int size, bool parseCtrlImages)
{
    size = std::max(size, 12);
    if (parseCtrlImages && !ctrlImages.isEmpty()) {
        const QStringList paths = ctrlImages.split(QLatin1Char(';'));
        // A path left out gives a null picture for play or stop; the movie picture falls back to
        // the built-in one unless exactly three paths are named.
        playPixmap = scaledPicture(paths.value(0), size);
        stopPixmap = scaledPicture(paths.value(1), size);
        moviePixmap = scaledPicture(paths.size() == 3 ? paths[2] : movieImage, size);
    }
    missingPixmap = scaledPicture(QStringLiteral(":/images/Error_h.png"), size);
    videoPixmap = scaledPicture(movieImage, size);
    for (size_t stars = 0; stars < starPixmaps.size(); ++stars)
        starPixmaps[stars] = scaledPicture(QStringLiteral(":/images/star_%1.png").arg(stars), size);
    duplicateYesPixmap = scaledPicture(QStringLiteral(":/images/check_y.png"), size);
    duplicateNoPixmap = scaledPicture(QStringLiteral(":/images/check_n.png"), size);

    // New icons have new cache keys. Cells hold the old ones until they are filled again, and
    // showIdleIcon would not recognise an old stop icon, so a fill has to follow.
    playIcon = QIcon(playPixmap);
    stopIcon = QIcon(stopPixmap);
    missingIcon = QIcon(missingPixmap);
    videoIcon = QIcon(videoPixmap);
    for (size_t stars = 0; stars < starIcons.size(); ++stars)
        starIcons[stars] = QIcon(starPixmaps[stars]);
    duplicateYesIcon = QIcon(duplicateYesPixmap);
    duplicateNoIcon = QIcon(duplicateNoPixmap);
    setIconSize(QSize(starPixmaps[0].width(), size));
}

void QueryTableWidget::setCtrlImages(const QString &images)
{
    // Loads the three control pictures alone, then fills the rows to put the new icons into the
    // cells.
    ctrlImages = images;
    const int size = std::max(fontMetrics().height(), 12);
    const QStringList paths = images.split(QLatin1Char(';'));
    playPixmap = scaledPicture(paths.value(0), size);
    stopPixmap = scaledPicture(paths.value(1), size);
    moviePixmap = scaledPicture(paths.size() == 3 ? paths[2] : movieImage, size);
    playIcon = QIcon(playPixmap);
    stopIcon = QIcon(stopPixmap);
    fillVisibleRows(-1);
}

void QueryTableWidget::loadControlImages()
{
    setCtrlImages(defaultCtrlImages);
}

void QueryTableWidget::setRowHeight(int height)
{
    // A negative height asks for the font's height plus 6: a font 16 pixels high gives 22.
    if (height < 0)
        height = fontMetrics().height() + 6;
    QHeaderView *rows = verticalHeader();
    // The minimum is lowered first, so that it does not exceed the height set next.
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);
    rows->setSectionResizeMode(QHeaderView::Fixed);
}

void QueryTableWidget::applyFont(const QFont &font)
{
    // The steps build on each other: row height and pictures are measured from the font, the fixed
    // columns from the stars and the header's font, the number of rows from the row height.
    // adjustRowCount comes last and also fills the rows.
    setFont(font);
    verticalHeader()->setFont(font);
    horizontalHeader()->setFont(font);
    setRowHeight(-1);
    const QFontMetrics metrics(font);
    loadImages(metrics.height(), true);
    for (int column : {6, 14, 15})
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    fitFixedSections();
    adjustRowCount();
}

// The DJ cannot widen these columns: each is as wide as its header text in
// the language, font and style sheet shown, the rating at least as wide as
// its stars.
void QueryTableWidget::fitFixedSections()
{
    QHeaderView *header = horizontalHeader();
    header->resizeSection(6, std::max(starPixmaps[0].width() + 10, header->sectionSizeHint(6)));
    // Column 0 holds the pre-listen icon under an empty label.
    for (int column = 1; column < ColumnCount; ++column) {
        if (column != 6 && header->sectionResizeMode(column) == QHeaderView::Fixed)
            header->resizeSection(column, header->sectionSizeHint(column));
    }
}

void QueryTableWidget::initViewItemOption(QStyleOptionViewItem *option) const
{
    // The base class comes first, as it would overwrite both settings. They put an icon in the
    // middle of its cell rather than at the left edge.
    QTableWidget::initViewItemOption(option);
    option->decorationAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    option->decorationPosition = QStyleOptionViewItem::Top;
}

// ---- Row geometry and numbering -----------------------------------------------------------

int QueryTableWidget::visibleRowCount() const
{
    // At least 1, so that the division below cannot be by zero.
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    // One row is taken off in any case and a second while the horizontal scroll bar needs its
    // room: with 500 pixels, 20-pixel rows and no fixed top rows, 24 rows count without the bar
    // and 23 with it.
    const int scrollRows = horizontalScrollBar()->isVisible() ? 2 : 1;
    return std::max(height() / rowHeight - fixedTopRows - scrollRows, 0);
}

int QueryTableWidget::dataRowCount() const
{
    // The rows the table has, filled or blank; visibleRowCount is measured from the height and can
    // be smaller.
    return std::max(rowCount() - fixedTopRows, 0);
}

void QueryTableWidget::setVerticalHeaderWidth(int total)
{
    // Room for the digits plus a margin: with 8-pixel digits at 100 percent, 200 rows get 3 * 8 +
    // 10 = 34 and 5,000 get 42. Only the size is stored here; renumberRows puts it into the
    // labels.
    const int n = std::max(total, dataRowCount());
    const int w = digitWidth * fontMultiplier / 100;
    int width = 2 * w + 5;
    if (n > 10000)
        width = 5 * w + 10;
    else if (n > 1000)
        width = 4 * w + 10;
    else if (n > 10)
        width = 3 * w + 10;
    headerItemSize = QSize(width, verticalHeader()->defaultSectionSize());
}

void QueryTableWidget::renumberRows()
{
    for (int row = 0; row < std::min(fixedTopRows, rowCount()); ++row) {
        if (QTableWidgetItem *label = verticalHeaderItem(row))
            label->setText(QString());
    }
    const int last = std::min(visibleRowCount() + 1, rowCount() - 1);
    // Numbers count from 0 over the whole result: with firstRow 40 the fourth data row shows 43.
    for (int row = fixedTopRows; row <= last; ++row) {
        QTableWidgetItem *label = verticalHeaderItem(row);
        if (!label)
            continue;
        label->setSizeHint(headerItemSize);
        // The rows below the last result stay blank, numbers and all.
        const int shown = firstRow + row - fixedTopRows;
        label->setText(shown < totalRows ? QString::number(shown) : QString());
    }
}

void QueryTableWidget::adjustRowCount()
{
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    // Takes off no row as visibleRowCount does, so the table has rows beyond the last one counted
    // as visible for fillRows to use.
    const int fit = std::max(height() / rowHeight - fixedTopRows, 0);
    // Two rows short of what fits, but at least 1, so that a page step moves the list.
    if (pagingBar)
        pagingBar->setPageStep(std::max(fit - 2, 1));
    {
        const ProgramChange change(this);
        if (fit > dataRowCount()) {
            const bool backgrounds = !isTransparent(background1) || !isTransparent(background2);
            // Each new row gets all its cells here, where the filling and painting methods expect
            // them; fillRows gives up at a missing one.
            for (int row = rowCount(); row <= fit + fixedTopRows; ++row) {
                insertRow(row);
                setVerticalHeaderItem(row, new QTableWidgetItem);
                for (int column = 0; column < ColumnCount; ++column) {
                    auto *cell = new QTableWidgetItem;
                    cell->setFlags(TrackColumnFlags[size_t(column)]);
                    cell->setTextAlignment(TrackColumnAlignment[size_t(column)]);
                    if (backgrounds)
                        cell->setBackground(rowBackground(row));
                    setItem(row, column, cell);
                }
            }
        } else if (fit < dataRowCount()) {
            setRowCount(fit + fixedTopRows);
        }
    }
    // The rows must be there before they are numbered and filled, and the width must be known
    // before the numbering.
    setVerticalHeaderWidth(totalRows);
    fitPagingBar();
    renumberRows();
    fillVisibleRows(-1);
}

// The last page ends with the last track; a result that fits shows from its
// first row, also when the window grew while the list was paged down.
void QueryTableWidget::fitPagingBar()
{
    if (!pagingBar)
        return;
    // 100 tracks in 20 visible rows give 80. Should the bar stand beyond a new maximum, Qt lowers
    // its value and the signal moves firstRow along.
    pagingBar->setMaximum(std::max(totalRows - visibleRowCount(), 0));
    setPagingBarVisible(visibleRowCount() < totalRows);
}

void QueryTableWidget::setPagingBarVisible(bool on)
{
    if (!pagingBar)
        return;
    if (on) {
        pagingBar->raise();
        pagingBar->show();
        pagingBar->update();
    } else {
        pagingBar->hide();
    }
}

QTableWidgetItem *QueryTableWidget::itemAtQueryRow(int queryRow, int column) const
{
    // Null outside the window. The upper end is included because fillRows also fills the row cut
    // off at the bottom.
    if (queryRow < firstRow || queryRow > firstRow + visibleRowCount())
        return nullptr;
    return item(fixedTopRows + tableRowOfQueryRow(queryRow), column);
}

int QueryTableWidget::tableRowOfQueryRow(int queryRow) const
{
    // Leaves fixedTopRows out; the callers add it.
    return queryRow - firstRow;
}

void QueryTableWidget::scrollBy(int delta)
{
    // Works through the bar: its signal moves firstRow and fills the rows before setValue returns.
    if (pagingBar)
        pagingBar->setValue(std::clamp(pagingBar->value() + delta, 0, pagingBar->maximum()));
}

int QueryTableWidget::trackIdAtRow(int row) const
{
    const QTableWidgetItem *idItem = item(row, TrackField::Id);
    // The id is read from the cell's text, so a blank row gives -1, which setRowSelected and
    // isRowSelected turn away.
    bool isNumber = false;
    const int id = idItem ? idItem->text().toInt(&isNumber) : -1;
    return isNumber ? id : -1;
}

// ---- Paging ---------------------------------------------------------------------------

void QueryTableWidget::vScrollValueChanged(int y)
{
    if (sliderHeld && pagingBar) {
        QString tip = QString::number(y);
        // The ids are read up to and including y, so that idAt(y) is known; the fill below
        // releases them. The tip then reads like (1200) Summ.., the row and the first four letters
        // of its title.
        if (sortColumn == TrackField::Title && orderedIds.read(y + 1)) {
            const QHash<int, TrackRow> tracks = readTrackRows({orderedIds.idAt(y)});
            if (!tracks.isEmpty())
                tip = QStringLiteral("(%1) %2..").arg(y).arg(titleText(*tracks.cbegin()).left(4));
        }
        const QPoint at(pagingBar->mapToGlobal(QPoint(pagingBar->width(), 0)).x(), QCursor::pos().y() - 20);
        QToolTip::showText(at, tip, pagingBar);
    }
    // Set before the fill and the numbering, which both start from it.
    firstRow = y;
    fillVisibleRows(-1);
    renumberRows();
}

void QueryTableWidget::vScrollPressed()
{
    sliderHeld = true;
}

void QueryTableWidget::vScrollReleased()
{
    // Cleared first, so that catching up with the bar's value shows no new tip.
    sliderHeld = false;
    if (pagingBar && pagingBar->value() != firstRow)
        vScrollValueChanged(pagingBar->value());
    QToolTip::hideText();
}

// Touchpads send a fraction of a notch at a time: the fractions add up to
// whole rows.
void QueryTableWidget::wheelEvent(QWheelEvent *event)
{
    // A notch is 120 units. Three turns of 50 away from the DJ give no step at 50 and 100 and one
    // row up at 150; the 30 left over is kept for the next event.
    wheelRemainder += event->angleDelta().y();
    const int steps = -(wheelRemainder / 8) / 15;
    wheelRemainder -= -steps * 120;
    if (pagingBar && pagingBar->isVisible() && steps != 0)
        pagingBar->setValue(pagingBar->value() + steps);
    // Accepted in each case and kept from the base class, so the table does not scroll on its own.
    event->accept();
}

// Control+A selects a whole result only up to this size: a larger one is
// dragged by a Shift click instead.
constexpr int selectAllLimit = 100;

void QueryTableWidget::keyPressEvent(QKeyEvent *event)
{
    // A finished drag leaves single selection behind; these keys bring the extended one back.
    if (event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control)
        setSelectionMode(ExtendedSelection);
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier && totalRows <= selectAllLimit)
        selectRowRange(0, totalRows);
    if (event->modifiers() == Qt::ControlModifier && pagingBar
        && (event->key() == Qt::Key_End || event->key() == Qt::Key_Home)) {
        // The table never scrolls by itself: the paging bar moves instead.
        pagingBar->setValue(event->key() == Qt::Key_End ? pagingBar->maximum() : 0);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void QueryTableWidget::resizeEvent(QResizeEvent *event)
{
    if (event)
        QTableWidget::resizeEvent(event);
    // The first size the table gets: creating the rows to fit also fills them, so the rest is
    // spared.
    if (event && !event->oldSize().isValid()) {
        adjustRowCount();
        return;
    }
    const ProgramChange change(this);
    QHeaderView *header = horizontalHeader();
    const int iconWidth = header->sectionSize(0);
    // Setting the same width again would do nothing, so it goes up by one pixel and back, which
    // makes the header lay out its sections.
    header->resizeSection(0, iconWidth + 1);
    header->resizeSection(0, iconWidth);
    if (event && event->size().height() != event->oldSize().height()) {
        fillVisibleRows(-1);
        adjustRowCount();
    }
}

// ---- Sorting and the headers ---------------------------------------------------------------

void QueryTableWidget::on_sectionHeaderClicked(int)
{
    // Qt has already moved the indicator when the click arrives, so column and direction are read
    // from it and not from the argument. The pre-listening stops because the new order can give
    // its row to another track.
    readSortIndicator();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    stopPreListen();
    requeryFromTop();
    QGuiApplication::restoreOverrideCursor();
}

void QueryTableWidget::requeryFromTop()
{
    // The tracks are not counted again, since a new order leaves their number alone. The bar is
    // blocked below so that the rows are filled once.
    requery(true, false);
    firstRow = 0;
    if (pagingBar) {
        const QSignalBlocker blocker(pagingBar);
        pagingBar->setValue(0);
    }
    fillVisibleRows(-1);
    renumberRows();
}

void QueryTableWidget::on_vSectionHeaderClicked(int row)
{
    // A click on a row's number toggles its selection; the fixed rows at the top and the blank
    // ones below the result do nothing.
    if (firstRow + row - fixedTopRows < totalRows && row >= fixedTopRows)
        setRowSelected(row, !isRowSelected(row));
}

void QueryTableWidget::setHeaderLayout(const QByteArray &state, QObject *sender)
{
    // The table that sent the layout already has it.
    if (sender == this)
        return;
    const Qt::SortOrder orderBefore = sortOrder;
    const int columnBefore = sortColumn;
    horizontalHeader()->restoreState(state);
    storeHeaderState();
    readSortIndicator();
    // Moved or resized columns need no database read, so the query runs again only for another
    // order.
    if (sortOrder != orderBefore || sortColumn != columnBefore) {
        requeryFromTop();
    }
    horizontalHeader()->setSortIndicatorShown(true);
    buildHeaderMenu();
}

void QueryTableWidget::cornerButtonClicked()
{
    emit signal_toggleQuickSearch();
}

// ---- Selection, pre-listening and editing ----------------------------------------------------

void QueryTableWidget::unselectAll()
{
    // Reset even with nothing selected, so callers set the anchor and the count after this call,
    // not before it.
    anchorRow = -1;
    clickCount = 0;
    if (selection.isEmpty())
        return;
    selection.clear();
    repaintRowBackgrounds();
}

bool QueryTableWidget::isRowSelected(int row) const
{
    const int id = trackIdAtRow(row);
    return id != -1 && selection.contains(id);
}

void QueryTableWidget::setRowSelected(int row, bool on)
{
    const int id = trackIdAtRow(row);
    if (id == -1)
        return;
    // The result row is stored with the id: table row 3 with firstRow 40 and no fixed rows gives
    // 43. Dragging and queueing put the tracks in order by it.
    if (on)
        selection.insert(id, firstRow + row - fixedTopRows);
    else
        selection.remove(id);
    paintRowBackground(row);
}

void QueryTableWidget::stopPreListen()
{
    if (preListenRow == -1)
        return;
    // Set to -1 before the icon changes and the signal goes out, so whoever reacts finds no
    // pre-listened row.
    showIdleIcon(std::exchange(preListenRow, -1));
    emit signal_hideAndStop();
}

// Only a stop icon goes: an edit or a reload may have put another track
// into the row since, a video or a missing file.
void QueryTableWidget::showIdleIcon(int resultRow)
{
    // Null when the row is paged out, where there is no icon to change.
    QTableWidgetItem *cell = itemAtQueryRow(resultRow, TrackField::Dummy);
    if (!cell || cell->icon().cacheKey() != stopIcon.cacheKey())
        return;
    const QTableWidgetItem *flags = item(cell->row(), TrackField::Flags);
    const bool video = flags && (flags->data(Qt::UserRole).toInt() & videoBit);
    const ProgramChange change(this);
    cell->setIcon(video ? videoIcon : playIcon);
}

bool QueryTableWidget::isBusy() const
{
    const QAbstractItemView::State s = state();
    return s == DraggingState || s == DragSelectingState || s == EditingState;
}

void QueryTableWidget::setIconColumnVisible(bool on)
{
    setColumnHidden(0, !on);
}

void QueryTableWidget::setEditable(bool on)
{
    // Open edits are written before their editors close.
    if (!on) {
        commitEdits();
        closeSharedEditors();
    }
    setEditTriggers(on ? (DoubleClicked | EditKeyPressed) : NoEditTriggers);
}

int QueryTableWidget::buildTrackPayload(const QList<QSqlRecord> &records, QByteArray *out, QString *label,
                                        QString *longest)
{
    // No records leave the output as it was, so queueSelection sends an empty payload then.
    if (records.isEmpty())
        return 0;
    MusicInfoPayload payload;
    // acceptsDrag asks for this source and refuses the drag once the widget is gone.
    payload.setSource(this);
    payload.entries.reserve(records.size());
    for (const QSqlRecord &record : records)
        payload.append(TrackRecord::toTrack(record));
    *out = payload.toBytes();
    // The label is made only when both texts are wanted; queueing passes null for them.
    if (label && longest)
        *label = payload.dragLabel(longest);
    return int(records.size());
}
