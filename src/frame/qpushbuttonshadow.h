#pragma once

#include "frame/glowshadow.h"

#include <QPushButton>

// A push button with a soft glow that fades in while the mouse is over it:
// the player's transport buttons and the cortina buttons. Style sheets set
// the glow and the picture through "qproperty-" entries. Keys never press
// it, so the Space bar stays with whatever the DJ uses it for.
class QPushButtonShadow : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int alpha READ alpha WRITE setAlpha)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor)
    Q_PROPERTY(bool glowEnabled READ glowEnabled WRITE setGlowEnabled)
    Q_PROPERTY(QString btnImage READ btnImage WRITE setBtnImage)

public:
    explicit QPushButtonShadow(QWidget *parent = nullptr);

    int alpha() const;
    void setAlpha(int alpha);
    QColor glowColor() const;
    // Switches the glow on with this colour, still invisible (alpha 0); while
    // frozen the colour waits for the unfreezing. An invalid colour changes
    // nothing; a transparent one switches the glow off.
    void setGlowColor(const QColor &color);
    bool glowEnabled() const;
    void setGlowEnabled(bool on);
    // The cortina panel freezes the glow colour of its selected button.
    void setGlowFrozen(bool frozen);
    bool isGlowFrozen() const { return glowFrozen; }

    QString btnImage() const { return imagePath; }
    // The picture, scaled to three quarters of the button's height.
    void setBtnImage(const QString &path);

    int blurRadius() const;
    void setBlurRadius(int radius);

    void fadeIn();
    void fadeOut();

public slots:
    void animationFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize largestPictureSize() const;

    GlowShadow shadow;
    bool glowFrozen = false;
    QColor pendingGlowColor{Qt::transparent};
    QString imagePath;
};
