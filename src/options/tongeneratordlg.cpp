#include "tongeneratordlg.h"

TonGeneratorDlg::TonGeneratorDlg(QWidget *parent)
    : QWidget(parent)
{
}
