/*
 * Extends Qt's file dialog with a button that accepts the folder on show; folderChosen records
 * that way out, so that selectedPaths() returns the folder instead of the selected files.
 */
#include "nfiledialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>

NFileDialog::NFileDialog(QWidget *parent)
    : QFileDialog(parent)
{
    // Comes before findChild(): the button box is a child widget of Qt's own dialog, not of a
    // native one.
    setOption(QFileDialog::DontUseNativeDialog);
    auto *buttons = findChild<QDialogButtonBox *>();
    importFolderButton = buttons->addButton(tr("Import this folder"), QDialogButtonBox::ActionRole);
    importFolderButton->setObjectName(QStringLiteral("importFolderButton"));
    connect(importFolderButton, &QPushButton::clicked, this, &NFileDialog::onOpenClicked);
}

void NFileDialog::onOpenClicked()
{
    folderChosen = true;
    setFileMode(QFileDialog::Directory);
    done(1);
}

QStringList NFileDialog::selectedPaths() const
{
    if (folderChosen)
        return {directory().absolutePath()};
    return selectedFiles();
}

void NFileDialog::changeEvent(QEvent *event)
{
    QFileDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && importFolderButton)
        importFolderButton->setText(tr("Import this folder"));
}
