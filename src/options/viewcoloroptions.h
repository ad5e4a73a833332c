#pragma once

#include <QWidget>

// The "List Colors" page of the options dialog; its controls are still to come.
class ViewColorOptions : public QWidget
{
    Q_OBJECT

public:
    explicit ViewColorOptions(QWidget *parent = nullptr);
};
