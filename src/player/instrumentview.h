#pragma once

#include <QColor>

// The drawing space the instruments of the panel share. Item positions and
// sizes are held in unit coordinates: x from 0 (left edge of the panel) to 1
// (right edge), y from 0 (bottom) to 1 (top); a pixel size becomes a unit size
// through the panel's size in pixels. GUI thread only.

extern float viewWidth;         // panel width in pixels, 1280 until set
extern float viewHeight;        // panel height in pixels, 480 until set
extern float viewMargin;        // room around the unit square, 0 … 0.2
extern float aspectFactor;      // panel width / height; 0 until the first resize
extern QColor itemBorderColor;  // colour of the item borders

// Stores the panel's size; a side below one pixel counts as one, so unit
// sizes never divide by zero.
void setViewSize(float width, float height);

struct ProjectionBounds
{
    double left;
    double right;
    double bottom;
    double top;
};

// The orthographic bounds for the aspect a: with a = aspectFactor one unit
// along x is as long on screen as one along y (0 and 1 give the plain square).
ProjectionBounds projectionBounds(float aspect);

// Loads the projection for the aspect and an identity model-view matrix.
void setProjection(float aspect);

// One quad in unit coordinates with the texture's t = 1 at the top edge;
// left may lie right of right, which mirrors the texture.
void drawUprightQuad(float left, float bottom, float right, float top);

// The same with t = 0 at the top edge (textures bound without flipping).
void drawTopDownQuad(float left, float bottom, float right, float top);

// The colour as an unsigned-byte GL colour with the given alpha.
void setGlColor(const QColor &colour, int alpha);

// Sets the alpha of the whole frame to 1. A GL widget draws into a buffer
// with alpha: without this the blends that read the destination alpha and
// the composited window would come out see-through.
void makeFrameOpaque();
