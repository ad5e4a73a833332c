#pragma once

#include <QString>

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
