#pragma once

#include "audio/sound.h"

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class Player;
class QKeyEvent;
class RunLabel;
class SoundEngine;
class SoundOpener;

namespace Ui {
class miniplayerClass;
}

// The pre-listen player: auditions one track on a second output device
// (headphones) while the evening plays on the main one. One object serves
// every list. A list asks it through showAndPlay, showAndStop or
// playInvisible and stops it through on_pbClose_clicked; it reports back to
// the list that asked last, through that list's notifyStatus(int) and
// showInList(int,int) slots.
//
// It is a frameless child of the main window floating above the docks. While
// it is active it holds the program's keyboard grab (KeyboardGrab).
//
// GUI thread only; the sound's stop receiver runs on the engine's thread and
// only sets `finished`.
class microplayer : public QWidget
{
    Q_OBJECT

public:
    // The reports to the requesting list.
    enum Status : int {
        StatusStopped = 1,
        StatusNotRequester = 2,
        StatusPrevious = 3,
        StatusNext = 4,
        StatusClosed = 5,
        StatusFileMissing = 6,
        StatusPlaying = 7
    };

    explicit microplayer(QWidget *parent, Qt::WindowFlags flags = Qt::WindowFlags());
    ~microplayer() override;

    // The program's pre-listen player: the latest one made that still lives.
    static microplayer *programPlayer();
    // Connects a list's requests to this player: whichever of
    // signal_showAndPlay, signal_showAndStop, signal_playInvisible and
    // signal_hideAndStop the list has.
    void serveList(QObject *list);

    // Tracks queued from here go to the player panel; the Delete key to its queue.
    void connectToPlayer(Player *player);
    // Keys the player does not handle go here (the navigator); true: taken.
    void setUnhandledKeyReceiver(std::function<bool(QKeyEvent *)> receiver);
    // True while a list is dragging, selecting or editing: a request then
    // leaves the keyboard where it is.
    void setBusyCheck(std::function<bool()> check);
    // The loaded style's text and light background colours, for the title row.
    void setStyleColors(const QColor &text, const QColor &lightBackground);

    bool isPlayingFile(const QString &path) const;
    void queueToPlayer(const QString &path, bool withPosition);
    bool setAudioDevice(const QString &name);

    void loadSettings();
    void saveSettings();
    void showWindow();
    void setButtonSize(int a);
    void releaseKeyboardFocus();
    bool isPinnedPlaceInside() const;
    bool handleKeyEvent(QKeyEvent *event);

    QString deviceDescription() const { return deviceName; }
    bool isDeviceReady() const { return deviceReady; }
    QString loadedFile() const { return filePath; }
    bool hasSound() const { return sound != nullptr; }
    // The file asked for last is on its way in.
    bool isOpeningSound() const { return openRequest != 0; }
    const SoundPtr &currentSound() const { return sound; }
    int loadedRow() const { return currentRow; }
    int loadedTrackId() const { return trackId; }
    QString title() const { return titleText; }
    double engineVolume() const { return volume; }
    bool isPinned() const { return pinned; }
    QPoint pinnedPosition() const { return pinPosition; }
    RunLabel *titleLabel() const { return runLabel; }
    QWidget *currentRequester() const { return requester; }

    // The pause between the end of a track and the move to the next row.
    int nextDelayMs = 1000;

public slots:
    void showAndPlay(const QString &path, QWidget *list, uint row, QPoint point);
    void showAndStop(const QString &path, QWidget *list, uint row, QPoint point);
    void playInvisible(const QString &path, QWidget *list);
    void on_pbClose_clicked();
    void timetick();
    void on_pbPlay_clicked();
    void on_pbStop_clicked();
    void on_pbPrev_clicked();
    void on_pbNext_clicked();
    void on_pbPin_clicked(bool checked);
    void on_pbVol_clicked(bool on);
    void on_pbTag_clicked(bool on);
    void on_volumeSlider2_valueChanged(int value);
    void progressBar_Clicked(float fraction);
    void runlabel_click(QPoint position);

signals:
    void signal_notifyStatus(int status);
    void signal_showInList(int trackId, int row);
    void signal_queueTrack(const QByteArray &payload);
    void signal_keyPressed(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool checkDevice();
    void dropEngine();
    void loseDevice();
    void placeAt(QPoint point);
    void takeOverRequester(QWidget *list, bool showRequests);
    void lookUpTitle(const QString &path);
    void releaseSound();
    void forgetOpen();
    bool openFile(const QString &path);
    void loadPaused(const QString &path);
    void soundOpened(quint64 request, const QString &path);
    void reportMissing();
    void grabKeys();
    void endKeyGrab();
    void createTitleLabel();
    void setSecondRowHeight(bool open);
    void showTime(qint64 ms);
    // The sound's, which turns exact once the engine has counted a file that
    // opened with an estimate; 0 without a sound.
    qint64 soundLength() const;
    void seekBy(double step);
    void changeVolumeBy(int step);
    // The keys that queue the track: whether they were taken.
    bool queueByKey(bool withPosition, bool thenNext);
    bool requesterIsQueue() const;
    bool startQueueRowHere();
    void cancelPendingNext();
    void rewind();
    void moveOn(Status status);

    const std::unique_ptr<Ui::miniplayerClass> ui;
    QIcon playIcon;
    QIcon pauseIcon;
    QIcon pinInIcon;
    QIcon pinOffIcon;
    QString filePath;
    int currentRow = -1;
    QPointer<QWidget> requester;
    std::shared_ptr<SoundEngine> engine;
    SoundPtr sound;
    SoundOpener *opener = nullptr;
    // The open under way, 0 when none is; the sound plays once it is open.
    quint64 openRequest = 0;
    bool playWhenOpened = false;
    // Shown stopped at its start once it is open, as after Play and Pause.
    bool stopWhenOpened = false;
    QTimer timer;
    QTimer pendingNext;
    std::atomic<bool> finished{false};
    QString deviceName;
    double volume = 1.0;
    bool deviceReady = false;
    int trackId = -1;
    QString titleText;
    bool pinned = false;
    QPoint dragStart;
    bool dragging = false;
    QPoint pinPosition;
    RunLabel *runLabel = nullptr;
    QColor styleText;
    QColor styleBackground;
    bool settingsLoaded = false;   // nothing is saved over settings never read
    QPointer<Player> player;
    std::function<bool(QKeyEvent *)> unhandledKeys;
    std::function<bool()> viewsBusy;
};
