#pragma once

#include <QWidget>

// The "Tone Generator" page of the options dialog; its controls are still to come.
class TonGeneratorDlg : public QWidget
{
    Q_OBJECT

public:
    explicit TonGeneratorDlg(QWidget *parent = nullptr);
};
