#pragma once

#include "nglwidget.h"

#include <QImage>
#include <QPointer>

// One texture of a drawn instrument together with the image it came from.
// The image is kept, so the texture comes back by itself in a new context
// (the widget's first frame) the next time it is bound for drawing. GUI
// thread only.
class ItemTexture
{
public:
    ItemTexture() = default;
    ~ItemTexture();
    ItemTexture(const ItemTexture &) = delete;
    ItemTexture &operator=(const ItemTexture &) = delete;

    // Replaces the image; the old texture is freed in the widget's context.
    void set(const QImage &image, NGLWidget *widget, NGLWidget::BindOptions options);

    // The texture name in the widget's current context, uploaded on first
    // use there; 0 for a null image or when no context exists.
    GLuint name();

    // Binds the texture to GL_TEXTURE_2D; false when there is none.
    bool bind();

    bool hasImage() const { return !image.isNull(); }
    QSize imageSize() const { return image.size(); }

private:
    void release();

    QImage image;
    NGLWidget::BindOptions options = NGLWidget::DefaultBindOption;
    QPointer<NGLWidget> widget;
    GLuint uploaded = 0;
    quint64 generation = 0;
};
