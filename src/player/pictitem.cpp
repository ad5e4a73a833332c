/*
 * Places, fades and draws one textured rectangle in unit coordinates whose y runs upwards, with
 * the position at its top-left corner and the size kept in pixels. The image setters take the
 * pixel size and then fill the texture; draw turns position and size into a quad. startFade resets
 * the opacity and picks a direction, and each animate call moves it one step.
 */
#include "pictitem.h"

#include "instrumentview.h"

#include <QImageReader>

#include <algorithm>

PictItem::PictItem() = default;

void PictItem::setPos(float x, float y)
{
    position = QPointF(x, y);
}

void PictItem::setPixelPos(int px, int py)
{
    if (px != -1)
        position.setX(px / viewWidth);
    if (py != -1)
        position.setY((viewHeight - py) / viewHeight);
    pixelPosition = QPoint(px, py);
}

void PictItem::setPixelSize(int width, int height)
{
    pixelWidth = width;
    pixelHeight = height;
}

float PictItem::unitWidth() const
{
    return pixelWidth / viewWidth;
}

float PictItem::unitHeight() const
{
    return pixelHeight / viewHeight;
}

QPointF PictItem::centreForAspect() const
{
    const float a = aspectFactor;
    // Scaling x about the middle keeps a centre at 0.5 in place: with a = 2 it gives 1 - 0.5 =
    // 0.5.
    return QPointF(a * (position.x() + unitWidth() / 2) + (1 - a) / 2, position.y() - unitHeight() / 2);
}

QRectF PictItem::normRect() const
{
    // Flips y to run downwards: a top edge at 0.75 becomes 0.25.
    return QRectF(position.x(), 1 - position.y(), unitWidth(), unitHeight());
}

void PictItem::takePixelSize(const QImage &image, QSize size)
{
    // A size with either side 0 counts as empty.
    const QSize drawn = (size.width() == 0 || size.height() == 0) ? image.size() : size;
    setPixelSize(drawn.width(), drawn.height());
}

void PictItem::setImage(const QImage &image, NGLWidget *widget, QSize size)
{
    takePixelSize(image, size);
    texture.set(image, widget, NGLWidget::InvertedYBindOption);
}

QImage PictItem::readImage(const QString &fileName)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

void PictItem::loadImage(const QString &fileName, NGLWidget *widget, QSize size)
{
    const QImage image = readImage(fileName);
    takePixelSize(image, size);
    texture.set(image, widget, NGLWidget::DefaultBindOption);
}

void PictItem::startFade(bool fadeIn)
{
    itemValue = 0;
    fadingIn = fadeIn;
}

float PictItem::animate()
{
    if (fadingIn && itemValue < 1)
        itemValue += riseSpeed * (1 - itemValue);
    else if (!fadingIn && itemValue > 0)
        itemValue -= fallSpeed * itemValue;
    itemValue = std::clamp(itemValue, 0.0f, 1.0f);
    return itemValue;
}

void PictItem::draw()
{
    if (!visible || texture.name() == 0)
        return;
    glColor4f(1, 1, 1, itemValue);
    glEnable(GL_TEXTURE_2D);
    texture.bind();
    const float x = position.x();
    const float y = position.y();
    drawUprightQuad(x, y - unitHeight(), x + unitWidth(), y);
    drawBorder();
}

void PictItem::drawBorder() const
{
    if (!hasBorder)
        return;
    const float x = position.x();
    const float y = position.y();
    const float w = unitWidth();
    const float h = unitHeight();
    const int alpha = int(itemValue * 255);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glLineWidth(1.0f);
    setGlColor(itemBorderColor, alpha);
    glBegin(GL_LINE_STRIP);
    glVertex2f(x, y - h);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glEnd();
    // With this red value the right and bottom edges turn dark grey; otherwise all four edges
    // share one colour.
    if (itemBorderColor.red() == 160)
        setGlColor(QColor(64, 64, 64), alpha);
    glBegin(GL_LINE_STRIP);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y - h);
    glVertex2f(x, y - h);
    glEnd();
}
