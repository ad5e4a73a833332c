// The navigator: its branches as they are loaded from the library and the
// disk, and kept in step with both. What a press on an entry opens is apart
// (musictreepress.cpp), as are its menus, imports and collections; the names
// they all share with the library are in navigatornames.h.

#include "musictree.h"

#include "ui_musictree.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/splashmessage.h"
#include "browser/navigatornames.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/playlistfile.h"
#include "library/tags/updatetagthread.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <optional>

using NavigatorNames::collectionPrefix;
using NavigatorNames::defectMp3Table;
using NavigatorNames::isNotSetGenre;
using NavigatorNames::notSetGenre;
using NavigatorNames::quickCollectionTable;

namespace {

// Bits of the treeFlags setting, tested with &. The default of 7 in loadSettings is 1 + 2 + 4, so
// all three branches show until the setting says otherwise.
constexpr int treeFlagImports = 1;
constexpr int treeFlagFilesystem = 2;
constexpr int treeFlagHistory = 4;

const QString unlockedButtonStyle = QStringLiteral(" border: 1px solid rgb(132, 255, 0);");
const QString lockedButtonStyle = QStringLiteral("border: 3px solid red;");

QVariant setting(const QString &key, const QVariant &defaultValue = QVariant())
{
    return appSettings->value(key, defaultValue);
}

// Names of the library's tables that match a GLOB pattern, where "_" stands for itself, unlike in
// LIKE. The pattern is bound, but `order` is appended as SQL text, so it must be a fixed clause
// with a leading space or an empty string. A failed query gives an empty list.
QStringList tableNames(const QString &globPattern, const QString &order)
{
    QStringList names;
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name GLOB ?") + order);
    query.addBindValue(globPattern);
    if (query.exec()) {
        while (query.next())
            names << query.value(0).toString();
    }
    return names;
}

QString playlistsFolderPath()
{
    return playlistsDirectory + QLatin1Char('/');
}

// "history_yy_MM_dd" shows as its day; a table named otherwise by its name.
QString historyLabel(const QString &table)
{
    static const QRegularExpression day(QStringLiteral("^history_(\\d\\d)_(\\d\\d)_(\\d\\d)$"));
    const QRegularExpressionMatch match = day.match(table);
    if (!match.hasMatch())
        return table;
    // Day, month and year are put in reading order: "history_24_03_09" shows as "09.03.2024".
    return match.captured(3) + QLatin1Char('.') + match.captured(2) + QStringLiteral(".20") + match.captured(1);
}

// Busy cursor and no repaints while a large branch is built.
class BulkLoad
{
public:
    // The constructor and the destructor form a pair, so the cursor and the repainting come back
    // on every way out of the loading function.
    explicit BulkLoad(QWidget *widget)
        : widget(widget)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        widget->setUpdatesEnabled(false);
    }
    ~BulkLoad()
    {
        widget->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    // A copy would pop the cursor, which Qt keeps on a stack, a second time.
    BulkLoad(const BulkLoad &) = delete;
    BulkLoad &operator=(const BulkLoad &) = delete;

private:
    QWidget *const widget;
};

// Entries made while a branch loads, attached in the reverse order of their
// making, one call per parent, so that each parent lists its children in
// ascending order. A directory that several imports share gets entries from
// each: those are put in order by their names.
void attachInReverse(const QList<QPair<QTreeWidgetItem *, QTreeWidgetItem *>> &made,
                     const QSet<QTreeWidgetItem *> &sharedParents = {})
{
    // Children are gathered per parent first, so that each parent gets one addChildren call.
    // Entries made in the order C, B, A under one parent are met backwards here and listed as A,
    // B, C; the callers therefore query their rows in descending order.
    QHash<QTreeWidgetItem *, QList<QTreeWidgetItem *>> children;
    QList<QTreeWidgetItem *> parents;
    for (auto entry = made.crbegin(); entry != made.crend(); ++entry) {
        auto &list = children[entry->first];
        // An empty list means the parent is met for the first time, so it enters `parents` once.
        if (list.isEmpty())
            parents << entry->first;
        list << entry->second;
    }
    for (auto parent = parents.crbegin(); parent != parents.crend(); ++parent) {
        QList<QTreeWidgetItem *> &list = children[*parent];
        if (sharedParents.contains(*parent)) {
            // Each import's own run is in order, but the runs follow one another; the sort merges
            // them. Being stable, it leaves names that differ only in case in the order they had.
            std::stable_sort(list.begin(), list.end(), [](const QTreeWidgetItem *left, const QTreeWidgetItem *right) {
                return left->text(0).compare(right->text(0), Qt::CaseInsensitive) < 0;
            });
        }
        (*parent)->addChildren(list);
    }
}

// Descends into closed entries too, so an open folder inside a closed one is remembered as well.
void collectExpanded(QTreeWidgetItem *item, QList<QTreeWidgetItem *> &expanded)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (child->isExpanded())
            expanded << child;
        collectExpanded(child, expanded);
    }
}

} // namespace

MusicTree::MusicTree(QWidget *parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::MusicTree>())
{
    ui->setupUi(this);
    for (QWidget *widget : {static_cast<QWidget *>(ui->dockWidgetArea), static_cast<QWidget *>(ui->treeWidget),
                            static_cast<QWidget *>(this)})
        widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    // The font is set before the branches load: loadGenres pads its names with spaces measured in
    // the tree's font, and findOrCreateFolderItem takes a bold copy of it. A text that fromString
    // rejects leaves the default font.
    QFont font;
    const QString fontText = setting(SettingsKeys::font).toString();
    if (!fontText.isEmpty() && font.fromString(fontText))
        setTreeFont(font);

    // These branches are filled before itemChanged is connected below, so setting the texts of
    // their entries does not reach treeItemChanged as a rename. Imports and file system are left
    // to initTree.
    loadGenres();
    loadPlaylists();
    loadSearches();
    loadHistory();
    loadCollections();
    ui->treeWidget->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    if (dbAccess)
        connect(dbAccess, &DbAccess::signal_dbchanged, this, &MusicTree::dbchanged);
    connect(ui->treeWidget, &QTreeWidget::itemDoubleClicked, this, &MusicTree::treeItemActivated);
    connect(ui->treeWidget, &TreeWidget::signal_mousePress, this, &MusicTree::treeMousePress);
    connect(ui->treeWidget, &QTreeWidget::itemChanged, this, &MusicTree::treeItemChanged);
    // Lets the tree widget store dropped tracks without knowing the library; the result tells it
    // whether they were stored.
    ui->treeWidget->storeDroppedTracks = [this](const QString &table, const QList<int> &trackIds) {
        return insertTracksIntoCollection(table, trackIds);
    };
}

MusicTree::~MusicTree() = default;

TreeWidget *MusicTree::tree() const
{
    return ui->treeWidget;
}

// ---- Start-up, settings and the lock ----------------------------------------

void MusicTree::initTree()
{
    ui->treeWidget->restoreExpandedItems();
    // Sets treeFlags, which the tests below read. A branch that is switched off is not loaded
    // here; setBranchShown loads it when it is first shown.
    loadSettings();
    if (treeFlags & treeFlagImports) {
        showSplashMessage(tr("Load Import Tree"));
        loadImports();
    }
    if (treeFlags & treeFlagFilesystem) {
        showSplashMessage(tr("Load Filesystem Tree"));
        loadFileSystem();
    }
}

void MusicTree::saveState()
{
    ui->treeWidget->saveExpandedItems();
    saveSettings();
}

void MusicTree::loadSettings()
{
    lastQueryName = setting(QStringLiteral("Querytree/lastQueryName")).toString();
    lastActiveIndex = setting(QStringLiteral("Querytree/lastActiveIndex")).toString();
    lastQueryType = setting(QStringLiteral("Querytree/lastQueryType"), QueryType::None).toInt();
    if (!lastActiveIndex.isEmpty()) {
        if (QTreeWidgetItem *item = ui->treeWidget->findItemByText(lastActiveIndex, 1))
            ui->treeWidget->setCurrentItem(item, 0, QItemSelectionModel::Select);
    }

    editEnabled = setting(QStringLiteral("main/editEnable"), true).toBool();
    // Checked means locked, the opposite of editEnabled. setChecked emits no clicked signal, so
    // on_pushButton_2_clicked does not run and no tag writing is stopped or resumed.
    ui->pushButton_2->setChecked(!editEnabled);
    setLockButtonStyle(unlockedButtonStyle, lockedButtonStyle);
    emit signal_editEnabledChanged(editEnabled);
    setEditable(editEnabled);

    // The branches are hidden by the same bits that decide in initTree whether they are loaded.
    treeFlags = setting(SettingsKeys::treeFlags, 7).toInt();
    ui->treeWidget->branch(TreeWidget::Filesystem)->setHidden(!(treeFlags & treeFlagFilesystem));
    ui->treeWidget->branch(TreeWidget::Imports)->setHidden(!(treeFlags & treeFlagImports));
    ui->treeWidget->branch(TreeWidget::History)->setHidden(!(treeFlags & treeFlagHistory));
    historyEnabled = treeFlags & treeFlagHistory;
}

void MusicTree::saveSettings()
{
    appSettings->setValue(QStringLiteral("Querytree/lastQueryName"), lastQueryName);
    appSettings->setValue(QStringLiteral("Querytree/lastActiveIndex"), lastActiveIndex);
    appSettings->setValue(QStringLiteral("Querytree/lastQueryType"), lastQueryType);
    appSettings->setValue(QStringLiteral("Querytree/geometry"), saveGeometry());
    appSettings->setValue(QStringLiteral("main/editEnable"), editEnabled);
}

// Chooses by editEnabled, so the callers set that member first.
void MusicTree::setLockButtonStyle(const QString &unlocked, const QString &locked)
{
    ui->pushButton_2->setStyleSheet(editEnabled ? unlocked : locked);
}

void MusicTree::on_pushButton_2_clicked(bool locked)
{
    // Tag writes that wait for a playing file wait through the lock too;
    // they are kept, and go on once the library is unlocked.
    if (locked)
        UpdateTagThread::stopThread(false);
    else
        UpdateTagThread::resumeThread();
    // The member changes before the signals and the style, which all report or read the new state.
    editEnabled = !locked;
    emit signal_lockChanged(editEnabled);
    setEditable(editEnabled);
    QTreeWidgetItem *addMusic = ui->treeWidget->addMusicItem;
    // Changes the enabled bit alone and keeps the entry's other flags.
    addMusic->setFlags(editEnabled ? addMusic->flags() | Qt::ItemIsEnabled : addMusic->flags() & ~Qt::ItemIsEnabled);
    setLockButtonStyle(QStringLiteral("QPushButton{border: 1px solid rgb(132, 255, 0);}QToolTip{color:black;};"),
                       QStringLiteral("QPushButton{border: 3px solid red;}QToolTip{color:black;};"));
    emit signal_editEnabledChanged(editEnabled);
}

void MusicTree::setEditable(bool on)
{
    ui->pbAddMusic->setEnabled(on);
    TreeWidget *tree = ui->treeWidget;
    tree->setSpecialItemEnabled(tree->newCollectionItem, on);
    tree->setSpecialItemEnabled(tree->newSearchItem, on);
    tree->setSpecialItemEnabled(tree->importPlaylistItem, on);
}

void MusicTree::setTreeFont(const QFont &font)
{
    setFont(font);
    ui->treeWidget->setFont(font);
}

bool MusicTree::keyPressed(QKeyEvent *event)
{
    return ui->treeWidget->handleKey(event);
}

// Loads a branch when it is first shown and afterwards just hides or shows it, keeping its
// entries. `loaded` is tested here but set by the load function itself, so a load that returns
// early, as loadHistory does with the history switched off, is tried again at the next show.
void MusicTree::setBranchShown(int branch, bool show, bool &loaded, void (MusicTree::*load)())
{
    if (show && !loaded)
        (this->*load)();
    ui->treeWidget->topLevelItem(branch)->setHidden(!show);
}

void MusicTree::setFileSystemShown(bool show)
{
    setBranchShown(TreeWidget::Filesystem, show, fileSystemLoaded, &MusicTree::loadFileSystem);
}

void MusicTree::setImportsShown(bool show)
{
    setBranchShown(TreeWidget::Imports, show, importsLoaded, &MusicTree::loadImports);
}

void MusicTree::setHistoryShown(bool show)
{
    setBranchShown(TreeWidget::History, show, historyLoaded, &MusicTree::loadHistory);
}

// The recolouring must not look like a rename to whoever listens to the
// tree's item changes.
void MusicTree::styleSheetLoaded(const QColor &darkBackground, const QColor &lightBackground,
                                 const QColor &defaultText)
{
    ui->treeWidget->textColor = defaultText;
    {
        const QSignalBlocker blocker(ui->treeWidget);
        ui->treeWidget->updateSpecialItemColors(darkBackground, lightBackground);
    }
    ui->pushButton_2->setChecked(!editEnabled);
}

// A change in the library rebuilds the genres alone; imports and file system have reload functions
// of their own.
void MusicTree::dbchanged()
{
    loadGenres();
}

void MusicTree::deleteSelectedItems()
{
}

void MusicTree::treeItemActivated(QTreeWidgetItem *, int)
{
    emit signal_itemActivated();
}

void MusicTree::changeEvent(QEvent *event)
{
    QDockWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ui->treeWidget->retranslateItems();
    }
}

// ---- The buttons --------------------------------------------------------------

QDockWidget *MusicTree::panel(const QString &objectName) const
{
    // The navigator answers for itself without a search. The const_cast is needed because the
    // method is const while its callers show and hide the dock.
    if (objectName == this->objectName())
        return const_cast<MusicTree *>(this);
    // Null when the window has no direct child of that name; both callers check for it.
    return window()->findChild<QDockWidget *>(objectName, Qt::FindDirectChildrenOnly);
}

void MusicTree::on_pbQuickSearch_clicked()
{
    if (QDockWidget *quickSearch = panel(QStringLiteral("QuickQuery")))
        quickSearch->setVisible(!quickSearch->isVisible());
}

QMenu *MusicTree::buildWindowMenu()
{
    // The callback may be unset; the entry then reads "Collection 1".
    const bool playlistShown = collection1ListType && collection1ListType() == QueryType::Playlist;
    const QList<QPair<QString, QString>> entries{
        {QStringLiteral("Archive_Viewer"), tr("Archive")},
        {QStringLiteral("Genres"), tr("Genre")},
        {QStringLiteral("Query1"), tr("User Queries 1")},
        {QStringLiteral("Query2"), tr("User Queries 2")},
        {QStringLiteral("Collection1"), playlistShown ? tr("Playlists") : tr("Collection 1")},
        {QStringLiteral("Collection2"), tr("Collection 2")},
        {QStringLiteral("HistoryViewer"), tr("History")},
        {QStringLiteral("QuickQuery"), tr("Quick Search")},
        {QStringLiteral("CortinaDlg"), tr("Cortinas")},
        {objectName(), tr("Navigation")},
        {QStringLiteral("Player1"), tr("Player")},
    };
    // Built anew for each opening, so the check marks show which docks are visible at that moment.
    // Docks that cannot be found are left out.
    auto *menu = new QMenu(this);
    const QIcon check(QStringLiteral(":/images/checkmark_b.png"));
    for (const auto &[name, caption] : entries) {
        QDockWidget *dock = panel(name);
        if (!dock)
            continue;
        QAction *action = menu->addAction(caption);
        if (dock->isVisible()) {
            action->setIcon(check);
            action->setIconVisibleInMenu(true);
        }
        // The visibility is read when the entry is chosen, not when the menu is built. With the
        // dock as context the connection ends when the dock is destroyed.
        connect(action, &QAction::triggered, dock, [dock] { dock->setVisible(!dock->isVisible()); });
    }
    return menu;
}

void MusicTree::on_pbWinMenu_clicked()
{
    QMenu *menu = buildWindowMenu();
    menu->exec(ui->pbWinMenu->mapToGlobal(QPoint(0, 0)));
    // The menu has this widget as its parent and would otherwise stay alive until the navigator
    // goes, one more for each press.
    menu->deleteLater();
}

void MusicTree::on_pbAddMusic_clicked()
{
    // Filled by addMusic and used below to find the new entry.
    QString folder;
    if (dbAccess->addMusic(folder)) {
        dbAccess->loadGenres();
        emit signal_musicAdded();
        // Both trees are rebuilt before showFolder, which walks the file system entries and would
        // not find a folder that is new to the library. The -1 is passed where showTrackInTree
        // passes a track's id.
        reloadImports();
        reloadFileSystem();
        showFolder(folder, -1);
    }
    window()->raise();
}

// ---- Genres -------------------------------------------------------------------------

void MusicTree::loadGenres()
{
    QTreeWidgetItem *genres = ui->treeWidget->branch(TreeWidget::Genres);
    // Emptied before the test for the library, so that without one no old genres stay behind.
    qDeleteAll(genres->takeChildren());
    if (!dbAccess)
        return;
    const QStringList &names = dbAccess->genres;
    const QFontMetrics metrics(ui->treeWidget->font());
    // The longest name is the one with the most characters, which is not always the widest on
    // screen; the padding below allows for that.
    QString longest;
    for (const QString &name : names) {
        if (name.size() > longest.size())
            longest = name;
    }
    const int widest = metrics.horizontalAdvance(longest);
    // The added 1 keeps the divisor above zero whatever the font reports.
    const int blank = metrics.horizontalAdvance(QLatin1Char(' ')) + 1;
    QList<QTreeWidgetItem *> items;
    for (const QString &name : names) {
        // Spaces that bring a name near the width of the longest, so that the counts line up: with
        // a widest of 100, a name of 60 and a blank of 5, (100 - 60) / 5 gives 8 spaces. A name of
        // 120 gives -4, which std::max below turns into no spaces.
        const int blanks = (widest - metrics.horizontalAdvance(name)) / blank;
        const QString count = QString::number(dbAccess->genreCounts.value(name));
        auto *item = new QTreeWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        item->setText(0, blanks != 0 ? QStringLiteral("%1%2\t(%3)").arg(name, QString(std::max(blanks, 0), QLatin1Char(' ')), count)
                                     : QStringLiteral("%1\t(%2)").arg(name, count));
        // The plain name is kept beside the text, which carries the padding and the count.
        item->setData(0, Qt::UserRole, name);
        // The entry for tracks without a genre goes to the top, whatever its place in the list.
        if (isNotSetGenre(name))
            items.prepend(item);
        else
            items.append(item);
    }
    genres->addChildren(items);
}

void MusicTree::updateGenreCount(const QString &oldGenre, const QString &newGenre)
{
    // A null genre means that this side does not change, while an empty one stands for tracks
    // without a genre. A track retagged from "Tango" to "" thus lowers "Tango" and raises the
    // not-set entry; a null old genre only adds, a null new genre only subtracts.
    if (!oldGenre.isNull()) {
        const QString genre = oldGenre.isEmpty() ? notSetGenre() : oldGenre;
        const int count = dbAccess->genreCounts.value(genre) - 1;
        // With its last track gone, the genre leaves both the counts and the list, so loadGenres
        // makes no entry for it.
        if (count <= 0) {
            dbAccess->genreCounts.remove(genre);
            dbAccess->genres.removeAll(genre);
        } else {
            dbAccess->genreCounts.insert(genre, count);
        }
    }
    if (!newGenre.isNull()) {
        const QString genre = newGenre.isEmpty() ? notSetGenre() : newGenre;
        dbAccess->genreCounts.insert(genre, dbAccess->genreCounts.value(genre) + 1);
    }
    loadGenres();
}

// ---- Playlists -------------------------------------------------------------------

QTreeWidgetItem *MusicTree::playlistFolderFor(const QString &folder)
{
    // Walks down from the Playlists branch and makes the folders that are missing: "tango/golden/"
    // gives "tango" and "golden" below it. Empty parts are skipped, so "" and "/" both give the
    // branch itself.
    QTreeWidgetItem *parent = ui->treeWidget->branch(TreeWidget::Playlists);
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        parent = findOrCreateFolderItem(part, parent, TreeWidget::PlaylistFolderItem);
        parent->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEditable);
        // A folder without children is compared by this number in findPlaylistItem like a
        // playlist; -1 keeps it from passing for one.
        parent->setData(0, Qt::UserRole, -1);
    }
    return parent;
}

namespace {

// Appends at the end of the parent, without regard to order; sortPlaylistBranch puts the entry in
// its place.
QTreeWidgetItem *newPlaylistItem(QTreeWidgetItem *parent, const QString &name)
{
    auto *item = new QTreeWidgetItem(parent, TreeWidget::PlaylistItem);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsEditable);
    item->setText(0, name);
    return item;
}

} // namespace

void MusicTree::loadPlaylists()
{
    const QString playlists = playlistsFolderPath();
    // The rows to delete are gathered while reading and deleted after the block, when the SELECT
    // is finished and no longer holds the table.
    QStringList missing;
    {
        QSqlQuery query(databaseConnection);
        if (!query.exec(QStringLiteral("SELECT id,name,filepath FROM playlists ORDER BY name COLLATE NOCASE ASC")))
            return;
        while (query.next()) {
            const QString file = query.value(2).toString();
            const QFileInfo info(file);
            if (!info.exists()) {
                // A folder gone with its files is a drive or stick not
                // plugged in tonight: its playlists come back with it.
                if (info.absoluteDir().exists())
                    missing << file;
                continue;
            }
            const QString directory = info.absolutePath() + QLatin1Char('/');
            // A playlist stored outside the playlists folder gets an empty folder and so hangs
            // directly below the branch. With the root "/p/", a file in "/p/tango/" gets "tango/".
            const QString folder = directory.startsWith(playlists) ? directory.mid(playlists.size()) : QString();
            QTreeWidgetItem *item = newPlaylistItem(playlistFolderFor(folder), query.value(1).toString());
            // The row's id is what findPlaylistItem looks for.
            item->setData(0, Qt::UserRole, query.value(0).toInt());
        }
    }
    deleteMissingPlaylistRows(missing);
    // The rows come ordered by name, but the folders among them are made as they turn up; the sort
    // puts the folders first.
    sortPlaylistBranch();
}

void MusicTree::deleteMissingPlaylistRows(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // One transaction for all rows, so that SQLite writes to the disk once instead of once per
    // row.
    databaseConnection.transaction();
    QSqlQuery remove(databaseConnection);
    remove.prepare(QStringLiteral("DELETE FROM playlists WHERE filepath=?"));
    for (const QString &file : files) {
        // After an exec the next addBindValue starts again at the first placeholder, so the
        // prepared statement serves each file.
        remove.addBindValue(file);
        remove.exec();
    }
    databaseConnection.commit();
}

void MusicTree::reloadPlaylists()
{
    QTreeWidgetItem *playlists = ui->treeWidget->branch(TreeWidget::Playlists);
    // Entry 0 is the fixed import entry, which sortPlaylistBranch keeps in front; what follows is
    // deleted with its children and loaded again. The loop takes entry 1 each time because the
    // rest move up.
    while (playlists->childCount() > 1)
        delete playlists->takeChild(1);
    loadPlaylists();
}

// Gives the child of that exact name or makes one in its alphabetical place. The comparison for
// the place ignores case, but the one for the match does not, so "Tango" and "tango" become two
// folders.
QTreeWidgetItem *MusicTree::findOrCreateFolderItem(const QString &name, QTreeWidgetItem *parent, int type)
{
    int insertAt = 0;
    const bool underPlaylists = parent == ui->treeWidget->branch(TreeWidget::Playlists);
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (child->text(0) == name)
            return child;
        // The new entry goes behind the last child that sorts before it: between "A" and "C", the
        // name "B" gets index 1. Directly below Playlists, the first entry counts as smaller
        // whatever its text, so nothing is put in front of the import entry.
        if (child->text(0).compare(name, Qt::CaseInsensitive) < 0 || (underPlaylists && i == 0))
            insertAt = i + 1;
    }
    auto *item = new QTreeWidgetItem(type);
    item->setText(0, name);
    QFont bold = ui->treeWidget->font();
    bold.setBold(true);
    item->setFont(0, bold);
    // The path relative to the branch grows with each level: a parent holding "a/" and the name
    // "b" give "a/b/".
    item->setData(1, Qt::UserRole, parent->data(1, Qt::UserRole).toString() + name + QLatin1Char('/'));
    item->setData(2, Qt::UserRole, name);
    parent->insertChild(insertAt, item);
    return item;
}

bool MusicTree::playlistItemLessThan(const QTreeWidgetItem *left, const QTreeWidgetItem *right)
{
    return left->text(0).toLower() < right->text(0).toLower();
}

// Sorts a level and the folders below it, folders in front of the rest. The entries are taken out
// and put back, not made anew, so pointers to them, such as those in sortPlaylistBranch, stay
// valid.
void MusicTree::sortPlaylistItems(QTreeWidgetItem *item)
{
    QList<QTreeWidgetItem *> folders;
    QList<QTreeWidgetItem *> others;
    for (QTreeWidgetItem *child : item->takeChildren()) {
        if (child->type() == TreeWidget::PlaylistFolderItem) {
            sortPlaylistItems(child);
            folders << child;
        } else {
            others << child;
        }
    }
    std::stable_sort(folders.begin(), folders.end(), playlistItemLessThan);
    std::stable_sort(others.begin(), others.end(), playlistItemLessThan);
    item->addChildren(folders + others);
}

// Taking the entries out and back forgets which folders were open; they are
// opened again.
void MusicTree::sortPlaylistBranch()
{
    QTreeWidgetItem *playlists = ui->treeWidget->branch(TreeWidget::Playlists);
    QList<QTreeWidgetItem *> expanded;
    // Must come before the sorting, which loses the open state.
    collectExpanded(playlists, expanded);
    // Taken out so that it is not sorted among the playlists. When it is not in the branch, the
    // index is -1 and takeChild gives null, which the test below covers.
    QTreeWidgetItem *importPlaylist = playlists->takeChild(playlists->indexOfChild(ui->treeWidget->importPlaylistItem));
    sortPlaylistItems(playlists);
    if (importPlaylist)
        playlists->insertChild(0, importPlaylist);
    for (QTreeWidgetItem *item : std::as_const(expanded))
        item->setExpanded(true);
}

// Searches depth first. An entry with children is searched but not compared, since its number is
// no playlist's; null means that no entry has the id.
QTreeWidgetItem *MusicTree::findPlaylistItem(QTreeWidgetItem *parent, int id) const
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (child->childCount() > 0) {
            if (QTreeWidgetItem *found = findPlaylistItem(child, id))
                return found;
        } else if (child->data(0, Qt::UserRole).toInt() == id) {
            return child;
        }
    }
    return nullptr;
}

QTreeWidgetItem *MusicTree::addPlayList(const QString &name, const QString &file, const QString &folder,
                                        const QString &source)
{
    // Three cases follow. A row with an entry in the tree gives back that entry; a row without
    // one, as when its file was missing at loading, gets a new entry under its old id; otherwise
    // both the row and the entry are made.
    QTreeWidgetItem *playlists = ui->treeWidget->branch(TreeWidget::Playlists);
    int id = -1;
    {
        QSqlQuery find(databaseConnection);
        find.prepare(QStringLiteral("SELECT id FROM playlists WHERE name = ? COLLATE NOCASE AND filepath = ?"));
        find.addBindValue(name);
        find.addBindValue(file);
        if (find.exec() && find.next()) {
            id = find.value(0).toInt();
            if (QTreeWidgetItem *existing = findPlaylistItem(playlists, id))
                return existing;
        }
    }
    QTreeWidgetItem *item = newPlaylistItem(playlistFolderFor(folder), name);
    if (id < 0) {
        QSqlQuery insert(databaseConnection);
        insert.prepare(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES (?, ?)"));
        insert.addBindValue(name);
        insert.addBindValue(file);
        if (!insert.exec())
            return item;
        id = insert.lastInsertId().toInt();
    }
    item->setData(0, Qt::UserRole, id);
    // normalizePlaylistFile takes its file by a reference it may write to, so it gets a copy.
    QString normalized = file;
    normalizePlaylistFile(normalized, source, false);
    sortPlaylistBranch();
    return item;
}

// Only ".m3u" text is rewritten: rewriting a file of another kind as lines
// of paths would destroy it.
void MusicTree::normalizePlaylistFile(QString &file, const QString &baseDir, bool synchronous)
{
    // Lower case, so that "A.WPL" is converted like "a.wpl". The two conversions return at once,
    // leaving the steps below to files of the ".m3u" kind.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("wpl")) {
        convertWplFile(file, QString(), synchronous);
        return;
    }
    if (suffix == QLatin1String("nml")) {
        convertNmlFile(file, QString(), synchronous);
        return;
    }
    if (!PlaylistFile::hasM3uSuffix(file))
        return;
    const PlaylistFile::Normalized result = PlaylistFile::normalize(file, baseDir);
    if (!result.newTracks.isEmpty())
        dbAccess->importPaths(result.newTracks, synchronous);
}

// ---- Searches, collections, history ---------------------------------------------

void MusicTree::loadSearches()
{
    // Adds to what is in the branch without clearing it, so a second call would list the searches
    // twice.
    QTreeWidgetItem *searches = ui->treeWidget->branch(TreeWidget::Searches);
    QSqlQuery query(databaseConnection);
    if (!query.exec(QStringLiteral("SELECT id,name FROM userqueries ORDER BY name COLLATE NOCASE")))
        return;
    while (query.next()) {
        auto *item = new QTreeWidgetItem(searches);
        item->setText(0, query.value(1).toString());
        item->setData(0, Qt::UserRole, query.value(0).toInt());
        item->setFlags(Qt::ItemIsEnabled);
    }
}

void MusicTree::loadCollections()
{
    QTreeWidgetItem *collections = ui->treeWidget->branch(TreeWidget::Collections);
    for (const QString &table : tableNames(QStringLiteral("coll_*"), QStringLiteral(" ORDER BY name COLLATE NOCASE"))) {
        auto *item = new QTreeWidgetItem;
        if (table == quickCollectionTable) {
            item->setText(0, tr("Quick Collection"));
            // Index 1 puts the quick collection directly behind the branch's first entry; the
            // others are appended in the order of the query.
            collections->insertChild(1, item);
        } else {
            item->setText(0, QString(table).remove(collectionPrefix));
            collections->addChild(item);
        }
        // The text can be edited and, for the quick collection, is translated; the table's name is
        // therefore kept apart from it.
        item->setData(1, Qt::UserRole, table);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    }
}

void MusicTree::loadHistory()
{
    // Returns with historyLoaded untouched, so the branch can still be loaded once the history is
    // switched on.
    if (!historyEnabled)
        return;
    QTreeWidgetItem *history = ui->treeWidget->branch(TreeWidget::History);
    for (const QString &table : tableNames(QStringLiteral("history_*"), QString())) {
        auto *item = new QTreeWidgetItem(history);
        item->setText(0, historyLabel(table));
        item->setFlags(Qt::ItemIsEnabled);
        // removeHistoryItemsExceptToday compares this name, as the text shows a date instead.
        item->setData(0, Qt::UserRole, table);
    }
    historyLoaded = true;
}

// ---- Imports and the file system ----------------------------------------------------

namespace {

QTreeWidgetItem *newImportItem(const QString &text, const QString &table)
{
    auto *item = new QTreeWidgetItem(TreeWidget::ImportItem);
    item->setText(0, text);
    // Every entry below an import carries its table, not just the import's own.
    item->setData(0, TreeWidget::ImportTableRole, table);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    return item;
}

struct ImportRow
{
    int directoryId;
    QString path;
};

// An import's directories below its root, stepped to the end before any entry
// is made: stepping the statement and making entries row by row alternates
// between two large bodies of code, and the processor's instruction cache
// then misses on every row.
QList<ImportRow> importRowsBelow(const QString &table, const QString &rootPath)
{
    QList<ImportRow> rows;
    QSqlQuery query(databaseConnection);
    // The rows are read once from front to back, so Qt need not keep those already passed.
    query.setForwardOnly(true);
    // A table name cannot be bound as a parameter and is quoted into the text instead. The root,
    // whose pdirid is -1, is left out because loadImports reads it itself; the descending order is
    // what attachInReverse relies on.
    if (!query.exec(QStringLiteral("SELECT dirid,name FROM %1 WHERE pdirid!=-1 ORDER BY name DESC")
                        .arg(quotedTableName(table))))
        return rows;
    // The slash keeps out neighbours that share the beginning: the root "/m/a" takes "/m/a/x" but
    // not "/m/ab/x".
    const QString rootPrefix = rootPath + QLatin1Char('/');
    while (query.next()) {
        QString path = query.value(1).toString();
        if (path.startsWith(rootPrefix))
            rows.append(ImportRow{query.value(0).toInt(), std::move(path)});
    }
    return rows;
}

// Imports that are marked for dropping but still have their table. The tree and the clean-up treat
// them as gone.
QStringList tablesQueuedForDropping()
{
    QStringList names;
    QSqlQuery query(databaseConnection);
    if (query.exec(QStringLiteral("SELECT deltablename FROM deldelay"))) {
        while (query.next())
            names << query.value(0).toString();
    }
    return names;
}

} // namespace

void MusicTree::loadImports()
{
    const BulkLoad bulk(this);
    const QStringList dropped = tablesQueuedForDropping();
    // The imports stay outside the tree until their directories hang below them.
    QList<QTreeWidgetItem *> imports;
    QList<QPair<QTreeWidgetItem *, QTreeWidgetItem *>> made;
    // Every directory's entry by its path, with the import that made it and
    // whether a row of an import has listed it (given it its number) yet.
    struct Directory
    {
        QTreeWidgetItem *entry = nullptr;
        qsizetype import = 0;
        bool listed = false;
    };
    // One map for all imports, so that a directory found in two of them gets one entry, made by
    // whichever import comes first.
    QHash<QString, Directory> directories;
    QSet<QTreeWidgetItem *> sharedParents;
    for (const QString &table : tableNames(QStringLiteral("import_*"), QStringLiteral(" ORDER BY name DESC"))) {
        if (dropped.contains(table))
            continue;
        QSqlQuery root(databaseConnection);
        root.setForwardOnly(true);
        // An import without a root row has nothing to hang its directories on and is passed over.
        if (!root.exec(QStringLiteral("SELECT dirid,pdirid,name FROM %1 WHERE pdirid=-1").arg(quotedTableName(table)))
            || !root.next())
            continue;
        const QString rootPath = root.value(2).toString();
        // The last part of the path is the text: "/music/tango" shows as "tango". A path that is
        // empty or ends in a slash gives no text, and that import is left out.
        const QString rootText = rootPath.section(QLatin1Char('/'), -1);
        if (rootText.isEmpty())
            continue;
        QTreeWidgetItem *importItem = newImportItem(rootText, table);
        importItem->setData(0, Qt::UserRole, rootPath);
        importItem->setData(0, TreeWidget::DirectoryIdRole, importBaseNumber(table));
        // The index serves as the import's identity in Directory, to tell who made an entry.
        const qsizetype import = imports.size();
        imports << importItem;

        // A directory's entry hangs below its parent's, made on the way when
        // the parent's own row comes later; an entry made by an earlier
        // import is shared.
        std::function<Directory(const QString &, std::optional<int>)> newDirectory;
        // Finds the entry for a path or makes it without a number. The import's own root ends the
        // recursion: importRowsBelow lets through only paths below it, so cutting off the last
        // part again and again arrives there.
        const auto parentOf = [&](const QString &path) {
            if (path == rootPath)
                return Directory{importItem, import, true};
            const auto known = directories.constFind(path);
            return known != directories.cend() ? *known : newDirectory(path, std::nullopt);
        };
        // Makes the entry, then asks for its parent, which may call this function again. For the
        // root "/m" and a first row "/m/a/b", "/m/a" is made on the way, unlisted; when its own
        // row follows, the loop below gives it its number.
        newDirectory = [&](const QString &path, std::optional<int> directoryId) {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            const Directory directory{newImportItem(path.mid(slash + 1), table), import, directoryId.has_value()};
            directory.entry->setData(0, Qt::UserRole, path);
            if (directoryId)
                directory.entry->setData(0, TreeWidget::DirectoryIdRole, *directoryId);
            directories.insert(path, directory);
            const Directory parent = parentOf(path.left(slash));
            // An earlier import made the parent, so its children come from several passes, each in
            // order but not together. If one import lists "/m/a/b" and "/m/a/d" and the next adds
            // "/m/a/c", the parent has to be sorted.
            if (parent.import != import)
                sharedParents.insert(parent.entry);
            // The pair is added after the parent has been found, so a parent made on the way
            // stands before its child in the list.
            made.append(qMakePair(parent.entry, directory.entry));
            return directory;
        };
        for (const ImportRow &row : importRowsBelow(table, rootPath)) {
            // A directory an import listed earlier keeps its entry as it is.
            const auto known = directories.find(row.path);
            if (known == directories.end()) {
                newDirectory(row.path, row.directoryId);
            } else if (!known->listed) {
                known->listed = true;
                known->entry->setData(0, TreeWidget::DirectoryIdRole, row.directoryId);
            }
        }
    }
    attachInReverse(made, sharedParents);
    // Added with their directories already below them, so the view takes in the finished imports
    // at once rather than entry by entry.
    ui->treeWidget->branch(TreeWidget::Imports)->addChildren(imports);
    importsLoaded = true;
}

void MusicTree::reloadImports()
{
    // loadImports only adds, so the old entries must go first.
    ui->treeWidget->resetImportsBranch();
    loadImports();
}

void MusicTree::loadFileSystem()
{
    const BulkLoad bulk(this);
    QTreeWidgetItem *fileSystem = ui->treeWidget->branch(TreeWidget::Filesystem);
    QList<QPair<QTreeWidgetItem *, QTreeWidgetItem *>> made;
    QHash<QString, QTreeWidgetItem *> folders;
    QSqlQuery query(databaseConnection);
    query.setForwardOnly(true);
    // The grouping gives each folder once, however many tracks it holds; the descending order is
    // turned round by attachInReverse.
    if (query.exec(QStringLiteral("SELECT path FROM tracks GROUP BY path ORDER BY path COLLATE NOCASE DESC"))) {
        // Gives the entry for a folder, making it and the folders above it when needed. For
        // "/music/tango" it makes "tango", then "/music", then "", which has no slash and so hangs
        // directly below the branch. Folders already in the map end the recursion early, so shared
        // upper folders are made once.
        const std::function<QTreeWidgetItem *(const QString &)> entryFor = [&](const QString &path) {
            if (QTreeWidgetItem *known = folders.value(path))
                return known;
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            auto *entry = new QTreeWidgetItem(TreeWidget::FolderItem);
            // The root's part is empty: it shows as "/".
            entry->setText(0, path.isEmpty() ? QStringLiteral("/") : path.mid(slash + 1));
            entry->setData(0, Qt::UserRole, path);
            entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
            folders.insert(path, entry);
            // The parent is found before the pair is added, so the folders above stand earlier in
            // the list.
            made.append(qMakePair(slash < 0 ? fileSystem : entryFor(path.left(slash)), entry));
            return entry;
        };
        while (query.next())
            entryFor(query.value(0).toString());
    }
    attachInReverse(made);
    fileSystemLoaded = true;
}

void MusicTree::reloadFileSystem()
{
    qDeleteAll(ui->treeWidget->branch(TreeWidget::Filesystem)->takeChildren());
    loadFileSystem();
}

// The tracks of each import directory by its number, of one import or, with
// `importTable` empty, of all: one grouped pass over the tracks, since
// `diridx` has no index and a count per directory (or per import) would read
// the whole library each time. Nothing when the library failed.
std::optional<QHash<int, int>> MusicTree::directoryTrackCounts(const QString &importTable)
{
    // Directories without tracks have no row in the result; looking them up with value() gives 0.
    QString statement = QStringLiteral("SELECT diridx, COUNT(*) FROM tracks ");
    if (!importTable.isEmpty())
        statement += QStringLiteral("WHERE diridx IN (SELECT dirid FROM %1) ").arg(quotedTableName(importTable));
    QSqlQuery query(databaseConnection);
    query.setForwardOnly(true);
    // Failure must differ from an empty result: with an empty map every directory would look empty
    // and be deleted.
    if (!query.exec(statement + QStringLiteral("GROUP BY diridx")))
        return std::nullopt;
    QHash<int, int> counts;
    while (query.next())
        counts.insert(query.value(0).toInt(), query.value(1).toInt());
    return counts;
}

bool MusicTree::removeEmptyImportDirs(const QString &importTable)
{
    const std::optional<QHash<int, int>> counts = directoryTrackCounts(importTable);
    // Without counts nothing is deleted, and the answer is false, so the caller does not take the
    // import for empty.
    return counts && removeEmptyImportDirs(importTable, *counts);
}

// Deletes the rows of directories without tracks and tells whether the whole import has none. With
// a root of 0 tracks, a directory of 5 and another of 0, the last is deleted and the result is
// false.
bool MusicTree::removeEmptyImportDirs(const QString &importTable, const QHash<int, int> &trackCounts)
{
    const QString table = quotedTableName(importTable);
    int total = 0;
    QList<int> emptyDirectories;
    {
        QSqlQuery rows(databaseConnection);
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("SELECT dirid,pdirid FROM %1").arg(table)))
            return false;
        while (rows.next()) {
            const int count = trackCounts.value(rows.value(0).toInt());
            total += count;
            // The root row stays even without tracks, because loadImports skips an import that has
            // none. A directory goes when it has no tracks of its own, even if one below it has
            // some; loadImports then makes its entry again on the way to the lower one.
            if (count == 0 && rows.value(1).toInt() != -1)
                emptyDirectories << rows.value(0).toInt();
        }
    }
    // With nothing to delete no transaction is opened.
    if (emptyDirectories.isEmpty())
        return total == 0;
    databaseConnection.transaction();
    QSqlQuery remove(databaseConnection);
    remove.prepare(QStringLiteral("DELETE FROM %1 WHERE dirid=?").arg(table));
    for (int directory : std::as_const(emptyDirectories)) {
        remove.addBindValue(directory);
        remove.exec();
    }
    databaseConnection.commit();
    return total == 0;
}

// ---- Folders ---------------------------------------------------------------------------

QTreeWidgetItem *MusicTree::findChildItem(QTreeWidgetItem *parent, const QString &path)
{
    // Compares the stored path, not the text. The child found is opened as well, so a walk down
    // the tree opens the whole way.
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (child->data(0, Qt::UserRole).toString() == path) {
            child->setExpanded(true);
            return child;
        }
    }
    return nullptr;
}

void MusicTree::showFolder(const QString &path, int showId)
{
    // Loads the branch if it was not shown before; without its entries the walk below would end at
    // once.
    setFileSystemShown(true);
    TreeWidget *tree = ui->treeWidget;
    QTreeWidgetItem *item = tree->branch(TreeWidget::Filesystem);
    qsizetype start = 0;
    // Goes down one part at a time, looking for ever longer paths: for "/music/tango" these are
    // "", "/music" and "/music/tango". The start then lies behind the end of the path and the loop
    // stops; it also stops at the first part that has no entry.
    while (start <= path.size() && item) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        item = findChildItem(item, path.left(end));
        start = end + 1;
    }
    if (!item)
        return;
    tree->branch(TreeWidget::Filesystem)->setExpanded(true);
    tree->setCurrentItem(item);
    // scrollToItem may also scroll sideways to a deep entry; the horizontal position is put back
    // afterwards.
    const int horizontal = tree->horizontalScrollBar()->value();
    tree->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    tree->horizontalScrollBar()->setValue(horizontal);
    emit changeQuery(path.section(QLatin1Char('/'), -1), folderQuery(path), QueryType::Folder, showId);
}

void MusicTree::showTrackInTree(int trackId)
{
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT path FROM tracks WHERE id=?"));
    query.addBindValue(trackId);
    // A failed query returns silently; the message below is for a track that has no row.
    if (!query.exec())
        return;
    if (!query.next()) {
        QMessageBox::information(this, tr("Show track in Tree"), tr("Track not found in database , deleted?"),
                                 QMessageBox::Ok);
        return;
    }
    showFolder(query.value(0).toString(), trackId);
}

// ---- Collections and maintenance for the options ------------------------------------

bool MusicTree::createCollectionTable(const QString &table)
{
    // Fails when the table exists already. The id is an integer primary key, so SQLite numbers the
    // rows itself as they are inserted.
    QSqlQuery create(databaseConnection);
    return create.exec(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), "
                                      "diridx integer, title varchar(255))").arg(quotedTableName(table)));
}

QSqlError MusicTree::appendCollectionRows(const QString &table, const QList<CollectionRow> &rows)
{
    // Stops at the first error and returns it; rows inserted before it stay until the caller rolls
    // back, as no transaction is opened here. An invalid QSqlError means success.
    QSqlQuery insert(databaseConnection);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (filepath, diridx, title) VALUES (?, ?, ?)")
                            .arg(quotedTableName(table))))
        return insert.lastError();
    for (const CollectionRow &row : rows) {
        insert.addBindValue(row.filePath);
        insert.addBindValue(row.directoryId);
        insert.addBindValue(row.title);
        if (!insert.exec())
            return insert.lastError();
    }
    return QSqlError();
}

// All or nothing: a drop of which half was stored would look like the DJ's
// choice. A full disk or a lock held too long is told.
bool MusicTree::storeCollectionRows(const QString &table, const QList<CollectionRow> &rows)
{
    // SQLite does not nest transactions: inside one that is already open this gives false.
    // Committing or rolling back is then left to whoever opened it.
    const bool ownTransaction = databaseConnection.transaction();
    QSqlError error = appendCollectionRows(table, rows);
    // A commit can fail after all inserts went well; its error is treated like one of theirs.
    if (!error.isValid() && ownTransaction && !databaseConnection.commit())
        error = databaseConnection.lastError();
    if (!error.isValid())
        return true;
    if (ownTransaction)
        databaseConnection.rollback();
    const QString text = tr("The tracks could not be added to \"%1\": the library refused them, and the collection "
                            "stays as it was.\n%2")
                             .arg(QString(table).remove(collectionPrefix), error.text());
    (new FlashMessageBox(text, window()))->show();
    return false;
}

void MusicTree::insertFixedCollectionItem(const QString &text, const QString &table, Qt::ItemFlags flags)
{
    // Making the entry is no rename.
    const QSignalBlocker blocker(ui->treeWidget);
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(1, Qt::UserRole, table);
    item->setFlags(flags);
    // Behind the branch's first entry, like the quick collection in loadCollections.
    ui->treeWidget->branch(TreeWidget::Collections)->insertChild(1, item);
}

void MusicTree::setDefectMp3Collection(const QList<CollectionRow> &rows)
{
    const bool exists = databaseConnection.tables().contains(defectMp3Table);
    if (!exists) {
        // Without the table there is nothing to fill, and no entry is made for it.
        if (!createCollectionTable(defectMp3Table))
            return;
        // Not open to drops, unlike the other collections: its rows come from the caller of this
        // function.
        insertFixedCollectionItem(tr("Defect MP3"), defectMp3Table, Qt::ItemIsEnabled | Qt::ItemIsEditable);
    }
    // The old result and the new go in one step: a view never pages a
    // half-filled list.
    databaseConnection.transaction();
    if (exists)
        QSqlQuery(databaseConnection).exec(QStringLiteral("DELETE FROM ") + quotedTableName(defectMp3Table));
    appendCollectionRows(defectMp3Table, rows);
    databaseConnection.commit();
    // After the commit, so that the views read the new rows.
    refreshCollectionViews(defectMp3Table);
}

// With a bar the page that shows it waits: it repaints, and the player's
// tick goes on between the imports.
int MusicTree::removeEmptyImports(QProgressBar *bar)
{
    setUpdatesEnabled(false);
    const QStringList imports = tableNames(QStringLiteral("import_*"), QStringLiteral(" ORDER BY name DESC"));
    if (bar) {
        bar->setMaximum(int(imports.size()));
        bar->setValue(0);
    }
    // Read once, before the loop starts queueing tables itself.
    const QStringList queued = tablesQueuedForDropping();
    // One count over the whole library serves all the imports; each picks out its own directories
    // by their numbers.
    const std::optional<QHash<int, int>> counts = directoryTrackCounts(QString());
    int removed = 0;
    for (const QString &table : imports) {
        if (queued.contains(table) || !counts)
            continue;
        // The first call also clears empty directories out of imports that stay. Only one without
        // any tracks is queued for dropping, and it is counted once the queueing has succeeded.
        if (removeEmptyImportDirs(table, *counts) && dbAccess->queueTableDrop(table))
            ++removed;
        if (bar) {
            bar->setValue(bar->value() + 1);
            // Mouse and keyboard are held back, so no click can start another action on tables
            // that are being changed.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // Imports just queued are left out by loadImports, so they vanish from the tree although their
    // tables may still exist.
    reloadImports();
    setUpdatesEnabled(true);
    return removed;
}

void MusicTree::removeHistoryItemsExceptToday(const QDate &today)
{
    const QStringList kept = dbAccess->historyTablesInUse(today);
    QTreeWidgetItem *history = ui->treeWidget->branch(TreeWidget::History);
    // Gathered first and deleted after the loop: a deleted entry leaves its parent, which would
    // shift the indexes while they are being counted.
    QList<QTreeWidgetItem *> gone;
    for (int i = 0; i < history->childCount(); ++i) {
        if (!kept.contains(history->child(i)->data(0, Qt::UserRole).toString()))
            gone << history->child(i);
    }
    qDeleteAll(gone);
}
