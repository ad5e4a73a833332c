#pragma once

#include "frame/droplabel.h"
#include "frame/glowshadow.h"

class QDropEvent;

// The player's trash label: it takes drags from the player's own queue
// tables only, and a glow fades in while such a drag hovers. Style sheets
// set the glow through "qproperty-glowColor" and "qproperty-glowEnabled".
class DropLabelShadow : public DropLabel
{
    Q_OBJECT
    Q_PROPERTY(int alpha READ alpha WRITE setAlpha)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor)
    Q_PROPERTY(bool glowEnabled READ glowEnabled WRITE setGlowEnabled)

public:
    explicit DropLabelShadow(QWidget *parent = nullptr);

    int alpha() const;
    void setAlpha(int alpha);
    QColor glowColor() const;
    // Switches the glow on with this colour, still invisible (alpha 0). An
    // invalid colour changes nothing; a transparent one switches the glow off.
    void setGlowColor(const QColor &color);
    bool glowEnabled() const;
    void setGlowEnabled(bool on);

protected:
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // The widget the drag started in; null for a drag from another program.
    virtual QObject *dragSourceOf(const QDropEvent *event) const;

private:
    bool isQueueTable(const QObject *source) const;
    void fadeIn();
    void fadeOut();

    GlowShadow shadow;
    // Set by a drop until the mouse leaves: a drag that comes right back
    // gets no glow.
    bool dropped = false;
};
