/*
 * Keeps colours as unsigned numbers in the global settings, with transparent and absent treated as
 * one state in both directions.
 */
#include "storedcolour.h"

#include "globals.h"
#include "qnsettings.h"

bool isTransparent(const QColor &colour)
{
    return !colour.isValid() || colour.alpha() == 0;
}

QColor storedColour(const QString &key)
{
    bool isNumber = false;
    const uint value = appSettings->value(key).toUInt(&isNumber);
    // For example, 4294901760 is 0xFFFF0000 and gives opaque red.
    return isNumber ? QColor::fromRgba(value) : QColor(Qt::transparent);
}

void storeColour(const QString &key, const QColor &colour)
{
    if (isTransparent(colour))
        appSettings->remove(key);
    else
        appSettings->setValue(key, uint(colour.rgb()));
}
