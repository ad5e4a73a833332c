#pragma once

#include <QWidget>

// The "Database" page of the options dialog; its maintenance buttons are still to come.
class GeneralOptDlg : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralOptDlg(QWidget *parent = nullptr);
};
