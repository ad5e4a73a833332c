#include "generaloptdlg.h"
#include "ui_generaloptdlg.h"

#include "optiondialog.h"
#include "app/corvessa.h"
#include "app/globals.h"
#include "browser/musictree.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/trackcolumntable.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlQuery>

int GeneralOptDlg::pendingMaintenance = 0;
std::function<QDate()> GeneralOptDlg::currentDate = [] { return QDate::currentDate(); };

namespace {

// The scan lets the player's tick through this often.
constexpr int rowsBetweenEvents = 100;

QWidget *messageParent(QWidget *page)
{
    return mainWindow ? static_cast<QWidget *>(mainWindow) : page;
}

QString missingTitle()
{
    return GeneralOptDlg::tr("Remove missing entries from Database");
}

void refreshAllViews()
{
    if (mainWindow)
        mainWindow->updatAllViews();
}

MusicTree *navigator()
{
    return mainWindow ? mainWindow->musicTree : nullptr;
}

} // namespace

// A long action of the page: wait cursor, the page's progress bar, the
// dialog's buttons, the other tabs and the page's own buttons off, until it
// ends on whatever path.
class GeneralOptDlg::Busy
{
public:
    explicit Busy(GeneralOptDlg &page)
        : page(page)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        page.setBusy(true);
        page.ui->progress->setValue(0);
        page.ui->progress->show();
    }
    ~Busy()
    {
        page.ui->progress->hide();
        page.setBusy(false);
        QApplication::restoreOverrideCursor();
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    GeneralOptDlg &page;
};

GeneralOptDlg::GeneralOptDlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::GeneralOptDlg>())
{
    ui->setupUi(this);
    ui->progress->hide();
    // The library makes these again when it opens without them.
    const QString recreated = tr("The library creates this index again at the start after the next one.");
    for (QCheckBox *box : {ui->cbITitle, ui->cbIArtist, ui->cbIComment, ui->cbIGenre, ui->cbIRating})
        box->setToolTip(recreated);
    ui->cbIPath->setToolTip(tr("The library keeps this index: unticking it does not remove it."));
    updateButtons();
    checkExistingIndexes();
}

GeneralOptDlg::~GeneralOptDlg() = default;

void GeneralOptDlg::setOptionDialog(OptionDialog *dialog)
{
    optionDialog = dialog;
}

QList<GeneralOptDlg::IndexBox> GeneralOptDlg::indexBoxes() const
{
    return {
        {ui->cbITitle, "title", 0x001},       {ui->cbIArtist, "artist", 0x002},
        {ui->cbIAlbum, "album", 0x004},       {ui->cbIComment, "comment", 0x010},
        {ui->cbIYear, "year", 0x040},         {ui->cbIRating, "rating", 0x200},
        {ui->cbIComposer, "composer", 0x008}, {ui->cbIPerformer, "performer", 0x400},
        {ui->cbIGenre, "genre", 0x020},       {ui->cbIPlaycount, "playcount", 0x100},
        {ui->cbIPath, "path", 0x080},         {ui->cbIFilePath, "filepath", 0x800},
    };
}

void GeneralOptDlg::checkExistingIndexes()
{
    QSqlQuery query(databaseConnection);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tracks'")))
        return;
    const QList<IndexBox> boxes = indexBoxes();
    while (query.next()) {
        const QString name = query.value(0).toString();
        for (const IndexBox &box : boxes) {
            if (name == QLatin1String("i_") + QLatin1String(box.column))
                box.box->setChecked(true);
        }
    }
}

// The library is locked: it changes nowhere, also not from here.
void GeneralOptDlg::updateButtons()
{
    ui->pbBuildIndex->setEnabled(!busy && editEnabled && !(pendingMaintenance & IndexRebuildQueued));
    ui->pbCompact->setEnabled(!busy && editEnabled && !(pendingMaintenance & CompactQueued));
    ui->pbDelHistory->setEnabled(!busy && editEnabled && !(pendingMaintenance & HistoryRemovalQueued));
    for (QWidget *button : {ui->pbRemMissing, ui->pbRemEmptyImports, ui->pbRescanPls})
        button->setEnabled(!busy && editEnabled);
}

void GeneralOptDlg::setBusy(bool on)
{
    busy = on;
    updateButtons();
    if (optionDialog)
        optionDialog->setPageBusy(this, on);
}

void GeneralOptDlg::tellQueued(const QString &text)
{
    QMessageBox::information(messageParent(this), tr("The database is currently in use"), text);
}

void GeneralOptDlg::on_pbBuildIndex_clicked()
{
    if (pendingMaintenance & IndexRebuildQueued)
        return;
    for (int row = TrackField::Title; row <= TrackField::Performer; ++row)
        dbAccess->queueDelayedAction(QStringLiteral("DROP INDEX i_%1").arg(QLatin1String(TrackColumnTable.at(row).name)));
    int flags = 0;
    for (const IndexBox &box : indexBoxes()) {
        if (!box.box->isChecked())
            continue;
        dbAccess->queueDelayedAction(
            QStringLiteral("CREATE INDEX i_%1 ON tracks (%1 COLLATE NOCASE ASC)").arg(QLatin1String(box.column)));
        flags |= box.flag;
    }
    QSqlQuery store(databaseConnection);
    store.prepare(QStringLiteral("INSERT OR REPLACE INTO dbinfo (id, name, val) VALUES ((SELECT id FROM dbinfo WHERE "
                                 "name = 'IndexFlags'), 'IndexFlags', ?)"));
    store.addBindValue(QString::number(flags));
    store.exec();
    pendingMaintenance |= IndexRebuildQueued;
    updateButtons();
    tellQueued(tr("The requested actions will be processed at the next startup"));
}

void GeneralOptDlg::on_pbCompact_clicked()
{
    if (pendingMaintenance & CompactQueued)
        return;
    dbAccess->queueDelayedAction(QStringLiteral("VACUUM"));
    pendingMaintenance |= CompactQueued;
    updateButtons();
    tellQueued(tr("The requested action will be processed at the next startup"));
}

// Today's table stays, and so does the one this run records into: after
// midnight the evening still goes on in the table of the day it began.
void GeneralOptDlg::on_pbDelHistory_clicked()
{
    if (pendingMaintenance & HistoryRemovalQueued)
        return;
    const QDate today = currentDate();
    const QStringList kept = dbAccess->historyTablesInUse(today);
    for (const QString &table : tableNamesWithPrefix(databaseConnection, QStringLiteral("history_"))) {
        if (!kept.contains(table))
            dbAccess->queueTableDrop(table);
    }
    pendingMaintenance |= HistoryRemovalQueued;
    updateButtons();
    if (MusicTree *tree = navigator())
        tree->removeHistoryItemsExceptToday(today);
}

void GeneralOptDlg::on_pbRemEmptyImports_clicked()
{
    int removed = 0;
    if (MusicTree *tree = navigator()) {
        const Busy wait(*this);
        removed = tree->removeEmptyImports(ui->progress);
    }
    QMessageBox::information(messageParent(this), tr("Remove Empty Imports"),
                             removed ? tr("Removed %1 empty Imports.").arg(removed) : tr("Found no empty Imports."));
}

void GeneralOptDlg::on_pbRemMissing_clicked()
{
    QList<int> missing;
    {
        const Busy wait(*this);
        if (!findMissingTracks(missing))
            return;
        if (missing.isEmpty()) {
            clearMissingMarks();
        } else {
            QApplication::restoreOverrideCursor();
            // Yes deletes for good: it must be chosen, not fallen into.
            const QMessageBox::StandardButton answer =
                QMessageBox::question(messageParent(this), missingTitle(),
                                      tr("Found %1 missing Files\n Remove from Database?").arg(missing.size()),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (answer == QMessageBox::Yes)
                deleteMissingTracks(missing);
            else
                markMissingTracks(missing);
        }
        refreshAllViews();
    }
    if (missing.isEmpty())
        QMessageBox::information(messageParent(this), missingTitle(), tr("Found no missing Files."));
}

// A file that cannot be reached (an unmounted drive) counts as missing. The
// player's tick and the bar's repaint get through every hundred rows.
bool GeneralOptDlg::findMissingTracks(QList<int> &missing)
{
    QSqlQuery count(databaseConnection);
    const int total = count.exec(QStringLiteral("SELECT COUNT(*) FROM tracks")) && count.next()
                          ? count.value(0).toInt()
                          : 0;
    QSqlQuery rows(databaseConnection);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT filepath,id FROM tracks")))
        return false;
    ui->progress->setMaximum(total);
    int read = 0;
    while (rows.next()) {
        if (!QFileInfo::exists(rows.value(0).toString()))
            missing << rows.value(1).toInt();
        if (++read % rowsBetweenEvents == 0) {
            ui->progress->setValue(read);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    ui->progress->setValue(total);
    return true;
}

void GeneralOptDlg::deleteMissingTracks(const QList<int> &missing)
{
    databaseConnection.transaction();
    QSqlQuery remove(databaseConnection);
    remove.prepare(QStringLiteral("DELETE FROM tracks WHERE id=?"));
    for (int id : missing) {
        remove.addBindValue(id);
        remove.exec();
    }
    databaseConnection.commit();
    dbAccess->queueDelayedAction(QStringLiteral("VACUUM"));
    pendingMaintenance |= CompactQueued;
}

// A play count of -1 is the library's mark of a track whose file is missing.
void GeneralOptDlg::clearMissingMarks()
{
    QSqlQuery(databaseConnection).exec(QStringLiteral("UPDATE tracks SET playcount=0 WHERE playcount=-1"));
}

// The old marks go and the new come in one write.
void GeneralOptDlg::markMissingTracks(const QList<int> &missing)
{
    databaseConnection.transaction();
    clearMissingMarks();
    QSqlQuery mark(databaseConnection);
    mark.prepare(QStringLiteral("UPDATE tracks SET playcount=-1 WHERE id=?"));
    for (int id : missing) {
        mark.addBindValue(id);
        mark.exec();
    }
    databaseConnection.commit();
}

// Every ".m3u" below the playlists folder, in its subfolders too; linked
// folders are not entered, so a link loop cannot hold the scan.
void GeneralOptDlg::on_pbRescanPls_clicked()
{
    if (QMessageBox::question(messageParent(this), tr("Rescan Playlist directory"),
                              tr("This will remove all Playlists and add new from Playlist directory.\n     Continue?"),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    databaseConnection.transaction();
    QSqlQuery(databaseConnection).exec(QStringLiteral("Delete from playlists"));
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES (?, ?)"));
    QDirIterator files(playlistsDirectory, {QStringLiteral("*.m3u")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        insert.addBindValue(file.fileName().section(QLatin1Char('.'), 0, 0));
        insert.addBindValue(file.absoluteFilePath());
        insert.exec();
    }
    databaseConnection.commit();
    if (MusicTree *tree = navigator())
        tree->reloadPlaylists();
}
