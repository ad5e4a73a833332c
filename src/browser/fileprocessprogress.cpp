/*
 * Shows a panel while an ExportCopier works through the list on a second thread. run starts that
 * thread and spins a local event loop, so the window keeps answering; queued signals bring the
 * progress and the final list back to the panel's thread. Cancel merely sets the copier's flag,
 * and run still returns by way of the finished signal.
 */
#include "fileprocessprogress.h"

#include "exportcopier.h"
#include "ui_fileprocessprogress.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QThread>

FileProcessProgress::FileProcessProgress(const QStringList &files, const QStringList &targets, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::FileProcessProgress>())
    , worker(std::make_unique<ExportCopier>(files, targets))
    , files(files)
{
    ui->setupUi(this);
    ui->progressBar->setRange(0, int(files.size()));
    ui->progressBar->setValue(0);
}

FileProcessProgress::~FileProcessProgress() = default;

QStringList FileProcessProgress::run()
{
    if (const QWidget *window = parentWidget())
        move(window->rect().center());
    show();
    raise();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    QEventLoop loop;
    QStringList failed;
    // Queued, because the signal is emitted on the copying thread while the bar and the label
    // belong to this one.
    connect(worker.get(), &ExportCopier::fileStarted, this, &FileProcessProgress::showFile, Qt::QueuedConnection);
    // Being queued, the quit is delivered inside loop.exec even when the copying ends before the
    // loop has started.
    connect(
        worker.get(), &ExportCopier::finished, &loop,
        [&](const QStringList &notCopied) {
            failed = notCopied;
            loop.quit();
        },
        Qt::QueuedConnection);
    const std::unique_ptr<QThread> thread(QThread::create([copier = worker.get()] { copier->run(); }));
    thread->start();
    loop.exec();
    // The finished signal comes from within the thread's function, so the thread may still be
    // ending; a QThread must not be destroyed while it runs.
    thread->wait();

    QGuiApplication::restoreOverrideCursor();
    hide();
    return failed;
}

void FileProcessProgress::showFile(int index)
{
    ui->progressBar->setValue(index);
    ui->lbFilename->setText(QFileInfo(files.value(index)).fileName());
}

void FileProcessProgress::on_pbCancel_clicked()
{
    worker->cancel();
}

void FileProcessProgress::mousePressEvent(QMouseEvent *event)
{
    dragging = event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == ui->lbGrip;
    if (dragging)
        lastPointer = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void FileProcessProgress::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        const QPoint pointer = event->globalPosition().toPoint();
        // Moves by the pointer's step since the last event: from x 100 to x 107 the panel goes 7
        // pixels right.
        move(pos() + pointer - lastPointer);
        lastPointer = pointer;
    }
    QWidget::mouseMoveEvent(event);
}

void FileProcessProgress::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QWidget::mouseReleaseEvent(event);
}
