#include "nglwidget.h"

#include <QImage>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace {

int nextInstanceId = 1;
int lastViewportOwner = 0;

void uploadPixels(const QImage &image, NGLWidget::BindOptions options)
{
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    if (options & NGLWidget::InvertedYBindOption)
        pixels = pixels.mirrored();
    const GLint filter = (options & NGLWidget::LinearFilteringBindOption) ? GL_LINEAR : GL_NEAREST;
    const bool mipmaps = options & NGLWidget::MipmapBindOption;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? (filter == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : filter);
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
    format.setSwapInterval(1);
    QSurfaceFormat::setDefaultFormat(format);
}

NGLWidget::NGLWidget(QWidget *parent)
    : QOpenGLWidget(parent)
    , id(nextInstanceId++)
{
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

bool NGLWidget::coversWidget() const
{
    const qreal ratio = devicePixelRatioF();
    return viewportX == 0 && viewportY == 0 && viewportWidth == qRound(width() * ratio)
        && viewportHeight == qRound(height() * ratio);
}

void NGLWidget::applyViewport(bool force)
{
    if (!force && lastViewportOwner == id && coversWidget())
        return;
    viewportCall(viewportX, viewportY, viewportWidth, viewportHeight);
    lastViewportOwner = id;
}

quint64 NGLWidget::contextGeneration() const
{
    QOpenGLContext *current = isValid() ? context() : nullptr;
    if (current && current != knownContext) {
        knownContext = current;
        ++generation;
    }
    return generation;
}

bool NGLWidget::makeContextCurrent()
{
    if (!isValid())
        return false;
    contextGeneration();
    makeCurrent();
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
