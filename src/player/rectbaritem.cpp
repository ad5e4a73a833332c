/*
 * Draws a level bar in layers: a background, a fill sized by itemValue, and an optional overlay
 * that grows more opaque with it. animate moves itemValue towards barTarget by one step per call,
 * and draw shows it wherever it stands. Background and overlay images also pass on a size; the
 * fill image does not.
 */
#include "rectbaritem.h"

#include "instrumentview.h"

#include <cmath>

float RectBarItem::animate()
{
    // Each step covers a fraction of the gap, so the bar slows near its target: from 0.2 towards
    // 1.0 with a riseSpeed of 0.5 it reaches 0.6, then 0.8.
    if (barTarget > itemValue)
        itemValue += riseSpeed * (barTarget - itemValue);
    else if (itemValue > barTarget)
        itemValue -= fallSpeed * (itemValue - barTarget);
    // Fractional steps alone would only creep closer, so the last bit is jumped.
    if (std::abs(itemValue - barTarget) < 0.005f)
        itemValue = barTarget;
    if (itemValue < 0)
        itemValue = 0;
    return itemValue;
}

void RectBarItem::setBackground(const QImage &image, NGLWidget *widget, QSize size)
{
    takePixelSize(image, size);
    backTexture.set(image, widget, NGLWidget::LinearFilteringBindOption);
}

void RectBarItem::loadOverlay(const QString &fileName, NGLWidget *widget, QSize size)
{
    const QImage image = readImage(fileName);
    takePixelSize(image, size);
    overlayTexture.set(image, widget, NGLWidget::LinearFilteringBindOption);
}

void RectBarItem::setFillImage(const QImage &image, NGLWidget *widget)
{
    texture.set(image, widget, NGLWidget::DefaultBindOption);
}

void RectBarItem::drawWhole(ItemTexture &image)
{
    image.bind();
    const float x = position.x();
    const float y = position.y();
    drawTopDownQuad(x, y - unitHeight(), x + unitWidth(), y);
}

void RectBarItem::drawFill(int fromEdge)
{
    const float x = position.x();
    const float y = position.y();
    const float w = unitWidth();
    const float h = unitHeight();
    const float v = itemValue;
    texture.bind();
    // y is the top edge and y - h the bottom: with y 10, h 4 and v 0.5, FromBottom fills 6 to 8
    // and FromTop 8 to 10.
    switch (fromEdge) {
    case FromRight:
        drawUprightQuad(x + w, y - h, x + (1 - v) * w, y);
        break;
    case FromBottom:
        drawUprightQuad(x, y - h, x + w, y - h + v * h);
        break;
    case FromTop:
        drawUprightQuad(x, y - v * h, x + w, y);
        break;
    default:
        drawUprightQuad(x, y - h, x + v * w, y);
        break;
    }
}

void RectBarItem::draw()
{
    if (!visible)
        return;
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    drawWhole(backTexture);
    drawFill(direction);
    if (overlayTexture.name() != 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Opacity runs from 0.375 at value 0 to 1 at value 1, so an empty bar still shows its
        // overlay faintly.
        glColor4f(1, 1, 1, (itemValue + 0.6f) / 1.6f);
        glEnable(GL_TEXTURE_2D);
        drawWhole(overlayTexture);
    }
    glDisable(GL_BLEND);
    drawBorder();
    glEnable(GL_BLEND);
}
