/*
 * Adjusts Qt's file dialogs at the moment they are shown. An application-wide event filter catches
 * the Show event, gives the detail view a delegate that rewrites size and date texts, and then
 * widens the columns and the sidebar. The inner widgets are looked up by their object names; when
 * one is not found, that step is skipped.
 */
#include "filedialogcolumns.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// The values are QFileSystemModel's column numbers, so their order must stay as it is.
enum FileColumn { NameColumn, SizeColumn, TypeColumn, DateColumn };

// The size and date cells written in the default locale, which follows the
// interface's language; the other cells as the model gives them.
class LocaleCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // An index from another model, such as a proxy, keeps the text the base class has just
        // set.
        const auto *files = qobject_cast<const QFileSystemModel *>(index.model());
        if (!files)
            return;
        const QLocale locale;
        if (index.column() == SizeColumn && !files->isDir(index))
            option->text = locale.formattedDataSize(files->size(index));
        else if (index.column() == DateColumn)
            option->text = locale.toString(files->lastModified(index), QLocale::ShortFormat);
    }
};

// The places on the left ("Computer", the home folder) as wide as their
// names; the folder's list gives up the room.
void fitPlaces(QFileDialog *dialog)
{
    auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter"));
    // The arithmetic below needs the sidebar as the first pane and a neighbour as the second.
    if (!places || !splitter || splitter->count() < 2 || splitter->indexOf(places) != 0)
        return;
    const int need = places->sizeHintForColumn(0) + 2 * places->frameWidth() + places->spacing() * 2 + 4;
    QList<int> sizes = splitter->sizes();
    if (sizes[0] >= need)
        return;
    // The neighbour loses what the sidebar gains, so the total stays the same: panes of 90 and 400
    // with a need of 130 become 130 and 360.
    sizes[1] -= need - sizes[0];
    sizes[0] = need;
    splitter->setSizes(sizes);
}

void fitColumns(QFileDialog *dialog)
{
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    // A dialog can be shown more than once; finding the delegate in place means its columns are
    // done. The delegate class has no Q_OBJECT, hence dynamic_cast.
    if (!details || dynamic_cast<LocaleCellDelegate *>(details->itemDelegate()))
        return;
    details->setItemDelegate(new LocaleCellDelegate(details));
    QHeaderView *header = details->header();
    // The name column is to take the spare width, which the last section would otherwise claim.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int column : {SizeColumn, TypeColumn, DateColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace

void FileDialogColumns::install()
{
    static FileDialogColumns *filter = nullptr;
    // Before the application object exists nothing is installed or remembered, so a later call can
    // still succeed.
    if (filter || !qApp)
        return;
    filter = new FileDialogColumns(qApp);
    qApp->installEventFilter(filter);
}

bool FileDialogColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
            fitColumns(dialog);
            fitPlaces(dialog);
        }
    }
    return QObject::eventFilter(watched, event);
}
