#pragma once

#include "player/nglwidget.h"

#include <QImage>

#include <functional>

// A GL widget for tests: it sets the shared drawing space to its own size,
// clears to opaque black, lets the test draw its items in the plain unit
// projection with alpha blending on, and leaves the frame opaque.
class GlCanvas : public NGLWidget
{
    Q_OBJECT

public:
    explicit GlCanvas(QWidget *parent = nullptr);

    std::function<void()> paint;

    // Whether this machine can make an OpenGL context at all.
    static bool contextAvailable();

    // Paints and returns what the widget shows.
    QImage render();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
};
