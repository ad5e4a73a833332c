#pragma once

#include <QWidget>

#include <memory>

class Mp3CheckThread;
class OptionDialog;
struct Mp3Damage;

namespace Ui {
class MiscDlg;
}

// The "Misc" page of the options dialog: program-wide switches (tabbed
// docks, the genre list, the navigator's branches and the history, the wait
// column, tags in the library only, MP3 repair, silence skipping and its
// threshold, the player's priority), the search for corrupted MP3 files
// whose result becomes the collection "Defect MP3", and the reset of every
// window setting.
class MiscDlg : public QWidget
{
    Q_OBJECT

public:
    explicit MiscDlg(QWidget *parent = nullptr);
    ~MiscDlg() override;

    // The stored values into the controls and the program-wide values.
    void load();
    // Changed values stored and handed to the window, the player, the
    // navigator and the genre box; the threshold, the branches and the
    // priority always.
    void apply();
    void setOptionDialog(OptionDialog *dialog);

    // The options dialog's Cancel sets it to stop a running search; while it
    // is 0 on this page, Cancel only does that and the dialog stays open.
    int stopCounter = 0;
    // The search ends after the file in hand; false when none runs.
    bool cancelRunningSearch();

public slots:
    void on_pbSearchDefMP3_clicked();
    void on_pbIfReset_clicked();
    void on_cbCalcSkip_clicked();

private:
    void applyTreeFlags();
    void applyPriority();
    bool resetSettingsFile(QString &failure);
    void showSearchProgress(int checked, int total);
    void endSearch(const QList<Mp3Damage> &damaged);
    // The library could not be read: the page is free again, and the DJ
    // learns why nothing was found.
    void failSearch(const QString &reason);
    void stopSearch();

    std::unique_ptr<Ui::MiscDlg> ui;
    std::unique_ptr<Mp3CheckThread> search;
    OptionDialog *optionDialog = nullptr;
    bool tabbedDocks = false;
    bool ownGenres = false;
    int treeFlags = 3;
    int thresholdDecibels = -50;
};
