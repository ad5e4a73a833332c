#pragma once

#include <QFileDialog>

class QCheckBox;

// The import's file dialog "Add Music/Video": audio and video files, or with
// "Dirs Only" whole directories, taken with their sub-directories while
// "Include Subdirs" is ticked. Always Qt's own dialog, which carries the
// two option boxes. In "Dirs Only" mode, choosing with nothing selected
// takes the folder shown.
class FileDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit FileDialog(QWidget *parent = nullptr);

    void addOptionBoxes();

    QCheckBox *includeSubdirsBox = nullptr;

public slots:
    void on_cb_clicked(bool dirsOnly);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setTitle(const char *source);

    const char *titleSource = nullptr;
};
