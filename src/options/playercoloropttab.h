#pragma once

#include <QWidget>

// The "Player Colors" page of the options dialog; its controls are still to come.
class PlayerColorOptTab : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerColorOptTab(QWidget *parent = nullptr);
};
