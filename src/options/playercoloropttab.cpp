#include "playercoloropttab.h"

PlayerColorOptTab::PlayerColorOptTab(QWidget *parent)
    : QWidget(parent)
{
}
