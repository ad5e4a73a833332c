/*
 * Shows the outcome of the MP3 check: the count picks one of three messages, and the report is
 * shown as plain text, so markup in it is not interpreted.
 */
#include "fixresultdlg.h"

#include "ui_fixresultdlg.h"

FixResultDlg::FixResultDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FixResultDlg>())
{
    ui->setupUi(this);
}

// Defined here, where the generated form class is complete, as the unique_ptr needs it to delete
// the form.
FixResultDlg::~FixResultDlg() = default;

// With nothing rebuilt there is no ".org" either: the files are as they were.
void FixResultDlg::setResult(int count, const QString &report)
{
    if (count == 0) {
        ui->label->setText(tr("No file has been fixed\n No original file has been stored with file suffix '.org'"));
    } else {
        const QString text = count > 1
            ? tr(" Files have been fixed\n The original files has been stored with file suffix '.org'")
            : tr(" Files has been fixed\n The original files has been stored with file suffix '.org'");
        ui->label->setText(QString::number(count) + text);
    }
    ui->teResults->setPlainText(report);
}
