#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class VideoCfgDlg;
}

// The "Video" page of the options dialog: the outside program that plays
// video tracks (`videoApp`), the parameters handed to it (`videoAppParam`,
// where "$FILE" stands for the video's path) and whether the now-playing
// display is minimised while a video plays (`minimizeLumavoForVideo`).
// The program and parameters are stored by apply; the check box counts and
// is stored the moment it is clicked.
class VideoCfgDlg : public QWidget
{
    Q_OBJECT

public:
    explicit VideoCfgDlg(QWidget *parent = nullptr);
    ~VideoCfgDlg() override;

    void apply();

    // The file dialog: the path chosen, empty when it was cancelled.
    using FileChooser =
        std::function<QString(QWidget *parent, const QString &title, const QString &folder, const QString &filter)>;
    static FileChooser fileChooser;
    static inline const QString programFolder = QStringLiteral("/usr/bin");

public slots:
    void pbBrowse_clicked();
    void cbMinimizeLumavo_clicked(bool checked);

private:
    std::unique_ptr<Ui::VideoCfgDlg> ui;
};
