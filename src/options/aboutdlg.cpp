#include "aboutdlg.h"

AboutDlg::AboutDlg(QWidget *parent)
    : QWidget(parent)
{
}
