#include "styleselectordlg.h"

StyleSelectorDlg::StyleSelectorDlg(QWidget *parent)
    : QWidget(parent)
{
}
