#pragma once

// Program-wide values. Every value that more than one panel reads lives
// here, with the value it has before anything sets it.

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QtGui/qwindowdefs.h>
#include <atomic>
#include <memory>

class QNSettings;
class QSplashScreen;
class QTranslator;
class Corvessa;
class PlayingFiles;
class DbAccess;
class UpdateTagThread;

// Version texts.
extern const QString programVersion;        // "1.6.8"
extern const char *const versionDate;       // "17.Sep 2020"
extern const char *const buildDateStamp;    // "170920", used in crash-dump names
extern const char *const buildTimeStamp;    // "0618", used in crash-dump names
QString versionText();                      // "1.6.8 / 17.Sep 2020", stored as "main/version"

// Objects of the whole run.
extern std::unique_ptr<QNSettings> appSettings;
extern Corvessa *mainWindow;                // owned by main()
extern QSplashScreen *splashScreen;         // owned by main(), null once the window shows
extern PlayingFiles playingFiles;           // the players' open files, readable from any thread
extern DbAccess *dbAccess;                  // the library; owned by main()
extern QSqlDatabase databaseConnection;     // the library's default connection, GUI thread only
extern UpdateTagThread *updateTagThread;    // the tag-writing thread; owned by main()
extern QMutex tagWriteLock;                 // held while an audio file is rewritten
extern std::unique_ptr<QTranslator> appTranslator;  // the program's own texts; made and ended by main()
extern std::unique_ptr<QTranslator> qtTranslator;   // Qt's standard texts; made and ended by main()

// The login name of the user running the program: per-user socket names
// end with it.
QString userName();

// Where things live.
extern QString settingsFilePath;
extern QString dataDirectory;
extern QString playlistsDirectory;          // the "playlists" folder, without a final '/'
extern const QString extraViewsGroup;       // "xcollections": the settings group of the extra collection views

// Options mirrored from the settings when they are loaded or applied.
extern int guiThreadPriority;               // QThread::Priority: 6 time-critical, 7 inherit
extern std::atomic<bool> writeTagsToDbOnly;   // also read by the tag-writing thread
extern bool enableFixMp3;
extern int silenceThreshold;                // squared amplitude below which a sample is silence
// The squared amplitude below which a sample counts as silence, from the
// level in dB of "Player1/silencethreshold": start-up, the options and the
// scan all use this one rule. A hand-edited level is taken into
// [quietestSilenceLevel, loudestSilenceLevel] first: squared, a loud one
// would overflow.
inline constexpr int quietestSilenceLevel = -96;
inline constexpr int loudestSilenceLevel = 0;
int silenceThresholdForLevel(int decibels);
// The level stored in "Player1/silencethreshold": -50 when it is missing or
// no number (text would read as 0 dB, and every track would be silence).
int storedSilenceLevel();
extern bool showGridLines;
extern QString videoApp;
extern QString videoAppParam;
extern bool minimizeLumavoForVideo;
extern WId lumavoWindow;                   // the now-playing display's window, 0 until found
extern bool speedControlEnabled;
extern bool ownGenresOnly;
extern bool preListenEnabled;
extern bool preListenStopAtEnd;             // "microplayer/stoppl": no next track after the end
extern int preListenButtonSize;             // the pre-listen window's buttons, from the screen's dpi
extern int preListenLargeButtonSize;
extern bool preListenWasStopped;            // the pre-listen player's last report was a stop; all tables share it
extern bool editEnabled;
extern bool cortinaEditMode;                // the cortina panel is in edit mode: its buttons take drops
extern int cortinaAttenuation;              // dB, the gain of a dragged cortina, as last loaded or applied
extern int fontMultiplier;
extern bool resizeGuard;                    // keeps the main window's resize handling from re-entering
extern bool historyEnabled;
extern int blendType;
extern int blendSpeed;
extern bool separateWaitDuration;
