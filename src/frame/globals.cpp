/*
 * Defines the program-wide variables with their starting values, along with a few functions that
 * derive a version text, a silence threshold and a user name. storedSilenceLevel() reads through
 * appSettings, which starts out null and must be set before the call. The decibels it returns are
 * in the unit that silenceThresholdForLevel() takes.
 */
#include "globals.h"

#include "playingfiles.h"
#include "qnsettings.h"
#include "settingskeys.h"

#include <QTranslator>

#include <algorithm>
#include <cmath>

#include <pwd.h>
#include <unistd.h>

const QString programVersion = QStringLiteral("1.6.8");
const char *const versionDate = "17.Sep 2020";
const char *const buildDateStamp = "170920";
const char *const buildTimeStamp = "0618";
const QString extraViewsGroup = QStringLiteral("xcollections");

QString versionText()
{
    return QStringLiteral("%1 / %2").arg(programVersion, QLatin1String(versionDate));
}

std::unique_ptr<QNSettings> appSettings;
std::unique_ptr<QTranslator> appTranslator;
std::unique_ptr<QTranslator> qtTranslator;
Corvessa *mainWindow = nullptr;
QSplashScreen *splashScreen = nullptr;
PlayingFiles playingFiles;
DbAccess *dbAccess = nullptr;
QSqlDatabase databaseConnection;
UpdateTagThread *updateTagThread = nullptr;
QMutex tagWriteLock;

QString settingsFilePath;
QString dataDirectory;
QString playlistsDirectory;

int guiThreadPriority = 7;
std::atomic<bool> writeTagsToDbOnly = false;
bool enableFixMp3 = false;
int silenceThreshold = 0;
bool showGridLines = true;
QString videoApp;
QString videoAppParam;
bool minimizeLumavoForVideo = false;
WId lumavoWindow = 0;
bool speedControlEnabled = false;
bool ownGenresOnly = false;
bool preListenEnabled = true;
bool preListenStopAtEnd = false;
int preListenButtonSize = 20;
int preListenLargeButtonSize = 30;
bool preListenWasStopped = false;
bool editEnabled = true;
bool cortinaEditMode = false;
int cortinaAttenuation = 0;
int fontMultiplier = 100;
bool resizeGuard = false;
bool historyEnabled = true;
int blendType = 1;
int blendSpeed = 2;
bool separateWaitDuration = false;

int storedSilenceLevel()
{
    bool number = false;
    const int decibels = appSettings->value(SettingsKeys::silenceThreshold, -50).toInt(&number);
    return number ? decibels : -50;
}

int silenceThresholdForLevel(int decibels)
{
    const int level = std::clamp(decibels, quietestSilenceLevel, loudestSilenceLevel);
    // Full scale is 16384 here, and the cast drops the fraction. For -20 dB the amplitude is 1638
    // and the result 1341522; 0 dB gives 134217728, which still fits an int. From -79 dB down the
    // result is 0.
    const qint64 amplitude = static_cast<qint64>(std::pow(10.0, level / 20.0) * 16384.0);
    return static_cast<int>(amplitude * amplitude / 2);
}

QString userName()
{
    // The entry lies in storage that a later passwd lookup may overwrite, so the name is copied
    // into a QString at once.
    if (const passwd *entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    // A user id without a passwd entry still yields a text that differs from user to user.
    return QString::number(::getuid());
}
