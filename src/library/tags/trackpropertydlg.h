#pragma once

#include <QDialog>

// The popup that shows everything the library knows about one track. The
// main window owns the one instance of the run.
class TrackPropertyDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TrackPropertyDlg(QWidget *parent);
};
