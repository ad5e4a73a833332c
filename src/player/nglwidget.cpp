/*
 * Renders OpenGL into an offscreen framebuffer, reads the pixels back and paints them with
 * QPainter. paintEvent and grabFramebuffer both go through renderFrame, which makes the context on
 * first use, fits the framebuffer to the widget's size in device pixels, calls the subclass's
 * hooks and copies the result into `frame`. requestFrame spaces the repaints by the time since the
 * last rendered frame. The instance counter and the last viewport owner are shared by all
 * instances without a lock.
 */
#include "nglwidget.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QScreen>
#include <QSurfaceFormat>

#include <GL/glext.h>

#include <cstring>

namespace {

int nextInstanceId = 1;
int lastViewportOwner = 0;

// What the frame rate is held to when the screen does not say.
constexpr qreal fallbackRefreshRate = 60;

// Works on the texture bound at the moment, so the context must be current and the name bound
// first.
void uploadPixels(const QImage &image, NGLWidget::BindOptions options)
{
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    if (options & NGLWidget::InvertedYBindOption)
        pixels = pixels.mirrored();
    const GLint filter = (options & NGLWidget::LinearFilteringBindOption) ? GL_LINEAR : GL_NEAREST;
    const bool mipmaps = options & NGLWidget::MipmapBindOption;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Only the minifying filter may name a mipmap mode; GL takes plain GL_LINEAR or GL_NEAREST for
    // magnifying.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? (filter == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : filter);
    // Has to be set before glTexImage2D, since it is the upload of the base level that makes GL
    // build the smaller ones.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmaps ? GL_TRUE : GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width(), pixels.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.constBits());
}

} // namespace

NGLWidget::ViewportCall NGLWidget::viewportCall = glViewport;
NGLWidget::GenTexturesCall NGLWidget::genTexturesCall = glGenTextures;

void NGLWidget::setDefaultSurfaceFormat()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
}

// Every pixel of a frame is painted: the widgets below need not be.
NGLWidget::NGLWidget(QWidget *parent)
    : QWidget(parent)
    , id(nextInstanceId++)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    frameDue.setSingleShot(true);
    frameDue.setTimerType(Qt::PreciseTimer);
    connect(&frameDue, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// The frame's buffer belongs to the context: it goes while that is current.
NGLWidget::~NGLWidget()
{
    if (makeContextCurrent()) {
        framebuffer.reset();
        glContext->doneCurrent();
    }
}

void NGLWidget::setViewportRect(int x, int y, int width, int height)
{
    viewportX = x;
    viewportY = y;
    viewportWidth = width;
    viewportHeight = height;
}

QRect NGLWidget::viewportRect() const
{
    return QRect(viewportX, viewportY, viewportWidth, viewportHeight);
}

QSize NGLWidget::framePixels() const
{
    const qreal ratio = devicePixelRatioF();
    // A 101 pixel wide widget at ratio 1.5 gives 152 device pixels. The lower bound of 1 keeps a
    // collapsed widget from asking for an empty framebuffer.
    return QSize(std::max(qRound(width() * ratio), 1), std::max(qRound(height() * ratio), 1));
}

bool NGLWidget::coversWidget() const
{
    return viewportX == 0 && viewportY == 0 && QSize(viewportWidth, viewportHeight) == framePixels();
}

// The glViewport calls around a frame do not touch lastViewportOwner. A rectangle smaller than the
// widget fails coversWidget and so is set again each time.
void NGLWidget::applyViewport(bool force)
{
    if (!force && lastViewportOwner == id && coversWidget())
        return;
    viewportCall(viewportX, viewportY, viewportWidth, viewportHeight);
    lastViewportOwner = id;
}

quint64 NGLWidget::contextGeneration() const
{
    return generation;
}

bool NGLWidget::isValid() const
{
    return glContext && glContext->isValid();
}

bool NGLWidget::makeContextCurrent()
{
    return isValid() && glContext->makeCurrent(&surface);
}

bool NGLWidget::makeCurrent()
{
    if (!makeContext() || !makeContextCurrent())
        return false;
    prepareFramebuffer(framePixels());
    framebuffer->bind();
    return true;
}

void NGLWidget::doneCurrent()
{
    if (glContext)
        glContext->doneCurrent();
}

// Tried once: a machine that cannot make a context now will not later.
bool NGLWidget::makeContext()
{
    // The pointer stays set after a failed create(), which marks the attempt as made; isValid()
    // then gives the answer.
    if (glContext)
        return isValid();
    glContext = std::make_unique<QOpenGLContext>();
    glContext->setFormat(QSurfaceFormat::defaultFormat());
    if (!glContext->create())
        return false;
    // The surface takes the format the context really got, which may differ from the one asked
    // for, so that the two fit together.
    surface.setFormat(glContext->format());
    surface.create();
    ++generation;
    return true;
}

GLuint NGLWidget::bindTexture(const QImage &image, BindOptions options)
{
    if (image.isNull() || !makeContextCurrent())
        return 0;
    GLuint name = 0;
    genTexturesCall(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    uploadPixels(image, options);
    return name;
}

void NGLWidget::deleteTexture(GLuint name)
{
    if (name != 0 && makeContextCurrent())
        glDeleteTextures(1, &name);
}

qint64 NGLWidget::frameIntervalNs() const
{
    const QScreen *shown = screen();
    // A rate below 1 Hz counts as unknown. 60 Hz gives an interval of 16666666 ns.
    const qreal rate = shown && shown->refreshRate() >= 1 ? shown->refreshRate() : fallbackRefreshRate;
    return qint64(1e9 / rate);
}

void NGLWidget::requestFrame()
{
    if (frameDue.isActive())
        return;
    const qint64 waitNs = sinceFrame.isValid() ? frameIntervalNs() - sinceFrame.nsecsElapsed() : 0;
    // The wait is rounded up to whole milliseconds, 5.2 ms becoming 6, so the timer is not set
    // shorter than the interval. Before the first frame the wait is 0.
    if (waitNs <= 0)
        update();
    else
        frameDue.start(int((waitNs + 999999) / 1000000));
}

// The subclass sees what a GL widget of Qt's shows it: its first frame
// initialises, a new size resizes, and every frame starts with the full
// viewport.
void NGLWidget::prepareFramebuffer(QSize pixels)
{
    if (framebuffer && framebuffer->size() == pixels)
        return;
    // Reached at the first frame and at each change of pixel size. The new buffer is bound before
    // the hooks run, so that anything they draw lands in it.
    framebuffer = std::make_unique<QOpenGLFramebufferObject>(pixels);
    framebuffer->bind();
    if (!initialized) {
        initialized = true;
        initializeGL();
    }
    glViewport(0, 0, pixels.width(), pixels.height());
    // The hook gets the widget's logical size, while the viewport above is in device pixels.
    resizeGL(width(), height());
}

// GL rows run bottom up.
void NGLWidget::readFrame(QSize pixels)
{
    // Widened before multiplying, so the byte count is not worked out in int.
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    readBack.resize(rowBytes * pixels.height());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // This format and type pack each pixel as a 32-bit word with red above green above blue, the
    // layout of QImage's RGB32, so rows can be copied without converting.
    glReadPixels(0, 0, pixels.width(), pixels.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, readBack.data());
    if (frame.size() != pixels)
        frame = QImage(pixels, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(frame.scanLine(pixels.height() - 1 - y), readBack.constData() + y * rowBytes, size_t(rowBytes));
    // Lets paintEvent draw the picture at (0, 0) in logical size on a scaled screen.
    frame.setDevicePixelRatio(devicePixelRatioF());
}

bool NGLWidget::renderFrame()
{
    if (!makeContext() || !makeContextCurrent())
        return false;
    const QSize pixels = framePixels();
    prepareFramebuffer(pixels);
    framebuffer->bind();
    glViewport(0, 0, pixels.width(), pixels.height());
    paintGL();
    readFrame(pixels);
    sinceFrame.start();
    return true;
}

QImage NGLWidget::grabFramebuffer()
{
    return renderFrame() ? frame : QImage();
}

void NGLWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The widget is marked opaque, so without OpenGL it must still fill its whole area itself.
    if (renderFrame())
        painter.drawImage(QPoint(0, 0), frame);
    else
        painter.fillRect(rect(), palette().window());
}
