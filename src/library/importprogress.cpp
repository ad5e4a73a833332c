#include "importprogress.h"
#include "ui_importprogress.h"

#include <QApplication>
#include <QTimer>

ImportProgress::ImportProgress(Importer::Counters &counters, QWidget *parent)
    : QDialog(parent)
    , cancelled(counters.cancelled)
    , counters(counters)
    , ui(std::make_unique<Ui::ImportProgress>())
    , timer(new QTimer(this))
{
    ui->setupUi(this);
    setModal(true);
    setFixedSize(size());
    connect(timer, &QTimer::timeout, this, &ImportProgress::timeout);
    timer->start(100);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursorSet = true;
}

ImportProgress::~ImportProgress()
{
    restoreCursor();
}

void ImportProgress::setMaximum(int maximum)
{
    ui->progressBar->setMaximum(maximum);
}

bool ImportProgress::importFinished() const
{
    return counters.done.load(std::memory_order_acquire);
}

void ImportProgress::timeout()
{
    ui->lbImportCount->setNum(counters.imported.load());
    ui->lbSkipCount->setNum(counters.skipped.load());
    if (!importFinished())
        return;
    timer->stop();
    ui->pushButton_2->setEnabled(true);
    ui->pushButton->setEnabled(false);
    showFullBar();
    restoreCursor();
    emit importEnded();
    if (closeRequested)
        done(0);
}

void ImportProgress::on_pushButton_clicked()
{
    ui->pushButton_2->setEnabled(true);
    showFullBar();
    cancelled = true;
}

void ImportProgress::on_pushButton_2_clicked()
{
    closeOnceStopped();
}

void ImportProgress::reject()
{
    if (!importFinished())
        on_pushButton_clicked();
    closeOnceStopped();
}

// Closing ends the caller's wait for the import thread; while the import is
// still on its last file the dialog stays until the next tick sees it done,
// so the genres are reloaded and the GUI thread never waits for a file.
void ImportProgress::closeOnceStopped()
{
    if (importFinished()) {
        restoreCursor();
        done(0);
        return;
    }
    closeRequested = true;
    ui->pushButton_2->setEnabled(false);
}

void ImportProgress::showFullBar()
{
    ui->progressBar->setMaximum(100);
    ui->progressBar->setValue(100);
}

void ImportProgress::restoreCursor()
{
    if (!waitCursorSet)
        return;
    waitCursorSet = false;
    QApplication::restoreOverrideCursor();
}
