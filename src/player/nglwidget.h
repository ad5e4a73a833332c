#pragma once

#include <QFlags>
#include <QOpenGLWidget>
#include <QPointer>

#include <GL/gl.h>

class QImage;
class QOpenGLContext;

// The base of the program's OpenGL widgets (the instrument panel, the
// scrolling title label). Each instance carries its own number, keeps a
// viewport rectangle of its own and uploads textures into its own context.
//
// A QOpenGLWidget has no context before it is first shown and gets a new one
// after it moved to another top-level window (a floated dock). The texture
// helpers then make no GL call and give 0; whoever owns the images keeps them
// and uploads them again once contextGeneration() says the context is new.
// GUI thread only.
class NGLWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    enum BindOption {
        NoBindOption = 0,
        InvertedYBindOption = 1,       // the image's top row lands at t = 1
        LinearFilteringBindOption = 2,
        MipmapBindOption = 4,
        DefaultBindOption = InvertedYBindOption | LinearFilteringBindOption | MipmapBindOption,
    };
    Q_DECLARE_FLAGS(BindOptions, BindOption)

    // The GL entry points that tests count; they default to the driver's.
    using ViewportCall = void (*)(GLint x, GLint y, GLsizei width, GLsizei height);
    using GenTexturesCall = void (*)(GLsizei count, GLuint *names);
    static ViewportCall viewportCall;
    static GenTexturesCall genTexturesCall;

    // The instruments draw with GL 1.x fixed-function calls: a compatibility
    // profile, synchronised to the display. Called once before any GL widget.
    static void setDefaultSurfaceFormat();

    explicit NGLWidget(QWidget *parent);

    int instanceId() const { return id; }

    // In device pixels; y is the bottom edge in GL window coordinates.
    void setViewportRect(int x, int y, int width, int height);
    QRect viewportRect() const;

    // Qt sets the full viewport before every paint, so skipping the call is
    // right only when this widget set it last and it covers the widget.
    void applyViewport(bool force);

    // The texture name, or 0 for a null image or without a context.
    GLuint bindTexture(const QImage &image, BindOptions options = DefaultBindOption);
    void deleteTexture(GLuint name);

    // Changes whenever the widget got a new context: texture names of an
    // older generation are gone.
    quint64 contextGeneration() const;

private:
    bool makeContextCurrent();
    bool coversWidget() const;

    const int id;
    int viewportX = 0;
    int viewportY = 0;
    int viewportWidth = 0;
    int viewportHeight = 0;
    mutable QPointer<QOpenGLContext> knownContext;
    mutable quint64 generation = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NGLWidget::BindOptions)
