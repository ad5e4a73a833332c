#include "miscdlg.h"

MiscDlg::MiscDlg(QWidget *parent)
    : QWidget(parent)
{
}
