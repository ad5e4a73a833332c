#pragma once

#include "rectbaritem.h"

#include <QColor>
#include <QMutex>
#include <QString>

#include <vector>

// The position bar of the playing track: the track's waveform as a line over
// a gradient background, the played part shaded from the left, and a marker
// at the play position. A click on it asks for a new position.
//
// The waveform scan writes points (setWavePoint, clearWave) on its own thread
// while the GUI thread steps, draws, rebuilds and moves the bar: geometry,
// points, value and target are guarded by one lock of the item. Everything
// else is GUI thread only.
class WaveBarItem : public RectBarItem
{
    Q_OBJECT

public:
    WaveBarItem();

    QString backgroundSpec;  // gradient text of the background
    QColor lineColor = Qt::white;
    QString hotSpotSource;     // image path or gradient text of the marker

    // Locked forms of the geometry and value operations.
    void setPos(float x, float y);
    void setPixelPos(int px, int py);
    void setPixelSize(int width, int height);
    QPointF pos() const;
    QRectF normRect() const;
    void setTarget(float value);
    float target() const;
    float value() const;
    float animate();

    // Sizes the bar in unit coordinates and rebuilds its points: two a pixel
    // of its width, plus one, all on the centre line.
    void setup(float unitWidth, float unitHeight);

    // Moves and stretches the bar, keeping the number of points and the shape
    // of a loaded waveform. A bar placed at a pixel x keeps equal margins.
    void relayout(float unitWidth, float unitHeight);

    // sample: a signed 16-bit amplitude; unitHeight 0 stands for the bar's
    // own height. An index outside 0 … pointCount changes nothing.
    void setWavePoint(int index, int sample, float unitHeight);

    // Flattens the line and moves the position back to the start.
    void clearWave();

    bool isFlat() const;
    int pointCount() const;
    QPointF point(int index) const;

    void setBackgroundGradient(const QString &text, NGLWidget *widget);

    // A source holding ":/" is an image path, anything else a gradient text.
    void setHotSpot(const QString &source, NGLWidget *widget);

    // p in unit coordinates from the panel's top-left corner.
    bool press(QPointF p);

    void draw();

signals:
    void signal_wbPosChanged(float fraction);

private:
    void resetPoints();
    void moveToPixelPos();

    mutable QMutex lock;
    bool flat = true;
    std::vector<float> points;  // x, y pairs: pointCount drawn, one spare
    int drawnPoints = 2;
    ItemTexture hotSpotTex;
    float baseline = 0;
    float barUnitHeight = 0;    // the height the scan thread may use
};
