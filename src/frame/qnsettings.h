#pragma once

#include <QSettings>

// The one settings object of the program. While frozen (after the window
// settings were reset) nothing can write its settings back.
class QNSettings : public QSettings
{
    Q_OBJECT

public:
    QNSettings(const QString &fileName, QSettings::Format format, QObject *parent = nullptr);

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    bool frozen = false;
};
