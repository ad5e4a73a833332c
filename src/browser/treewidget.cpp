/*
 * Builds the fixed branches of the browser tree and handles its keys, drags and drops. Entries
 * carry their data in the user role: column 0 holds a playlist's id or a folder's path, column 1 a
 * collection's table name, a playlist folder's path or a playlist's file. A left press stores
 * pressPos, a move far enough from it starts a drag of tracks or of one playlist, and the drag
 * events ask takesDrop() which entry may receive it. A dropped playlist is moved on disk, then in
 * the library and last in the tree; dropped tracks go to storeDroppedTracks as a list of ids.
 * dropTarget and savedBackground describe the one highlighted entry, and each drag event resets
 * them before doing anything else.
 */
#include "treewidget.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/playlistreference.h"
#include "frame/qnsettings.h"
#include "frame/trackrecord.h"
#include "browser/musictree.h"
#include "library/librarytables.h"

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

#include <sys/stat.h>

namespace {

// Compares device and inode, so two spellings of one path, or a symbolic link and its target,
// count as the same file. If either path cannot be read, the answer is false.
bool isSameFile(const QString &one, const QString &other)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(one).constData(), &first) == 0
           && ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// Indexed by the branch number, so the order must be that of the branches. The macro only marks
// the texts for translation; tr() in retranslateItems() looks them up.
const char *const branchCaptions[] = {
    QT_TRANSLATE_NOOP("TreeWidget", "Searches"),  QT_TRANSLATE_NOOP("TreeWidget", "Collections"),
    QT_TRANSLATE_NOOP("TreeWidget", "Genres"),    QT_TRANSLATE_NOOP("TreeWidget", "Playlists"),
    QT_TRANSLATE_NOOP("TreeWidget", "History"),   QT_TRANSLATE_NOOP("TreeWidget", "Imports"),
    QT_TRANSLATE_NOOP("TreeWidget", "Filesystem"),
};

const QString expandedItemsGroup = QStringLiteral("Querytree");
const QString expandedItemsKey = QStringLiteral("ExpandedItems");

bool isDark(const QColor &color)
{
    // Lightness runs from 0 to 255. An unset or fully transparent colour does not count as dark.
    return color.isValid() && color.lightness() < 50 && color.alpha() != 0;
}

// Depth first, parents before their children: the order of the saved texts.
template <typename Visit>
void walk(QTreeWidgetItem *item, Visit &visit)
{
    // False from `visit` skips the children of this item, but not its siblings; a visitor that
    // wants to stop altogether has to go on returning false.
    if (!visit(item))
        return;
    for (int i = 0; i < item->childCount(); ++i)
        walk(item->child(i), visit);
}

template <typename Visit>
void walkTree(const QTreeWidget &tree, Visit visit)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), visit);
}

// A press and a move farther than this start a drag.
constexpr int dragDistance = 5;

void runCopyDrag(QDrag *drag)
{
    drag->exec(Qt::CopyAction);
}

// Changing an entry's background or data for a drag is no rename.
void setEntryData(QTreeWidgetItem *item, int column, int role, const QVariant &value)
{
    // Holds back the tree's own itemChanged; the model still tells the view, so the entry is
    // repainted.
    const QSignalBlocker blocker(item->treeWidget());
    item->setData(column, role, value);
}

} // namespace

TreeWidget::DragRunner TreeWidget::dragRunner = runCopyDrag;

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    buildTopLevelItems();
}

void TreeWidget::buildTopLevelItems()
{
    QFont italic = font();
    italic.setItalic(true);
    // Each item is appended, so its row equals its branch number, and topLevelItem(index) relies
    // on that.
    for (int index = Searches; index <= Filesystem; ++index) {
        auto *item = new QTreeWidgetItem(this);
        // Enabled only: a branch cannot be selected or dragged, and of these only Playlists takes
        // drops.
        item->setFlags(Qt::ItemIsEnabled);
        if (index == Playlists) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
            item->setData(0, Qt::UserRole, -1);
            // The slash at the end is needed: movePlaylistFile() appends the bare file name to
            // this text.
            item->setData(1, Qt::UserRole, playlistsDirectory + QLatin1Char('/'));
        }
    }
    newSearchItem = addSpecialItem(branch(Searches), italic);
    newCollectionItem = addSpecialItem(branch(Collections), italic);
    importPlaylistItem = addSpecialItem(branch(Playlists), italic);
    importPlaylistItem->setData(0, Qt::UserRole, -1);
    addMusicItem = addSpecialItem(branch(Imports), italic);
    retranslateItems();
    // Set last, once the special items' pointers can be used; updateSpecialItemColors() asks for
    // it.
    itemsBuilt = true;
}

QTreeWidgetItem *TreeWidget::addSpecialItem(QTreeWidgetItem *parent, const QFont &font)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setFont(0, font);
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(0, QColor(Qt::black));
    return item;
}

void TreeWidget::retranslateItems()
{
    for (int index = Searches; index <= Filesystem; ++index)
        topLevelItem(index)->setText(0, tr(branchCaptions[index]));
    newSearchItem->setText(0, tr("New Search"));
    newCollectionItem->setText(0, tr("New Collection"));
    importPlaylistItem->setText(0, tr("Import Playlist"));
    addMusicItem->setText(0, tr("Add Music"));
}

void TreeWidget::updateSpecialItemColors(const QColor &darkBackground, const QColor &lightBackground)
{
    // One dark background of the two is enough for white text.
    specialColor = isDark(darkBackground) || isDark(lightBackground) ? QColor(Qt::white) : QColor(Qt::black);
    // Before the items exist only the colour is kept, for the methods that paint them later.
    if (!itemsBuilt)
        return;
    for (QTreeWidgetItem *item : {newSearchItem, newCollectionItem, importPlaylistItem, addMusicItem})
        item->setForeground(0, specialColor);
}

void TreeWidget::setSpecialItemEnabled(QTreeWidgetItem *item, bool on)
{
    if (!item)
        return;
    if (on) {
        item->setFlags(item->flags() | Qt::ItemIsEnabled);
        // Back to the colour chosen for the style, which need not be the black an item is created
        // with.
        item->setForeground(0, specialColor);
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        item->setForeground(0, QColor(Qt::gray));
    }
}

void TreeWidget::resetImportsBranch()
{
    // The font is read first because addMusicItem is itself a child of the branch and is deleted
    // two lines below.
    QFont italic = addMusicItem->font(0);
    italic.setItalic(true);
    // Pointers to former children of this branch are invalid from here on; addMusicItem is set
    // anew at once.
    qDeleteAll(branch(Imports)->takeChildren());
    addMusicItem = addSpecialItem(branch(Imports), italic);
    addMusicItem->setText(0, tr("Add Music"));
    // addSpecialItem() paints in black, so the style's colour has to be put back.
    addMusicItem->setForeground(0, specialColor);
}

void TreeWidget::saveExpandedItems() const
{
    QStringList texts;
    walkTree(*this, [&texts](QTreeWidgetItem *item) {
        if (item->isExpanded())
            texts << item->text(0);
        return true;
    });
    appSettings->setValue(expandedItemsGroup + QLatin1Char('/') + expandedItemsKey, texts);
}

void TreeWidget::restoreExpandedItems()
{
    const QStringList texts =
        appSettings->value(expandedItemsGroup + QLatin1Char('/') + expandedItemsKey).toStringList();
    for (const QString &text : texts) {
        // The first entry with the saved text is opened; a text that is no longer in the tree is
        // passed over.
        if (QTreeWidgetItem *item = findItemByText(text, 1))
            item->setExpanded(true);
    }
}

// Gives the n-th entry with this text in walking order, counted from 1, or null when there are
// fewer. With entries A, B, A and n = 2, the third one is returned.
QTreeWidgetItem *TreeWidget::findItemByText(const QString &text, int n) const
{
    QTreeWidgetItem *found = nullptr;
    int matches = 0;
    walkTree(*this, [&](QTreeWidgetItem *item) {
        // walkTree() still visits the remaining branches after a hit; this turns each of them away
        // at its top item.
        if (found)
            return false;
        if (item->text(0) == text && ++matches == n)
            found = item;
        return !found;
    });
    return found;
}

// Closes the branches only. Entries deeper down keep their state and show it again when their
// branch is reopened.
void TreeWidget::collapseAll()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setExpanded(false);
}

void TreeWidget::expandOnly(Branch index)
{
    collapseAll();
    branch(index)->setExpanded(true);
    scrollToItem(branch(index), QAbstractItemView::PositionAtTop);
}

bool TreeWidget::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    // The high bit is kept to tell Qt's special keys from characters: Key_F1 is 0x01000030, and
    // its low byte alone, 48, would pass as the digit 0.
    const int masked = key & 0x010000FF;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers & Qt::ControlModifier;
    if (masked >= 33 && masked <= 89 && !control && !(modifiers & Qt::ShiftModifier)) {
        QTreeWidgetItem *genres = branch(Genres);
        // The branch is opened even when no genre matches and the result is false.
        genres->setExpanded(true);
        // Letter keys come as capitals whatever was typed, so the comparison below ignores case.
        const QString initial = QChar(char16_t(key));
        for (int i = 0; i < genres->childCount(); ++i) {
            if (genres->child(i)->text(0).startsWith(initial, Qt::CaseInsensitive)) {
                scrollToItem(genres->child(i), QAbstractItemView::PositionAtTop);
                return true;
            }
        }
        return false;
    }
    if (!control)
        return false;
    switch (key) {
    case Qt::Key_X:
        collapseAll();
        return true;
    case Qt::Key_S:
        expandOnly(Searches);
        return true;
    case Qt::Key_C:
        expandOnly(Collections);
        return true;
    case Qt::Key_G:
        expandOnly(Genres);
        return true;
    case Qt::Key_P:
        expandOnly(Playlists);
        return true;
    case Qt::Key_H:
        expandOnly(History);
        return true;
    case Qt::Key_F:
        expandOnly(Filesystem);
        return true;
    default:
        return false;
    }
}

void TreeWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressPos = event->position().toPoint();
    // Sent before the base class handles the press, so a receiver connected directly still finds
    // the previous current item.
    emit signal_mousePress(event);
    QTreeWidget::mousePressEvent(event);
}

// The tree's own keys (arrows, paging, type-ahead) stay off.
void TreeWidget::keyPressEvent(QKeyEvent *event)
{
    handleKey(event);
}

// A collection's paths are looked up one by one in its own order; each
// lookup can use the library's case-blind path index and still matches
// the path exactly.
int TreeWidget::encodeItemTracks(const QTreeWidgetItem *item, int kind, int, QByteArray &out)
{
    // Collects what can be played now: a track whose file is missing is left out, so the result
    // may be smaller than the number of rows. 0 means a failed query or nothing to drag, and `out`
    // is then left untouched.
    MusicInfoPayload payload;
    payload.setSource(this);
    const auto take = [&payload](const QSqlRecord &record) {
        if (QFileInfo::exists(record.value(TrackRecord::FilePath).toString()))
            payload.append(TrackRecord::toTrack(record));
    };
    QSqlQuery query(databaseConnection);
    if (kind == QueryType::Collection) {
        // A table name cannot be bound as a value, so it is quoted and written into the statement.
        if (!query.exec(QStringLiteral("SELECT filepath FROM %1 ORDER BY id ASC")
                            .arg(quotedTableName(item->data(1, Qt::UserRole).toString()))))
            return 0;
        // Prepared once and used again for each path of the collection.
        QSqlQuery find = TrackRecord::prepareReadByPath();
        while (query.next()) {
            QSqlRecord record;
            // A path without a track in the library is skipped.
            if (TrackRecord::readByPath(find, query.value(0).toString(), record))
                take(record);
        }
    } else if (kind == QueryType::Folder) {
        // Matches tracks directly in this folder, not in folders below it, which suits
        // mouseMoveEvent(): it drags only folders without children.
        query.prepare(QStringLiteral("SELECT %1 FROM tracks WHERE path = ? ORDER BY id ASC").arg(TrackRecord::readColumns));
        query.addBindValue(item->data(0, Qt::UserRole));
        if (!query.exec())
            return 0;
        while (query.next())
            take(query.record());
    }
    if (payload.entries.isEmpty())
        return 0;
    out = payload.toBytes();
    return int(payload.entries.size());
}

// A rename, not a copy and a removal: a copy onto a file that is already
// there fails while "a copy" exists, and removing the original then cost
// the only one.
bool TreeWidget::movePlaylistFile(const QString &file, QString &folder, QWidget *parent)
{
    // `folder` works both ways: "/lists/" comes in and, for "a.m3u", "/lists/a.m3u" goes out,
    // which dropPlaylist() then stores in the entry. It is changed even when the move fails.
    folder += QFileInfo(file).fileName();
    // Dropping a playlist on the folder it is already in is no error and shows no message.
    if (file.isEmpty() || isSameFile(file, folder))
        return false;
    // Returns false so that a failing branch can report and leave in one statement.
    const auto tellRefused = [&](const QString &reason) {
        const QString text = tr("The playlist \"%1\" could not be moved, and it stays where it was: %2")
                                 .arg(QFileInfo(file).completeBaseName(), reason);
        (new FlashMessageBox(text, parent ? parent->window() : nullptr))->show();
        return false;
    };
    // The disk comes first: if it refuses, the library has not been touched and there is nothing
    // to undo.
    const QString refusal = renameOnDisk(file, folder);
    if (!refusal.isEmpty())
        return tellRefused(refusal);
    QSqlQuery update(databaseConnection);
    update.prepare(QStringLiteral("UPDATE playlists SET filepath = ? WHERE filepath = ?"));
    update.addBindValue(folder);
    update.addBindValue(file);
    if (update.exec())
        return true;
    // A row left on the old path is deleted at the next start as a playlist
    // whose file is gone: the file goes back to it.
    QFile::rename(folder, file);
    return tellRefused(libraryRefusal(update.lastError()));
}

QString TreeWidget::libraryRefusal(const QSqlError &error)
{
    return tr("the library refused the change.\n%1").arg(error.text());
}

// QFile::rename refuses to replace a file, QDir::rename may replace an empty
// folder: both are asked only once nothing is there. On a disk that ignores
// case (a stick), "late" is already there as "Late": a change of case only
// is a rename all the same.
QString TreeWidget::renameOnDisk(const QString &from, const QString &to)
{
    // Returns an empty string on success, otherwise the reason to show.
    const QFileInfo target(to);
    // exists() follows links and says no for one whose target is gone; isSymLink() catches that
    // name as taken too.
    if ((target.exists() || target.isSymLink()) && !isSameFile(from, to))
        return tr("a file or folder named \"%1\" is already there").arg(target.fileName());
    // QDir::rename() gives no reason for a failure, hence the general text; QFile below has its
    // own.
    if (QFileInfo(from).isDir())
        return QDir().rename(from, to) ? QString() : tr("the file system refused the new name");
    QFile file(from);
    return file.rename(to) ? QString() : file.errorString();
}

// ---- Drag and drop ---------------------------------------------------------------------

void TreeWidget::setDragRunner(DragRunner runner)
{
    dragRunner = runner ? std::move(runner) : DragRunner(runCopyDrag);
}

QColor TreeWidget::highlightColor(const QColor &textColor)
{
    // An invalid colour counts as black. The mask drops the alpha byte, so that only red, green
    // and blue enter the subtraction.
    const QRgb text = textColor.isValid() ? textColor.rgb() & 0xFFFFFF : 0;
    // Black text gives 808080. White text gives 808080 - FFFFFF, which wraps around in unsigned
    // arithmetic and is cut to 808081, again a middle grey. Text of 202020 gives 606060.
    return QColor::fromRgb((0x808080u - text) & 0xFFFFFFu);
}

// The view's own dragging stays off: only a playlist, a leaf folder or a
// collection is dragged, and one press starts one drag at most.
void TreeWidget::mouseMoveEvent(QMouseEvent *event)
{
    setDragEnabled(false);
    const QPoint position = event->position().toPoint();
    const QPoint delta = position - pressPos;
    QTreeWidgetItem *item = currentItem();
    // The distance must exceed 5 pixels: a move by (3, 4) is exactly 5 and starts nothing, one by
    // (4, 4) is about 5.7 and does. A null pressPos means that no press is waiting to become a
    // drag.
    if (!(event->buttons() & Qt::LeftButton) || pressPos.isNull() || !item
        || int(std::sqrt(float(delta.x() * delta.x() + delta.y() * delta.y()))) <= dragDistance) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // Ends this press before the drag starts; further moves with the button still down fail the
    // isNull() test above.
    pressPos = QPoint(0, 0);
    // An id of -1 stands for an entry without a playlist in the library, so there is nothing to
    // look up.
    if (item->type() == PlaylistItem && item->data(0, Qt::UserRole).toInt() != -1)
        startPlaylistDrag(position);
    else if (item->type() == FolderItem && item->childCount() == 0)
        startTrackDrag(position, item, QueryType::Folder);
    else if (item->parent() == branch(Collections))
        startTrackDrag(position, item, QueryType::Collection);
}

void TreeWidget::startPlaylistDrag(const QPoint &)
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    QSqlQuery find(databaseConnection);
    find.prepare(QStringLiteral("SELECT filepath FROM playlists WHERE id = ?"));
    find.addBindValue(item->data(0, Qt::UserRole).toInt());
    if (!find.exec() || !find.next())
        return;
    // A persistent index follows the entry if rows move during the drag and turns invalid if the
    // entry is removed, where a plain pointer would be left dangling.
    draggedPlaylist = indexFromItem(item);
    draggedPlaylistFile = find.value(0).toString();
    auto *mime = new QMimeData;
    mime->setData(PlaylistReference::mimeType, PlaylistReference::toBytes(draggedPlaylistFile));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The standard runner returns only when the drag is over, so a drop on this tree is handled
    // inside this call. Both members must therefore be set before it and cleared after it.
    dragRunner(drag);
    draggedPlaylist = QPersistentModelIndex();
    draggedPlaylistFile.clear();
}

void TreeWidget::startTrackDrag(const QPoint &, const QTreeWidgetItem *item, int kind)
{
    QString label;
    QSqlQuery count(databaseConnection);
    if (kind == QueryType::Folder) {
        label = item->data(0, Qt::UserRole).toString();
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE path = ?"));
        count.addBindValue(label);
    } else {
        label = item->data(1, Qt::UserRole).toString();
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quotedTableName(label)));
    }
    // An empty collection or folder starts no drag.
    if (!count.exec() || !count.next() || count.value(0).toInt() == 0)
        return;
    QByteArray payload;
    // The rows counted above may all belong to missing files; then there is no drag either.
    if (encodeItemTracks(item, kind, count.value(0).toInt(), payload) == 0)
        return;
    auto *mime = new QMimeData;
    mime->setData(MusicInfoPayload::mimeType, payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(dragPicture(label));
    dragRunner(drag);
}

QPixmap TreeWidget::dragPicture(const QString &text) const
{
    // The label is never shown; it only paints the text and its translucent background into the
    // picture.
    QLabel label;
    label.setFont(font());
    label.setAlignment(Qt::AlignHCenter);
    label.setText(text);
    label.setStyleSheet(QStringLiteral("background-color: rgba(255,255,255,30%)"));
    const QRect bounds = QFontMetrics(font()).boundingRect(text);
    label.resize(bounds.width() + 6, bounds.height());
    QPixmap picture(label.size());
    // A new pixmap's content is undefined, and the translucent background would let it show
    // through.
    picture.fill(Qt::transparent);
    label.render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

bool TreeWidget::isOwnPlaylistDrag(const QMimeData *mime) const
{
    // The file is set only while this tree drags a playlist, so a playlist reference from
    // elsewhere is refused. Without the isEmpty() test, an empty reference would match when no
    // drag is running.
    return mime->hasFormat(PlaylistReference::mimeType) && !draggedPlaylistFile.isEmpty()
           && PlaylistReference::fromBytes(mime->data(PlaylistReference::mimeType)) == draggedPlaylistFile;
}

// Tracks go onto collections, playlists into playlist folders; both change
// the library, so neither while it is locked.
bool TreeWidget::takesDrop(const QTreeWidgetItem *item, const QMimeData *mime) const
{
    if (!editEnabled || !(item->flags() & Qt::ItemIsDropEnabled))
        return false;
    const bool collection = item->parent() == branch(Collections);
    // Expects data already found to be an own playlist or tracks: whatever is not an own playlist
    // is treated as tracks here.
    return isOwnPlaylistDrag(mime) ? !collection : collection;
}

void TreeWidget::clearDropTarget()
{
    // With no highlighted entry, or one removed meanwhile, the index is invalid and gives no item.
    if (QTreeWidgetItem *item = itemFromIndex(dropTarget))
        setEntryData(item, 0, Qt::BackgroundRole, savedBackground);
    dropTarget = QPersistentModelIndex();
}

void TreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    clearDropTarget();
    // Decides by the kind of data alone; which entry may take it is settled in dragMoveEvent().
    if (event->mimeData()->hasFormat(MusicInfoPayload::mimeType) || isOwnPlaylistDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // Must come before the background is saved below: while the pointer stays on one entry, the
    // highlight itself would otherwise be saved as its own colour and remain after the drag.
    clearDropTarget();
    const QMimeData *mime = event->mimeData();
    if (!mime->hasFormat(MusicInfoPayload::mimeType) && !isOwnPlaylistDrag(mime)) {
        event->ignore();
        return;
    }
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (item && takesDrop(item, mime)) {
        dropTarget = indexFromItem(item);
        savedBackground = item->background(0);
        setEntryData(item, 0, Qt::BackgroundRole, QBrush(highlightColor(textColor)));
        event->acceptProposedAction();
        return;
    }
    event->ignore();
    // A drag reaches the collections only when their branch is open.
    if (item == branch(Collections) && !item->isExpanded())
        item->setExpanded(true);
}

void TreeWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    clearDropTarget();
    event->accept();
}

void TreeWidget::dropEvent(QDropEvent *event)
{
    clearDropTarget();
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    const QMimeData *mime = event->mimeData();
    if (isOwnPlaylistDrag(mime)) {
        // takesDrop() is asked again for the entry under the pointer at the moment of the drop,
        // and the event is accepted only after the move has succeeded.
        if (target && takesDrop(target, mime) && dropPlaylist(target, draggedPlaylistFile))
            event->acceptProposedAction();
        else
            event->ignore();
    } else if (mime->hasFormat(MusicInfoPayload::mimeType)) {
        if (!target) {
            event->acceptProposedAction();
        } else if (takesDrop(target, mime) && MusicTree::collectionExists(target->data(1, Qt::UserRole).toString())) {
            // Reached only while the collection still exists in the library; a refusal by the
            // store leaves the drop unaccepted.
            if (dropTracks(target, mime->data(MusicInfoPayload::mimeType)))
                event->acceptProposedAction();
            else
                event->ignore();
        } else {
            event->ignore();
        }
    } else {
        event->ignore();
    }
}

// The entry joins the folder's playlists in their order; folders and the
// special entry stay in front of them.
bool TreeWidget::dropPlaylist(QTreeWidgetItem *folder, const QString &file)
{
    // Checked before the file is moved, so that no file changes place without an entry to follow
    // it.
    QTreeWidgetItem *entry = itemFromIndex(draggedPlaylist);
    QString target = folder->data(1, Qt::UserRole).toString();
    if (!entry || !movePlaylistFile(file, target, this))
        return false;
    // removeChild() only detaches the entry; insertChild() below gives it its new parent.
    entry->parent()->removeChild(entry);
    int row = 0;
    // Passes whatever is not a playlist, then the playlists sorting before the entry. With the
    // special entry, one folder, "Alpha" and "Jazz" in place, "Blues" stops at "Jazz" and gets row
    // 3. Among equal names it goes first.
    while (row < folder->childCount()
           && (folder->child(row)->type() != PlaylistItem
               || folder->child(row)->text(0).compare(entry->text(0), Qt::CaseInsensitive) < 0))
        ++row;
    folder->insertChild(row, entry);
    // Needs the text that movePlaylistFile() has turned from the folder into the file's new path.
    setEntryData(entry, 1, Qt::UserRole, target);
    return true;
}

// Stop markers and tracks outside the library have no row and are left out.
bool TreeWidget::dropTracks(QTreeWidgetItem *collection, const QByteArray &payload)
{
    QList<int> trackIds;
    for (const MusicInfoPayload::Entry &entry : MusicInfoPayload::fromBytes(payload).entries) {
        if (entry.track.trackId >= 0)
            trackIds << entry.track.trackId;
    }
    // With no store function set the drop is refused. The ids keep the order and the repeats of
    // the payload, and an empty list is handed on as well.
    return storeDroppedTracks && storeDroppedTracks(collection->data(1, Qt::UserRole).toString(), trackIds);
}
