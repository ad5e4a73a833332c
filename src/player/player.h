#pragma once

#include <QByteArray>
#include <QDockWidget>
#include <QString>

// The main playback dock. It plays the queue through the evening; the main
// window creates it first of all panels and reaches it through its member.
class Player : public QDockWidget
{
    Q_OBJECT

public:
    explicit Player(QWidget *parent);

    // Late set-up, run once right after construction.
    void init();
    void restoreSettings();
    void saveSettings();

    void queueFile(const QString &path);
    void recordPlayInDatabase(int trackId, int seconds);

    void setLockingEnabled(bool on);
    void setTablesFont(const QFont &font);
    void showPreListenIcons(bool on);
    void connectTrashTarget(QWidget *view);

public slots:
    void queueTrack(const QByteArray &payload);
    void enableSpeedCtrl();

signals:
    void signal_dbHistoryChanged(int trackId, int seconds);
};
