#pragma once

#include "pictitem.h"

// A bar of the instrument panel (the level meters): a background, a fill that
// grows with the animated value from one edge, and a translucent overlay over
// the whole bar. GUI thread only.
class RectBarItem : public PictItem
{
public:
    enum Direction { FromLeft = 0, FromRight = 1, FromBottom = 2, FromTop = 3 };

    void setTarget(float value) { barTarget = value; }
    float target() const { return barTarget; }

    // 0 from the left, 1 from the right, 2 from the bottom, 3 from the top;
    // any other number draws as 0.
    void setDirection(int value) { direction = value; }

    // One step towards the target, snapping within 0.005, never below 0.
    float animate();

    // Bound filtered and not flipped (t = 0 at the top edge); they set the bar's
    // pixel size as PictItem::setImage does.
    void setBackground(const QImage &image, NGLWidget *widget, QSize size);
    void loadOverlay(const QString &fileName, NGLWidget *widget, QSize size);

    // The fill keeps the bar's pixel size.
    void setFillImage(const QImage &image, NGLWidget *widget);

    void draw();

protected:
    void drawWhole(ItemTexture &image);
    void drawFill(int fromEdge);

    ItemTexture backTexture;
    ItemTexture overlayTexture;
    float barTarget = 0;
    int direction = FromLeft;
};
