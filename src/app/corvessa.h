#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QSqlRecord>
#include <QString>

#include <memory>

class CollectionView;
class CortinaDlg;
class MusicTree;
class NQueryView;
class Player;
class QTimer;
class QueryTableWidget;
class QuickQueryView;
class TrackPropertyDlg;
class VlcAdapter;
class microplayer;

// The main window: its whole area is dock panels. It creates every panel in a
// fixed order, wires the navigator to the views, relays broadcasts to all
// panels and asks before the program closes. Other parts of the program reach
// the panels only through its members.
class Corvessa : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(int fontMultiplier READ fontMultiplierValue WRITE setFontMultiplier)

public:
    explicit Corvessa(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Corvessa() override;

    // Opens the library and builds the window; false when the library cannot be opened.
    bool init(const QString &libraryArgument);
    void openFile(const QString &path);

    void loadSettings();
    void saveSettings();

    CollectionView *addExtraCollectionView(const QString &name, int type, int id);
    bool removeExtraCollectionView(CollectionView *view);
    void restoreExtraCollectionViews();
    void saveExtraCollectionViews();

    void showImportsView();
    void showHistoryView();

    void showPreListenColumnForAll(bool on);
    void setFontForAll(const QFont &font);
    void setEditEnabledForAll(bool on);
    bool isAnyViewBusy() const;
    bool isFilePlaying(const QString &path) const;

    // Applies a style sheet; `path` becomes the file actually used.
    void loadStyleSheet(QString &path);
    void clearStyleSheet();

    int fontMultiplierValue() const;
    void setFontMultiplier(int percent);

    Player *player = nullptr;
    microplayer *preListenPlayer = nullptr;
    NQueryView *archiveView = nullptr;
    NQueryView *genreView = nullptr;
    NQueryView *queryView1 = nullptr;
    NQueryView *queryView2 = nullptr;
    NQueryView *importsView = nullptr;
    CollectionView *collectionView1 = nullptr;
    CollectionView *collectionView2 = nullptr;
    CollectionView *historyView = nullptr;
    MusicTree *musicTree = nullptr;
    CortinaDlg *cortinaPanel = nullptr;
    QuickQueryView *quickQueryView = nullptr;
    QList<CollectionView *> extraCollectionViews;
    TrackPropertyDlg *trackPropertyDlg = nullptr;
    // The link to the outside video player, for the whole run.
    std::unique_ptr<VlcAdapter> vlcAdapter;

    QString styleName;
    QColor defaultTextColor;
    QColor lightBkgndColor;
    QColor darkBkgndColor;
    QString darkBkgndColorText;
    QColor decorationColor;
    QColor borderColor;

    QByteArray normalState;
    QByteArray maximizedState;
    QByteArray fullScreenState;

public slots:
    void setTabColorsForAll(QColor *background, QColor *alternate, QColor *text, bool showGrid);
    void dbHistoryChanged(int trackId, int seconds);
    void updatAllViews();
    void updatAllViewsB();
    void refreshLockedViews();
    void updateAllHeaderLayouts(const QByteArray &state, QObject *sender);
    void restoreMaximized();
    void restoreFullScreen();
    void restoreNormalScreen();
    void closeAndDeleteView(QWidget *view);
    // The corner button of a list shows or hides the quick search.
    void toggleQuickSearch();

signals:
    void signal_styleSheetLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    // The system is about to sleep (true) or has woken up (false).
    void prepareForSleep(bool goingToSleep);
    void finishTagWrites();
    // What the track lists and the player's lists hand to the navigator.
    void addToQuickCollection(const QList<QSqlRecord> &records);
    void registerSavedPlaylist(const QString &name, const QString &file, const QString &folder);

private:
    void createViews();
    void addPanel(QDockWidget *panel, Qt::DockWidgetAreas allowed, Qt::DockWidgetArea area);
    template <typename View>
    View *createListView(const QString &splashText, const QString &objectName);
    void connectNavigator();
    void connectPreListenPlayer();
    void connectNavigatorToViews();
    void connectTableBroadcasts(QueryTableWidget *table);
    // The player's list menus reach the navigator.
    void connectPlayerMenus();
    // The table of every view, the extra collection views last.
    QList<QueryTableWidget *> allTables() const;
    void relocateSettingsFile();
    CollectionView *createExtraCollectionView(int number);
    void numberExtraCollectionViews();
    void placeUnplacedExtraViews();
    void saveAllPanels();
    void restoreLayout(const QByteArray &state);
    // The layout kept for the window's new state (maximised or full screen)
    // comes back once the window has a new size and that size has settled.
    // `resizedAlready`: the window manager changed the state itself and may
    // have sent the new size first.
    void restoreStateLayoutWhenResized(bool resizedAlready);
    void restoreStateLayout();

    // Restarted by every resize to a new size until the size has settled.
    QTimer *stateLayoutTimer = nullptr;
    bool stateLayoutAwaited = false;
    QSize sizeAtStateChange;

    // The window's geometry the last time it was shown in its normal state.
    void keepNormalGeometry();
    // saveGeometry() with that normal geometry.
    QByteArray geometryToSave() const;
    QRect keptNormalGeometry;
};
