#pragma once

#include "dialknob.h"
#include "leadingate.h"
#include "nglwidget.h"
#include "pictitem.h"
#include "rectbaritem.h"
#include "remclock.h"
#include "wavebaritem.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class PeakMeter;
class PlayTrack;
class QPixmap;
class WaveLoadThread;
struct WaveScanResult;

// The drawn instrument panel of the player: the cover of the current track
// (or the default album picture), the remaining-time clock, the volume knob
// and two level bars, and along the bottom the waveform of the track as a
// position bar. A click on the bar seeks; the knob sets the volume and turns
// itself down during a blend. The mini interface shows the cover and the
// clock only.
//
// One 10 ms timer runs from construction for the whole life of the panel:
// it steps every item and, every eleventh time, reads the level meter. A
// step asks for a new frame only when the items moved visibly, and frames
// come no faster than the screen's refresh: a settled panel costs next to
// nothing while the music plays, a moving one redraws itself and nothing
// else of the window. The knob and the wave bar step in the mini interface
// too and without any GL context (a hidden panel): the volume reaches the
// player only through the knob's steps. Textures come from images the items
// keep, so the panel draws them once it has its context (the first frame).
//
// GUI thread only, apart from the wave bar's points (see WaveBarItem).
class VisWidget : public NGLWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backcolor READ backcolor WRITE setBackcolor)
    Q_PROPERTY(QColor wbLineColor READ wbLineColor WRITE setWbLineColor)
    Q_PROPERTY(QString peekMeterBkgnd READ peekMeterBkgnd WRITE setPeekMeterBkgnd)
    Q_PROPERTY(QString wbbkgnd READ wbbkgnd WRITE setWbbkgnd)
    Q_PROPERTY(QString hotSpotTexture READ hotSpotTexture WRITE setHotSpotTexture)
    Q_PROPERTY(QColor volGlowColor READ volGlowColor WRITE setVolGlowColor)
    Q_PROPERTY(QColor fanColor READ fanColor WRITE setFanColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QString defaultAlbumImage READ defaultAlbumImage WRITE setDefaultAlbumImage)

public:
    explicit VisWidget(QWidget *parent);
    ~VisWidget() override;

    // Written by the player before it calls rebuildInstruments; the scan
    // reads it on its own thread.
    std::atomic<bool> miniMode{false};
    // Held by a scan until it knows where its track's sound begins.
    LeadInGate leadInSemaphore;
    // The longest wait for that permit: the evening goes on with what is known.
    static constexpr int leadInWaitMs = 1000;

    // The track the player opens or starts: its cover shown, and its file
    // scanned on the panel's own thread, which draws the waveform into the
    // bar as it goes and writes what it learnt into the track (the loudness
    // gain only `withGain`); a track scanned before has its waveform drawn
    // again instead. A scan still running for another track is stopped
    // first. GUI thread.
    void loadTrack(const QString &path, PlayTrack *track, bool withGain = false);
    // Draws the track's stored waveform into the bar at once; false when it
    // has not been scanned to its end.
    bool loadWaveBuffer(const PlayTrack *track);
    // Ends a running scan; its track stays unscanned.
    void stopLoad();
    // Draws the points of the bar whose values are known, from a point on,
    // and returns the first point not drawn. Any thread.
    int drawWaveform(const std::vector<qint16> &values, size_t totalValues, int firstPoint);

    PictItem defaultCover;
    PictItem trackCover;
    WaveBarItem waveBar;
    RectBarItem leftMeterBar;
    RectBarItem rightMeterBar;
    RemClock clock;
    DialKnob volumeKnob;

    // fraction -1: no position (a press on the bar goes to the knob). The
    // track's waveform feeds the level bars while there is no meter.
    void setProgress(float fraction, int positionMs, PlayTrack *track);
    void setRemainingSeconds(int seconds);
    void setBlendFade(bool on);
    // The knob's last reported value, 0 … 1.
    float volume() const;

    // Places, sizes and textures every item for the current size and mode.
    void rebuildInstruments();

    // The output meter of the engine that plays on the device (null: none,
    // the bars follow the track's waveform). A named device rebuilds the
    // instruments, the default device (empty id) does not.
    void initPeakMeter(const QString &deviceId, std::shared_ptr<PeakMeter> meter);
    void setLevels(float left, float right);
    // The bar level of a peak: 0 dBFS lights the whole bar, -40 dBFS none.
    static float meterLevel(float peak);
    int meterChannelCount() const { return meterChannels; }

    // A null pixmap or none: the default album picture comes back at once;
    // otherwise the picture, stretched to the size, fades in.
    void setCoverImage(QPixmap *pixmap, QSize size);
    // The cover stored in the file, or the default picture when it has none.
    void showCoverOf(const QString &path);

    // The scan draws the waveform point by point into the bar.
    int wavePointCount() const;
    void setWavePoint(int index, int value);

    // Hides the panel and stops its drawing while the player rearranges
    // its interface.
    void setPanelVisible(bool on);

    // Without a working OpenGL (no driver, a headless platform) the panel is
    // never shown and stays out of its parent: it could draw nothing there.
    // It keeps stepping, so the knob still sets the volume.
    void setVisible(bool visible) override;
    static bool canDraw();

    bool isPositionKnown() const { return positionKnown; }
    PlayTrack *track() const { return currentTrack; }
    int animationTimerId() const { return meterTimerId; }
    bool isGlReady() const { return glReady; }

    QColor backcolor() const { return backgroundColour; }
    void setBackcolor(const QColor &colour);
    QColor wbLineColor() const { return waveBar.lineColor; }
    void setWbLineColor(const QColor &colour);
    QString peekMeterBkgnd() const { return meterGradient; }
    void setPeekMeterBkgnd(const QString &text);
    QString wbbkgnd() const { return waveBar.backgroundSpec; }
    void setWbbkgnd(const QString &text);
    QString hotSpotTexture() const { return waveBar.hotSpotSource; }
    void setHotSpotTexture(const QString &text);
    QColor volGlowColor() const { return glowColour; }
    void setVolGlowColor(const QColor &colour);
    QColor fanColor() const { return fanColour; }
    void setFanColor(const QColor &colour);
    QColor borderColor() const;
    void setBorderColor(const QColor &colour);
    QString defaultAlbumImage() const;
    void setDefaultAlbumImage(const QString &path);

public slots:
    void styleSheetLoaded();

signals:
    // Declared for the mini interface's bar; the panel seeks through the
    // wave bar's own signal.
    void signal_progressBarClicked(qreal fraction);
    void s_setMarker1(uint flags);
    void s_setMarker2(uint flags);
    void s_waveloaded();

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    void leadInFound(int ticket, int skipStartMs);
    void scanLoaded(int ticket, const WaveScanResult &result);
    PlayTrack *trackOfTicket(int ticket) const;
    void setupInstruments();
    void setupClock(int h);
    void setupMeterBars(int w);
    void setupKnob();
    void applyWaveBarStyle();
    void applyMeterGradient();
    void layoutInstruments();
    void takeViewSize();
    void stepItems();
    void readMeter();
    void feedLevelsFromWaveform(int positionMs, const PlayTrack *track);
    // What a frame shows, in steps the eye can tell apart.
    using Look = std::array<int, 15>;
    Look currentLook() const;
    void updateIfLookChanged();
    QSize coverSize() const;
    QPointF panelFraction(const QPointF &position) const;
    bool soundRunning() const;

    bool glReady = false;
    bool positionKnown = false;
    bool paintEnabled = true;
    int meterChannels = 2;
    int meterTimerId = 0;
    int tickCount = 0;
    QColor backgroundColour = QColor(128, 128, 128);
    QColor pendingBorderColor;
    QString meterGradient;
    QImage peakGradientImage;
    QColor glowColour = Qt::red;
    QColor fanColour = Qt::red;
    std::shared_ptr<PeakMeter> meter;
    PlayTrack *currentTrack = nullptr;
    WaveLoadThread *waveLoadThread = nullptr;
    // The load that runs: a report for an older one, or for a track that
    // took another file meanwhile, is dropped.
    int loadTicket = 0;
    PlayTrack *loadingTrack = nullptr;
    QString loadingPath;
    bool loadWithGain = false;
    Look shownLook{};
    std::atomic<bool> wavePointsChanged{false};
};
