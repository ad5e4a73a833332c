#include "importer.h"

#include "library/drivelayout.h"
#include "library/librarytables.h"
#include "library/tagreadahead.h"
#include "library/trackcolumntable.h"
#include "library/undecodablenames.h"
#include "library/workerconnection.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>

namespace {

const QStringList audioSuffixes = {QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("ogg"),
                                   QStringLiteral("wav"), QStringLiteral("mp4")};

// The case-insensitive index on filepath narrows, the exact compare
// decides: on Linux "Song.mp3" and "song.mp3" are two files.
const QString trackLookupStatement =
    QStringLiteral("SELECT 1 FROM tracks WHERE filepath = ? COLLATE NOCASE AND filepath = ?");

bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    query.addBindValue(table);
    return query.exec() && query.next();
}

QString parentPath(const QString &directory)
{
    return directory.left(directory.lastIndexOf(QLatin1Char('/')));
}

// Commits the track inserts of an import in short groups. A commit per file
// costs more than reading the file's tags; a group kept open longer would
// make a play the player records at the same time wait for it.
class InsertGroup
{
public:
    explicit InsertGroup(QSqlDatabase db)
        : db(std::move(db))
    {
        begin();
    }
    ~InsertGroup() { db.commit(); }
    InsertGroup(const InsertGroup &) = delete;
    InsertGroup &operator=(const InsertGroup &) = delete;

    void fileDone()
    {
        if (clock.elapsed() < maximumHoldMs)
            return;
        db.commit();
        giveWayToWaitingWriters();
        begin();
    }

private:
    static constexpr int maximumHoldMs = 10;

    void begin()
    {
        beginWriteTransaction(db);
        clock.start();
    }

    QSqlDatabase db;
    QElapsedTimer clock;
};

} // namespace

// What every file of an import runs, prepared once per import on its
// connection.
struct Importer::Statements
{
    explicit Statements(const QSqlDatabase &connection)
        : db(connection)
        , lookup(connection)
        , insert(connection)
    {
        lookup.prepare(trackLookupStatement);
        insert.prepare(trackInsertStatement());
    }

    QSqlDatabase db;
    QSqlQuery lookup;
    QSqlQuery insert;
};

// The rows of one import table, each written at most once and no later than
// the first track that names its folder: written in that track's group, so
// an import ended at any moment never leaves a track without its folder row.
class Importer::FolderRows
{
public:
    // `folders` by number; `numbers` the same the other way round.
    FolderRows(const QSqlDatabase &db, const QString &table, int base, const QStringList &folders,
               const QHash<QString, int> &numbers)
        : insert(db)
        , base(base)
        , folders(folders)
        , numbers(numbers)
        , written(folders.size(), false)
    {
        insert.prepare(QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,?,?)").arg(quotedTableName(table)));
    }

    // Folder 0 is the import's root. A folder whose parent is no folder of
    // the import (the root's) names -1 as its parent.
    void write(int number)
    {
        if (written.at(number))
            return;
        written[number] = true;
        const auto parent = numbers.constFind(parentPath(folders.at(number)));
        insert.bindValue(0, base + number);
        insert.bindValue(1, parent == numbers.cend() ? -1 : base + parent.value());
        insert.bindValue(2, folders.at(number));
        insert.exec();
        insert.finish();
    }

private:
    QSqlQuery insert;
    const int base;
    const QStringList &folders;
    const QHash<QString, int> &numbers;
    QList<bool> written;
};

Importer::Importer(QObject *parent)
    : QObject(parent)
{
    phaseClock.start();
}

Importer::~Importer() = default;

void Importer::prepare(const QStringList &list)
{
    paths = list;
    count.imported = 0;
    count.skipped = 0;
    count.cancelled = false;
    count.done = false;
    failures.clear();
    split = TimeSplit();
}

void Importer::finish()
{
    count.done.store(true, std::memory_order_release);
}

QString Importer::trackInsertStatement()
{
    QStringList names;
    for (const TrackColumn &column : TrackColumnTable)
        names << QLatin1String(column.name);
    return QStringLiteral("insert into tracks(") + names.join(QLatin1String(", ")) + QStringLiteral(")VALUES (:")
        + names.join(QLatin1String(", :")) + QLatin1Char(')');
}

template<typename Work>
auto Importer::withStatements(Work work)
{
    if (statements)
        return work(*statements);
    const QString defaultConnection = QLatin1String(QSqlDatabase::defaultConnection);
    statements = std::make_unique<Statements>(QSqlDatabase::database(defaultConnection, false));
    const auto end = qScopeGuard([this] { statements.reset(); });
    return work(*statements);
}

bool Importer::cancelled() const
{
    return count.cancelled.load();
}

void Importer::startClock()
{
    phaseClock.start();
    phaseMark = 0;
}

void Importer::charge(qint64 &phase)
{
    const qint64 now = phaseClock.nsecsElapsed();
    phase += now - phaseMark;
    phaseMark = now;
}

void Importer::run(const QString &connectionName)
{
    statements = std::make_unique<Statements>(QSqlDatabase::database(connectionName, false));
    startClock();
    // The mounted volumes once for the whole list: reading them costs more
    // than importing a file.
    const DriveLayout drives;
    QStringList files;
    for (const QString &entry : std::as_const(paths)) {
        if (cancelled())
            break;
        if (drives.isVolumeRoot(entry)) {
            emit progressMaximum(0);
            const QDir drive(entry);
            for (const QString &directory : drive.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
                if (cancelled())
                    break;
                importDirectoryTree(drive.filePath(directory), subdirsIncluded);
            }
        } else if (QFileInfo(entry).isDir()) {
            emit progressMaximum(0);
            importDirectoryTree(entry, subdirsIncluded);
        } else {
            files << entry;
        }
    }
    if (!files.isEmpty() && !cancelled())
        importFiles(files);
    split.total = phaseClock.nsecsElapsed();
    statements.reset();
}

// Two imports within one millisecond would share a stamp, and with it a
// table and a range of directory numbers: the later one moves on by a
// millisecond until its name is free.
QString Importer::createImportTable(int &base)
{
    const QSqlDatabase &db = statements->db;
    QDateTime time = QDateTime::currentDateTime();
    QString table = importTableName(importStamp(time));
    while (tableExists(db, table)) {
        time = time.addMSecs(1);
        table = importTableName(importStamp(time));
    }
    base = importBaseNumber(table);
    QSqlQuery create(db);
    create.exec(QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,name text)")
                    .arg(quotedTableName(table)));
    return table;
}

// Every file of a list goes to one import table whose one row names the
// folder of the first file.
void Importer::importFiles(const QStringList &files)
{
    int base = 0;
    const QString table = createImportTable(base);
    emit progressMaximum(int(files.size()));
    const QStringList folders{QFileInfo(files.first()).absolutePath()};
    const QHash<QString, int> numbers{{folders.first(), 0}};
    FolderRows rows(statements->db, table, base, folders, numbers);
    InsertGroup group(statements->db);
    rows.write(0);
    for (const QString &file : files) {
        importFile(file, statements->insert, base);
        group.fileDone();
        charge(split.insert);
        if (cancelled())
            break;
    }
}

void Importer::importDirectoryTree(const QString &dir, bool recursive)
{
    withStatements([&](Statements &statements) {
        if (!statements.db.isOpen())
            return;
        int base = 0;
        const QString table = createImportTable(base);
        const QString root = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
        const QDirIterator::IteratorFlags depth =
            recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags;

        QStringList folders{root};
        QHash<QString, int> numbers{{root, 0}};
        QDirIterator directoryListing(root, QDir::Dirs | QDir::NoDotAndDotDot, depth);
        while (directoryListing.hasNext() && !cancelled()) {
            const QString directory = directoryListing.next();
            if (!numbers.contains(directory)) {
                numbers.insert(directory, int(folders.size()));
                folders << directory;
            }
        }
        charge(split.walk);

        FolderRows rows(statements.db, table, base, folders, numbers);
        QList<int> present(folders.size(), 0);
        int total = 0;
        {
            InsertGroup group(statements.db);
            TagReadAhead ahead;
            // Each file's folder row goes in with the file's group.
            const auto insertOldest = [&] {
                const TagReadAhead::File file = ahead.take();
                charge(split.tags);
                rows.write(0);
                rows.write(file.folder);
                insertReadTrack(file, statements.insert, base + file.folder);
                ++total;
                group.fileDone();
                charge(split.insert);
                return cancelled();
            };
            bool stopped = false;
            QDirIterator fileListing(root, QDir::Files | QDir::NoDotAndDotDot, depth);
            while (!stopped && fileListing.hasNext()) {
                fileListing.next();
                const QFileInfo file = fileListing.fileInfo();
                if (!hasImportSuffix(file))
                    continue;
                const auto directory = numbers.constFind(file.absolutePath());
                if (directory == numbers.cend())
                    continue;
                const QString path = file.absoluteFilePath();
                charge(split.walk);
                if (skipIfPresent(path)) {
                    ++present[*directory];
                    stopped = cancelled();
                    continue;
                }
                ahead.push(path, *directory);
                if (ahead.full())
                    stopped = insertOldest();
            }
            while (!stopped && ahead.pending() > 0)
                stopped = insertOldest();
        }
        // Outside the insert group: a play recorded meanwhile need not wait.
        listUndecodableFiles(recursive ? folders : QStringList{root}, recursive);

        if (total == 0) {
            queueTableDrop(statements.db, table);
            return;
        }
        // A folder whose files the library had already keeps its row when a
        // folder below it is part of the import.
        QSet<QString> withSubfolder;
        for (const QString &folder : std::as_const(folders))
            withSubfolder.insert(parentPath(folder));
        beginWriteTransaction(statements.db);
        for (int number = 1; number < folders.size(); ++number)
            if (present.at(number) > 0 && withSubfolder.contains(folders.at(number)))
                rows.write(number);
        statements.db.commit();
        pruneImportTable(table);
    });
}

// Qt's listings pass these files over without a word; listed, they are
// counted among the files the import could not add.
void Importer::listUndecodableFiles(const QStringList &folders, bool recursive)
{
    for (const QString &folder : folders) {
        if (cancelled())
            break;
        failures += filesWithUndecodableNames(folder, recursive);
    }
    charge(split.walk);
}

int Importer::importFile(const QString &path, QSqlQuery &insert, int dirIndex)
{
    return withStatements([&](Statements &statements) {
        if (!statements.db.isOpen() || skipIfPresent(path))
            return 0;
        return insertTrack(path, insert, dirIndex);
    });
}

bool Importer::trackExists(const QString &path)
{
    return withStatements([&](Statements &statements) {
        QSqlQuery &lookup = statements.lookup;
        lookup.bindValue(0, path);
        lookup.bindValue(1, path);
        const bool found = lookup.exec() && lookup.next();
        lookup.finish();
        return found;
    });
}

bool Importer::skipIfPresent(const QString &path)
{
    const bool present = trackExists(path);
    charge(split.lookup);
    if (present)
        ++count.skipped;
    return present;
}

int Importer::insertTrack(const QString &path, QSqlQuery &insert, int dirIndex)
{
    const TagReadAhead::File file = TagReadAhead::readNow(path);
    charge(split.tags);
    return insertReadTrack(file, insert, dirIndex);
}

int Importer::insertReadTrack(const TagReadAhead::File &file, QSqlQuery &insert, int dirIndex)
{
    bindTrackValues(insert, file, dirIndex);
    int result = -1;
    if (insert.exec()) {
        result = insert.lastInsertId().toInt();
        ++count.imported;
    } else {
        failures << file.path;
    }
    insert.finish();
    charge(split.insert);
    return result;
}

// The folder is stored as it was reached, not with links resolved: the
// import table names the same folders, and a track's folder must match
// its import's rows or the import loses them.
void Importer::bindTrackValues(QSqlQuery &insert, const TagReadAhead::File &track, int dirIndex)
{
    const bool read = track.read;
    const TrackTags &tags = track.tags;
    const QFileInfo file(track.path);
    const QVariant none(QMetaType::fromType<QString>());
    const auto text = [read, &none](const QString &value) { return read ? QVariant(value) : none; };

    insert.bindValue(TrackField::Title, read ? tags.title : file.completeBaseName());
    insert.bindValue(TrackField::Artist, text(tags.artist));
    insert.bindValue(TrackField::Comment, text(tags.comment));
    // A file read without a genre (one without any tag, as many WAVs) has
    // the empty genre, which the navigator lists as " NOT SET"; NULL is
    // for files whose tags could not be read.
    insert.bindValue(TrackField::Genre, text(tags.genre.isNull() ? QStringLiteral("") : tags.genre));
    insert.bindValue(TrackField::Rating, read ? int(tags.rating) : 0);
    insert.bindValue(TrackField::SongLength, read ? int(tags.songLength) : 0);
    insert.bindValue(TrackField::PlayCount, read ? 0 : -1);
    insert.bindValue(TrackField::Album, text(tags.album));
    insert.bindValue(TrackField::Year, read ? int(tags.year) : 0);
    insert.bindValue(TrackField::Composer, text(tags.composer));
    insert.bindValue(TrackField::FilePath, read ? track.path : file.absoluteFilePath());
    insert.bindValue(TrackField::LastPlayed, 0);
    insert.bindValue(TrackField::Bitrate, read ? tags.bitrate : 0);
    insert.bindValue(TrackField::ReplayGain, 0);
    insert.bindValue(TrackField::Flags, hasMp4Suffix(file) ? 2 : 0);
    insert.bindValue(TrackField::Performer, text(tags.performer));
    insert.bindValue(TrackField::DirIndex, dirIndex);
    insert.bindValue(TrackField::Path, file.absolutePath());
}

void Importer::pruneImportTable(const QString &table)
{
    withStatements([&](Statements &statements) {
        const QSqlDatabase &db = statements.db;
        QStringList abandoned;
        {
            QSqlQuery rows(db);
            if (!rows.exec(QStringLiteral("SELECT name,id FROM ") + quotedTableName(table)))
                return;
            // The range holds the same prefix for the path index, which a
            // LIKE with a bound pattern cannot use: without it every row
            // would cost a scan of all tracks.
            QSqlQuery match(db);
            match.prepare(QStringLiteral("SELECT 1 FROM tracks WHERE path LIKE ? AND path >= ? COLLATE NOCASE "
                                         "AND path < ? COLLATE NOCASE LIMIT 1"));
            while (rows.next()) {
                const QString name = rows.value(0).toString();
                match.addBindValue(name + QLatin1Char('%'));
                match.addBindValue(name);
                match.addBindValue(name + QString::fromUcs4(U"\U0010FFFF", 1));
                if (match.exec() && !match.next())
                    abandoned << QString::number(rows.value(1).toLongLong());
                match.finish();
            }
        }
        if (!abandoned.isEmpty()) {
            QSqlQuery remove(db);
            remove.exec(QStringLiteral("DELETE FROM %1 WHERE id IN (%2)")
                            .arg(quotedTableName(table), abandoned.join(QLatin1Char(','))));
        }
    });
}

bool hasMp4Suffix(const QFileInfo &file)
{
    return file.suffix().toLower() == QLatin1String("mp4");
}

bool hasImportSuffix(const QFileInfo &file)
{
    return audioSuffixes.contains(file.suffix().toLower());
}

bool pathContainsMp4(const QString &path)
{
    return path.contains(QLatin1String(".mp4"));
}

bool isDriveRoot(const QString &path)
{
    return DriveLayout().isVolumeRoot(path);
}
