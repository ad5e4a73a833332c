/*
 * Keeps an image and uploads it as a texture when it is first needed, and again once the widget's
 * context generation has changed.
 */
#include "itemtexture.h"

ItemTexture::~ItemTexture()
{
    release();
}

void ItemTexture::release()
{
    // A name from an earlier generation is dropped without a delete: in the new context the same
    // number may belong to another texture.
    if (uploaded != 0 && widget && widget->contextGeneration() == generation)
        widget->deleteTexture(uploaded);
    uploaded = 0;
}

void ItemTexture::set(const QImage &newImage, NGLWidget *newWidget, NGLWidget::BindOptions newOptions)
{
    release();
    image = newImage;
    widget = newWidget;
    options = newOptions;
    name();
}

GLuint ItemTexture::name()
{
    if (image.isNull() || !widget)
        return 0;
    const quint64 current = widget->contextGeneration();
    if (uploaded == 0 || generation != current) {
        uploaded = widget->bindTexture(image, options);
        generation = current;
    }
    return uploaded;
}

bool ItemTexture::bind()
{
    const GLuint texture = name();
    glBindTexture(GL_TEXTURE_2D, texture);
    return texture != 0;
}
