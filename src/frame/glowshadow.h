#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QGraphicsBlurEffect;
class QPropertyAnimation;
class QWidget;

// The soft coloured glow around a widget (the trash label, the player's and
// the cortina panel's buttons). The glow is a sibling of its owner, so it can
// reach beyond the owner's rectangle, and it exists only while the owner has
// a parent: a glow without one would be a stray top-level window. It follows
// the owner's parent, position, size and visibility, lets every mouse event
// through to the widgets under it, and goes with the owner.
//
// The owner declares an int property "alpha" that forwards to setAlpha();
// the fades animate that property, one fade at a time.
class GlowShadow : public QObject
{
    Q_OBJECT

public:
    GlowShadow(QWidget *owner, int blurRadius);
    ~GlowShadow() override;

    QColor color() const { return glowColor; }
    // Takes the colour's red, green and blue; the alpha stays the glow's own.
    void setColor(const QColor &color);
    // A colour taken whole, alpha included; shown at the next alpha change.
    void takeColorLater(const QColor &color);

    int alpha() const { return glowColor.alpha(); }
    void setAlpha(int alpha);

    bool isEnabled() const { return enabled; }
    void setEnabled(bool on);

    int blurRadius() const { return radius; }
    void setBlurRadius(int blurRadius);

    // Shows the glow above its siblings and under the owner, and fades it in.
    void fadeIn(int peakAlpha);
    // Fades from 200 to 0; the returned animation reports its end.
    QPropertyAnimation *fadeOut();
    void hide();

    // The glow widget, null while the owner has no parent.
    QWidget *widget() const { return glow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followParent();
    void place();
    void showIfWanted();
    void applyColor();
    QPropertyAnimation *animateAlpha(int from, int to);

    QWidget *owner;
    QPointer<QWidget> glow;
    QPointer<QGraphicsBlurEffect> blur;
    QPointer<QPropertyAnimation> fade;
    QColor glowColor;
    int radius;
    bool enabled = false;
    bool wanted = false;   // shown while visible at all, unless the owner is hidden
};
