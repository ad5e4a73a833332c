#pragma once

#include "itemtexture.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>

class NGLWidget;

// One drawn element of the instrument panel: a textured rectangle placed in
// unit coordinates, sized in pixels, with an animated value (its opacity) and
// an optional border. The panel owns its items, places them on every resize,
// steps them on its timer and draws them in its paint step, with its context
// current. GUI thread only.
class PictItem : public QObject
{
    Q_OBJECT

public:
    PictItem();

    float riseSpeed = 0.035f;
    float fallSpeed = 0.005f;
    bool hasBorder = false;
    bool visible = true;

    // The top-left corner in unit coordinates.
    void setPos(float x, float y);
    QPointF pos() const { return position; }

    // The top-left corner in panel pixels counted from the top; -1 keeps that
    // coordinate and is remembered as not given.
    void setPixelPos(int px, int py);
    QPoint pixelPos() const { return pixelPosition; }

    void setPixelSize(int width, int height);
    QSizeF pixelSize() const { return QSizeF(pixelWidth, pixelHeight); }

    // The item in unit coordinates from the panel's top-left corner, y down,
    // as the panel hands mouse points to the items.
    QRectF normRect() const;

    // The image drawn at the given size (the image's own with an empty size),
    // bound unscaled and upright.
    void setImage(const QImage &image, NGLWidget *widget, QSize size);

    // The same from a file, bound with filtering and mipmaps. A file that
    // cannot be read leaves the item without a picture.
    void loadImage(const QString &fileName, NGLWidget *widget, QSize size);

    bool hasTexture() const { return texture.hasImage(); }

    // A fade always starts from transparent.
    void startFade(bool fadeIn);
    float animate();
    float value() const { return itemValue; }

    void draw();
    void drawBorder() const;

protected:
    float unitWidth() const;
    float unitHeight() const;
    // The item's centre in the projection that keeps circles round
    // (setProjection with aspectFactor).
    QPointF centreForAspect() const;
    void takePixelSize(const QImage &image, QSize size);
    // The file's image, its format told by its contents; null when unreadable.
    static QImage readImage(const QString &fileName);

    ItemTexture texture;
    float itemValue = 0;
    QPointF position;
    QPoint pixelPosition{-1, -1};
    bool fadingIn = false;
    float pixelWidth = 0;
    float pixelHeight = 0;
};
