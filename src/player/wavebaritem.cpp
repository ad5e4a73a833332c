/*
 * Keeps the waveform as x, y pairs in unit coordinates, which draw hands to OpenGL straight from
 * the array. setup lays the pairs out, setWavePoint then sets single heights from the scan thread,
 * and relayout moves the line in place. The lock is not recursive, so locked functions use the
 * fields or the base class's forms and not the item's own locked ones.
 */
#include "wavebaritem.h"

#include "gradient.h"
#include "instrumentview.h"

#include <QImage>

WaveBarItem::WaveBarItem()
    : points(2 * 2, 0.0f)
{
    direction = FromLeft;
}

void WaveBarItem::setPos(float x, float y)
{
    const QMutexLocker locker(&lock);
    PictItem::setPos(x, y);
}

void WaveBarItem::setPixelPos(int px, int py)
{
    const QMutexLocker locker(&lock);
    PictItem::setPixelPos(px, py);
}

void WaveBarItem::setPixelSize(int width, int height)
{
    const QMutexLocker locker(&lock);
    PictItem::setPixelSize(width, height);
    // The scan thread takes its default height from here, so it must follow the new size.
    barUnitHeight = unitHeight();
}

QPointF WaveBarItem::pos() const
{
    const QMutexLocker locker(&lock);
    return position;
}

QRectF WaveBarItem::normRect() const
{
    const QMutexLocker locker(&lock);
    return PictItem::normRect();
}

void WaveBarItem::setTarget(float value)
{
    const QMutexLocker locker(&lock);
    barTarget = value;
}

float WaveBarItem::target() const
{
    const QMutexLocker locker(&lock);
    return barTarget;
}

float WaveBarItem::value() const
{
    const QMutexLocker locker(&lock);
    return itemValue;
}

float WaveBarItem::animate()
{
    const QMutexLocker locker(&lock);
    return RectBarItem::animate();
}

// Expects the lock to be held. A pixel coordinate of -1 leaves that axis as it is. Pixels count
// down from the top and units up from the bottom: y 100 in a view 400 high becomes 0.75.
void WaveBarItem::moveToPixelPos()
{
    if (pixelPosition.x() != -1)
        position.setX(pixelPosition.x() / viewWidth);
    if (pixelPosition.y() != -1)
        position.setY((viewHeight - pixelPosition.y()) / viewHeight);
}

void WaveBarItem::setup(float unitWidth, float unitHeight)
{
    const QMutexLocker locker(&lock);
    moveToPixelPos();
    pixelWidth = unitWidth * viewWidth;
    pixelHeight = unitHeight * viewHeight;
    barUnitHeight = unitHeight;
    // 300 pixels give 601 points; the array holds one pair more, so index 601 is still inside it.
    drawnPoints = int(pixelWidth * 2 + 1);
    baseline = position.y() - unitHeight / 2;
    points.assign(std::size_t(drawnPoints + 1) * 2, baseline);
    const float step = unitWidth / drawnPoints;
    for (int i = 0; i <= drawnPoints; ++i)
        points[2 * i] = position.x() + i * step;
}

void WaveBarItem::relayout(float unitWidth, float unitHeight)
{
    if (!visible)
        return;
    const QMutexLocker locker(&lock);
    moveToPixelPos();
    if (pixelPosition.x() != -1)
        unitWidth = (viewWidth - 2 * pixelPosition.x()) / viewWidth;
    pixelWidth = unitWidth * viewWidth;
    pixelHeight = unitHeight * viewHeight;
    barUnitHeight = unitHeight;
    const float centre = position.y() - unitHeight / 2;
    // One shift for the drawn points keeps the shape: when the centre goes from 0.5 to 0.4, a
    // point at 0.55 ends at 0.45. Heights are not rescaled to a new bar height.
    const float shift = centre - baseline;
    const float step = (pixelWidth / viewWidth) / drawnPoints;
    for (int i = 0; i < drawnPoints; ++i) {
        points[2 * i] = position.x() + i * step;
        points[2 * i + 1] += shift;
    }
    baseline = centre;
}

void WaveBarItem::setWavePoint(int index, int sample, float unitHeight)
{
    const QMutexLocker locker(&lock);
    if (index < 0 || index > drawnPoints)
        return;
    const float h = unitHeight == 0 ? barUnitHeight : unitHeight;
    flat = false;
    // The 0.99 keeps a full swing just inside the bar: height 0.2 and sample 32767 give 0.099
    // above the centre.
    points[2 * index + 1] = (position.y() - h / 2) + sample / 32767.0f * (h * 0.99f / 2);
}

// Runs under the caller's lock; the x values stay as they are.
void WaveBarItem::resetPoints()
{
    const float centre = position.y() - barUnitHeight / 2;
    for (int i = 0; i < drawnPoints; ++i)
        points[2 * i + 1] = centre;
}

void WaveBarItem::clearWave()
{
    const QMutexLocker locker(&lock);
    flat = true;
    resetPoints();
    barTarget = 0;
    itemValue = 0;
}

bool WaveBarItem::isFlat() const
{
    const QMutexLocker locker(&lock);
    return flat;
}

int WaveBarItem::pointCount() const
{
    const QMutexLocker locker(&lock);
    return drawnPoints;
}

QPointF WaveBarItem::point(int index) const
{
    const QMutexLocker locker(&lock);
    if (index < 0 || index > drawnPoints)
        return QPointF();
    return QPointF(points[2 * index], points[2 * index + 1]);
}

void WaveBarItem::setBackgroundGradient(const QString &text, NGLWidget *widget)
{
    backgroundSpec = text;
    backTexture.set(gradientImage(text), widget, NGLWidget::LinearFilteringBindOption);
}

void WaveBarItem::setHotSpot(const QString &source, NGLWidget *widget)
{
    hotSpotSource = source;
    const QImage image = source.contains(QLatin1String(":/")) ? QImage(source) : gradientImage(source);
    hotSpotTex.set(image, widget, NGLWidget::LinearFilteringBindOption);
}

bool WaveBarItem::press(QPointF p)
{
    float fraction = 0;
    {
        const QMutexLocker locker(&lock);
        if (!PictItem::normRect().contains(p))
            return false;
        fraction = float((p.x() - position.x()) / unitWidth());
        barTarget = fraction;
    }
    // Emitted after the lock is released, so a directly connected slot may call the locked
    // functions without a deadlock.
    emit signal_wbPosChanged(fraction);
    return true;
}

void WaveBarItem::draw()
{
    if (!visible)
        return;
    // Held for the whole drawing: glDrawArrays reads the points while the scan thread may want to
    // write them.
    const QMutexLocker locker(&lock);
    const float x = position.x();
    const float y = position.y();
    const float w = unitWidth();
    const float h = unitHeight();

    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    drawWhole(backTexture);

    glDisable(GL_TEXTURE_2D);
    if (!flat) {
        glLineWidth(1.5f);
        setGlColor(lineColor, 255);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, points.data());
        glDrawArrays(GL_LINE_STRIP, 0, drawnPoints);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    glEnable(GL_BLEND);
    // Where the framebuffer's alpha is 1 the source factor is 0, so the fill adds no colour and
    // only darkens by its own alpha.
    glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    drawFill(FromLeft);

    if (!flat) {
        glColor4f(1, 1, 1, 1);
        const float markerX = x + itemValue * w;
        // Makes the marker as wide in pixels as it is high: height 0.1 in an 800 by 400 view is 40
        // pixels, so 0.025 to each side.
        const float halfWidth = h * viewHeight / viewWidth / 2;
        glEnable(GL_TEXTURE_2D);
        hotSpotTex.bind();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawUprightQuad(markerX - halfWidth, y - h, markerX + halfWidth, y);
    }
    drawBorder();
}
