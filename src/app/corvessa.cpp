#include "corvessa.h"

#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "frame/myapplication.h"
#include "frame/playingfiles.h"
#include "frame/qnsettings.h"
#include "frame/querytype.h"
#include "frame/settingskeys.h"
#include "frame/splashmessage.h"
#include "frame/stylesheet.h"
#include "browser/cortinadlg.h"
#include "browser/musictree.h"
#include "library/dbaccess.h"
#include "library/tags/trackpropertydlg.h"
#include "library/tags/updatetagthread.h"
#include "player/historytable.h"
#include "player/microplayer.h"
#include "player/ntablewidget.h"
#include "player/playtabline.h"
#include "player/viswidget.h"
#include "player/player.h"
#include "player/vlcadapter.h"
#include "views/collectiontable.h"
#include "views/collectionview.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"
#include "views/quickquerytablewidget.h"
#include "views/quickqueryview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSplashScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int layoutVersion = 0;
// The window manager may send a few sizes in a row.
constexpr int settledSizeMs = 500;

const char *const archiveColumns =
    "dummy,id,title,artist,comment,genre,rating,songlen,playcount,album,year,composer,"
    "filepath,lastplayed,bitrate,replaygain,flags,performer";

// Repaints the window once at the end instead of once per panel.
class UpdatesOff
{
public:
    explicit UpdatesOff(QWidget *window) : window(window) { window->setUpdatesEnabled(false); }
    ~UpdatesOff() { window->setUpdatesEnabled(true); }
    UpdatesOff(const UpdatesOff &) = delete;
    UpdatesOff &operator=(const UpdatesOff &) = delete;

private:
    QWidget *const window;
};

QVariant setting(const QString &key, const QVariant &defaultValue = QVariant())
{
    return appSettings->value(key, defaultValue);
}

// The stored device is a translated text: a file written under another
// language must still read "Unused" as no device.
bool isPreListenDeviceChosen(const QString &storedDevice)
{
    return storedDevice != QLatin1String("Unused")
        && storedDevice != QCoreApplication::translate("AudioOptTab", "Unused");
}

Qt::WindowStates sizeStates(Qt::WindowStates states)
{
    return states & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
}

bool isFullScreenVariantChange(Qt::WindowStates from, Qt::WindowStates to)
{
    const Qt::WindowStates fullScreen = Qt::WindowFullScreen;
    const Qt::WindowStates fullMaximized = Qt::WindowFullScreen | Qt::WindowMaximized;
    return (from == fullScreen && to == fullMaximized) || (from == fullMaximized && to == fullScreen);
}

} // namespace

Corvessa::Corvessa(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    trackPropertyDlg = new TrackPropertyDlg(this);
    TrackPropertyDlg::setProgramPopup(trackPropertyDlg);
    darkBkgndColorText = QStringLiteral("rgb(0,0,0)");
    stateLayoutTimer = new QTimer(this);
    stateLayoutTimer->setSingleShot(true);
    stateLayoutTimer->setInterval(settledSizeMs);
    connect(stateLayoutTimer, &QTimer::timeout, this, &Corvessa::restoreStateLayout);
    vlcAdapter = std::make_unique<VlcAdapter>(int(winId()));
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                         QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    // A quit that never passed the close question still writes the tags.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Corvessa::finishTagWrites);
}

Corvessa::~Corvessa() = default;

bool Corvessa::init(const QString &libraryArgument)
{
    dbAccess->setDialogParent(this);
    if (!dbAccess->open(libraryArgument))
        return false;
    showSplashMessage(tr("Load Genres"));
    dbAccess->loadGenres();

    preListenPlayer = new microplayer(this);
    preListenPlayer->hide();

    const bool maximized = setting(QStringLiteral("main/maxi"), false).toBool();
    ownGenresOnly = setting(SettingsKeys::ownGenres, false).toBool();
    showSplashMessage(tr("Load Settings"));
    // The window is shown once its panels and their layout are in place. A
    // restored normal size on a window the window manager has already
    // maximised shrinks the panels to it while the window stays maximised,
    // and a layout restored into a window still on its way to the maximised
    // size is squeezed into the smaller one: the panels at the bottom grow
    // at every start.
    if (!restoreGeometry(setting(QStringLiteral("main/geometry")).toByteArray()))
        resize(1280, 800);
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    preListenEnabled = isPreListenDeviceChosen(setting(SettingsKeys::preListenDevice).toString());

    setUpdatesEnabled(false);
    createViews();
    connectPreListenPlayer();
    loadSettings();
    player->show();
    preListenPlayer->loadSettings();
    setUpdatesEnabled(true);

    relocateSettingsFile();
    show();
    return true;
}

// The settings belong where the command line or the data directory put them.
void Corvessa::relocateSettingsFile()
{
    const QString current = QFileInfo(appSettings->fileName()).absoluteFilePath();
    const QString wanted = QFileInfo(settingsFilePath).absoluteFilePath();
    if (current == wanted)
        return;
    appSettings->sync();
    if (QFile::copy(current, wanted))
        QFile::setPermissions(wanted, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    appSettings = std::make_unique<QNSettings>(wanted, QSettings::IniFormat);
}

void Corvessa::addPanel(QDockWidget *panel, Qt::DockWidgetAreas allowed, Qt::DockWidgetArea area)
{
    panel->setAllowedAreas(allowed);
    addDockWidget(area, panel);
}

void Corvessa::createViews()
{
    constexpr Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;

    setDockOptions(AnimatedDocks | AllowNestedDocks);

    showSplashMessage(tr("Create Player"));
    player = new Player(this);
    player->init();
    addPanel(player, sides, Qt::RightDockWidgetArea);
    player->setVideoLink(vlcAdapter.get());
    // The video side reports the end of a video through the now-playing server.
    if (auto *application = qobject_cast<myApplication *>(QCoreApplication::instance()))
        connect(application->nowPlayingServer(), &NowPlayingServer::appCommand, player, &Player::onVideoFinished);
    QueryTableWidget::setQueueCheck([queue = QPointer<Player>(player)](int trackId) {
        return queue && queue->isTrackQueued(trackId);
    });
    KeyControl::setPlayer(
        [keys = QPointer<Player>(player)](bool on) {
            if (keys)
                keys->enableKeyControl(on);
        },
        [keys = QPointer<Player>(player)] { return keys && keys->keysEnabled; });

    showSplashMessage(tr("..Archive"));
    archiveView = new NQueryView(this, &databaseConnection, QStringLiteral("Archive_Viewer"));
    archiveView->setAllowedAreas(Qt::AllDockWidgetAreas);
    archiveView->restoreDockGeometry();
    archiveView->setQuery(tr("Archive"), QStringLiteral("SELECT %1 FROM tracks").arg(QLatin1String(archiveColumns)),
                          QueryType::Archive, -1);
    addDockWidget(Qt::BottomDockWidgetArea, archiveView);

    genreView = createListView<NQueryView>(tr("..Genre"), QStringLiteral("Genres"));
    queryView1 = createListView<NQueryView>(tr("..Queries"), QStringLiteral("Query1"));
    collectionView1 = createListView<CollectionView>(tr("..Collections"), QStringLiteral("Collection1"));
    queryView2 = createListView<NQueryView>(tr(".. 2nd.Queries"), QStringLiteral("Query2"));
    historyView = createListView<CollectionView>(tr(".. Histories"), QStringLiteral("HistoryViewer"));
    collectionView2 = createListView<CollectionView>(tr(".. 2nd.Collections"), QStringLiteral("Collection2"));
    importsView = createListView<NQueryView>(tr(".. Imports"), QStringLiteral("Imports_Viewer"));

    showSplashMessage(tr(".. Navigator"));
    musicTree = new MusicTree(this);
    addPanel(musicTree, sides, Qt::LeftDockWidgetArea);
    player->twQueued->playlistSource = musicTree;
    connectNavigator();

    showSplashMessage(tr(".. Quick Search"));
    quickQueryView = new QuickQueryView(this, &databaseConnection, QStringLiteral("QuickQuery"));
    addPanel(quickQueryView, sides, Qt::LeftDockWidgetArea);
    connect(this, &Corvessa::signal_styleSheetLoaded, quickQueryView,
            [this] { quickQueryView->styleSheetLoaded(defaultTextColor, decorationColor); });

    restoreExtraCollectionViews();
    connectNavigatorToViews();
    musicTree->initTree();

    showSplashMessage(tr(".. Cortinas"));
    cortinaPanel = new CortinaDlg(this);
    addPanel(cortinaPanel, sides, Qt::LeftDockWidgetArea);
    cortinaPanel->init();
    connect(cortinaPanel, &CortinaDlg::signal_queueTrack, player, &Player::queueTrack);
    player->setCortinaSource(cortinaPanel);
    connect(musicTree, &MusicTree::signal_lockChanged, cortinaPanel, &CortinaDlg::editModeChanged);
    connect(this, &Corvessa::signal_styleSheetLoaded, cortinaPanel,
            [this] { cortinaPanel->styleSheetLoaded(decorationColor); });

    for (NQueryView *view : {archiveView, genreView, queryView1, queryView2, importsView,
                             static_cast<NQueryView *>(quickQueryView)})
        connectTableBroadcasts(view->table());
    for (CollectionView *view : {collectionView1, historyView, collectionView2})
        connectTableBroadcasts(view->table());
    connect(player, &Player::signal_dbHistoryChanged, this, &Corvessa::dbHistoryChanged);
    connect(this, &Corvessa::signal_styleSheetLoaded, player->visWidget, &VisWidget::styleSheetLoaded);
    connect(this, &Corvessa::signal_styleSheetLoaded, player,
            [this] { player->styleSheetLoaded(defaultTextColor, borderColor, lightBkgndColor); });
    connect(player, &Player::signal_gainStored, this, &Corvessa::updatAllViews);
    for (NTableWidget *table : {static_cast<NTableWidget *>(player->twDone), player->twQueued})
        connect(table, &NTableWidget::signal_queueChanged, this, &Corvessa::updatAllViewsB);
    connect(player->twPlay, &NTableWidget::signal_queueChanged, this, &Corvessa::updatAllViews);
    player->connectTrashTarget(queryView1);
    player->connectTrashTarget(archiveView);
    connectPlayerMenus();

    quickQueryView->restoreSettings();
    quickQueryView->raise();
}

// The pre-listen player queues to the player, passes the keys it does not
// use to the navigator and leaves the keyboard alone while a list is busy.
void Corvessa::connectPreListenPlayer()
{
    preListenPlayer->connectToPlayer(player);
    preListenPlayer->setUnhandledKeyReceiver([this](QKeyEvent *event) { return musicTree->keyPressed(event); });
    preListenPlayer->setBusyCheck([this] { return isAnyViewBusy(); });
    preListenPlayer->serveList(cortinaPanel);
    connect(this, &Corvessa::signal_styleSheetLoaded, preListenPlayer,
            [this] { preListenPlayer->setStyleColors(defaultTextColor, lightBkgndColor); });
}

// A track list along the bottom, with the settings it kept from the last run.
template <typename View>
View *Corvessa::createListView(const QString &splashText, const QString &objectName)
{
    showSplashMessage(splashText);
    auto *view = new View(this, &databaseConnection, objectName);
    addPanel(view, Qt::AllDockWidgetAreas, Qt::BottomDockWidgetArea);
    view->restoreSettings();
    return view;
}

// What the navigator switches or asks for outside its own dock.
void Corvessa::connectNavigator()
{
    connect(musicTree, &MusicTree::signal_editEnabledChanged, this, &Corvessa::setEditEnabledForAll);
    connect(musicTree, &MusicTree::signal_queueTrack, player, &Player::queueTrack);
    connect(musicTree, &MusicTree::signal_itemActivated, preListenPlayer, &microplayer::releaseKeyboardFocus);
    connect(musicTree, &MusicTree::signal_typingDialogOpens, preListenPlayer, &microplayer::releaseKeyboardFocus);
    connect(musicTree, &MusicTree::signal_updateAllViews, this, &Corvessa::updatAllViews);
    connect(musicTree, &MusicTree::signal_tracksDeleted, this, &Corvessa::refreshLockedViews);
    connect(musicTree, &MusicTree::signal_musicAdded, this, [this] {
        archiveView->refresh();
        queryView1->refresh();
    });
    connect(this, &Corvessa::signal_styleSheetLoaded, musicTree,
            [this] { musicTree->styleSheetLoaded(darkBkgndColor, lightBkgndColor, defaultTextColor); });
    connect(this, &Corvessa::signal_styleSheetLoaded, musicTree,
            [this] { musicTree->decorationColor = decorationColor; });
    musicTree->collection1ListType = [this] { return collectionView1->listType(); };
    connect(musicTree, &MusicTree::signal_showExtraCollection, this, &Corvessa::addExtraCollectionView);
    connect(musicTree, &MusicTree::signal_showHistoryView, this, &Corvessa::showHistoryView);
    connect(musicTree, &MusicTree::signal_showImportsView, this, &Corvessa::showImportsView);
    connect(musicTree, &MusicTree::signal_pathsRemapped, this, [this] { cortinaPanel->reloadButtons(); });
}

void Corvessa::connectNavigatorToViews()
{
    using FourArguments = void (NQueryView::*)(const QString &, const QString &, int, int);
    using ThreeArguments = void (NQueryView::*)(const QString &, const QString &, int);
    const auto setQuery4 = static_cast<FourArguments>(&NQueryView::setQuery);
    const auto setQuery3 = static_cast<ThreeArguments>(&NQueryView::setQuery);

    connect(musicTree, &MusicTree::changeGenreQuery, genreView, setQuery4);
    connect(musicTree, &MusicTree::changeQuery, queryView1, setQuery4);
    connect(musicTree, &MusicTree::changeUserQuery, queryView2, setQuery3);
    connect(musicTree, &MusicTree::changeImportQuery, importsView, setQuery4);
    connect(musicTree, &MusicTree::openCollectionList, collectionView2, &CollectionView::setCollectionList);
    connect(musicTree, &MusicTree::openHistoryCollectionList, historyView, &CollectionView::setCollectionList);
    connect(musicTree, &MusicTree::openUserCollectionList, collectionView1, &CollectionView::setCollectionList);
}

// A change one table makes in the library, or a header layout chosen for all
// lists, goes to every view.
void Corvessa::connectTableBroadcasts(QueryTableWidget *table)
{
    connect(table, &QueryTableWidget::signal_dataInDBchanged, this, &Corvessa::updatAllViews);
    connect(table, &QueryTableWidget::signal_tracksDeleted, this, &Corvessa::refreshLockedViews);
    connect(table, &QueryTableWidget::signal_setHeaderLayout, this, &Corvessa::updateAllHeaderLayouts);
    connect(table, &QueryTableWidget::signal_queueTrack, player, &Player::queueTrack);
    connect(table, &QueryTableWidget::signal_toggleQuickSearch, this, &Corvessa::toggleQuickSearch);
    connect(table, &QueryTableWidget::signal_trackEdited, player->twQueued, &NTableWidget::updateTrackRows);
    connect(table, &QueryTableWidget::signal_genreCountMoved, musicTree, &MusicTree::updateGenreCount);
    connect(table, &QueryTableWidget::signal_showTrackInTree, musicTree, &MusicTree::showTrackInTree);
    connect(table, &QueryTableWidget::signal_openSearch, musicTree, &MusicTree::openSearch);
    connect(table, &QueryTableWidget::signal_addToQuickCollection, this, &Corvessa::addToQuickCollection);
    connect(table, &QueryTableWidget::signal_mp3FilesRepaired, musicTree, &MusicTree::removeFromDefectMp3);
    connect(table, &QueryTableWidget::signal_playlistSaved, this, &Corvessa::registerSavedPlaylist);
}

void Corvessa::connectPlayerMenus()
{
    connect(player, &Player::signal_showTrackInTree, musicTree, &MusicTree::showTrackInTree);
    connect(player, &Player::signal_addToQuickCollection, this, &Corvessa::addToQuickCollection);
    for (NTableWidget *table : {static_cast<NTableWidget *>(player->twDone), player->twQueued})
        connect(table, &NTableWidget::signal_playlistSaved, this, &Corvessa::registerSavedPlaylist);
}

void Corvessa::addToQuickCollection(const QList<QSqlRecord> &records)
{
    musicTree->addToQuickCollection(MusicTree::collectionRowsOf(records));
}

void Corvessa::registerSavedPlaylist(const QString &name, const QString &file, const QString &folder)
{
    musicTree->addPlayList(name, file, folder, QString());
}

void Corvessa::toggleQuickSearch()
{
    quickQueryView->setVisible(!quickQueryView->isVisible());
    if (!quickQueryView->isVisible())
        return;
    quickQueryView->raise();
    if (preListenPlayer && preListenPlayer->isVisible())
        preListenPlayer->raise();
}

// ---- Extra collection views ------------------------------------------------

CollectionView *Corvessa::createExtraCollectionView(int number)
{
    auto *view = new CollectionView(this, &databaseConnection, QStringLiteral("xcoll%1").arg(number));
    view->setDeleteOnClose(true);
    view->setAllowedAreas(Qt::AllDockWidgetAreas);
    connect(view, &CollectionView::closeMe, this, &Corvessa::closeAndDeleteView);
    connectTableBroadcasts(view->table());
    return view;
}

void Corvessa::restoreExtraCollectionViews()
{
    appSettings->beginGroup(extraViewsGroup);
    const int count = appSettings->value(QStringLiteral("count"), 0).toInt();
    for (int number = 1; number <= count; ++number) {
        CollectionView *view = createExtraCollectionView(number);
        view->restoreSettings();
        extraCollectionViews.append(view);
    }
    appSettings->endGroup();
}

CollectionView *Corvessa::addExtraCollectionView(const QString &name, int type, int id)
{
    CollectionView *view = createExtraCollectionView(extraCollectionViews.size() + 1);
    view->setShowGrid(showGridLines);
    view->setCollectionList(name, type, id);
    extraCollectionViews.append(view);
    addDockWidget(Qt::BottomDockWidgetArea, view);
    tabifyDockWidget(collectionView1, view);
    view->setTitle(name);
    return view;
}

// The view may be closing itself from its own title bar: it is deleted only
// once that has returned.
bool Corvessa::removeExtraCollectionView(CollectionView *view)
{
    if (!view || !extraCollectionViews.removeOne(view))
        return false;
    appSettings->remove(extraViewsGroup + QLatin1Char('/') + view->objectName());
    removeDockWidget(view);
    view->deleteLater();
    return true;
}

void Corvessa::closeAndDeleteView(QWidget *view)
{
    removeExtraCollectionView(qobject_cast<CollectionView *>(view));
}

// The saved window layout finds docks by their object names, so the names are
// made contiguous before the layout is written, not after.
void Corvessa::numberExtraCollectionViews()
{
    for (int i = 0; i < extraCollectionViews.size(); ++i)
        extraCollectionViews[i]->setObjectName(QStringLiteral("xcoll%1").arg(i + 1));
}

void Corvessa::saveExtraCollectionViews()
{
    numberExtraCollectionViews();
    appSettings->remove(extraViewsGroup);
    appSettings->beginGroup(extraViewsGroup);
    appSettings->setValue(QStringLiteral("count"), extraCollectionViews.size());
    for (CollectionView *view : std::as_const(extraCollectionViews))
        view->saveSettings();
    appSettings->endGroup();
}

// An extra view that the saved layout does not know would float unmanaged
// over the window: it joins the first collection view instead.
void Corvessa::placeUnplacedExtraViews()
{
    for (CollectionView *view : std::as_const(extraCollectionViews)) {
        if (view->isFloating() || dockWidgetArea(view) != Qt::NoDockWidgetArea)
            continue;
        addDockWidget(Qt::BottomDockWidgetArea, view);
        tabifyDockWidget(collectionView1, view);
    }
}

void Corvessa::showImportsView()
{
    importsView->show();
    importsView->raise();
}

void Corvessa::showHistoryView()
{
    historyView->show();
    historyView->raise();
}

// ---- Settings ----------------------------------------------------------------

void Corvessa::loadSettings()
{
    if (setting(SettingsKeys::highPriority, false).toBool()) {
        QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
        guiThreadPriority = QThread::TimeCriticalPriority;
    } else {
        guiThreadPriority = QThread::InheritPriority;
    }

    styleName = setting(SettingsKeys::style, QStringLiteral("OceanNight.qss")).toString();
    if (styleName != StyleSheet::noStyle)
        loadStyleSheet(styleName);

    DockOptions options = AnimatedDocks | AllowNestedDocks;
    if (setting(SettingsKeys::tabbedDocks, false).toBool())
        options |= AllowTabbedDocks;
    setDockOptions(options);

    writeTagsToDbOnly = setting(SettingsKeys::tagsInLibraryOnly, false).toBool();
    enableFixMp3 = setting(SettingsKeys::enableFixMp3, false).toBool();
    silenceThreshold = silenceThresholdForLevel(storedSilenceLevel());
    showGridLines = setting(SettingsKeys::showGrid, true).toBool();

    const QByteArray layout = setting(QStringLiteral("main/windowState")).toByteArray();
    restoreState(layout, layoutVersion);
    // A window started maximised is first laid out at its normal size, the
    // bottom panels growing into the height it gains afterwards: its layout
    // comes back once the window manager has given it the maximised size.
    if (isMaximized()) {
        maximizedState = layout;
        restoreStateLayoutWhenResized(false);
    }
    placeUnplacedExtraViews();
    if (setting(SettingsKeys::fullScreen, false).toBool())
        showFullScreen();

    videoApp = setting(SettingsKeys::videoApp).toString();
    videoAppParam = setting(SettingsKeys::videoAppParameters, QStringLiteral("$FILE")).toString();
    minimizeLumavoForVideo = setting(SettingsKeys::minimizeLumavoForVideo, false).toBool();
    speedControlEnabled = setting(SettingsKeys::speedControl, false).toBool();
    // Read here, not first in the options dialog: a blend must fade from the
    // start of the evening.
    // Any stored type but 0 is the curve, as the blend page shows it.
    blendType = setting(SettingsKeys::blendType, 1).toInt() != 0 ? 1 : 0;
    blendSpeed = std::clamp(setting(SettingsKeys::blendSpeed, 2).toInt(), 1, 4);
    player->enableSpeedCtrl();
}

void Corvessa::saveSettings()
{
    numberExtraCollectionViews();
    appSettings->setValue(QStringLiteral("main/geometry"), geometryToSave());
    appSettings->setValue(QStringLiteral("main/windowState"), saveState(layoutVersion));
    appSettings->setValue(SettingsKeys::style, styleName);
    appSettings->setValue(QStringLiteral("main/maxi"), isMaximized());
}

void Corvessa::loadStyleSheet(QString &path)
{
    const StyleSheet sheet = StyleSheet::load(path);
    if (sheet.isNone()) {
        clearStyleSheet();
        return;
    }
    path = sheet.name();
    showSplashMessage(tr("Load Style"));
    setStyleSheet(QString());
    styleName = sheet.name();
    const StyleSheet::Colors &colors = sheet.colors();
    defaultTextColor = colors.defaultTextColor;
    darkBkgndColor = colors.darkBkgndColor;
    lightBkgndColor = colors.lightBkgndColor;
    borderColor = colors.borderColor;
    decorationColor = colors.decorationColor;
    darkBkgndColorText = colors.darkBkgndColorText;
    if (player) {
        player->updateButtonIcons();
        player->updateRowHeights();
    }
    for (QueryTableWidget *table : allTables())
        table->loadControlImages();
    if (quickQueryView)
        quickQueryView->reloadControlImages();
    setStyleSheet(sheet.text());
    emit signal_styleSheetLoaded();
}

void Corvessa::clearStyleSheet()
{
    styleName = StyleSheet::noStyle;
    setStyleSheet(QString());
}

void Corvessa::prepareForSleep(bool goingToSleep)
{
    if (goingToSleep)
        saveSettings();
}

// ---- Broadcasts ----------------------------------------------------------------

void Corvessa::setTabColorsForAll(QColor *background, QColor *alternate, QColor *text, bool showGrid)
{
    const QList<QObject *> order{archiveView, queryView1, queryView2, collectionView1, collectionView2,
                                 genreView, quickQueryView, historyView, importsView};
    for (QObject *panel : order) {
        if (auto *view = qobject_cast<NQueryView *>(panel))
            view->updateColorSettings(background, alternate, text, showGrid);
        else if (auto *collection = qobject_cast<CollectionView *>(panel))
            collection->updateColorSettings(background, alternate, text, showGrid);
    }
    for (CollectionView *view : std::as_const(extraCollectionViews))
        view->updateColorSettings(background, alternate, text, showGrid);
}

void Corvessa::dbHistoryChanged(int trackId, int seconds)
{
    player->recordPlayInDatabase(trackId, seconds);
    updatAllViews();
}

void Corvessa::updatAllViews()
{
    const UpdatesOff updatesOff(this);
    const auto refreshUnlessLocked = [](NQueryView *view) {
        if (view->isVisible() && view->isInternalUpdateEnabled())
            view->refresh();
    };
    refreshUnlessLocked(archiveView);
    refreshUnlessLocked(queryView1);
    refreshUnlessLocked(queryView2);
    collectionView1->refresh();
    historyView->refresh();
    refreshUnlessLocked(importsView);
    refreshUnlessLocked(quickQueryView);
    collectionView2->refresh();
    genreView->refresh();
    for (CollectionView *view : std::as_const(extraCollectionViews))
        view->refresh();
}

// A locked list keeps its rows through library changes, but not the rows of
// tracks that have left the library.
void Corvessa::refreshLockedViews()
{
    const UpdatesOff updatesOff(this);
    for (NQueryView *view : {archiveView, queryView1, queryView2, importsView, static_cast<NQueryView *>(quickQueryView)}) {
        if (view->isVisible() && !view->isInternalUpdateEnabled())
            view->refresh();
    }
}

void Corvessa::updatAllViewsB()
{
    const UpdatesOff updatesOff(this);
    archiveView->markPlayedRows();
    queryView1->markPlayedRows();
    queryView2->markPlayedRows();
    collectionView1->markPlayedRows();
    historyView->markPlayedRows();
    importsView->markPlayedRows();
    quickQueryView->markPlayedRows();
    collectionView2->markPlayedRows();
    genreView->markPlayedRows();
    for (CollectionView *view : std::as_const(extraCollectionViews))
        view->refresh();
}

void Corvessa::updateAllHeaderLayouts(const QByteArray &state, QObject *sender)
{
    const UpdatesOff updatesOff(this);
    for (QueryTableWidget *table : allTables())
        table->setHeaderLayout(state, sender);
}

QList<QueryTableWidget *> Corvessa::allTables() const
{
    if (!archiveView)
        return {};
    QList<QueryTableWidget *> tables{archiveView->table(), queryView1->table(), queryView2->table(),
                                     collectionView1->table(), collectionView2->table(),
                                     quickQueryView->table(), genreView->table(), importsView->table(),
                                     historyView->table()};
    for (CollectionView *view : extraCollectionViews)
        tables << view->table();
    return tables;
}

void Corvessa::showPreListenColumnForAll(bool on)
{
    archiveView->setIconColumnVisible(on);
    queryView1->setIconColumnVisible(on);
    queryView2->setIconColumnVisible(on);
    collectionView1->setIconColumnVisible(on);
    collectionView2->setIconColumnVisible(on);
    historyView->setIconColumnVisible(on);
    importsView->setIconColumnVisible(on);
    player->showPreListenIcons(on);
    quickQueryView->setIconColumnVisible(on);
    genreView->setIconColumnVisible(on);
}

void Corvessa::setFontForAll(const QFont &font)
{
    setFont(font);
    archiveView->setViewFont(font);
    queryView1->setViewFont(font);
    queryView2->setViewFont(font);
    collectionView1->setViewFont(font);
    collectionView2->setViewFont(font);
    historyView->setViewFont(font);
    importsView->setViewFont(font);
    musicTree->setTreeFont(font);
    player->setTablesFont(font);
    quickQueryView->setViewFont(font);
    genreView->setViewFont(font);
    for (CollectionView *view : std::as_const(extraCollectionViews))
        view->setViewFont(font);
}

void Corvessa::setEditEnabledForAll(bool on)
{
    archiveView->setEditingEnabled(on);
    queryView1->setEditingEnabled(on);
    queryView2->setEditingEnabled(on);
    importsView->setEditingEnabled(on);
    collectionView1->setEditable(on);
    collectionView2->setEditable(on);
    historyView->setEditable(on);
    quickQueryView->setEditingEnabled(on);
    player->setLockingEnabled(on);
    player->updateLockState();
    genreView->setEditingEnabled(on);
    for (CollectionView *view : std::as_const(extraCollectionViews))
        view->setEditable(on);
}

bool Corvessa::isAnyViewBusy() const
{
    const QList<QObject *> order{queryView2, archiveView, queryView1, collectionView1, collectionView2,
                                 quickQueryView, importsView, historyView, genreView};
    for (QObject *panel : order) {
        const QueryTableWidget *table = nullptr;
        if (auto *view = qobject_cast<NQueryView *>(panel))
            table = view->table();
        else if (auto *collection = qobject_cast<CollectionView *>(panel))
            table = collection->table();
        if (table && table->isBusy())
            return true;
    }
    return false;
}

bool Corvessa::isFilePlaying(const QString &path) const
{
    return ::isFilePlaying(path);
}

void Corvessa::openFile(const QString &path)
{
    player->queueFile(path);
}

int Corvessa::fontMultiplierValue() const
{
    return fontMultiplier;
}

void Corvessa::setFontMultiplier(int percent)
{
    fontMultiplier = percent;
}

// ---- Window states -------------------------------------------------------------

void Corvessa::restoreLayout(const QByteArray &state)
{
    const UpdatesOff updatesOff(this);
    restoreState(state, layoutVersion);
}

void Corvessa::restoreMaximized()
{
    restoreLayout(maximizedState);
}

void Corvessa::restoreFullScreen()
{
    restoreLayout(fullScreenState);
}

void Corvessa::restoreNormalScreen()
{
    restoreState(normalState, layoutVersion);
}

// A layout restored into the size the window had before is squeezed into it,
// and the panels along the bottom grow into the height the window gains
// afterwards. On a busy machine the window manager's answer comes seconds
// late: no fixed delay after the state change is long enough.
void Corvessa::restoreStateLayoutWhenResized(bool resizedAlready)
{
    stateLayoutAwaited = true;
    sizeAtStateChange = size();
    if (resizedAlready)
        stateLayoutTimer->start();
}

void Corvessa::restoreStateLayout()
{
    stateLayoutAwaited = false;
    if (isFullScreen())
        restoreFullScreen();
    else if (isMaximized())
        restoreMaximized();
}

// Qt takes the normal geometry from the window's size at the moment the
// window manager reports it maximised. Asked to maximise a window it has
// only just shown, the window manager may report the normal state once more
// and send the maximised size before it reports the maximised state: that
// size became the stored normal one, and at the next start the window came
// back from maximised at the screen's full size. A size that covers the
// screen's work area is therefore no normal size of the window's.
void Corvessa::keepNormalGeometry()
{
    if (sizeStates(windowState()) != Qt::WindowNoState || !isVisible())
        return;
    const QSize frame = frameGeometry().size();
    const QSize workArea = screen()->availableGeometry().size();
    if (frame.width() >= workArea.width() && frame.height() >= workArea.height())
        return;
    keptNormalGeometry = geometry();
}

QByteArray Corvessa::geometryToSave() const
{
    QByteArray geometry = saveGeometry();
    if (!keptNormalGeometry.isValid() || sizeStates(windowState()) == Qt::WindowNoState)
        return geometry;
    // Qt's record: a magic number, two version numbers, the frame geometry,
    // then the normal geometry.
    QDataStream stream(&geometry, QIODevice::ReadWrite);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 majorVersion = 0;
    quint16 minorVersion = 0;
    QRect frame;
    stream >> magic >> majorVersion >> minorVersion >> frame;
    stream << keptNormalGeometry;
    return geometry;
}

void Corvessa::moveEvent(QMoveEvent *event)
{
    keepNormalGeometry();
    QMainWindow::moveEvent(event);
}

void Corvessa::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates before = sizeStates(static_cast<QWindowStateChangeEvent *>(event)->oldState());
        const Qt::WindowStates after = sizeStates(windowState());
        // The squeeze of the side panels in resizeEvent can make the screen
        // drop and restore the maximised state; that is no change of the DJ's
        // and must not overwrite the layout kept for the maximised window.
        if (before != after && !isFullScreenVariantChange(before, after) && !resizeGuard) {
            if (before == Qt::WindowMaximized)
                maximizedState = saveState(layoutVersion);
            else if (before == Qt::WindowFullScreen)
                fullScreenState = saveState(layoutVersion);
            if ((after == Qt::WindowMaximized && !maximizedState.isEmpty())
                || (after == Qt::WindowFullScreen && !fullScreenState.isEmpty()))
                restoreStateLayoutWhenResized(event->spontaneous());
        }
    }
    QMainWindow::changeEvent(event);
}

// Squeezes the side panels once so that a maximised window gives the new
// width to the views in the middle.
void Corvessa::resizeEvent(QResizeEvent *event)
{
    if (stateLayoutAwaited && size() != sizeAtStateChange)
        stateLayoutTimer->start();
    keepNormalGeometry();
    if (isMaximized() && musicTree && player && !resizeGuard) {
        resizeGuard = true;
        musicTree->setMaximumWidth(160);
        player->setMaximumWidth(400);
        QCoreApplication::processEvents();
        musicTree->setMaximumWidth(50000);
        player->setMaximumWidth(50000);
        resizeGuard = false;
    }
    QMainWindow::resizeEvent(event);
    event->accept();
}

// ---- Shut-down -----------------------------------------------------------------

void Corvessa::closeEvent(QCloseEvent *event)
{
    // The window settings were just reset: the fresh defaults must survive.
    if (appSettings->frozen) {
        finishTagWrites();
        event->accept();
        return;
    }
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Request to Close"), tr("You really want to exit Corvessa?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    finishTagWrites();
    saveAllPanels();
    event->accept();
}

// The DJ's edits reach the files: tag writes that waited for a playing file
// are carried out now (bounded in time), and the thread ends without being
// cut off. The players must have let go of their files before this.
void Corvessa::finishTagWrites()
{
    if (preListenPlayer)
        preListenPlayer->on_pbClose_clicked();
    if (player)
        player->releaseSounds();
    const QStringList notWritten = UpdateTagThread::finishPendingWrites();
    if (!notWritten.isEmpty())
        TagWriteWarning::showCloseWarning(this, notWritten);
}

void Corvessa::saveAllPanels()
{
    saveSettings();
    if (!player) {
        appSettings->sync();
        return;
    }
    musicTree->saveState();
    archiveView->saveSettings();
    queryView1->saveSettings();
    queryView2->saveSettings();
    importsView->saveSettings();
    collectionView1->saveSettings();
    collectionView2->saveSettings();
    historyView->saveSettings();
    cortinaPanel->saveGeometry();
    quickQueryView->saveSettings();
    genreView->saveSettings();
    player->saveSettings();
    preListenPlayer->saveSettings();
    saveExtraCollectionViews();
    appSettings->sync();
}
