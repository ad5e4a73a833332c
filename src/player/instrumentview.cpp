/*
 * Holds the panel's size and margin as shared globals and wraps the fixed-function OpenGL calls
 * that the instruments draw with: projection, textured quads, colour and the final alpha pass.
 */
#include "instrumentview.h"

#include <GL/gl.h>

#include <algorithm>

float viewWidth = 1280;
float viewHeight = 480;
float viewMargin = 0;
float aspectFactor = 0;
QColor itemBorderColor(64, 64, 64, 255);

void setViewSize(float width, float height)
{
    // aspectFactor is not updated along with the size.
    viewWidth = std::max(width, 1.0f);
    viewHeight = std::max(height, 1.0f);
}

ProjectionBounds projectionBounds(float aspect)
{
    const double m = viewMargin;
    if (aspect == 0)
        return {-m, 1 + m, -m, 1 + m};
    const double a = aspect;
    // The x range is widened to the aspect around the middle 0.5: aspect 2 without a margin gives
    // -0.5 … 1.5, two units wide to one high. The margin is scaled likewise, so it looks equal on
    // all sides.
    return {(1 - a) / 2 - m * a, (1 + a) / 2 + m * a, -m, 1 + m};
}

void setProjection(float aspect)
{
    const ProjectionBounds bounds = projectionBounds(aspect);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(bounds.left, bounds.right, bounds.bottom, bounds.top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

namespace {

void drawQuad(float left, float bottom, float right, float top, float bottomT, float topT)
{
    // Corners run counter-clockwise from the bottom left; a texture coordinate applies to the
    // vertex after it, so it has to come first.
    glBegin(GL_QUADS);
    glTexCoord2f(0, bottomT);
    glVertex2f(left, bottom);
    glTexCoord2f(1, bottomT);
    glVertex2f(right, bottom);
    glTexCoord2f(1, topT);
    glVertex2f(right, top);
    glTexCoord2f(0, topT);
    glVertex2f(left, top);
    glEnd();
}

} // namespace

void drawUprightQuad(float left, float bottom, float right, float top)
{
    drawQuad(left, bottom, right, top, 0, 1);
}

void drawTopDownQuad(float left, float bottom, float right, float top)
{
    drawQuad(left, bottom, right, top, 1, 0);
}

void setGlColor(const QColor &colour, int alpha)
{
    glColor4ub(GLubyte(colour.red()), GLubyte(colour.green()), GLubyte(colour.blue()), GLubyte(alpha));
}

void makeFrameOpaque()
{
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    // With the colour channels masked, the clear writes alpha alone and keeps the picture. Mask
    // and clear colour are state that outlasts this call, so both are put back.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}
