#pragma once

#include <QWidget>

// The "Video" page of the options dialog; its controls are still to come.
class VideoCfgDlg : public QWidget
{
    Q_OBJECT

public:
    explicit VideoCfgDlg(QWidget *parent = nullptr);
};
