#include "treewidget.h"

#include "app/globals.h"
#include "app/musicinfopayload.h"
#include "app/qnsettings.h"
#include "app/trackrecord.h"
#include "library/librarytables.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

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
    return color.isValid() && color.lightness() < 50 && color.alpha() != 0;
}

// Depth first, parents before their children: the order of the saved texts.
template <typename Visit>
void walk(QTreeWidgetItem *item, Visit &visit)
{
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

} // namespace

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    buildTopLevelItems();
}

void TreeWidget::buildTopLevelItems()
{
    QFont italic = font();
    italic.setItalic(true);
    for (int index = Searches; index <= Filesystem; ++index) {
        auto *item = new QTreeWidgetItem(this);
        item->setFlags(Qt::ItemIsEnabled);
        if (index == Playlists) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
            item->setData(0, Qt::UserRole, -1);
            item->setData(1, Qt::UserRole, playlistsDirectory + QLatin1Char('/'));
        }
    }
    newSearchItem = addSpecialItem(branch(Searches), italic);
    newCollectionItem = addSpecialItem(branch(Collections), italic);
    importPlaylistItem = addSpecialItem(branch(Playlists), italic);
    importPlaylistItem->setData(0, Qt::UserRole, -1);
    addMusicItem = addSpecialItem(branch(Imports), italic);
    retranslateItems();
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
    specialColor = isDark(darkBackground) || isDark(lightBackground) ? QColor(Qt::white) : QColor(Qt::black);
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
        item->setForeground(0, specialColor);
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        item->setForeground(0, QColor(Qt::gray));
    }
}

void TreeWidget::resetImportsBranch()
{
    QFont italic = addMusicItem->font(0);
    italic.setItalic(true);
    qDeleteAll(branch(Imports)->takeChildren());
    addMusicItem = addSpecialItem(branch(Imports), italic);
    addMusicItem->setText(0, tr("Add Music"));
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
        if (QTreeWidgetItem *item = findItemByText(text, 1))
            item->setExpanded(true);
    }
}

QTreeWidgetItem *TreeWidget::findItemByText(const QString &text, int n) const
{
    QTreeWidgetItem *found = nullptr;
    int matches = 0;
    walkTree(*this, [&](QTreeWidgetItem *item) {
        if (found)
            return false;
        if (item->text(0) == text && ++matches == n)
            found = item;
        return !found;
    });
    return found;
}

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
    const int masked = key & 0x010000FF;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers & Qt::ControlModifier;
    if (masked >= 33 && masked <= 89 && !control && !(modifiers & Qt::ShiftModifier)) {
        QTreeWidgetItem *genres = branch(Genres);
        genres->setExpanded(true);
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
    MusicInfoPayload payload;
    payload.setSource(this);
    const auto take = [&payload](const QSqlRecord &record) {
        if (QFileInfo::exists(record.value(TrackRecord::FilePath).toString()))
            payload.append(TrackRecord::toTrack(record));
    };
    QSqlQuery query(databaseConnection);
    if (kind == QueryType::Collection) {
        if (!query.exec(QStringLiteral("SELECT filepath FROM %1 ORDER BY id ASC")
                            .arg(quotedTableName(item->data(1, Qt::UserRole).toString()))))
            return 0;
        while (query.next()) {
            QSqlRecord record;
            if (TrackRecord::readByPath(query.value(0).toString(), record))
                take(record);
        }
    } else if (kind == QueryType::Folder) {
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
bool TreeWidget::movePlaylistFile(const QString &file, QString &folder)
{
    folder += QFileInfo(file).fileName();
    if (file.isEmpty() || QFileInfo::exists(folder) || !QFile::rename(file, folder))
        return false;
    QSqlQuery update(databaseConnection);
    update.prepare(QStringLiteral("UPDATE playlists SET filepath = ? WHERE filepath = ?"));
    update.addBindValue(folder);
    update.addBindValue(file);
    update.exec();
    return true;
}
