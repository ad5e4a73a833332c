#pragma once

#include <QString>

// The settings read or written in more than one place: the options pages
// write them, start-up and the panels read them. A key used in one file
// only stays in that file.
namespace SettingsKeys {
inline const QString version = QStringLiteral("main/version");
inline const QString dumpType = QStringLiteral("main/dumptype");
inline const QString locale = QStringLiteral("main/locale");
inline const QString style = QStringLiteral("main/style");
inline const QString font = QStringLiteral("main/font");
inline const QString highPriority = QStringLiteral("main/highprio");
inline const QString fullScreen = QStringLiteral("main/fullscr");
inline const QString tabbedDocks = QStringLiteral("main/tabtab");
inline const QString showGrid = QStringLiteral("main/showgrid");
inline const QString treeFlags = QStringLiteral("main/treeflags");
inline const QString ownGenres = QStringLiteral("main/ownGenres");
inline const QString tagsInLibraryOnly = QStringLiteral("main/writeID3InDBOnly");
inline const QString enableFixMp3 = QStringLiteral("main/enableFixMp3");
inline const QString separateWaitDuration = QStringLiteral("main/separateWaitDuration");
inline const QString speedControl = QStringLiteral("main/speedctrl");
inline const QString blendType = QStringLiteral("main/blendType");
inline const QString blendSpeed = QStringLiteral("main/blendSpeed");
inline const QString videoApp = QStringLiteral("main/videoApp");
inline const QString videoAppParameters = QStringLiteral("main/videoAppParam");
inline const QString minimizeLumavoForVideo = QStringLiteral("main/videoMinimLumavo");
inline const QString calcSkip = QStringLiteral("Player1/calcSkip");
inline const QString silenceThreshold = QStringLiteral("Player1/silencethreshold");
inline const QString preListenDevice = QStringLiteral("microplayer/deviceinfo");
inline const QString preListenLarge = QStringLiteral("microplayer/largeif");
inline const QString preListenStopAtEnd = QStringLiteral("microplayer/stoppl");
} // namespace SettingsKeys

// The compressor's settings, written by its options page and read by the
// player at start.
namespace CompressorKeys {
inline const QString gain = QStringLiteral("main/compressor/gain");
inline const QString attack = QStringLiteral("main/compressor/attack");
inline const QString release = QStringLiteral("main/compressor/release");
inline const QString threshold = QStringLiteral("main/compressor/threshold");
inline const QString ratio = QStringLiteral("main/compressor/ratio");
inline const QString predelay = QStringLiteral("main/compressor/predelay");
inline const QString agc = QStringLiteral("main/compressor/AGC");
inline const QString storeAgc = QStringLiteral("main/compressor/storeAGC");
} // namespace CompressorKeys
