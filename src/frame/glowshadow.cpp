#include "frame/glowshadow.h"

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWidget>

namespace glowdetail {

// Paints its colour itself: the built-in style sheets give every plain
// widget a background, which would replace a palette colour. Its own meta
// object keeps the sheets from styling it as a plain widget.
class GlowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GlowWidget(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("glow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setColor(const QColor &newColor)
    {
        color = newColor;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), color);
    }

private:
    QColor color;
};

} // namespace glowdetail

using glowdetail::GlowWidget;

namespace {
constexpr int fadeMilliseconds = 500;
constexpr int fadeOutStartAlpha = 200;
}

GlowShadow::GlowShadow(QWidget *owner, int blurRadius)
    : owner(owner)
    , glowColor(0, 0, 255, 0)
    , radius(blurRadius)
{
    owner->installEventFilter(this);
    followParent();
}

GlowShadow::~GlowShadow()
{
    delete glow;
}

void GlowShadow::setColor(const QColor &color)
{
    glowColor = QColor(color.red(), color.green(), color.blue(), 0);
    applyColor();
}

void GlowShadow::takeColorLater(const QColor &color)
{
    glowColor = QColor(color.red(), color.green(), color.blue(), glowColor.alpha());
}

void GlowShadow::setAlpha(int alpha)
{
    const bool wasInvisible = glowColor.alpha() == 0;
    glowColor.setAlpha(alpha & 0xff);
    applyColor();
    if (wasInvisible != (glowColor.alpha() == 0))
        showIfWanted();
}

void GlowShadow::setEnabled(bool on)
{
    enabled = on;
    wanted = on;
    if (blur)
        blur->setEnabled(on);
    showIfWanted();
    owner->raise();
}

void GlowShadow::setBlurRadius(int blurRadius)
{
    radius = blurRadius;
    if (blur)
        blur->setBlurRadius(radius);
    place();
}

// A switched-off glow never shows, not even as the hard box it would be
// without its blur. The fade starts at the faintest glow, so that the glow
// is there at once.
void GlowShadow::fadeIn(int peakAlpha)
{
    if (!enabled)
        return;
    wanted = true;
    setAlpha(1);
    showIfWanted();
    if (glow)
        glow->raise();
    owner->raise();
    animateAlpha(1, peakAlpha);
}

QPropertyAnimation *GlowShadow::fadeOut()
{
    return animateAlpha(fadeOutStartAlpha, 0);
}

void GlowShadow::hide()
{
    wanted = false;
    if (glow)
        glow->hide();
}

bool GlowShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == owner) {
        switch (event->type()) {
        case QEvent::ParentChange:
            followParent();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Show:
            showIfWanted();
            break;
        case QEvent::Hide:
            // A parent that hides takes the glow along; only the owner's
            // own hiding concerns the glow.
            if (owner->isHidden() && glow)
                glow->hide();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GlowShadow::followParent()
{
    QWidget *parent = owner->isWindow() ? nullptr : owner->parentWidget();
    if (!parent) {
        delete glow;
        return;
    }
    if (!glow) {
        glow = new GlowWidget(parent);
        blur = new QGraphicsBlurEffect(glow);
        blur->setBlurRadius(radius);
        blur->setEnabled(enabled);
        glow->setGraphicsEffect(blur);
    } else if (glow->parentWidget() != parent) {
        glow->setParent(parent);
    }
    glow->stackUnder(owner);
    place();
    applyColor();
    showIfWanted();
}

void GlowShadow::place()
{
    if (glow)
        glow->setGeometry(owner->geometry().adjusted(-radius, -radius, radius, radius));
}

// An invisible glow stays hidden: shown, it would repaint, blur and all,
// whenever a widget beneath it does (the time labels beside the player's
// buttons change ten times a second), and the button above it with it.
void GlowShadow::showIfWanted()
{
    if (glow)
        glow->setVisible(wanted && enabled && glowColor.alpha() > 0 && !owner->isHidden());
}

void GlowShadow::applyColor()
{
    if (glow)
        static_cast<GlowWidget *>(glow.data())->setColor(glowColor);
}

// One fade at a time: two animations of the same value would fight over it.
QPropertyAnimation *GlowShadow::animateAlpha(int from, int to)
{
    if (fade)
        fade->stop();
    fade = new QPropertyAnimation(owner, "alpha", owner);
    fade->setDuration(fadeMilliseconds);
    fade->setStartValue(from);
    fade->setEndValue(to);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}

#include "glowshadow.moc"
