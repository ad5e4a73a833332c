#include "viewcoloroptions.h"

ViewColorOptions::ViewColorOptions(QWidget *parent)
    : QWidget(parent)
{
}
