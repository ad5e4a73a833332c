#include "generaloptdlg.h"

GeneralOptDlg::GeneralOptDlg(QWidget *parent)
    : QWidget(parent)
{
}
