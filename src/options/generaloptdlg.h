#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

class MissingTrackFinder;
class OptionDialog;
class QCheckBox;
class QThread;

namespace Ui {
class GeneralOptDlg;
}

// The "Database" page of the options dialog: library maintenance. Each
// button acts at once. What cannot be done while the library is open
// (indexes, compacting, dropping histories) is queued for the next start and
// stays queued for the rest of the run; the rest (missing files, empty
// imports, the playlists folder) runs at once, with the dialog's buttons and
// the other tabs off meanwhile; the search for missing files runs on a
// worker and can be cancelled. Nothing to apply.
class GeneralOptDlg : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralOptDlg(QWidget *parent = nullptr);
    ~GeneralOptDlg() override;

    void setOptionDialog(OptionDialog *dialog);

    // The jobs queued for the next start in this run; only ever set.
    enum Maintenance { CompactQueued = 1, IndexRebuildQueued = 2, HistoryRemovalQueued = 4 };
    static int pendingMaintenance;

    // The day "Remove all Histories" keeps; tests put the clock elsewhere.
    static std::function<QDate()> currentDate;

    // The dialog's Cancel: stops the search for missing files while it
    // looks; false when nothing could be stopped.
    bool cancelRunningSearch();

signals:
    // The search for missing files has ended, on whatever path.
    void missingSearchFinished();

public slots:
    void on_pbBuildIndex_clicked();
    void on_pbCompact_clicked();
    void on_pbDelHistory_clicked();
    void on_pbRemMissing_clicked();
    void on_pbRemEmptyImports_clicked();
    void on_pbRescanPls_clicked();

private:
    class Busy;
    struct IndexBox
    {
        QCheckBox *box;
        const char *column;
        int flag;
    };

    // The boxes in the order their indexes are created.
    QList<IndexBox> indexBoxes() const;
    void checkExistingIndexes();
    // The buttons as the lock and the queued jobs allow.
    void updateButtons();
    // `dialogButtons` as OptionDialog::setButtonsEnabledMask takes them.
    void setBusy(bool busy, int dialogButtons = 0);
    void tellQueued(const QString &text);

    void startFinder();
    void showProgress(int read, int total);
    void decideAboutMissing(const QList<int> &missing);
    void missingWritten(bool ok);
    void endMissingSearch();
    void stopFinder();

    std::unique_ptr<Ui::GeneralOptDlg> ui;
    OptionDialog *optionDialog = nullptr;
    bool busy = false;

    // The search for missing files while it runs.
    std::unique_ptr<Busy> missingSearch;
    std::unique_ptr<QThread> finderThread;
    MissingTrackFinder *finder = nullptr;   // lives on finderThread
    int missingFound = 0;
    bool deletingMissing = false;
};
