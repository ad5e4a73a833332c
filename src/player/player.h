#pragma once

#include "playerform.h"
#include "playstate.h"
#include "playtrack.h"

#include "frame/droplabel.h"
#include "frame/nowplayingsource.h"
#include "frame/trackitem.h"

#include <QByteArray>
#include <QColor>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSqlRecord>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DialKnob;
class QAction;
class QKeyEvent;
class QTableWidgetItem;
class QMenu;
class PreloadThread;
class SoundOpener;
class QTimer;
class SoundEngine;
class VlcAdapter;

// The main playback dock. It plays the queue through the evening; the main
// window creates it first of all panels and reaches it through its member.
//
// A 100 ms timer drives its state machine: every hand-over, pause, fade and
// count happens in a tick on the GUI thread. The sound engine's stop event
// only stores STATE_FINISHED; the next tick does the rest.
//
// The widgets come from its form (PlayerForm): the large interface and the
// mini interface each have their own transport buttons, Cont button,
// compressor button and gain box, and the playback code reaches the ones
// shown only through the current control set.
class Player : public QDockWidget, public NowPlayingSource, public PlayerForm
{
    Q_OBJECT
    Q_PROPERTY(QString ctrlImages READ ctrlImages WRITE setCtrlImages)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor)
    Q_PROPERTY(QColor dropLineColor READ dropLineColor WRITE setDropLineColor)

public:
    // The entries of the lists' right-click menus; the code, not the text,
    // says what an entry does.
    enum MenuCommand : int {
        QueueAgainCommand = 1,
        RemoveFromQueueCommand = 2,
        SaveToPlaylistCommand = 6,
        PlayNowCommand = 7,
        AddToArchivCommand = 8,
        PropertiesCommand = 9,
        ShowInFilesystemCommand = 15,
        ExportMusicCommand = 16,
        AddToQuickCollectionCommand = 18,
    };
    // Runs a menu at a point on the screen and returns the entry chosen;
    // tests choose without a popup.
    using MenuRunner = std::function<QAction *(QMenu *, const QPoint &)>;
    static MenuRunner menuRunner;

    // Makes the engine of a device id; tests hand in a stepped or failing one.
    using EngineFactory = std::function<std::shared_ptr<SoundEngine>(const QString &deviceId)>;
    static EngineFactory engineFactory;

    explicit Player(QWidget *parent);
    ~Player() override;

    // Late set-up, run once right after construction.
    void init();
    // Reads the player's keys and applies them to the dock, once, from init.
    void restoreSettings();
    // The main window's close writes the settings through here.
    void saveSettings();
    void writeSettings();

    // Queues a file by its name; into an empty player it starts at once,
    // once the event loop runs.
    void queueFile(const QString &path);
    // "Queue again": copies of the history rows, in the list's order, at the
    // end of the queue.
    void requeueHistoryRows(const QList<int> &rows);
    // Moves the history's section to a visual position; the other tables
    // follow the history's header.
    void moveHistoryColumn(int logical, int visual);
    // A stop marker from this widget never starts an empty player.
    void setCortinaSource(QWidget *panel) { cortinaSource = panel; }
    // The track is in the queue or on the play line.
    bool isTrackQueued(int trackId) const;
    void recordPlayInDatabase(int trackId, int seconds);

    // The output device by its description; true only with an engine. The
    // description is kept for the settings even when the device is missing.
    bool setAudioDevice(const QString &description);
    // True with an engine; else tells the DJ and offers the audio options.
    bool checkAudioDevice();
    bool hasEngine() const { return engine != nullptr; }
    // The engine of the output device, null without one. Only the player
    // holds it: whoever plays on it keeps its sounds, never the engine.
    SoundEngine *soundEngine() const { return engine.get(); }
    QString deviceDescription;

    // The link to the outside video player; the main window makes the one
    // link of the run.
    void setVideoLink(VlcAdapter *link);
    // Hands a video to the video player; false without a link.
    bool playVideo(const QString &path);

    // Starts opening a file paused into the current slot, off the window's
    // thread; the slot takes the sound when it comes.
    void openSound(const QString &path);
    // The current slot's file is on its way in.
    bool isOpeningSound() const;
    // Starts the play line's track, passing over files that do not open;
    // with `after`, the pause after that sound's end on the engine's clock.
    // A sound still opening, or whose lead-in a scan still seeks, starts
    // once it is there (the state is STATE_STARTNEXTTRACK until then); true
    // either way. False when nothing can start.
    bool startPlaying(const SoundPtr &after = {}, qint64 pauseMs = 0);
    // Play, Stop and Next work on this start as soon as it is asked for.
    bool isStartOnItsWay() const;
    // Takes a queue row into the play line (the old line row leaves first).
    bool putNextTrack(int row = 0);
    // The line's track did not open: the queue's first playable track takes
    // its place; false when there is none, or too many failed in a row.
    bool passOverUnplayable();
    // The line's track, whose file is missing, goes back to the head of the
    // queue, marked.
    void requeueMissingLineTrack();
    void preloadNext();
    bool isPlaying() const;
    // Stops and lets go of both sounds (the program closes).
    void releaseSounds();
    bool isPlayingFile(const QString &path) const;

    int playbackState() const override { return state.load(); }
    int queueLength() const override;
    bool filePathAtIndex(QString &path, int index) const override;
    bool currentTitle(QString &title) const override;

    // Stores the state and tells the play line; GUI thread.
    void setState(int newState);
    // The pause before the next track, in ticks.
    int waitTicks() const;
    int totalRemainingSeconds() const;

    PlayTrack *currentSlot = nullptr;
    PlayTrack *spareSlot = nullptr;
    QTimer *playTimer = nullptr;
    // The instrument panel's knob.
    DialKnob *volumeKnob = nullptr;
    quint32 timerTicks = 0;
    quint32 playedTicks = 0;
    int waitTicksLeft = 0;
    bool continuous = true;
    bool blendNext = false;
    bool noBlendRunning = true;
    // The DJ stopped the video (Stop or Next): its end report is expected.
    bool videoStoppedByUser = false;
    int calcSkip = 0;
    // Files that did not open, one after the other.
    int failedStarts = 0;
    // Where the track in the play line stood when its device went away: the
    // next start of that file goes on from there.
    QString resumePath;
    qint64 resumeAtMs = -1;
    // The knob's value 0..1 as last reported: none before its first report.
    float knobValue = 0.0f;
    // The blend began at this tick.
    quint32 blendStartTick = 0;

    // Loudness: the compressor and its values (dB, ms, ratio), the gain
    // handed to it last, and the base gain added to every track's gain.
    bool compressorOn = false;
    float compressorGain = 0.0f;
    float compressorAttack = 10.0f;
    float compressorRelease = 200.0f;
    float compressorThreshold = -20.0f;
    float compressorRatio = 3.0f;
    float compressorPredelay = 4.0f;
    float baseGain = 0.0f;
    // Use the scan's loudness gain; write a track's gain into the library.
    bool agcOn = false;
    bool storeAgc = false;
    float speed = 1.0f;
    // The balance slider / 200: positive is right.
    double balance = 0.0;
    // The pause between tracks, in tenths of a second (0 … 50).
    static constexpr int longestPauseTicks = 50;
    int pauseTicks = 0;

    // The compressor of the current track, with the slot's gain and the base gain.
    void applyCompressor();
    // A sound that is not a track (a test tone): compressed like the music,
    // without a track gain and without changing compressorGain.
    void applyCompressorTo(const SoundPtr &sound) const;
    // The track's gain from now on (kept within the gain box's range); with
    // storeAgc the gain it had so far goes into the library.
    void setTrackGain(int dB);

    // The controls of the interface shown.
    QPushButtonShadow *currentPlayButton = nullptr;
    QPushButtonShadow *currentNextButton = nullptr;
    QPushButtonShadow *currentStopButton = nullptr;
    QPushButtonShadow *currentCompressorButton = nullptr;
    QPushButton *currentContButton = nullptr;
    QSpinBox *currentGainBox = nullptr;
    bool miniInterface = false;
    // Shows the large or the mini interface; the gain, the Play button's
    // icon and the switches go over to the one shown.
    void setMiniInterface(bool mini);

    // The control pictures, scaled to three quarters of the Play button.
    QIcon playIcon;
    QIcon pauseIcon;
    QIcon stopIcon;
    QIcon nextIcon;
    QIcon middleIcon;
    // The time labels' text colour, a style-sheet fragment.
    QString normalTimeStyle = QStringLiteral("color: #FAF8D8");

    // The library was unlocked (true) or locked.
    void setLockingEnabled(bool unlocked);
    void setTablesFont(const QFont &font);
    void showPreListenIcons(bool on);
    // The wait column of the three tables, for the options' Misc page.
    void showWaitColumn(bool show);
    // Deletes the selected rows of the view when its tracks are dropped on
    // the trash.
    template <typename View>
    void connectTrashTarget(View *view)
    {
        connect(trashLabel(), &DropLabel::signal_deleteSelectedItems, view, &View::deleteSelectedItems);
    }
    // The Exit button works only while the library is unlocked.
    void updateLockState();
    // Before a style sheet applies: the default pictures come back, so a
    // sheet that names none shows them.
    void updateButtonIcons();
    // The play line and the history take the queue's row height.
    void updateRowHeights();

    QString ctrlImages() const { return ctrlImagesValue; }
    void setCtrlImages(const QString &paths);
    QColor glowColor() const { return glowColorValue; }
    void setGlowColor(const QColor &color);
    QColor dropLineColor() const { return dropLineColorValue; }
    void setDropLineColor(const QColor &color);

    // Keyboard control: while it is on, the volume keys, Page Up / Page Down
    // (Next), F5 / Escape (Play) and B (Stop) work from any panel. The queue
    // holds the program's keyboard grab for it; while the library is
    // unlocked the grab follows the focus, so typing elsewhere still works.
    //
    // The DJ's choice (the use-keys button); never kept over a restart.
    bool keysEnabled = false;
    // The queue holds the grab taken for keyboard control.
    bool keyboardGrabbed = false;
    // The panel's colour while a handled key flashes it red.
    QColor savedPanelColor;
    // Ends the flash of a handled key (single shot, 100 ms).
    QTimer *flashTimer = nullptr;
    // Key control switched on or off for now, the DJ's choice kept: dialogs
    // that take typing switch it off while they are open. Returns keysEnabled.
    bool enableKeyControl(bool on);
    bool isKeyControlActive() const { return keyControlActive; }
    // The Player as event filter on the widgets of the panel that take part.
    void installKeyFilters(bool install);
    // True when the key was one of keyboard control's and was carried out.
    bool handleKeyEvent(QKeyEvent *event);

public slots:
    void queueTrack(const QByteArray &payload);
    // An application command of the video side: 53 and 58 end the video.
    void onVideoFinished(int code);
    void enableSpeedCtrl();
    void timetick();
    void playItemAdded();
    void playItemRemoved();
    void lineUpFirstQueued();
    void dial_valueChanged(float value);
    void on_volumeSlider_valueChanged(int value);
    void on_hsBalance_valueChanged(int value);
    void on_pbMiddle_clicked();
    void on_pbPlus_clicked();
    void on_pbMinus_clicked();
    void on_dsbWait_valueChanged(double seconds);
    void sBGainValueChanged(int dB);
    void updateAGCControls();
    void waveLoaded();
    void on_pbCompressor_clicked(bool on);
    void on_pbCompressor_2_clicked(bool on);
    void on_pbPlay2_clicked();
    void on_pbNext2_clicked();
    void on_pbStop2_clicked();
    void on_pbCont2_clicked(bool checked);
    void on_pbMini_clicked(bool mini);
    void on_pbFullScr_clicked(bool checked);
    void on_pbExit_clicked();
    // The colours of the style sheet just applied (its text, border and
    // light background colours).
    void styleSheetLoaded(const QColor &text, const QColor &border, const QColor &lightBackground);
    void hScrolled(int value);
    void speedChanged(int value);
    void on_pbBlend_clicked(bool on);
    void resetVisualisation();
    void on_pbPlay_clicked();
    void on_pbStop_clicked();
    void on_pbNext_clicked();
    void on_pbCont_clicked();
    void progressBar_Clicked(float fraction);
    void undo_clicked();
    void undoAvailable(bool available);
    // The start offset of a queue row, in seconds; a row outside the queue
    // changes nothing.
    void setSkipForQueueIndex(int trackidx, int skipsecs);
    void setColVisibility(int column, bool visible);
    void onTabHeaderSectionMoved(int logical, int oldVisual, int newVisual);
    void onTabHeaderResized(int logical, int oldSize, int newSize);
    void setMarker1(uint flags);
    void setMarker2(uint flags);
    // The options dialog, on the page shown last.
    void on_pbSettings_clicked();
    // The player colours page: background, alternate rows and text of the
    // queue (transparent: not set); the play line and the history colour
    // their genres anew.
    void updateColorSettings(QColor *background, QColor *alternate, QColor *text);
    void prescanNextTrack();
    // The play line's track changed by a drop: the current slot becomes its.
    void prescanCurrentTrack();
    void on_pbUseKeys_clicked(bool checked);
    void restoreBkgndColor();
    // The right-click menus of the queue, the history and the play line; pos
    // in the table's viewport.
    void on_twQueued_customContextMenuRequested(QPoint pos);
    void on_twDone_customContextMenuRequested(QPoint pos);
    void on_twPlay_customContextMenuRequested(QPoint pos);

signals:
    void signal_dbHistoryChanged(int trackId, int seconds);
    // A track's gain was written into the library: the views show it anew.
    void signal_gainStored();
    // The navigator shows the track's folder.
    void signal_showTrackInTree(int trackId);
    // Library records (file path, folder, title) for the quick collection.
    void signal_addToQuickCollection(const QList<QSqlRecord> &records);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<NTableWidget *> tables() const;
    DropLabel *trashLabel() const;
    // The rows a menu request acts on: the selected ones, or else the
    // clicked track row; empty when there is neither.
    static QList<int> requestRows(const NTableWidget *table, const QTableWidgetItem *clicked);
    // The command chosen, 0 when none was.
    int runMenu(const NTableWidget *table, QPoint pos, const QList<int> &commands);
    static bool holdsLibraryTrack(const NTableWidget *table, int row);
    void playNow(int row);
    void showProperties(const NTableWidget *table, const QTableWidgetItem *clicked, QPoint pos);
    void showInFilesystem(const NTableWidget *table, const QTableWidgetItem *clicked);
    void runTableCommand(NTableWidget *table, int command, QPoint pos);
    bool keyControlActive = false;
    enum class KeysStyle { Off, Held, Released };
    void showKeysStyle(KeysStyle style);
    void takeKeyboard();
    void releaseKeyboard(KeysStyle style);
    // Takes the grab again (every 10 s and at each new play-line track)
    // unless a dialog switched control off, or the library is unlocked and
    // the focus is outside the panel's watched widgets.
    void renewKeyboardGrab();
    QList<QWidget *> watchedWidgets() const;
    bool isFocusInWatchedWidget() const;
    using KeyAction = void (Player::*)();
    static KeyAction keyAction(int key);
    void volumeUpKey();
    void volumeDownKey();
    void stepVolume(double step);
    void flashPanel();
    void setUpForm();
    void connectForm();
    void setFocusPolicies();
    void useControlSet(bool mini);
    void showPlayIcon();
    int iconHeight() const;
    void alignTablesToHistory();
    void restoreLayout();
    void restoreVolume();
    void restoreColours();
    void restoreCompressor();
    void restoreModes();
    void showFullScreenButtons(bool fullScreen);
    void showContinuous();
    void showRemainingColour();
    QWidget *mainWindow() const;
    void dropEngine();
    void loseDevice();
    // The volume of the slot's sound: the knob's loudness, with the track's
    // gain where the compressor does not carry it.
    float volumeFor(const PlayTrack *slot) const;
    void applyVolume(const PlayTrack *slot) const;
    void compress(const SoundPtr &sound, float gainDb) const;
    void takeLineGain();
    // A gain in the table row's cell is the track's gain; 0 leaves the slot's.
    static void takeRowGain(PlayTrack *slot, const NTableWidget *table, int row);
    void storeTrackGain(int dB);
    void setGainBoxQuietly(int dB);
    void updateCompressorButtons();
    void showPause();
    void setStartPosition(const SoundPtr &sound) const;
    qint64 startPositionOf(const PlayTrack *slot, int cellSeconds) const;
    // The engine ends the sound where its silent tail begins.
    void endAtTail(const SoundPtr &sound) const;
    void resumeSound(const SoundPtr &sound, const SoundPtr &after = {}, qint64 pauseMs = 0);
    // The engine starts the next track by itself, the pause after the end of
    // the one before (see the definition); the tick only shows it.
    void scheduleNextStart();
    void armStart(PlayTrack *slot, const SoundPtr &sound, const NTableWidget *table, const SoundPtr &after,
                  qint64 pauseMs);
    static void cancelScheduledStart(const SoundPtr &sound);
    void dropStartedSpare();
    void installStopReceiver(const SoundPtr &sound);
    void pauseSound(const SoundPtr &sound);
    void endBlend();
    void handOver(bool withPause);
    void waitForLeadIn(const SoundPtr &sound, const SoundPtr &after, qint64 pauseMs);
    void pollLeadIn();
    // True while a start waits for its track's lead-in.
    bool isWaitingForLeadIn() const;
    void takeFoundLeadIn();
    bool leadInSought() const;
    void startSound(const SoundPtr &sound, const SoundPtr &after, qint64 pauseMs);
    void startOpenedSound(const SoundPtr &sound, const SoundPtr &after, qint64 pauseMs);
    void soundOpened(quint64 request, const QString &path);
    void takeOpenedSound(const SoundPtr &sound);
    // Whatever is on its way into the current slot is not wanted any more.
    void forgetOpen();
    void loadIntoPanel();
    void prescanSlot();
    void prescanAfterPreload();
    void makePreloadThread();
    void forgetPreload();
    void startNextAtOnce(bool gainFirst);
    void takeFinishedLine();
    void publishPlayingFiles() const;
    void showPlayButton(bool playing);
    void updateTimeDisplay(bool withTrack);
    void preloaded(quint64 request, const QString &path);
    void nameUnplayable(const QString &path);
    // Play with nothing loaded: the line's track, or the next queued one
    // when the line is empty or holds the stop marker.
    void startLineOrNext();
    void showFailedStart();
    void clearWaveAndCover();
    void startQueuedFile();
    void putIntoEmptyLine(const TrackItem &track);
    void takeLineTrackIntoSlot();
    void revealSkipColumn();
    bool isVideoRunning() const;
    void pauseOrResumeVideo();
    void stopVideo();

    std::shared_ptr<SoundEngine> engine;
    QString engineDescription;
    QPointer<VlcAdapter> videoLink;
    PlayTrack playSlots[2];
    std::atomic<int> state{STATE_EMPTY};
    // The track that ended at the last hand-over with a pause, and that
    // pause: the next track starts that long after its end.
    SoundPtr handOverFrom;
    qint64 handOverPauseMs = 0;
    // A start waiting for the scan to find where its sound begins.
    struct LeadInWait
    {
        SoundPtr sound;
        SoundPtr after;
        qint64 pauseMs = 0;
        QDeadlineTimer deadline;
    };
    LeadInWait leadInWait;
    QTimer *leadInPoll = nullptr;
    SoundOpener *soundOpener = nullptr;
    // The open under way into the current slot, 0 when none is.
    quint64 openRequest = 0;
    QString openPath;
    // A start that waits for its sound to open.
    struct StartOnItsWay
    {
        SoundPtr after;
        qint64 pauseMs = 0;
        // A sound that does not open passes the start on to the next track.
        bool passOver = true;
    };
    std::optional<StartOnItsWay> startOnItsWay;
    PreloadThread *preloadThread = nullptr;
    quint64 preloadRequest = 0;
    QString preloadPath;
    // The scan of a track queued into an empty line, on the preload thread.
    quint64 lineScanRequest = 0;
    // That scan waits for a preload that was ended to finish.
    bool lineScanWaits = false;
    // The panel was handed the play line's track when it opened.
    bool scanStarted = false;
    bool inTick = false;
    bool remainingRed = false;
    QPointer<QWidget> cortinaSource;
    QString ctrlImagesValue;
    QColor glowColorValue;
    QColor dropLineColorValue;
    // The main window's state before it went full screen.
    Qt::WindowStates windowStateBeforeFullScreen;
};
