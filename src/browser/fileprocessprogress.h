#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class ExportCopier;

namespace Ui {
class FileProcessProgress;
}

// The small panel over the main window that shows an export's copying: the
// file being copied, a bar over the list, and Cancel, which stops after
// that file. The copying runs on a thread of its own; the panel can be
// dragged by its grip.
class FileProcessProgress : public QWidget
{
    Q_OBJECT

public:
    // `targets[i]` is the path `files[i]` is copied to.
    FileProcessProgress(const QStringList &files, const QStringList &targets, QWidget *parent);
    ~FileProcessProgress() override;

    // Copies, keeping the window working meanwhile; returns once the copying
    // has ended or was cancelled, with the files that did not reach their
    // targets (those after a Cancel are not counted).
    QStringList run();

    // The worker, for watching it; it lives as long as the panel.
    const ExportCopier *copier() const { return worker.get(); }

public slots:
    void on_pbCancel_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showFile(int index);

    std::unique_ptr<Ui::FileProcessProgress> ui;
    std::unique_ptr<ExportCopier> worker;
    const QStringList files;
    bool dragging = false;
    QPoint lastPointer;
};
