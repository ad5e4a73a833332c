#pragma once

#include <QIcon>
#include <QWidget>

#include <memory>

namespace Ui {
class Fadeon;
}

// The blend page ("Fadeon") of the options dialog: the shape of the fade-out
// when the player blends into the next track (a straight line or a falling
// curve) and its speed from 1 (slow) to 4 (fast). A choice counts the moment
// it is made, so Cancel keeps it; the volume knob reads both at every fade.
class Fadeon : public QWidget
{
    Q_OBJECT

public:
    explicit Fadeon(QWidget *parent = nullptr);
    ~Fadeon() override;

    // Stores the page's values once more.
    void apply();

public slots:
    void blendFunction_clicked();
    void blendspeed_changed(int speed);

private:
    void showBlendType();
    void storeBlendType();

    std::unique_ptr<Ui::Fadeon> ui;
    QIcon lineLit;
    QIcon lineDimmed;
    QIcon curveLit;
    QIcon curveDimmed;
};
