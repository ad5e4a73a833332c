#include "trackpropertydlg.h"

TrackPropertyDlg::TrackPropertyDlg(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TrackPropertyDlg"));
    setWindowTitle(QStringLiteral("TrackPropertyDlg"));
    resize(479, 289);
}
