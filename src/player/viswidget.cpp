/*
 * Steps, draws and feeds the player's instrument panel. Setters and the player's calls store
 * targets in the items; the timer moves the items towards them, reduces the result to a coarse
 * look and requests a frame when that look or the wave points changed, and paintGL then draws from
 * the items' state. A second path starts in loadTrack: a scan thread fills the wave bar through
 * drawWaveform and reports back with a ticket, which is checked before the track is touched.
 * Stopping the old scan therefore has to come before the bar is cleared or the ticket raised.
 */
#include "viswidget.h"

#include "gradient.h"
#include "instrumentview.h"
#include "playtrack.h"
#include "waveloadthread.h"

#include "frame/globals.h"

#include "audio/peakmeter.h"
#include "library/tags/coverimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPixmap>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// The gradient runs from y 1 at the bottom to y 0 at the top, so green sits at the foot of a level
// bar and red at its head. The text uses the gradient syntax of Qt style sheets, the same form the
// gradient properties accept.
const QString defaultMeterGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0.5, y1:1.0, x2:0.5, y2:0, stop:0 rgba(0, 151, 0, 255), stop:0.536723 rgba(0, "
    "202, 20, 255), stop:0.745763 rgba(255, 221, 29, 255), stop:1 rgba(255, 0, 0, 255));");
const QString defaultWaveGradient = QStringLiteral(
    "qlineargradient(spread:pad, x1:0.488, y1:0.0226364, x2:0.5, y2:1, stop:0 rgba(1, 80, 199, 255), stop:0.511364 "
    "rgba(0, 0, 82, 255), stop:1 rgba(1, 80, 199, 255));");
const QString defaultHotSpot = QStringLiteral(
    "qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0.0625 rgba(255, 255, 255, 255), "
    "stop:0.181818 rgba(255, 255, 255, 125), stop:1 rgba(255, 255, 255, 0));");

// Ten steps and one reading make a cycle of eleven timer events, so the meter is read about every
// 110 ms.
constexpr int animationStepMs = 10;
// Every eleventh timer event reads the meter instead of animating.
constexpr int stepsPerReading = 10;
constexpr float waveBarWidth = 0.96f;
constexpr float waveBarHeight = 0.2f;
constexpr int coverX = 5;
constexpr int clockX = 115;
constexpr int knobX = 225;
constexpr int waveBarX = 5;
constexpr int waveBarY = 108;
const QSize itemSize(100, 100);
const QSize meterSize(25, 100);

// Gives a null image when the resource cannot be loaded or the size is empty, so callers hand a
// null image on to the item in those cases. The aspect ratio is not kept.
QImage resourceImage(const QString &name, QSize size)
{
    const QImage image(QStringLiteral(":/images/") + name);
    if (image.isNull() || size.isEmpty())
        return QImage();
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// Without OpenGL the panel does not join its parent at all: it could show
// nothing there. It then lives as long as the parent would have kept it.
VisWidget::VisWidget(QWidget *parent)
    : NGLWidget(canDraw() ? parent : nullptr)
    , meterGradient(defaultMeterGradient)
{
    // Stands in for Qt's parent ownership when the panel was kept out of its parent. With the
    // panel as the connection's context, the connection ends by itself if the panel is deleted
    // first.
    if (parent && !parentWidget())
        connect(parent, &QObject::destroyed, this, [this] { delete this; });
    waveBar.backgroundSpec = defaultWaveGradient;
    waveBar.hotSpotSource = defaultHotSpot;
    // The given parent is asked, not parentWidget(), so the view has a size even when the panel
    // stayed outside.
    if (parent)
        setViewSize(parent->width(), parent->height());
    waveBar.setPixelPos(waveBarX, waveBarY);
    waveBar.setup(waveBarWidth, waveBarHeight);
    waveBar.clearWave();
    setupInstruments();
    // The items are set up by now, so the first step finds them complete. A precise timer is asked
    // for because Qt's default coarse one may drift by some percent.
    meterTimerId = startTimer(animationStepMs, Qt::PreciseTimer);
}

// The scan draws into the bar, a member: it must end before the members go.
VisWidget::~VisWidget()
{
    stopLoad();
}

bool VisWidget::canDraw()
{
    // The trial runs once per process and its answer is kept, so a later change of driver is not
    // noticed. The first call needs an existing QGuiApplication and belongs on the GUI thread,
    // where an offscreen surface has to be created.
    static const bool drawable = [] {
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.create();
        const bool current = context.makeCurrent(&surface);
        // Releases the context while the surface still exists: the surface was declared last and
        // is destroyed first.
        context.doneCurrent();
        return current;
    }();
    return drawable;
}

void VisWidget::setVisible(bool visible)
{
    // A request to show becomes a request to hide when nothing can be drawn, so callers need no
    // check of their own.
    NGLWidget::setVisible(visible && canDraw());
}

// ---- Instruments ---------------------------------------------------------------

QSize VisWidget::coverSize() const
{
    if (!miniMode)
        return itemSize;
    // Together with the 5 pixels of coverX a picture of this side ends at x = height, ten pixels
    // before the clock. At a height of 40 it is 35 wide and the clock starts at 50. The lower
    // bound of 1 keeps the size valid in a panel that has no height yet.
    const int side = std::max(height() - 5, 1);
    return QSize(side, side);
}

// Can run again at any time, as rebuildInstruments does after a change of mode. In the mini
// interface the wave bar, level bars and knob are passed over and keep their earlier settings.
void VisWidget::setupInstruments()
{
    trackCover.setPos(0.02f, 0.98f);
    trackCover.setPixelPos(coverX, -1);
    defaultCover.setPos(0.02f, 0.98f);
    defaultCover.setPixelPos(coverX, -1);
    defaultCover.startFade(true);
    defaultCover.hasBorder = true;
    trackCover.riseSpeed = 0.02f;
    trackCover.fallSpeed = 0.02f;
    trackCover.hasBorder = true;
    if (!miniMode) {
        applyWaveBarStyle();
        waveBar.setPixelPos(waveBarX, waveBarY);
        waveBar.hasBorder = true;
    }
    setupClock(height());
    if (!miniMode) {
        setupMeterBars(width());
        setupKnob();
    }
    layoutInstruments();
}

void VisWidget::setupClock(int h)
{
    clock.setPos(0.35f, 0.98f);
    clock.setPixelPos(miniMode ? h + 10 : clockX, -1);
    clock.hasBorder = true;
    clock.riseSpeed = 0.01f;
    clock.fallSpeed = 0.007f;
    clock.setFanColor(fanColour);
    const QSize face = miniMode ? QSize(h, h) : itemSize;
    clock.setImage(resourceImage(QStringLiteral("zf2_w.png"), face), this, coverSize());
    if (miniMode) {
        const QImage hand(QStringLiteral(":/images/zeiger3.png"));
        // At a height of 0 or 1 the half is 0, and an empty image is passed instead of a scaled
        // one.
        clock.setHandImage(h / 2 > 0 ? hand.scaledToHeight(h / 2, Qt::SmoothTransformation) : QImage(), this, false);
    } else {
        clock.setHandImage(resourceImage(QStringLiteral("zeiger3.png"), QSize(50, 50)), this, true);
    }
    clock.setRedFace(resourceImage(QStringLiteral("zf2_r.png"), face), this);
}

// The bars work inverted: the gradient is the background, and a fill in the panel's colour covers
// it from the top down. A rising level shortens the cover.
void VisWidget::setupMeterBars(int w)
{
    applyMeterGradient();
    for (RectBarItem *bar : {&leftMeterBar, &rightMeterBar}) {
        bar->riseSpeed = 0.1f;
        bar->fallSpeed = 0.5f;
        bar->loadOverlay(QStringLiteral(":/images/peekbar.png"), this, meterSize);
        bar->setFillImage(colorImage(backgroundColour), this);
        bar->setDirection(RectBarItem::FromTop);
        bar->visible = true;
    }
    leftMeterBar.setPos(0.65f, 0.98f);
    leftMeterBar.setPixelPos(w - 55, -1);
    rightMeterBar.setPos(0.75f, 0.98f);
    rightMeterBar.setPixelPos(w - 29, -1);
    // Level 0 gives both covers their full length as target, so the bars start out dark.
    setLevels(0, 0);
}

void VisWidget::setupKnob()
{
    volumeKnob.setPos(0.65f, 0.98f);
    volumeKnob.setPixelPos(knobX, -1);
    volumeKnob.riseSpeed = 0.01f;
    volumeKnob.fallSpeed = 0.01f;
    volumeKnob.loadImage(QStringLiteral(":/images/rotscale_b.png"), this, itemSize);
    volumeKnob.setKnobImage(QImage(QStringLiteral(":/images/volknob.png")), this, itemSize);
    volumeKnob.startFade(true);
}

void VisWidget::applyWaveBarStyle()
{
    waveBar.setBackgroundGradient(waveBar.backgroundSpec, this);
    // Black with alpha 100 of 255 lets the gradient beneath the fill show through.
    waveBar.setFillImage(colorImage(QColor(0, 0, 0, 100)), this);
    waveBar.setHotSpot(waveBar.hotSpotSource, this);
}

void VisWidget::applyMeterGradient()
{
    // Rendered once and shared by both bars, so the two cannot differ.
    peakGradientImage = gradientImage(meterGradient);
    leftMeterBar.setBackground(peakGradientImage, this, meterSize);
    rightMeterBar.setBackground(peakGradientImage, this, meterSize);
}

void VisWidget::takeViewSize()
{
    const int w = width();
    const int h = height();
    const qreal ratio = devicePixelRatioF();
    // The viewport counts device pixels while the view size stays in logical ones: a width of 300
    // at a ratio of 1.5 gives a viewport 450 wide.
    setViewportRect(0, 0, qRound(w * ratio), qRound(h * ratio));
    setViewSize(w, h);
    // A panel without height gets the factor 0 instead of a division by zero.
    aspectFactor = h > 0 ? float(w) / h : 0;
}

// Moves the items without loading images, so it is cheap enough for each resize. The clock face
// and hand keep the size they got in setupClock; a new height in the mini interface needs
// rebuildInstruments to change them.
void VisWidget::layoutInstruments()
{
    takeViewSize();
    const int w = width();
    const int h = height();
    if (!miniMode) {
        waveBar.setPixelPos(waveBarX, waveBarY);
        waveBar.relayout(waveBarWidth, waveBarHeight);
        clock.setPixelPos(clockX, -1);
        volumeKnob.setPixelPos(knobX, -1);
        leftMeterBar.setPixelPos(w - 55, -1);
        rightMeterBar.setPixelPos(w - 29, -1);
    } else {
        clock.setPixelPos(h + 10, -1);
    }
    defaultCover.setPixelPos(coverX, -1);
    trackCover.setPixelPos(coverX, -1);
}

void VisWidget::rebuildInstruments()
{
    // Limits the side to 1 … 100: a height of 40 gives 40, an unsized panel 1 and a height of 250
    // gives 100.
    const int side = std::clamp(height(), 1, itemSize.height());
    defaultCover.setPixelSize(side, side);
    trackCover.setPixelSize(side, side);
    if (!miniMode)
        waveBar.relayout(waveBarWidth, waveBarHeight);
    setupInstruments();
    requestFrame();
}

// ---- What the player calls -----------------------------------------------------

void VisWidget::setProgress(float fraction, int positionMs, PlayTrack *track)
{
    // A negative fraction means no position. The bar then goes to its start, and mousePressEvent
    // stops offering presses to it.
    positionKnown = fraction >= 0;
    waveBar.setTarget(positionKnown ? fraction : 0);
    // Kept for readMeter, which asks this track's sound on later timer events whether it runs. The
    // pointer is not owned here.
    currentTrack = track;
    if (!meter)
        feedLevelsFromWaveform(positionMs, track);
}

void VisWidget::setRemainingSeconds(int seconds)
{
    clock.setSeconds(float(seconds));
}

void VisWidget::setBlendFade(bool on)
{
    volumeKnob.setFadeActive(on);
}

float VisWidget::volume() const
{
    return volumeKnob.reportedValue();
}

int VisWidget::wavePointCount() const
{
    return waveBar.pointCount();
}

void VisWidget::setWavePoint(int index, int value)
{
    waveBar.setWavePoint(index, value, miniMode ? waveBarHeight : 0);
    // Raised after the point is written, so the step that clears the flag has a new point to show.
    // The scan thread gets here too, which is why the flag is atomic and no frame is requested
    // directly.
    wavePointsChanged = true;
}

// ---- Scanning the track -------------------------------------------------------

void VisWidget::loadTrack(const QString &path, PlayTrack *track, bool withGain)
{
    // The old scan writes into the same bar. If it still ran after clearWave, its points would mix
    // with those of the new track.
    stopLoad();
    waveBar.clearWave();
    wavePointsChanged = true;
    showCoverOf(path);
    // Raised even when no scan follows, so reports of the stopped scan that are still queued no
    // longer match.
    ++loadTicket;
    loadingTrack = nullptr;
    // Videos are not scanned, and a finished track needs no scan because loadWaveBuffer has
    // already drawn it.
    if (!track || track->isVideo || loadWaveBuffer(track))
        return;
    // Given back by the scan once it knows the lead-in, and at its end.
    const LeadInGate::Claim claim = leadInSemaphore.claim();
    // Created with the first scan and reused afterwards. The drawer captures this panel, which
    // holds because the destructor stops the scan before the members go.
    if (!waveLoadThread) {
        waveLoadThread = new WaveLoadThread(leadInSemaphore, 0, this);
        waveLoadThread->setDrawer([this](const std::vector<qint16> &values, size_t totalValues, int firstPoint) {
            return drawWaveform(values, totalValues, firstPoint);
        });
        connect(waveLoadThread, &WaveLoadThread::leadInFound, this, &VisWidget::leadInFound);
        connect(waveLoadThread, &WaveLoadThread::loaded, this, &VisWidget::scanLoaded);
    }
    loadingTrack = track;
    loadingPath = path;
    loadWithGain = withGain;
    emit s_setMarker1(1);
    emit s_setMarker2(2);
    // A negative threshold is raised to 0 first; converted directly to the unsigned type it would
    // become a huge number.
    waveLoadThread->setSilenceThreshold(quint64(std::max(silenceThreshold, 0)));
    waveLoadThread->startLoad(loadTicket, path, claim);
}

bool VisWidget::loadWaveBuffer(const PlayTrack *track)
{
    const std::shared_ptr<const PlayTrack::Waveform> wave = track->waveform();
    // Both conditions count: a waveform may exist from a scan that was stopped halfway, and
    // drawing that would pass for a complete one.
    if (!track->isScannedThrough() || !wave)
        return false;
    emit s_setMarker2(1);
    drawWaveform(*wave, wave->size(), 0);
    emit s_setMarker2(0);
    return true;
}

void VisWidget::stopLoad()
{
    // There is no thread before the first scan, so an early call does nothing.
    if (waveLoadThread)
        waveLoadThread->stopLoad();
}

// Gives the track a report may write to, or null when the report is stale. The path is compared as
// well as the ticket, because the same track object can be given another file without a new load.
PlayTrack *VisWidget::trackOfTicket(int ticket) const
{
    if (ticket != loadTicket || !loadingTrack || loadingTrack->path != loadingPath)
        return nullptr;
    return loadingTrack;
}

void VisWidget::leadInFound(int ticket, int skipStartMs)
{
    PlayTrack *track = trackOfTicket(ticket);
    // A negative value stands for not yet known; a start that is already set is left as it is.
    if (track && track->skipStartMs < 0)
        track->skipStartMs = skipStartMs;
}

void VisWidget::scanLoaded(int ticket, const WaveScanResult &result)
{
    PlayTrack *track = trackOfTicket(ticket);
    // The markers are cleared for the newest load even if its track has since taken another file
    // and the result is dropped. A report with an older ticket leaves them alone, since they may
    // belong to the load that followed.
    if (ticket == loadTicket) {
        emit s_setMarker1(0);
        emit s_setMarker2(0);
    }
    if (!track)
        return;
    loadingTrack = nullptr;
    // The track takes the result before s_waveloaded goes out, so receivers find it in place. The
    // signal is sent just for a track whose sound is running.
    track->takeScan(result, loadWithGain);
    const SoundPtr sound = track->sound();
    if (sound && !sound->isPaused())
        emit s_waveloaded();
}

// Point i shows the mean of the four values from i × values / points, the
// last ones those up to the waveform's end; a point that would start where
// the point before it started starts one value further on, so the line of a
// short track, with fewer values than points, still moves from point to
// point. The sign alternates, so the line swings between the upper and the
// lower envelope.
int VisWidget::drawWaveform(const std::vector<qint16> &values, size_t totalValues, int firstPoint)
{
    const int points = wavePointCount();
    if (totalValues == 0 || points <= 0)
        return firstPoint;
    // With 10 values and 4 points the ratio is 2.5: the points start at values 0, 2, 5 and 7, and
    // the last one averages the three values 7 to 9.
    const double ratio = double(totalValues) / points;
    std::optional<size_t> previous;
    for (int point = 0; point < points; ++point) {
        size_t index = size_t(ratio * point);
        if (previous && index == *previous)
            ++index;
        previous = index;
        // Earlier points are still walked through, because the start of a point depends on the one
        // before it. Starting the loop at firstPoint could place the points differently from an
        // unbroken run.
        if (point < firstPoint)
            continue;
        const size_t first = std::min(index, totalValues - 1);
        const size_t last = std::min(first + 3, totalValues - 1);
        // The values for this point have not all arrived. Its number goes back to the caller, who
        // passes it as firstPoint once more values are there.
        if (last >= values.size())
            return point;
        int sum = 0;
        for (size_t i = first; i <= last; ++i)
            sum += values[i];
        const int mean = sum / int(last - first + 1);
        setWavePoint(point, point % 2 ? -mean : mean);
    }
    return points;
}

void VisWidget::setPanelVisible(bool on)
{
    setVisible(on);
    // Part of the look as well, so the next step notices the switch and requests a frame.
    paintEnabled = on;
}

// ---- Level meter ---------------------------------------------------------------

void VisWidget::initPeakMeter(const QString &deviceId, std::shared_ptr<PeakMeter> engineMeter)
{
    meter = std::move(engineMeter);
    meterChannels = 2;
    if (meter && !deviceId.isEmpty())
        rebuildInstruments();
}

float VisWidget::meterLevel(float peak)
{
    // Written as a negation so that NaN is caught along with zero and negative peaks, before the
    // logarithm.
    if (!(peak > 0))
        return 0;
    // Half the decimal logarithm spreads 40 dB over the bar: a peak of 1 gives 1, 0.1 gives 0.5,
    // and 0.01 or less gives 0.
    return std::clamp(1 + 0.5f * std::log10(peak), 0.0f, 1.0f);
}

void VisWidget::setLevels(float left, float right)
{
    // The target is the length of the cover, not of the light: level 0.75 leaves a cover of 0.25.
    leftMeterBar.setTarget(1 - left);
    rightMeterBar.setTarget(1 - right);
}

bool VisWidget::soundRunning() const
{
    const SoundPtr sound = currentTrack ? currentTrack->sound() : nullptr;
    return sound && !sound->isPaused();
}

void VisWidget::readMeter()
{
    if (meter) {
        // The peaks are fetched on each reading, also while the track is paused, but they count
        // only while its sound runs.
        const std::array<float, 2> peaks = meter->takePeaks();
        if (soundRunning())
            setLevels(meterLevel(peaks[0]), meterChannels > 1 ? meterLevel(peaks[1]) : 0);
        else
            setLevels(0, 0);
        return;
    }
    // Without a meter the levels of a running track come from setProgress. Those calls may cease
    // during a pause, so the bars are lowered here.
    const SoundPtr sound = currentTrack ? currentTrack->sound() : nullptr;
    if (sound && sound->isPaused())
        setLevels(0, 0);
}

// Linear in amplitude and not limited to 1: a loud track with a raised gain
// lights the whole bar.
void VisWidget::feedLevelsFromWaveform(int positionMs, const PlayTrack *track)
{
    const std::shared_ptr<const PlayTrack::Waveform> wave = track ? track->waveform() : nullptr;
    // Each 100 ms of the waveform take two neighbouring values, left and then right: position 1250
    // is block 12, values 24 and 25.
    const std::size_t block = positionMs >= 0 ? std::size_t(positionMs / 100) : 0;
    // The second value of the pair is the one checked, so an odd remainder at the end of the
    // waveform is not read.
    if (!wave || positionMs < 0 || 2 * block + 1 >= wave->size()) {
        setLevels(0, 0);
        return;
    }
    const double scale = track->gainFactor / 32767;
    setLevels(float((*wave)[2 * block] * scale), float((*wave)[2 * block + 1] * scale));
}

// ---- Covers --------------------------------------------------------------------

void VisWidget::setCoverImage(QPixmap *pixmap, QSize size)
{
    const bool shown = pixmap && !pixmap->isNull() && !size.isEmpty();
    // The caller's own pixmap is scaled in place, so it has the new size after the call.
    if (shown) {
        *pixmap = pixmap->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        trackCover.setImage(pixmap->toImage(), this, size);
    } else {
        trackCover.setImage(QImage(), this, QSize());
    }
    trackCover.visible = shown;
    trackCover.startFade(shown);
    requestFrame();
}

// Decoded straight at the size shown: a picture of 5000 × 5000 pixels costs
// a fraction of its full decode, and one beyond the reader's limit none.
void VisWidget::showCoverOf(const QString &path)
{
    // The buffer works on this array without copying it, so the array has to outlive the reader.
    QByteArray data = coverImageData(path);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setScaledSize(coverSize());
    // A file without a cover and a picture that cannot be decoded both end in a null pixmap, and
    // so in the default picture.
    QPixmap cover = QPixmap::fromImage(data.isEmpty() ? QImage() : reader.read());
    setCoverImage(cover.isNull() ? nullptr : &cover, coverSize());
}

// ---- Properties ----------------------------------------------------------------

void VisWidget::setBackcolor(const QColor &colour)
{
    // Colours are not part of the look the timer compares, so this setter and its neighbours
    // request their frame themselves.
    backgroundColour = colour;
    requestFrame();
}

void VisWidget::setWbLineColor(const QColor &colour)
{
    waveBar.lineColor = colour;
    requestFrame();
}

// The gradients and the play head take effect at once: a sheet applied to a
// panel that is not yet polished writes them after the sheet's reload.
void VisWidget::setPeekMeterBkgnd(const QString &text)
{
    meterGradient = text;
    applyMeterGradient();
    requestFrame();
}

void VisWidget::setWbbkgnd(const QString &text)
{
    waveBar.backgroundSpec = text;
    waveBar.setBackgroundGradient(text, this);
    requestFrame();
}

void VisWidget::setHotSpotTexture(const QString &text)
{
    waveBar.setHotSpot(text, this);
    requestFrame();
}

void VisWidget::setVolGlowColor(const QColor &colour)
{
    glowColour = colour;
    volumeKnob.setGlowColor(colour);
    requestFrame();
}

void VisWidget::setFanColor(const QColor &colour)
{
    fanColour = colour;
    clock.setFanColor(colour);
    requestFrame();
}

QColor VisWidget::borderColor() const
{
    return itemBorderColor;
}

void VisWidget::setBorderColor(const QColor &colour)
{
    itemBorderColor = colour;
    // Remembered apart from the colour in use, so styleSheetLoaded can tell what the sheet has set
    // since the last reload.
    pendingBorderColor = colour;
    requestFrame();
}

QString VisWidget::defaultAlbumImage() const
{
    // The path is not kept: the property reads back this fixed word whatever was written to it.
    return QStringLiteral("default");
}

void VisWidget::setDefaultAlbumImage(const QString &path)
{
    defaultCover.loadImage(path, this, coverSize());
    defaultCover.setPos(0.02f, 0.98f);
    defaultCover.setPixelPos(coverX, -1);
    requestFrame();
}

// A sheet with a border colour sets the frames; the next reload without one
// falls back to grey 160 (so does the first).
void VisWidget::styleSheetLoaded()
{
    applyWaveBarStyle();
    applyMeterGradient();
    // The pending colour is invalid only until a sheet sets one or the first load has passed.
    // After that it holds either the sheet's colour or the grey written below.
    itemBorderColor = pendingBorderColor.isValid() ? pendingBorderColor : QColor(160, 160, 160);
    pendingBorderColor = QColor(160, 160, 160);
    requestFrame();
}

// ---- Events --------------------------------------------------------------------

void VisWidget::stepItems()
{
    defaultCover.animate();
    trackCover.animate();
    clock.animate();
    if (!miniMode) {
        if (meterChannels > 0)
            leftMeterBar.animate();
        if (meterChannels > 1)
            rightMeterBar.animate();
    }
    waveBar.animate();
    // The knob and the wave bar stand outside the mini check on purpose: stopping the knob there
    // would also stop its volume changes.
    volumeKnob.animate();
}

void VisWidget::timerEvent(QTimerEvent *event)
{
    // Timers started by the base class arrive here as well and must reach it.
    if (event->timerId() != meterTimerId) {
        NGLWidget::timerEvent(event);
        return;
    }
    if (tickCount == stepsPerReading) {
        tickCount = 0;
        readMeter();
        return;
    }
    ++tickCount;
    stepItems();
    updateIfLookChanged();
}

namespace {

// Opacities 0.500 and 0.501 both round to 128, so a move between them costs no frame.
int alphaStep(float value)
{
    return int(std::lround(value * 255));
}

int angleStep(float degrees)
{
    // 10.1 degrees gives step 40 and 10.2 gives 41.
    return int(std::lround(degrees * 4));
}

} // namespace

// Opacities in 1/255, angles in quarter degrees, bars in half pixels: the
// fades and the knob approach their goals ever more slowly, and their last
// steps would otherwise draw frame after frame of the same picture.
VisWidget::Look VisWidget::currentLook() const
{
    const RemClock::Hands hands = clock.hands();
    const float barPixels = float(meterSize.height()) * 2;
    // Each visible state that the timer can change needs an entry here, or its change alone would
    // not bring a frame. Look has to grow with the list. The track cover's texture counts because
    // paintGL chooses between the two covers by it.
    return {alphaStep(defaultCover.value()),
            alphaStep(trackCover.value()),
            trackCover.hasTexture() ? 1 : 0,
            alphaStep(clock.value()),
            angleStep(clock.sectorAngle()),
            angleStep(clock.overflowAngle()),
            angleStep(hands.minuteAngle),
            angleStep(hands.hourAngle),
            int(std::lround(leftMeterBar.value() * barPixels)),
            int(std::lround(rightMeterBar.value() * barPixels)),
            int(std::lround(waveBar.value() * float(width()) * 2)),
            alphaStep(volumeKnob.value()),
            angleStep(volumeKnob.angle()),
            miniMode ? 1 : 0,
            paintEnabled ? 1 : 0};
}

void VisWidget::updateIfLookChanged()
{
    const Look look = currentLook();
    // Read and cleared in one operation and before the comparison: a point written by the scan
    // after this raises the flag again and is shown by a later step.
    const bool newPoints = wavePointsChanged.exchange(false);
    if (look == shownLook && !newPoints)
        return;
    shownLook = look;
    requestFrame();
}

QPointF VisWidget::panelFraction(const QPointF &position) const
{
    // A panel without area gives a point outside the range 0 … 1 rather than a division by zero.
    if (width() <= 0 || height() <= 0)
        return QPointF(-1, -1);
    return QPointF(position.x() / width(), position.y() / height());
}

// The mini interface shows neither the wave bar nor the knob: a press there
// must not seek or turn the volume unseen.
void VisWidget::mousePressEvent(QMouseEvent *event)
{
    if (miniMode || event->button() != Qt::LeftButton)
        return;
    const QPointF p = panelFraction(event->position());
    // The wave bar is asked first, and a press it does not take goes on to the knob. Without a
    // known position the knob gets the press directly.
    if (positionKnown && waveBar.press(p))
        return;
    volumeKnob.press(p);
}

void VisWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Passed on in either mode and for each button, so a drag that began before a switch to the
    // mini interface can still end.
    volumeKnob.buttonUp(panelFraction(event->position()));
}

void VisWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (miniMode || !(event->buttons() & Qt::LeftButton))
        return;
    volumeKnob.move(panelFraction(event->position()));
}

void VisWidget::resizeEvent(QResizeEvent *event)
{
    NGLWidget::resizeEvent(event);
    layoutInstruments();
}

// Runs with the first frame; the items keep their images and points, and
// the one timer keeps running.
void VisWidget::initializeGL()
{
    glShadeModel(GL_SMOOTH);
    setProjection(1);
    // Limited to the first initialisation of a bar that is still flat. Clearing it on a later one,
    // after the context was created anew, would lose a waveform already drawn.
    if (!glReady && waveBar.isFlat()) {
        takeViewSize();
        waveBar.setup(waveBarWidth, waveBarHeight);
        waveBar.clearWave();
    }
    glReady = true;
}

void VisWidget::resizeGL(int, int)
{
    // The arguments are not used: the size is taken from the widget again, together with the
    // current device pixel ratio.
    takeViewSize();
    applyViewport(true);
    setProjection(1);
}

void VisWidget::paintGL()
{
    applyViewport(false);
    setProjection(1);
    glClearColor(backgroundColour.redF(), backgroundColour.greenF(), backgroundColour.blueF(), 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // While painting is off the frame consists of the background alone.
    if (paintEnabled) {
        glEnable(GL_BLEND);
        if (!miniMode) {
            if (meterChannels >= 1)
                leftMeterBar.draw();
            if (meterChannels > 1)
                rightMeterBar.draw();
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        // The texture decides, not the visible flag: without one the default picture is drawn in
        // the same place.
        if (trackCover.hasTexture())
            trackCover.draw();
        else
            defaultCover.draw();
        if (!miniMode) {
            waveBar.draw();
            volumeKnob.draw();
        }
        glDisable(GL_TEXTURE_2D);
        clock.draw();
        glDisable(GL_BLEND);
    }
    // Has to come last, and also runs when the items are left out. Blending changes the frame's
    // own alpha: a half transparent item over an opaque ground leaves 0.5 × 0.5 + 1 × 0.5 = 0.75.
    makeFrameOpaque();
}
