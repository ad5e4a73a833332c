/*
 * Builds the dialog on Qt's own widgets, adds two check boxes to its button row and switches
 * between picking files and picking directories. The constructor starts in file mode;
 * addOptionBoxes must run before on_cb_clicked, which uses includeSubdirsBox unchecked. Titles are
 * kept untranslated so that a language change can translate them again.
 */
#include "filedialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QListView>
#include <QTreeView>

namespace {
// Only marked for translation here; the context must match the class name, under which tr() looks
// the text up.
const char *const filesTitle = QT_TRANSLATE_NOOP("FileDialog", "Add Music/Video");
const char *const directoriesTitle = QT_TRANSLATE_NOOP("FileDialog", "Add Music/Video from complete directories");
} // namespace

FileDialog::FileDialog(QWidget *parent)
    : QFileDialog(parent)
{
    // The later findChild calls need Qt's own widgets, which a native dialog does not provide.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setTitle(filesTitle);
}

void FileDialog::setTitle(const char *source)
{
    // Keeps the pointer, not a copy, so the text must outlive the dialog, as a literal does.
    titleSource = source;
    setWindowTitle(tr(source));
}

void FileDialog::addOptionBoxes()
{
    auto *buttonBox = findChild<QDialogButtonBox *>();
    auto *layout = qobject_cast<QBoxLayout *>(buttonBox->layout());

    includeSubdirsBox = new QCheckBox(tr("Include Subdirs"), buttonBox);
    includeSubdirsBox->setChecked(false);
    includeSubdirsBox->setEnabled(false);
    includeSubdirsBox->setMinimumSize(0, 23);
    layout->insertWidget(0, includeSubdirsBox);

    auto *dirsOnlyBox = new QCheckBox(tr("Dirs Only"), buttonBox);
    dirsOnlyBox->setObjectName(QStringLiteral("dirsOnlyBox"));
    dirsOnlyBox->setChecked(false);
    dirsOnlyBox->setMinimumSize(0, 23);
    // Also inserted at 0, so this box comes before "Include Subdirs".
    layout->insertWidget(0, dirsOnlyBox);
    dirsOnlyBox->show();
    dirsOnlyBox->raise();
    connect(dirsOnlyBox, &QCheckBox::toggled, this, &FileDialog::on_cb_clicked);
}

void FileDialog::on_cb_clicked(bool dirsOnly)
{
    setFileMode(dirsOnly ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    // Directory mode leaves the views with single selection; several
    // directories are chosen at once here.
    if (auto *list = findChild<QListView *>(QStringLiteral("listView")))
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (auto *tree = findChild<QTreeView *>())
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTitle(dirsOnly ? directoriesTitle : filesTitle);
    includeSubdirsBox->setEnabled(dirsOnly);
    // Each toggle overwrites the user's earlier choice.
    includeSubdirsBox->setChecked(dirsOnly);
}

void FileDialog::changeEvent(QEvent *event)
{
    QFileDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && titleSource)
        setWindowTitle(tr(titleSource));
}
