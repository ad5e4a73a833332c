#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class FixResultDlg;
}

// After "Check && Fix MP3": how many files were rebuilt, and the report the
// MP3 check wrote for them, to read and close. Offers no action.
class FixResultDlg : public QDialog
{
    Q_OBJECT

public:
    explicit FixResultDlg(QWidget *parent);
    ~FixResultDlg() override;

    void setResult(int count, const QString &report);

private:
    const std::unique_ptr<Ui::FixResultDlg> ui;
};
