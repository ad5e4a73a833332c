#pragma once

#include "library/tags/tracktags.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class tagupdatedlg;
}

// The "Tags" page of the options dialog: reads the tags of every track's
// file again and writes the chosen fields into the library, for tags changed
// by other programs. It runs on the GUI thread, reads the rows a hundred at
// a time and lets events through every ten tracks, so the music and the
// player's timer go on and Cancel can be pressed. A locked library is not
// changed: "Update Tags" is off. While it runs it locks the options dialog's buttons (the dialog's
// slot setButtonsEnabled(bool), called by name) and says it is busy, so the
// dialog can refuse Escape and its close button.
class tagupdatedlg : public QWidget
{
    Q_OBJECT

public:
    explicit tagupdatedlg(QWidget *parent = nullptr);
    ~tagupdatedlg() override;

    void setOptionDialog(QWidget *dialog);
    // A value of 0 or more adds its bits to the field mask, a negative one
    // (a bit's complement) clears that bit.
    void setFieldFlag(int value);
    int fieldMask() const { return mask; }
    void updateTags(int mask);
    bool isBusy() const { return busy; }

    // The statement for the fields of `mask`, in the order of the page's
    // table, ending in the track id; and the values it binds before the id.
    static QString updateStatement(int mask);
    static QVariantList updateValues(int mask, const TrackTags &tags);

    // Reads a file's tags; the tag reader, or a stand-in in tests.
    static inline std::function<bool(QString &path, TrackTags &tags)> tagReader;

    // How many tracks go into one transaction, and how often the page shows
    // its progress and lets events through.
    static constexpr int tracksPerCommit = 100;
    static constexpr int tracksPerProgress = 10;

signals:
    void busyChanged(bool busy);
    // The library changed: the lists read their tracks again.
    void signal_dataInDBchanged();

private slots:
    void on_cb_updTitle_clicked(bool on);
    void on_cb_updArtist_clicked(bool on);
    void on_cb_updAlbum_clicked(bool on);
    void on_cb_updComposer_clicked(bool on);
    void on_cb_updPerformer_clicked(bool on);
    void on_cb_updComment_clicked(bool on);
    void on_cb_updYear_clicked(bool on);
    void on_cb_updRating_clicked(bool on);
    void on_cb_updGenre_clicked(bool on);
    void on_cb_updDuration_clicked(bool on);
    void on_cb_updBitrate_clicked(bool on);
    void on_cb_updReplaygain_clicked(bool on);
    void on_pBupdate_clicked();
    void on_pBcancel_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setFlag(int bit, bool on);
    void updateButton();
    void setBusy(bool on);
    void setOptionDialogButtonsEnabled(bool on);
    void endRun(int processed);

    std::unique_ptr<Ui::tagupdatedlg> ui;
    bool cancelled = false;
    int mask = 0;
    QPointer<QWidget> optionDialog;
    bool busy = false;
};
