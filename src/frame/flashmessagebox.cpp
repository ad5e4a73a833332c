#include "frame/flashmessagebox.h"

#include "ui_flashmessagebox.h"

#include <QTimer>

FlashMessageBox::FlashMessageBox(const QString &text, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FlashMessageBox>())
{
    ui->setupUi(this);
    // Shown without a modal loop, one per failure: without this every
    // message would stay behind hidden until the program ends.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::accept);

    ui->label->setText(text);
    fitWidthTo(text);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    // A coarse timer may fire up to 5% early; the box promises its full time.
    QTimer::singleShot(autoCloseMilliseconds, Qt::PreciseTimer, this, &FlashMessageBox::quit);
}

FlashMessageBox::~FlashMessageBox() = default;

// The box takes the width of its one line of text, measured in the label's
// own (larger) font so the text is never cut, and never less than the OK row.
void FlashMessageBox::fitWidthTo(const QString &text)
{
    const int textWidth = ui->label->fontMetrics().boundingRect(text).width();
    const int width = qMax(textWidth, minimumSizeHint().width());
    setFixedWidth(width);
    setFixedSize(size());
}

void FlashMessageBox::quit()
{
    close();
}
