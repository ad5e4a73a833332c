#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class AboutDlg;
}

// The "About" page of the options dialog: the program's picture with its
// terms of use over it, and the version as a link to the product's web page.
// Nothing on it is stored or applied.
class AboutDlg : public QWidget
{
    Q_OBJECT

public:
    explicit AboutDlg(QWidget *parent = nullptr);
    ~AboutDlg() override;

    static inline const QString webPage = QStringLiteral("https://example.org/corvessa");

private:
    std::unique_ptr<Ui::AboutDlg> ui;
};
