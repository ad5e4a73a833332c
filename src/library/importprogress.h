#pragma once

#include "library/importer.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QTimer;

namespace Ui {
class ImportProgress;
}

// The modal dialog shown while the import thread runs: it polls the
// import's counters every 100 ms, offers Cancel while the import runs and
// Finish once it may be closed, and says when it sees the import done (the
// library then reloads its genre list). It closes only once the import has
// stopped, so the caller never blocks the GUI thread waiting for it.
class ImportProgress : public QDialog
{
    Q_OBJECT

public:
    explicit ImportProgress(Importer::Counters &counters, QWidget *parent = nullptr);
    ~ImportProgress() override;

    // Set by Cancel (and by closing the dialog early); read by the import.
    std::atomic<bool> &cancelled;

signals:
    // Once, at the tick that sees the import done.
    void importEnded();

public slots:
    void setMaximum(int maximum);
    // Escape and the window's close button: Cancel while the import runs.
    void reject() override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void timeout();

private:
    bool importFinished() const;
    void showFullBar();
    void closeOnceStopped();
    void restoreCursor();

    const Importer::Counters &counters;
    std::unique_ptr<Ui::ImportProgress> ui;
    QTimer *timer;
    bool waitCursorSet = false;
    bool closeRequested = false;
};
