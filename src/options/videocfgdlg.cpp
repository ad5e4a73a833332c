#include "videocfgdlg.h"
#include "ui_videocfgdlg.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {


} // namespace

VideoCfgDlg::FileChooser VideoCfgDlg::fileChooser = [](QWidget *parent, const QString &title, const QString &folder,
                                                       const QString &filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
};

// Each opening of the options reads the stored program again, so what a
// browse set without apply does not outlive the dialog.
VideoCfgDlg::VideoCfgDlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::VideoCfgDlg>())
{
    ui->setupUi(this);
    videoApp = appSettings->value(SettingsKeys::videoApp, QString()).toString();
    videoAppParam = appSettings->value(SettingsKeys::videoAppParameters, QStringLiteral("$FILE")).toString();
    ui->leVideoApp->setText(videoApp);
    ui->leAppParam->setText(videoAppParam);
    ui->cbMinimizeLumavo->setChecked(minimizeLumavoForVideo);
}

VideoCfgDlg::~VideoCfgDlg() = default;

void VideoCfgDlg::apply()
{
    appSettings->setValue(SettingsKeys::videoApp, ui->leVideoApp->text());
    appSettings->setValue(SettingsKeys::videoAppParameters, ui->leAppParam->text());
    videoApp = ui->leVideoApp->text();
    videoAppParam = ui->leAppParam->text();
}

// A cancelled dialog keeps the program, and so does a file that cannot be
// started: the next OK would store it and lose the one that works.
void VideoCfgDlg::pbBrowse_clicked()
{
    const QString chosen = fileChooser(this, tr("Search VideoPlayer App"), programFolder, tr("All files (*)"));
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    if (!file.isFile() || !file.isExecutable()) {
        QMessageBox::warning(this, tr("Video Settings"),
                             tr("%1\nis not a program that can be started.").arg(chosen));
        return;
    }
    videoApp = chosen;
    ui->leVideoApp->setText(chosen);
}

void VideoCfgDlg::cbMinimizeLumavo_clicked(bool checked)
{
    appSettings->setValue(SettingsKeys::minimizeLumavoForVideo, checked);
    minimizeLumavoForVideo = checked;
}
