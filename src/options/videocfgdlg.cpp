#include "videocfgdlg.h"

VideoCfgDlg::VideoCfgDlg(QWidget *parent)
    : QWidget(parent)
{
}
