#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class FlashMessageBox;
}

// A short red warning, frameless and above every other window, that closes
// itself so it never blocks the evening. Create it with new and show() it:
// it deletes itself once closed.
class FlashMessageBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr int autoCloseMilliseconds = 6000;

    FlashMessageBox(const QString &text, QWidget *parent);
    ~FlashMessageBox() override;

public slots:
    void quit();

private:
    void fitWidthTo(const QString &text);

    std::unique_ptr<Ui::FlashMessageBox> ui;
};
