/*
 * Renders the text once into a texture and slides two copies of it through the label. setText()
 * settles the colours, measures the text, resets the scroll state and starts the timer; each tick
 * moves that state one step and requests a frame, and paintGL() draws the strip where the state
 * puts it.
 */
#include "runlabel.h"

#include "instrumentview.h"

#include <QMouseEvent>
#include <QTimerEvent>

namespace {

// Alpha is dropped, so the default transparent black is written as solid black.
QString rgb(const QColor &colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace

RunLabel::RunLabel(QWidget *parent)
    : NGLWidget(parent)
{
    show();
}

void RunLabel::useStyleSheet(const QString &sheet)
{
    if (sheet == styleSheet)
        return;
    styleSheet = sheet;
    renderer.setStyleSheet(styleSheet);
}

void RunLabel::useColorProperties()
{
    useStyleSheet(QStringLiteral("background-color: %1;color: %2;").arg(rgb(background), rgb(foreground)));
}

void RunLabel::setBackColor(const QColor &colour)
{
    background = colour;
    useColorProperties();
}

void RunLabel::setTextColor(const QColor &colour)
{
    foreground = colour;
    useColorProperties();
}

void RunLabel::setStyleColors(const QColor &text, const QColor &lightBackground)
{
    styleText = text;
    styleBackground = lightBackground;
}

// Without a style the window's colours are invalid, and both would read as
// black: the title would be black on black.
void RunLabel::takeStyleColors()
{
    foreground = styleText.isValid() ? styleText : palette().color(QPalette::WindowText);
    background = styleBackground.isValid() ? styleBackground : palette().color(QPalette::Base);
    useStyleSheet(QStringLiteral("color: %1; background-color: %2;").arg(rgb(foreground), rgb(background)));
}

void RunLabel::setText(const QString &text)
{
    labelText = text;
    if (!isVisible())
        return;
    // Equal colours mean nobody has set the two properties apart. Once the style's colours are
    // taken and differ, later texts keep them, even after another setStyleColors().
    if (foreground == background)
        takeStyleColors();
    renderer.setStyleSheet(styleSheet);
    renderer.setText(text);
    // The renderer is never shown, so it is polished here, before its font is measured for the
    // strip's width.
    renderer.ensurePolished();

    if (text.isEmpty()) {
        scrolling.startBlank(width());
        renderStrip(rect());
        return;
    }
    // timerId holds a single timer; the old one must end before its number is overwritten.
    if (timerId != 0)
        killTimer(timerId);
    const int textWidth = renderer.fontMetrics().horizontalAdvance(text);
    scrolling.start(textWidth, width());
    // A longer text sits at the left, which leaves the strip's 10 extra pixels as the gap behind
    // it.
    renderer.setAlignment(scrolling.fits() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    timerId = startTimer(10);
    renderStrip(QRect(0, 0, scrolling.strip(), height()));
}

void RunLabel::renderStrip(const QRect &strip)
{
    renderer.setGeometry(strip);
    // An image without width or height would be null, so the strip has at least one pixel each
    // way.
    QImage image(strip.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    renderer.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    stripTexture.set(image, this, NGLWidget::DefaultBindOption);
    requestFrame();
}

void RunLabel::setVisible(bool visible)
{
    // The base class goes first, because setText() renders nothing until the label is visible.
    NGLWidget::setVisible(visible);
    if (visible)
        setText(labelText);
}

void RunLabel::initializeGL()
{
    renderer.setFont(font());
}

void RunLabel::resizeGL(int width, int height)
{
    const qreal ratio = devicePixelRatioF();
    setViewportRect(0, 0, qRound(width * ratio), qRound(height * ratio));
    applyViewport(true);
}

void RunLabel::paintGL()
{
    applyViewport(false);
    glClearColor(background.redF(), background.greenF(), background.blueF(), 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    if (stripTexture.bind()) {
        const float start = scrolling.offset();
        const float share = scrolling.share();
        // Positions are in label widths. A 310-pixel strip in a 200-pixel label has share 1.55: at
        // offset -0.8 the first copy ends at 0.75 and the second takes over there.
        drawUprightQuad(start, 0, start + share, 1);
        drawUprightQuad(start + share, 0, start + 2 * share, 1);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    makeFrameOpaque();
}

void RunLabel::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId) {
        NGLWidget::timerEvent(event);
        return;
    }
    // A text that fits has come to rest; the zero makes isScrolling() false, and the frame below
    // shows the final position.
    if (!scrolling.step()) {
        killTimer(timerId);
        timerId = 0;
    }
    requestFrame();
}

void RunLabel::mousePressEvent(QMouseEvent *event)
{
    emit signal_mouseClick(event->position().toPoint());
}
