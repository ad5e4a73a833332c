/*
 * Drives a glow from hover events and style sheet properties. Entering the button fades the shadow
 * in, leaving fades it out, and animationFinished hides it once it is fully transparent. A colour
 * set while the glow is frozen waits in pendingGlowColor until setGlowFrozen releases it.
 */
#include "frame/qpushbuttonshadow.h"

#include <QPixmap>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace {
constexpr int defaultBlurRadius = 15;
constexpr int peakAlpha = 200;
}

QPushButtonShadow::QPushButtonShadow(QWidget *parent)
    : QPushButton(parent)
    , shadow(this, defaultBlurRadius)
{
    setGlowColor(QColor(0, 0, 255));
    // Must follow the colour, because setGlowColor has just switched the glow on.
    setGlowEnabled(false);
}

int QPushButtonShadow::alpha() const
{
    return shadow.alpha();
}

void QPushButtonShadow::setAlpha(int alpha)
{
    shadow.setAlpha(alpha);
}

QColor QPushButtonShadow::glowColor() const
{
    return shadow.color();
}

void QPushButtonShadow::setGlowColor(const QColor &color)
{
    if (!color.isValid())
        return;
    if (glowFrozen) {
        pendingGlowColor = color;
        return;
    }
    setGlowEnabled(color != QColor(Qt::transparent));
    shadow.setColor(color);
}

bool QPushButtonShadow::glowEnabled() const
{
    return shadow.isEnabled();
}

void QPushButtonShadow::setGlowEnabled(bool on)
{
    shadow.setEnabled(on);
}

void QPushButtonShadow::setGlowFrozen(bool frozen)
{
    glowFrozen = frozen;
    // Transparent means that no colour is waiting, so the shadow is left as it is.
    if (frozen || pendingGlowColor == QColor(Qt::transparent))
        return;
    shadow.takeColorLater(pendingGlowColor);
    pendingGlowColor = QColor(Qt::transparent);
}

void QPushButtonShadow::setBtnImage(const QString &path)
{
    const QPixmap picture(path);
    // Uses the height at the time of the call: a 40 pixel button gets a picture 30 high. Later
    // resizing changes the icon size but does not scale the picture again. A file that cannot be
    // loaded clears the icon.
    setIcon(picture.isNull() ? QIcon()
                             : QIcon(picture.scaledToHeight(height() * 3 / 4, Qt::SmoothTransformation)));
    setIconSize(largestPictureSize().boundedTo(size()));
    imagePath = path;
}

int QPushButtonShadow::blurRadius() const
{
    return shadow.blurRadius();
}

void QPushButtonShadow::setBlurRadius(int radius)
{
    shadow.setBlurRadius(radius);
}

void QPushButtonShadow::fadeIn()
{
    shadow.fadeIn(peakAlpha);
}

void QPushButtonShadow::fadeOut()
{
    connect(shadow.fadeOut(), &QAbstractAnimation::finished, this, &QPushButtonShadow::animationFinished);
}

void QPushButtonShadow::animationFinished()
{
    // An animation that ends with the glow still visible must not hide it.
    if (alpha() == 0)
        shadow.hide();
}

// Leaving out the base class call is what keeps Space from pressing the button.
void QPushButtonShadow::keyPressEvent(QKeyEvent *)
{
}

void QPushButtonShadow::enterEvent(QEnterEvent *event)
{
    fadeIn();
    QPushButton::enterEvent(event);
}

void QPushButtonShadow::leaveEvent(QEvent *event)
{
    fadeOut();
    QPushButton::leaveEvent(event);
}

// The picture shows at its own size as long as the button holds it. An icon
// size of the whole button would feed the size hint: in a layout the button
// would grow with every pass.
void QPushButtonShadow::resizeEvent(QResizeEvent *event)
{
    setIconSize(largestPictureSize().boundedTo(event->size()));
    QPushButton::resizeEvent(event);
}

// Takes the maximum of width and height separately: 30x30 and 40x20 give 40x30. Without a picture
// it falls back to the button's own size.
QSize QPushButtonShadow::largestPictureSize() const
{
    QSize largest;
    const QList<QSize> sizes = icon().availableSizes();
    for (const QSize &size : sizes)
        largest = largest.expandedTo(size);
    return largest.isEmpty() ? size() : largest;
}
