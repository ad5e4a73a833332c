#pragma once

#include <QDialog>

#include <array>
#include <memory>

class AboutDlg;
class AudioOptTab;
class Compressordlg;
class Fadeon;
class GeneralOptDlg;
class MiscDlg;
class PlayerColorOptTab;
class StyleSelectorDlg;
class TonGeneratorDlg;
class VideoCfgDlg;
class ViewColorOptions;
class tagupdatedlg;

namespace Ui {
class OptionDialog;
}

// The modal "Player Options" dialog: every options page in one tab widget.
// It is built on the stack of the code that opens it, with that code's
// widget (the opener) as its parent; the opener is the panel the pages apply
// to. OK applies every page in a fixed order, Apply only the page shown,
// Cancel closes without applying. Pages whose buttons start long work switch
// the dialog's buttons off while it runs.
class OptionDialog : public QDialog
{
    Q_OBJECT

public:
    // The tabs by index, as "main/optiontab" stores them.
    enum Page {
        AboutPage,
        AudioPage,
        CompressorPage,
        ToneGeneratorPage,
        ListColorsPage,
        StylePage,
        DatabasePage,
        MiscPage,
        TagsPage,
        VideoPage,
        BlendPage,
        PlayerColorsPage,
        PageCount
    };

    // `page` is a tab index; -1 the page shown when the dialog last closed
    // with OK.
    OptionDialog(QWidget *parent, int page);
    ~OptionDialog() override;

    // The player colours page out of sight, for openers other than the
    // player; OK still applies it.
    void removePlayerColorsPage();
    // Bit 0 enables Cancel, bit 1 Apply, bit 2 OK.
    void setButtonsEnabledMask(int mask);
    // While a page's long action runs, only the buttons of `mask` and none
    // of the other tabs can be used: a second action started from inside
    // the first would end by switching everything on under it.
    void setPageBusy(QWidget *page, bool busy, int mask = 0);

    // Makes the dialog the one the panels open (OptionsOpener): run to its
    // end, the player colours page removed unless asked for.
    static void installAsOpener();

    AudioOptTab *audioPage() const { return audio; }
    Compressordlg *compressorPage() const { return compressor; }
    Fadeon *blendPage() const { return blend; }
    GeneralOptDlg *databasePage() const { return database; }
    MiscDlg *miscPage() const { return misc; }
    tagupdatedlg *tagsPage() const { return tags; }

public slots:
    // Reached by name from the pages that run long work.
    void setButtonsEnabled(bool on);
    void on_pbApply_clicked();
    void on_pbCancel_clicked();
    void on_pbOk_clicked();
    // Escape and the title bar's close button: the Cancel rule, so a running
    // search is stopped rather than hidden; refused while Cancel is off.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addPages();
    void showPage(int page);
    void applyPage(QWidget *page);
    void retranslateCaptions();
    void fitTabsAndPages();
    std::array<QWidget *, PageCount> pagesInTabOrder() const;

    std::unique_ptr<Ui::OptionDialog> ui;
    QWidget *const opener;
    AboutDlg *about;
    AudioOptTab *audio;
    Compressordlg *compressor;
    TonGeneratorDlg *toneGenerator;
    ViewColorOptions *listColors;
    StyleSelectorDlg *style;
    GeneralOptDlg *database;
    MiscDlg *misc;
    tagupdatedlg *tags;
    VideoCfgDlg *video;
    Fadeon *blend;
    PlayerColorOptTab *playerColors;
};
