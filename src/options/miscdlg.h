#pragma once

#include <QWidget>

// The "Misc" page of the options dialog; its switches and its search for
// corrupted MP3 files are still to come.
class MiscDlg : public QWidget
{
    Q_OBJECT

public:
    explicit MiscDlg(QWidget *parent = nullptr);

    // The options dialog's Cancel sets it to stop a running search; while it
    // is 0 on this page, Cancel only does that and the dialog stays open.
    int stopCounter = 0;
};
