#pragma once

#include <QFileDialog>
#include <QStringList>

class QPushButton;

// The playlist import's file dialog: playlist files, or with "Import this
// folder" the folder it shows, as a tree of playlists. Always Qt's own
// dialog: it disables Open while nothing is selected, so the folder has a
// button of its own.
class NFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit NFileDialog(QWidget *parent);

    // The files chosen, or the folder shown after "Import this folder".
    QStringList selectedPaths() const;

    QPushButton *importFolderButton = nullptr;

public slots:
    void onOpenClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool folderChosen = false;
};
