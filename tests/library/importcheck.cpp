/*
 * Prepares folders of audio for an import, clicks through the import's dialogs and reads the
 * resulting tables back with SQL. The counts rest on one link: a track's diridx holds the dirid of
 * an import row, so either side can be searched for entries that lack the other. The dialog steps
 * return true only once Finish has been clicked; false means that the import is still to be
 * completed.
 */
#include "importcheck.h"

#include "audiofixtures.h"
#include "library/filedialog.h"
#include "library/importprogress.h"
#include "library/librarytables.h"
#include "testlibrary.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace ImportCheck {

bool copyFixture(const QString &fixture, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so a target left from an earlier copy has to go first.
    QFile::remove(target);
    return QFile::copy(AudioFixtures::path(fixture), target);
}

bool writeFile(const QString &target, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool buildManyFiles(const QString &root, int perFolder)
{
    for (const QString &folder : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        for (int index = 0; index < perFolder; ++index)
            if (!copyFixture(QStringLiteral("milonga.ogg"), QStringLiteral("%1/%2/%3.ogg").arg(root, folder).arg(index)))
                return false;
    return true;
}

QStringList importTables(const QStringList &except)
{
    QStringList tables;
    for (const QString &table : TestLibrary::tableNames())
        if (table.startsWith(QLatin1String("import_")) && !except.contains(table))
            tables << table;
    return tables;
}

QMap<QString, ImportRow> importRows(const QString &table)
{
    QMap<QString, ImportRow> rows;
    QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT name,dirid,pdirid FROM ") + quotedTableName(table));
    // Of two rows with the same name the one read last stays, as insert replaces the earlier
    // value.
    while (query.next())
        rows.insert(query.value(0).toString(), {query.value(1).toInt(), query.value(2).toInt()});
    return rows;
}

QSqlRecord trackByFile(const QString &file)
{
    QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT * FROM tracks WHERE filepath=?"), {file});
    return query.next() ? query.record() : QSqlRecord();
}

int trackCount()
{
    return TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks")).toInt();
}

int tracksOutsideImports(const QStringList &tables)
{
    // Tables x and y give NOT IN (SELECT dirid FROM x UNION SELECT dirid FROM y). Without tables
    // the list is empty, which SQLite accepts, and every track counts as outside.
    QStringList rows;
    for (const QString &table : tables)
        rows << QStringLiteral("SELECT dirid FROM ") + quotedTableName(table);
    return TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE diridx NOT IN (%1)")
                                   .arg(rows.join(QStringLiteral(" UNION "))))
        .toInt();
}

int rowsWithoutTracks(const QString &table, const QString &root)
{
    // The root's row is left out by its name, since all files may lie in folders below it.
    return TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE name <> ? AND dirid NOT IN "
                                              "(SELECT diridx FROM tracks)")
                                   .arg(quotedTableName(table)),
                               {root})
        .toInt();
}

bool pressFinishWhenEnabled(QWidget *modal)
{
    auto *progress = qobject_cast<ImportProgress *>(modal);
    // No window, or one of another kind, leaves this null and counts as not ready.
    auto *finish = progress ? progress->findChild<QPushButton *>(QStringLiteral("pushButton_2")) : nullptr;
    if (!finish || !finish->isEnabled())
        return false;
    finish->click();
    return true;
}

bool chooseFolderThenFinish(QWidget *modal, const QString &folder)
{
    auto *dialog = qobject_cast<FileDialog *>(modal);
    if (!dialog)
        return pressFinishWhenEnabled(modal);
    dialog->findChild<QCheckBox *>(QStringLiteral("dirsOnlyBox"))->setChecked(true);
    dialog->setDirectory(folder);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
    // The click only starts the import; a later call has to find Finish enabled.
    return false;
}

} // namespace ImportCheck
