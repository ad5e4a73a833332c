#include "qnsettings.h"

QNSettings::QNSettings(const QString &fileName, QSettings::Format format, QObject *parent)
    : QSettings(fileName, format, parent)
{
}

void QNSettings::setValue(const QString &key, const QVariant &value)
{
    if (!frozen)
        QSettings::setValue(key, value);
}

// A reset window layout must survive the close, so removals are dropped too.
void QNSettings::remove(const QString &key)
{
    if (!frozen)
        QSettings::remove(key);
}
