#include "remapdlg.h"
#include "ui_remapdlg.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/pathrelocation.h"
#include "library/pathrewrite.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSqlQuery>

namespace {

QString withSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

const QString RemapDlg::globalReplace = QStringLiteral("GLOBALREPLACE");

RemapDlg::RemapDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::RemapDlg>())
{
    ui->setupUi(this);
    setFixedSize(size());
    ui->pbRemap->setEnabled(false);
}

RemapDlg::~RemapDlg() = default;

void RemapDlg::setTable(const QString &name)
{
    global = name == globalReplace;
    if (global) {
        setWindowTitle(tr("Replace Path Globally in Database"));
        ui->label->setText(tr("Current Path:"));
        ui->label_2->setText(tr("Replace by new Path:"));
        return;
    }
    tableName = name;
    QSqlQuery root(databaseConnection);
    if (root.exec(QStringLiteral("SELECT name FROM %1 WHERE pdirid=-1").arg(quotedTableName(name))) && root.next())
        ui->leOldPath->setText(root.value(0).toString());
}

// The stored root of an import is taken as it stands; a path the user
// types for the whole library may come with Windows separators.
QString RemapDlg::oldPath() const
{
    const QString typed = ui->leOldPath->text();
    return global ? withSlashes(typed) : typed;
}

QString RemapDlg::typedNewPath() const
{
    QString path = withSlashes(ui->leNewPath->text().trimmed());
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool RemapDlg::remapAllowed() const
{
    return editEnabled && !typedNewPath().isEmpty() && !ui->leOldPath->text().trimmed().isEmpty()
        && PathRewrite(oldPath(), typedNewPath()).isValid();
}

void RemapDlg::updateRemapButton()
{
    ui->pbRemap->setEnabled(remapAllowed());
}

void RemapDlg::on_pbRemap_clicked()
{
    if (!remapAllowed())
        return;
    newPathText = typedNewPath();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PathMove moved = global ? dbAccess->moveFolderEverywhere(oldPath(), newPathText)
                                  : dbAccess->moveImport(tableName, oldPath(), newPathText);
    QApplication::restoreOverrideCursor();
    switch (moved) {
    case PathMove::Moved:
        accept();
        break;
    case PathMove::NothingFound:
        QMessageBox::information(this, windowTitle(), tr("nothing found under %1").arg(oldPath()));
        break;
    case PathMove::Failed:
        QMessageBox::warning(this, tr("Remap failed"),
                             tr("The library could not be changed. Every stored path is as it was."));
        break;
    }
}

void RemapDlg::on_pbBrowse_clicked()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Open Directory"), QStringLiteral("/"),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    ui->leNewPath->setText(withSlashes(folder));
}

void RemapDlg::on_leNewPath_textChanged(const QString &)
{
    updateRemapButton();
}

void RemapDlg::on_leOldPath_textChanged(const QString &)
{
    updateRemapButton();
}

void RemapDlg::on_pbXch_clicked()
{
    const QString old = ui->leOldPath->text();
    ui->leOldPath->setText(ui->leNewPath->text());
    ui->leNewPath->setText(old);
}
