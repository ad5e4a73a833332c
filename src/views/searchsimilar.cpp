/*
 * The caller's string is read once at construction and overwritten only by the search button, so
 * it must outlive the dialog and stays unchanged after a cancel.
 */
#include "searchsimilar.h"

#include "ui_searchsimilar.h"

SearchSimilar::SearchSimilar(QString *text, const QString &label, QWidget *parent)
    : QDialog(parent)
    , searchText(text)
    , ui(std::make_unique<Ui::SearchSimilar>())
{
    ui->setupUi(this);
    ui->leSearchText->setText(*searchText);
    setWindowTitle(tr("Search for similar ") + label);
}

SearchSimilar::~SearchSimilar() = default;

void SearchSimilar::on_pbSearch_clicked()
{
    *searchText = ui->leSearchText->text();
    accept();
}

void SearchSimilar::on_pbCancel_clicked()
{
    reject();
}
