#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The program's library: opens the library file at start-up, creates what
// the schema lacks, carries out the maintenance queued for the next start,
// and keeps the genre list of the library.
class DbAccess : public QObject
{
    Q_OBJECT

public:
    explicit DbAccess(QObject *parent = nullptr);
    ~DbAccess() override;

    // Opens the library ("-d" argument, or empty for "main/dbname") and runs
    // the start-up maintenance. False, after telling the user, when the
    // library cannot be opened and written.
    bool open(const QString &libraryArgument);

    // The translated header label of a TrackColumnTable row (0 to 19).
    static QString columnLabel(int column);

    void dropDelayedTables();
    void runDelayedActions();
    void dropHistoryTables();
    void dropEmptyImportTables();
    // Queued here, carried out at the next start.
    bool queueTableDrop(const QString &table);
    bool queueDelayedAction(const QString &sql);

    // The genre list. loadGenres runs on the GUI thread; called from another
    // thread it is carried out there, queued.
    void loadGenres();
    bool hasGenre(const QString &genre) const;
    void loadGenreColors();
    void trimGenreNames();

    QMap<QString, int> genreCounts;
    QMap<QString, QColor> genreColors;
    QStringList genres;
    QString historyTable;

signals:
    void signal_dbchanged();

private:
    static QString libraryFilePath(const QString &libraryArgument);
    bool openConnection(const QString &file);
    void createTables();
    void createDefaultIndexes();
    void dropEmptyTables(const QString &namePattern);
    static bool queueValue(QSqlDatabase db, const QString &statement, const QString &value);
};

// Orders genre names without regard to case (lower-case UTF-16 comparison).
bool caseInsensitiveLessThan(const QString &left, const QString &right);
