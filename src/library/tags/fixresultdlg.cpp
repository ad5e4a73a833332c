#include "fixresultdlg.h"

#include "ui_fixresultdlg.h"

FixResultDlg::FixResultDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FixResultDlg>())
{
    ui->setupUi(this);
}

FixResultDlg::~FixResultDlg() = default;

void FixResultDlg::setResult(int count, const QString &report)
{
    const QString text = count > 1
        ? tr(" Files have been fixed\n The original files has been stored with file suffix '.org'")
        : tr(" Files has been fixed\n The original files has been stored with file suffix '.org'");
    ui->label->setText(QString::number(count) + text);
    ui->teResults->setPlainText(report);
}
