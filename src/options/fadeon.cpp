#include "fadeon.h"
#include "ui_fadeon.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"

#include <algorithm>

namespace {

constexpr int slowest = 1;
constexpr int fastest = 4;

} // namespace

Fadeon::Fadeon(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Fadeon>())
    , lineLit(QStringLiteral(":/images/blend1.png"))
    , lineDimmed(QStringLiteral(":/images/blend1off.png"))
    , curveLit(QStringLiteral(":/images/blend2.png"))
    , curveDimmed(QStringLiteral(":/images/blend2off.png"))
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("color: rgb(0, 0, 0);"));
    // A stored speed out of range (a stored 0 never ends a blend) is held
    // in range in the knob's value too, not only on the slider.
    blendSpeed = std::clamp(appSettings->value(SettingsKeys::blendSpeed, 2).toInt(), slowest, fastest);
    ui->hsBlendSpeed->setValue(blendSpeed);
    // Any stored type but 0 is the curve, as the knob reads it too.
    blendType = appSettings->value(SettingsKeys::blendType, 1).toInt() != 0 ? 1 : 0;
    ui->rb1->setChecked(blendType == 0);
    ui->rb2->setChecked(blendType != 0);
    showBlendType();
}

Fadeon::~Fadeon() = default;

void Fadeon::showBlendType()
{
    const bool line = ui->rb1->isChecked();
    ui->rb1->setIcon(line ? lineLit : lineDimmed);
    ui->rb2->setIcon(line ? curveDimmed : curveLit);
}

void Fadeon::storeBlendType()
{
    blendType = ui->rb1->isChecked() ? 0 : 1;
    appSettings->setValue(SettingsKeys::blendType, blendType);
}

void Fadeon::blendFunction_clicked()
{
    showBlendType();
    storeBlendType();
}

void Fadeon::blendspeed_changed(int speed)
{
    blendSpeed = speed;
    appSettings->setValue(SettingsKeys::blendSpeed, blendSpeed);
}

void Fadeon::apply()
{
    blendspeed_changed(ui->hsBlendSpeed->value());
    storeBlendType();
}
