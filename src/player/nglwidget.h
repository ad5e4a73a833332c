#pragma once

#include <QElapsedTimer>
#include <QFlags>
#include <QImage>
#include <QOffscreenSurface>
#include <QTimer>
#include <QWidget>

#include <GL/gl.h>

#include <memory>

class QOpenGLContext;
class QOpenGLFramebufferObject;

// The base of the program's OpenGL widgets (the instrument panel, the
// scrolling title label). Each instance carries its own number, keeps a
// viewport rectangle of its own and uploads textures into its own context.
//
// The widget draws with OpenGL into a buffer of its own context and shows
// the finished frame as a plain picture, so a frame repaints this widget and
// nothing else: a GL widget of Qt's would make the whole window compose
// through OpenGL at every frame. Frames come no faster than the screen
// shows them. The context is made at the first frame and stays with the
// widget when it moves to another window (a floated dock); the texture
// helpers make no GL call before it and give 0, and whoever owns the images
// keeps them and uploads them once contextGeneration() says the context is
// new. GUI thread only.
class NGLWidget : public QWidget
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
    // profile. Called once before any GL widget.
    static void setDefaultSurfaceFormat();

    explicit NGLWidget(QWidget *parent);
    ~NGLWidget() override;

    int instanceId() const { return id; }

    // In device pixels; y is the bottom edge in GL window coordinates.
    void setViewportRect(int x, int y, int width, int height);
    QRect viewportRect() const;

    // The full viewport is set before every paint, so skipping the call is
    // right only when this widget set it last and it covers the widget.
    void applyViewport(bool force);

    // The texture name, or 0 for a null image or without a context.
    GLuint bindTexture(const QImage &image, BindOptions options = DefaultBindOption);
    void deleteTexture(GLuint name);

    // Changes whenever the widget got a new context: texture names of an
    // older generation are gone.
    quint64 contextGeneration() const;

    // Whether the context exists (after the first frame).
    bool isValid() const;
    // The context current with the panel's framebuffer bound, as in paintGL,
    // for drawing outside a frame (the drawing benchmark); false without a
    // context.
    bool makeCurrent();
    void doneCurrent();

    // Asks for a new frame: at once when the last one is a screen refresh
    // old, otherwise at the next refresh. Asking again meanwhile costs
    // nothing.
    void requestFrame();

    // Draws a frame now and returns it; null without OpenGL.
    QImage grabFramebuffer();

protected:
    virtual void initializeGL() {}
    virtual void resizeGL(int, int) {}
    virtual void paintGL() {}

    void paintEvent(QPaintEvent *event) override;

private:
    bool makeContextCurrent();
    bool coversWidget() const;
    QSize framePixels() const;
    bool makeContext();
    bool renderFrame();
    void prepareFramebuffer(QSize pixels);
    void readFrame(QSize pixels);
    qint64 frameIntervalNs() const;

    const int id;
    int viewportX = 0;
    int viewportY = 0;
    int viewportWidth = 0;
    int viewportHeight = 0;
    std::unique_ptr<QOpenGLContext> glContext;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    bool initialized = false;
    QImage frame;
    QByteArray readBack;
    QElapsedTimer sinceFrame;
    QTimer frameDue;
    quint64 generation = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NGLWidget::BindOptions)
