#pragma once

#include <QWidget>

// The "Style & Lang" page of the options dialog; its controls are still to come.
class StyleSelectorDlg : public QWidget
{
    Q_OBJECT

public:
    explicit StyleSelectorDlg(QWidget *parent = nullptr);
};
