/*
 * Turns the first row of a track table into a search form and fills the rows below it with the
 * tracks that match. Finishing a field leads to on_editFinished, which has searchStatement build
 * one statement from the typed texts and passes it to setQuery unless it equals storedSql. The
 * flag globalSearch decides whether the title field alone searches six database fields or each
 * column has a field of its own, and the clickable picture at the left of row 0 switches between
 * the two. Whatever changes the mode or the column layout must go through rebuildSearchEdits, so
 * that the fields present agree with the flag.
 */
#include "quickquerytablewidget.h"

#include "liketerms.h"
#include "myheader.h"
#include "nqueryview.h"
#include "frame/trackrecord.h"
#include "library/trackcolumntable.h"
#include "player/gradient.h"
#include "player/microplayer.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Pairs a table column with the database field searched from it. The position in searchFields is
// also the index into edits, so the two arrays must keep the same order, and FieldCount must not
// exceed the six entries. Entry 0 has a special part: its field stays in both modes and serves as
// the global field.
struct SearchField
{
    int column;
    const char *name;
};

// The statement joins the fields in this order.
constexpr std::array<SearchField, 6> searchFields{{{TrackField::Title, "title"},
                                                   {TrackField::Artist, "artist"},
                                                   {TrackField::Comment, "comment"},
                                                   {TrackField::Album, "album"},
                                                   {TrackField::Composer, "composer"},
                                                   {TrackField::Genre, "genre"}}};

// Stands for the column in the one group of the global field.
constexpr char globalPlaceholder[] = "###";

// The ground of the global-mode picture and the outer colour of the
// per-column picture's gradient.
const QColor pictureGrey(76, 76, 76);

// Draws a centred G on the given ground. The size is raised to at least 1 by 1 because callers
// subtract a margin from the header size: a width of 2 less 3 would give -1, an image without
// pixels on which no painter can start.
QImage letterPicture(const QSize &size, const QBrush &ground, const QColor &letterColour, const QFont &font)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(image.rect(), ground);
    painter.setFont(font);
    painter.setPen(letterColour);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("G"));
    return image;
}

QColor validOr(const QColor &colour, const QColor &fallback)
{
    return colour.isValid() ? colour : fallback;
}

} // namespace

QuickQueryTableWidget::QuickQueryTableWidget(QWidget *parent)
    : QueryTableWidget(parent)
{
    fixedTopRows = 1;
    pressRules.middleButtonToggles = false;
    pressRules.thirdPressAnchors = false;
    searchHeader = new MyHeader(Qt::Vertical, this);
    setVerticalHeader(searchHeader);
}

void QuickQueryTableWidget::init(QSqlDatabase *db, const QString &group, const QString &sql, QScrollBar *bar)
{
    // The base set-up comes first, then the title field and the row's cells. The other five fields
    // are not made here but by rebuildSearchEdits.
    QueryTableWidget::init(db, group, sql, bar);
    edits[0] = createEdit(TrackField::Title);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &QuickQueryTableWidget::onTabHeaderResized);
    layoutSearchRow();
    // Hiding the id column is no layout of the DJ's: nothing is stored.
    headerSaveTimer.stop();
}

QLineEdit *QuickQueryTableWidget::createEdit(int column)
{
    auto *edit = new QLineEdit;
    edit->setFont(font());
    setCellWidget(0, column, edit);
    // Lets eventFilter see clicks that land in the field, which as a child widget receives them
    // instead of the table.
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::editingFinished, this, &QuickQueryTableWidget::on_editFinished, Qt::UniqueConnection);
    return edit;
}

// The item view deletes a removed cell widget later: cut off at once, it
// cannot start a search when it loses the focus on its way out.
void QuickQueryTableWidget::removeEdit(int field)
{
    // A reference to the array slot, so that the null assigned at the end lands in edits and later
    // loops skip the field.
    QLineEdit *&edit = edits[size_t(field)];
    if (!edit)
        return;
    edit->disconnect(this);
    edit->hide();
    removeCellWidget(0, searchFields[size_t(field)].column);
    edit = nullptr;
}

void QuickQueryTableWidget::removeAllEdits()
{
    for (int field = 0; field < FieldCount; ++field)
        removeEdit(field);
}

// Gives null both for a column that has no search field and for one whose field is currently
// removed, as all but the title are in global mode. Callers must check.
QLineEdit *QuickQueryTableWidget::searchEdit(int column) const
{
    for (int field = 0; field < FieldCount; ++field) {
        if (searchFields[size_t(field)].column == column)
            return edits[size_t(field)];
    }
    return nullptr;
}

// The search row is no track: it is neither selected, edited nor written.
void QuickQueryTableWidget::layoutSearchRow()
{
    if (rowCount() == 0)
        return;
    const ProgramChange change(this);
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem *cell = item(0, column);
        if (!cell) {
            cell = new QTableWidgetItem;
            setItem(0, column, cell);
        }
        cell->setFlags(Qt::NoItemFlags);
        cell->setBackground(QColor(Qt::lightGray));
    }
    setColumnHidden(TrackField::Id, true);
}

void QuickQueryTableWidget::rebuildSearchEdits()
{
    // Both loops start at 1: the title field survives a change of mode together with its text. The
    // other fields lose theirs, since they are removed and later created anew.
    if (globalSearch) {
        for (int field = 1; field < FieldCount; ++field)
            removeEdit(field);
    } else {
        for (int field = 1; field < FieldCount; ++field) {
            QLineEdit *&edit = edits[size_t(field)];
            if (!edit)
                edit = createEdit(searchFields[size_t(field)].column);
            edit->setFont(font());
            edit->show();
        }
    }
    // The qualified call goes straight to the base fill and skips the override here, which would
    // also repaint the band below the last row.
    QueryTableWidget::fillVisibleRows(-1);
    releasePreListenKeyboard();
    if (edits[0])
        edits[0]->setFocus();
}

void QuickQueryTableWidget::releasePreListenKeyboard()
{
    if (microplayer *preListen = microplayer::programPlayer())
        preListen->releaseKeyboardFocus();
}

void QuickQueryTableWidget::setGlobalSearch(bool on)
{
    if (on == globalSearch)
        return;
    globalSearch = on;
    rebuildSearchEdits();
    searchHeader->setGlobalMode(on);
}

// The next search runs even when its statement repeats the last one.
void QuickQueryTableWidget::vheaderClicked(int section)
{
    if (section != 0)
        return;
    storedSql.clear();
    // The new mode is taken from the picture shown in the header, not from globalSearch, so a
    // click always switches away from what the user sees.
    globalSearch = !searchHeader->isGlobalMode();
    searchHeader->setGlobalMode(globalSearch);
    rebuildSearchEdits();
}

void QuickQueryTableWidget::on_vSectionHeaderClicked(int section)
{
    if (section > 0)
        QueryTableWidget::on_vSectionHeaderClicked(section);
}

// Builds the statement from the fields' trimmed text, or returns an empty string when there is
// nothing to search for. In global mode one group is repeated for six database fields and joined
// with OR, so a match in one of them is enough. In per-column mode the filled fields are joined
// with AND: with title and genre filled, a track must match both.
QString QuickQueryTableWidget::searchStatement() const
{
    QStringList groups;
    if (globalSearch) {
        QString text = edits[0] ? edits[0]->text().trimmed() : QString();
        QString group;
        buildLikeTerms(text, group, globalPlaceholder);
        if (group.isEmpty())
            return QString();
        // replace() changes the string in place, so each round works on a copy. Otherwise the
        // first round would turn every placeholder into "title" and leave nothing for the other
        // five names.
        for (const SearchField &field : searchFields)
            groups << QString(group).replace(QLatin1String(globalPlaceholder), QLatin1String(field.name));
        return TrackRecord::selectWhere(groups.join(QStringLiteral(" OR ")));
    }
    for (int field = 0; field < FieldCount; ++field) {
        if (!edits[size_t(field)])
            continue;
        QString text = edits[size_t(field)]->text().trimmed();
        QString group;
        buildLikeTerms(text, group, searchFields[size_t(field)].name);
        if (!group.isEmpty())
            groups << group;
    }
    return groups.isEmpty() ? QString() : TrackRecord::selectWhere(groups.join(QStringLiteral(" AND ")));
}

// Every field's Return or loss of focus comes here; a statement that
// repeats the one shown is not run again.
void QuickQueryTableWidget::on_editFinished()
{
    const QString sql = searchStatement();
    if (sql.isEmpty()) {
        // An emptied global field leaves the list; emptied per-column fields
        // empty it. The title keeps the last count either way.
        if (!globalSearch)
            setQuery(QString(), QueryType::QuickSearch, -1);
        // Forgetting the statement lets the same words, typed again after the field was emptied,
        // count as a new search.
        storedSql.clear();
        return;
    }
    if (sql != storedSql) {
        stopPreListen();
        // Override cursors are stacked: each one set here needs its matching restore, or the wait
        // cursor stays for the whole application.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        setQuery(sql, QueryType::QuickSearch, -1);
        QGuiApplication::restoreOverrideCursor();
    }
    showResultCount();
}

// The dock shows its caption in its own title bar: the window title alone
// is never seen.
void QuickQueryTableWidget::showResultCount()
{
    // Climbs the chain of parents, because the dock need not be the direct parent. If no ancestor
    // is an NQueryView, nothing happens.
    for (QWidget *holder = parentWidget(); holder; holder = holder->parentWidget()) {
        if (auto *dock = qobject_cast<NQueryView *>(holder)) {
            dock->setTitle(tr("Quick Search - ") + QString::number(totalRows) + tr(" Results"));
            return;
        }
    }
}

void QuickQueryTableWidget::refreshSearch()
{
    requery(true, true);
    QueryTableWidget::fillVisibleRows(-1);
    renumberRows();
    // Without a stored statement there is no search to report, so the title stays as it is.
    if (!storedSql.isEmpty())
        showResultCount();
}

void QuickQueryTableWidget::clearSearchEdits()
{
    for (QLineEdit *edit : edits) {
        // clear() does not emit editingFinished, so emptying the fields starts no search by
        // itself. The list changes only when a field is finished afterwards.
        if (edit)
            edit->clear();
    }
}

void QuickQueryTableWidget::setSearchFont(const QFont &font)
{
    applyFont(font);
    for (QLineEdit *edit : edits) {
        if (edit)
            edit->setFont(font);
    }
}

void QuickQueryTableWidget::reloadControlImages()
{
    // An invalid colour makes the next applyHeaderStyle take the label colour from the current
    // text colour again.
    labelColour = QColor();
    loadControlImages();
}

void QuickQueryTableWidget::setQuickUpdateEnabled(bool on)
{
    if (on) {
        refreshSearch();
        rebuildSearchEdits();
    }
    internalUpdate = on;
}

void QuickQueryTableWidget::setColors(QColor *bk1, QColor *bk2, QColor *textColour, bool showGrid,
                                      const QString &group)
{
    QueryTableWidget::setColors(bk1, bk2, textColour, showGrid, group);
    layoutSearchRow();
}

// A layout chosen in another list rebuilds the fields: what was typed goes.
void QuickQueryTableWidget::setHeaderLayout(const QByteArray &state, QObject *sender)
{
    // The table's own layout is already in place. Applying it again would only throw away the
    // typed text.
    if (sender == this)
        return;
    QueryTableWidget::setHeaderLayout(state, sender);
    removeAllEdits();
    // The title field must be made here, since rebuildSearchEdits creates fields from index 1 on.
    edits[0] = createEdit(TrackField::Title);
    rebuildSearchEdits();
}

// The band below the last row is not a row: the fill does not paint it.
void QuickQueryTableWidget::fillVisibleRows(int showId)
{
    if (rowCount() > 0) {
        const int last = rowCount() - 1;
        // The lower edge of the last row in viewport coordinates: a row starting at 200 with a
        // height of 20 puts the band at 220.
        const int below = rowViewportPosition(last) + rowHeight(last);
        viewport()->update(QRect(0, below, viewport()->width(), headerItemSize.height()));
    }
    QueryTableWidget::fillVisibleRows(showId);
}

void QuickQueryTableWidget::renumberRows()
{
    // Redraws the header pictures from the current font, colours and item size before the base
    // renumbers the rows.
    applyHeaderStyle();
    QueryTableWidget::renumberRows();
}

void QuickQueryTableWidget::onTabHeaderResized(int, int, int)
{
    repaintSearchRow();
}

void QuickQueryTableWidget::repaintSearchRow()
{
    if (rowCount() > 0)
        viewport()->update(QRect(0, rowViewportPosition(0), viewport()->width(), rowHeight(0)));
}

void QuickQueryTableWidget::styleSheetLoaded()
{
    applyHeaderStyle();
}

// Only stores the colours. The pictures take them up when applyHeaderStyle next runs, through
// styleSheetLoaded or renumberRows.
void QuickQueryTableWidget::setStyleColors(const QColor &defaultText, const QColor &decoration)
{
    defaultTextColour = defaultText;
    decorationColour = decoration;
}

void QuickQueryTableWidget::applyHeaderStyle()
{
    const QColor text = validOr(defaultTextColour, palette().color(QPalette::WindowText));
    // The label colour is fixed at the first call and then kept, so later text colours reach only
    // the per-column picture. reloadControlImages releases it.
    if (!labelColour.isValid())
        labelColour = text;
    const QColor decoration = validOr(decorationColour, palette().color(QPalette::Highlight));
    const int width = headerItemSize.width();
    const int height = headerItemSize.height();
    QFont bold = font();
    bold.setBold(true);

    const QImage global = letterPicture(QSize(width - 3, height - 2), pictureGrey, labelColour, bold);
    // The decoration colour fills the centre up to about 47 percent of the radius and then fades
    // to grey at the rim. The six arguments fill %1 to %6 in order: a decoration of 0, 120, 215
    // gives "rgba(0, 120, 215, 255)" for the inner stop.
    QGradient gradient = parseGradient(
        QStringLiteral("qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, "
                       "stop:0.465909 rgba(%1, %2, %3, 255), stop:1 rgba(%4, %5, %6, 255));")
            .arg(decoration.red())
            .arg(decoration.green())
            .arg(decoration.blue())
            .arg(pictureGrey.red())
            .arg(pictureGrey.green())
            .arg(pictureGrey.blue()));
    // The centre and radius of 0.5 are fractions of the painted rectangle. Without this mode they
    // would be read as pixels, and the gradient would shrink to a dot in the corner.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    const QImage normal = letterPicture(QSize(width - 2, height - 1), QBrush(gradient), text, bold);
    searchHeader->setPictures(QPixmap::fromImage(global), QPixmap::fromImage(normal));
}

// Only takes the keyboard from a visible pre-listen player. The press itself goes on to the base
// filter, so the field still gets its click.
bool QuickQueryTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (microplayer *preListen = microplayer::programPlayer(); preListen && preListen->isVisible())
            preListen->releaseKeyboardFocus();
    }
    return QueryTableWidget::eventFilter(watched, event);
}

// The right press opens the track menu at once, where it is.
void QuickQueryTableWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QueryTableWidget::mousePressEvent(event);
        return;
    }
    // A right press does not reach the base handler, so everything needed before the menu is done
    // here: the keyboard is released and the position noted first, as onContextMenu takes no
    // arguments.
    releasePreListenKeyboard();
    pressPos = event->position().toPoint();
    event->accept();
    onContextMenu();
}

// The press has opened the menu already; the menu key still opens it.
bool QuickQueryTableWidget::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        // Returning true ends the handling, so one right click does not bring up a second menu
        // after the one from mousePressEvent.
        return true;
    }
    return QueryTableWidget::viewportEvent(event);
}
