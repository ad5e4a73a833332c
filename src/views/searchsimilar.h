#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class SearchSimilar;
}

// The small dialog of "Search Similar": the clicked cell's text, to be
// edited into the terms to search before the search runs.
class SearchSimilar : public QDialog
{
    Q_OBJECT

public:
    // `text` is shown for editing and receives the edited text when the
    // search is chosen; `label` names the column in the window title.
    SearchSimilar(QString *text, const QString &label, QWidget *parent);
    ~SearchSimilar() override;

public slots:
    void on_pbSearch_clicked();
    void on_pbCancel_clicked();

private:
    QString *searchText;
    std::unique_ptr<Ui::SearchSimilar> ui;
};
