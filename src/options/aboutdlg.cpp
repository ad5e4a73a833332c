#include "aboutdlg.h"
#include "ui_aboutdlg.h"

#include "frame/globals.h"

AboutDlg::AboutDlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::AboutDlg>())
{
    ui->setupUi(this);
    const QString version = tr("Version: %1/ %2 ").arg(programVersion, QLatin1String(versionDate));
    // Light, as the link lies on the dark band over the picture whatever the style.
    ui->lbVersioninfo->setText(QStringLiteral("<a href=\"%1\" style=\"color: #8cc8ff;\">%2</a>")
                                   .arg(webPage, version.toHtmlEscaped()));
}

AboutDlg::~AboutDlg() = default;
