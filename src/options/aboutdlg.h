#pragma once

#include <QWidget>

// The "About" page of the options dialog; its picture and texts are still to come.
class AboutDlg : public QWidget
{
    Q_OBJECT

public:
    explicit AboutDlg(QWidget *parent = nullptr);
};
