#include "glcanvas.h"

#include "player/instrumentview.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <dlfcn.h>

namespace {

// Mesa's libraries are unloaded before the leak check runs, which leaves
// their few start-up allocations without a name to suppress them by. Loaded
// once more as never to be unloaded, they keep their names.
void keepDriverLoaded()
{
    for (const char *library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
}

} // namespace

GlCanvas::GlCanvas(QWidget *parent)
    : NGLWidget(parent)
{
}

bool GlCanvas::contextAvailable()
{
    keepDriverLoaded();
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.create();
    return context.makeCurrent(&surface);
}

QImage GlCanvas::render()
{
    return grabFramebuffer();
}

void GlCanvas::initializeGL()
{
    glClearColor(0, 0, 0, 1);
}

void GlCanvas::resizeGL(int width, int height)
{
    setViewSize(width, height);
    aspectFactor = height > 0 ? float(width) / height : 0;
    const qreal ratio = devicePixelRatioF();
    setViewportRect(0, 0, qRound(width * ratio), qRound(height * ratio));
    applyViewport(true);
}

void GlCanvas::paintGL()
{
    applyViewport(false);
    glClear(GL_COLOR_BUFFER_BIT);
    setProjection(1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (paint)
        paint();
    glDisable(GL_BLEND);
    makeFrameOpaque();
}
