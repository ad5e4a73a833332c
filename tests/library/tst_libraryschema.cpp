/*
 * Pins down the SQL text, table names and column labels that the library code produces, by
 * comparing them with literals written out here. No database is opened: the functions under test
 * turn values into strings, numbers or flags, and only the drive root test touches the file
 * system. The tests share no state and can run in any order, but several rest on the same column
 * order, in which a column's number is its position in the create statement.
 */
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/trackcolumntable.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestLibrarySchema : public QObject
{
    Q_OBJECT

private slots:
    void tracksStatement();
    void defaultIndexes();
    void columnLabels_data();
    void columnLabels();
    void tableNameForms();
    void quotedTableNames_data();
    void quotedTableNames();
    void trackInsertStatement();
    void videoTests_data();
    void videoTests();
    void driveRoots();
};

void TestLibrarySchema::tracksStatement()
{
    // The whole text is compared, so adding, renaming or moving a column fails here. Counting from
    // 0, dummy is column 0, bitrate 14 and path 19, the numbers columnLabels uses.
    QCOMPARE(tracksTableStatement(),
             QStringLiteral("create table tracks (dummy integer, id integer primary key, title varchar(100), "
                            "artist varchar(100), comment varchar(255), genre varchar(50), rating integer, "
                            "songlen integer, playcount integer, album varchar(255), year integer, "
                            "composer varchar(100), filepath varchar(255), lastplayed integer, bitrate integer, "
                            "replaygain integer, flags integer, performer varchar(255), diridx integer, "
                            "path varchar(255))"));
    // Entry n of the table must describe column n, so that a column number can serve directly as
    // an index into it.
    for (int row = 0; row < trackColumnCount; ++row)
        QCOMPARE(TrackColumnTable.at(row).column, row);
}

void TestLibrarySchema::defaultIndexes()
{
    const QStringList expected = {
        QStringLiteral("create index i_title on tracks (title COLLATE NOCASE ASC)"),
        QStringLiteral("create index i_artist on tracks (artist COLLATE NOCASE ASC)"),
        QStringLiteral("create index i_comment on tracks (comment COLLATE NOCASE ASC)"),
        QStringLiteral("create index i_genre on tracks (genre COLLATE NOCASE ASC)"),
        QStringLiteral("create index i_rating on tracks (rating COLLATE NOCASE ASC)"),
        QStringLiteral("create index i_path on tracks (path COLLATE NOCASE ASC)"),
    };
    // Comparing the lists checks the order of the statements as well as their text.
    QCOMPARE(defaultIndexStatements(), expected);
}

void TestLibrarySchema::columnLabels_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("label");
    // A column without a label gives an empty string; QString compares null and empty as equal, so
    // either passes.
    QTest::newRow("dummy") << 0 << QString();
    QTest::newRow("id") << 1 << QStringLiteral("ID");
    QTest::newRow("bitrate") << 14 << QStringLiteral("Bitrate(kBps)");
    QTest::newRow("flags") << 16 << QStringLiteral("Duplicate");
    QTest::newRow("diridx") << 18 << QString();
    QTest::newRow("path") << 19 << QStringLiteral("Path");
}

void TestLibrarySchema::columnLabels()
{
    QFETCH(int, column);
    QFETCH(QString, label);
    QCOMPARE(DbAccess::columnLabel(column), label);
}

void TestLibrarySchema::tableNameForms()
{
    // The 45 milliseconds show the padding: they become 045, which keeps the stamp at 15 digits.
    const QDateTime started(QDate(2021, 3, 5), QTime(14, 7, 9, 45));
    QCOMPARE(historyTableName(started.date()), QStringLiteral("history_21_03_05"));
    const QString stamp = importStamp(started);
    QCOMPARE(stamp, QStringLiteral("210305140709045"));
    QCOMPARE(importTableName(stamp), QStringLiteral("import_210305140709045"));
    // The base number is the low 20 bits of the stamp: 210305140709045 & 0xFFFFF = 317109. It
    // stays below 1048576, so two different stamps can share one.
    QCOMPARE(importBaseNumber(importTableName(stamp)), 317109);
    // The stamp does not fit in 32 bits, so the mask is applied to a 64-bit value before the cast
    // to int.
    QCOMPARE(importBaseNumber(QStringLiteral("import_991231235959999")), int(991231235959999LL & 0xFFFFF));
}

void TestLibrarySchema::quotedTableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "coll_Tango" << "\"coll_Tango\"";
    QTest::newRow("blank") << "coll_Quick Collection" << "\"coll_Quick Collection\"";
    // Only the double quote is special inside a quoted SQL name, and it is doubled; single quotes
    // and brackets pass unchanged.
    QTest::newRow("quotes and brackets") << "coll_Rock 'n' Roll \"live\" [2]"
                                         << "\"coll_Rock 'n' Roll \"\"live\"\" [2]\"";
    // Without the quotes SQL would read the dot as the separator between a schema and a table.
    QTest::newRow("dot stays inside") << "coll_a.b" << "\"coll_a.b\"";
}

void TestLibrarySchema::quotedTableNames()
{
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(quotedTableName(name), quoted);
}

void TestLibrarySchema::trackInsertStatement()
{
    const QString statement = DbAccess::trackInsertStatement();
    QVERIFY(statement.startsWith(QStringLiteral("insert into tracks(dummy, id, title, artist, ")));
    // Joins the end of the column list to the start of the placeholders. Both must follow the same
    // order, or values would land in the wrong columns.
    QVERIFY(statement.contains(QStringLiteral("diridx, path)VALUES (:dummy, :id, :title, ")));
    QVERIFY(statement.endsWith(QStringLiteral(":diridx, :path)")));
}

// The two tests disagree on purpose: hasMp4Suffix ignores case and looks at the last suffix only,
// while pathContainsMp4 minds the case and searches the whole path. So CLIP.MP4 passes only the
// first and clip.mp4.mp3 only the second.
void TestLibrarySchema::videoTests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("mp4Suffix");
    QTest::addColumn<bool>("containsMp4");
    QTest::newRow("video") << "/v/clip.mp4" << true << true;
    QTest::newRow("upper-case suffix") << "/v/CLIP.MP4" << true << false;
    QTest::newRow("inside the name") << "/v/clip.mp4.mp3" << false << true;
    QTest::newRow("audio") << "/m/tango.mp3" << false << false;
}

void TestLibrarySchema::videoTests()
{
    QFETCH(QString, path);
    QFETCH(bool, mp4Suffix);
    QFETCH(bool, containsMp4);
    QCOMPARE(hasMp4Suffix(QFileInfo(path)), mp4Suffix);
    QCOMPARE(pathContainsMp4(path), containsMp4);
}

void TestLibrarySchema::driveRoots()
{
    QVERIFY(isDriveRoot(QStringLiteral("/")));
    QTemporaryDir folder;
    QVERIFY(!isDriveRoot(folder.path()));
    // A path that does not exist must give false too, not the answer for the drive it would lie
    // on.
    QVERIFY(!isDriveRoot(folder.filePath(QStringLiteral("missing"))));
}

QTEST_GUILESS_MAIN(TestLibrarySchema)
#include "tst_libraryschema.moc"
