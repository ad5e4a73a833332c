/*
 * Takes an old and a new folder from the user, has the stored paths moved from one to the other,
 * and tells how that ended. setTable comes first and chooses one import or the whole library; how
 * the old path is read and which move runs depend on it. Edits of either field lead through
 * updateRemapButton to remapAllowed, which the click asks again before it moves anything. The
 * dialog accepts only after a whole move; otherwise it shows a message and stays open for another
 * try.
 */
#include "remapdlg.h"
#include "ui_remapdlg.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/pathrelocation.h"
#include "library/pathrewrite.h"
#include "library/remapjournal.h"

#include <QApplication>
#include <QFileDialog>
#include <QLocale>
#include <QMap>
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
    // setupUi also connects the on_..._ slots by the names of their widgets; renaming one without
    // the other cuts the connection with no compile error.
    ui->setupUi(this);
    setFixedSize(size());
    ui->pbRemap->setEnabled(false);
}

// Defined here, where Ui::RemapDlg is complete; in the header the unique_ptr could not delete it.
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
    // The row with pdirid -1 holds the import's root folder. A table name cannot be bound as a
    // value, so it goes into the text quoted. When nothing is found the old path stays empty,
    // which keeps the button off.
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
    // The size test keeps the root: "/music//" becomes "/music", but "/" stays "/".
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
    // Asked again because the button follows only edits of the fields, while editEnabled may have
    // changed since the last one.
    if (!remapAllowed())
        return;
    // Stored before the move, because unfinishedText names this folder and the caller reads it
    // after accept.
    newPathText = typedNewPath();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PathMove moved = global ? dbAccess->moveFolderEverywhere(oldPath(), newPathText)
                                  : dbAccess->moveImport(tableName, oldPath(), newPathText);
    // Restored before any message box opens, or the wait cursor would stay over it.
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
    case PathMove::Unfinished:
        QMessageBox::warning(this, tr("Remap failed"), unfinishedText());
        break;
    }
}

// Read from the library's remap journal, which holds exactly the stored
// paths the move changed and could not put back.
QString RemapDlg::unfinishedText() const
{
    // Counts are summed by label, not by table: two imports with 3 and 4 changed rows show as one
    // line with 7. The map also puts the lines in the order of their labels.
    QMap<QString, int> changed;
    for (const RemapJournal::Change &change : RemapJournal(databaseConnection).changes())
        changed[changeKind(change.table, change.column)] += change.rows;
    QString text = tr("The library could not be changed completely.") + QLatin1Char('\n');
    // This text is shown only for an unfinished move, so an empty list is taken as a journal that
    // could not be read, not as nothing changed.
    if (changed.isEmpty()) {
        text += tr("Which stored paths changed could not be read.");
    } else {
        text += tr("These stored paths now lie below %1, all others are as they were:").arg(newPathText);
        for (auto kind = changed.cbegin(); kind != changed.cend(); ++kind)
            text += QStringLiteral("\n%1: %2").arg(kind.key(), QLocale().toString(kind.value()));
    }
    return text + QLatin1Char('\n')
        + tr("Press Remap again to finish the change; otherwise the next start puts them back below %1.")
              .arg(oldPath());
}

QString RemapDlg::changeKind(const QString &table, const QString &column)
{
    if (table == QLatin1String("tracks"))
        return column == QLatin1String("path") ? tr("track folders") : tr("track files");
    if (table == QLatin1String("cortinas"))
        return tr("cortinas");
    if (table.startsWith(QLatin1String("import_")))
        return tr("import folders");
    // Whatever no test above matches gets this label, so a move that writes a new kind of table
    // needs its own branch.
    return tr("collection entries");
}

void RemapDlg::on_pbBrowse_clicked()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Open Directory"), QStringLiteral("/"),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Setting the text runs the field's textChanged slot, which updates the button.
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
    // Kept first, as the next line overwrites the field. The button is updated after each change
    // of a field, so its final state comes from both new texts.
    const QString old = ui->leOldPath->text();
    ui->leOldPath->setText(ui->leNewPath->text());
    ui->leNewPath->setText(old);
}
