#pragma once

#include <QByteArray>
#include <QColor>
#include <QDockWidget>
#include <QString>

class HistoryTable;
class NTableWidget;
class PlayTabLine;
class QScrollBar;

// The main playback dock. It plays the queue through the evening; the main
// window creates it first of all panels and reaches it through its member.
class Player : public QDockWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor dropLineColor READ dropLineColor WRITE setDropLineColor)

public:
    explicit Player(QWidget *parent);

    // Late set-up, run once right after construction.
    void init();
    void restoreSettings();
    void saveSettings();

    void queueFile(const QString &path);
    // The track is in the queue or on the play line.
    bool isTrackQueued(int trackId) const;
    void recordPlayInDatabase(int trackId, int seconds);

    void setLockingEnabled(bool on);
    void setTablesFont(const QFont &font);
    void showPreListenIcons(bool on);
    void connectTrashTarget(QWidget *view);
    // Before a style sheet applies: the default pictures come back, so a
    // sheet that names none shows them.
    void updateButtonIcons();

    QColor dropLineColor() const { return dropLineColorValue; }
    void setDropLineColor(const QColor &color);

    // The history above the play line above the queue.
    HistoryTable *twDone = nullptr;
    PlayTabLine *twPlay = nullptr;
    NTableWidget *twQueued = nullptr;

    // The DJ's choice of key control (the use-keys button).
    bool keysEnabled = false;
    // Key control switched on or off for now, the DJ's choice kept: dialogs
    // that take typing switch it off while they are open. Returns keysEnabled.
    bool enableKeyControl(bool on);
    bool isKeyControlActive() const { return keyControlActive; }

public slots:
    void queueTrack(const QByteArray &payload);
    void enableSpeedCtrl();

signals:
    void signal_dbHistoryChanged(int trackId, int seconds);

private:
    QList<NTableWidget *> tables() const;
    bool keyControlActive = false;
    void setUpTableHeaders(NTableWidget *table);

    QScrollBar *verticalScrollBar = nullptr;
    QScrollBar *verticalScrollBar_2 = nullptr;
    QColor dropLineColorValue;
    int pauseTenths = 0;
};
