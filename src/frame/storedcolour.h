#pragma once

#include <QColor>
#include <QString>

// The colours of the lists and the player in the settings file: unsigned
// 0xAARRGGBB values (above INT_MAX, so read as unsigned). A transparent
// colour means "not set" and is stored as no key at all.

bool isTransparent(const QColor &colour);
// A missing key, or one that holds no number, reads as transparent.
QColor storedColour(const QString &key);
void storeColour(const QString &key, const QColor &colour);
