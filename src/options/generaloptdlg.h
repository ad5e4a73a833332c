#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

class OptionDialog;
class QCheckBox;

namespace Ui {
class GeneralOptDlg;
}

// The "Database" page of the options dialog: library maintenance. Each
// button acts at once. What cannot be done while the library is open
// (indexes, compacting, dropping histories) is queued for the next start and
// stays queued for the rest of the run; the rest (missing files, empty
// imports, the playlists folder) runs here, with the dialog's buttons and
// the other tabs off meanwhile. Nothing to apply.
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
    void setBusy(bool busy);
    void tellQueued(const QString &text);
    bool findMissingTracks(QList<int> &missing);
    void clearMissingMarks();
    void markMissingTracks(const QList<int> &missing);
    void deleteMissingTracks(const QList<int> &missing);

    std::unique_ptr<Ui::GeneralOptDlg> ui;
    OptionDialog *optionDialog = nullptr;
    bool busy = false;
};
