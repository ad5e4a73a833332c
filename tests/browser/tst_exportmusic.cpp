/*
 * Exercises the export of a track list to a folder, from the text of one list line and the choice
 * of target names up to whole runs that copy music beside an .m3u and a .txt list. A replaceable
 * folder chooser answers with a path where a user would pick one, and a modal answerer clicks the
 * warning away, so a run goes through unattended. Full runs start from a navigator menu code or
 * from a DExportMusic that is given a pointer to a file list. Afterwards the target folder is
 * compared by file names and contents.
 */
#include "modalanswer.h"
#include "navigatorfixture.h"

#include "browser/dexportmusic.h"
#include "browser/exportcopier.h"
#include "browser/fileprocessprogress.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/librarytables.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Fixture = NavigatorFixture;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The files of a folder but those the test put there itself.
QStringList entriesOf(const QString &folder)
{
    // Hidden and system files count too, so a partial copy left under a dotted name would break
    // the comparison. Sorting by name lets callers compare with a fixed list; subfolders are not
    // reported.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Rows get rising ids in the order of the list, and the columns other than id and filepath stay
// null. The table name goes through quotedTableName because callers pass names with blanks, quotes
// and brackets.
void addCollection(const QString &table, const QStringList &files)
{
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), "
                                    "diridx integer, title varchar(255))")
                         .arg(quotedTableName(table)));
    for (const QString &file : files)
        TestLibrary::run(QStringLiteral("INSERT INTO %1 (filepath) VALUES (?)").arg(quotedTableName(table)), {file});
}

// Answers the export's warning, keeping the files it lists.
std::unique_ptr<ModalAnswer> answerWarning(QString &listed)
{
    // The string is captured by reference and must outlive the returned answer. The result tells
    // whether the modal was a message box.
    return std::make_unique<ModalAnswer>([&listed](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box) {
            // Read before the click, which closes the box.
            listed = box->detailedText();
            box->button(QMessageBox::Ok)->click();
        }
        return box != nullptr;
    });
}

// Cancels the export's copying as soon as its first file has begun.
class CancelAtFirstFile : public QObject
{
public:
    // The export creates its progress panel itself, so a test can't reach it beforehand; watching
    // the parent window catches it as it appears.
    explicit CancelAtFirstFile(QWidget *window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // ChildAdded would come too early: the child is then still under construction and the cast
        // to FileProcessProgress would fail. By ChildPolished it is complete.
        if (event->type() == QEvent::ChildPolished) {
            if (auto *panel = qobject_cast<FileProcessProgress *>(static_cast<QChildEvent *>(event)->child()))
                connect(panel->copier(), &ExportCopier::fileStarted, panel, &FileProcessProgress::on_pbCancel_clicked,
                        Qt::DirectConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestExportMusic : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void trackListLine_data();
    void trackListLine();
    void targetNames_data();
    void targetNames();
    void collectionExportsFilesListsAndCopies();
    void historyDayExportsFromItsMenu();
    void existingTargetIsKeptWhileTheBarAdvances();
    void cancelStopsAfterOneFileWithBothListsWhole();
    void unwritableTargetIsReportedAndLeavesNoFile();
    void emptyCollectionAsksNothing();

private:
    QString makeFile(const QString &relative, const QByteArray &bytes);

    std::unique_ptr<Fixture> fixture;
    // Its folder is deleted with its contents when this is reset, so no copies pass from one test
    // to the next.
    std::unique_ptr<QTemporaryDir> target;
    // One "caption|start folder" entry for each time init's chooser is asked; an empty list means
    // that it was not asked.
    QStringList chooserCalls;
};

// QTest calls this before each test function and each data row. The chooser reads target when it
// is asked, not when it is installed.
void TestExportMusic::init()
{
    fixture = std::make_unique<Fixture>();
    target = std::make_unique<QTemporaryDir>();
    chooserCalls.clear();
    DExportMusic::setFolderChooser([this](QWidget *, const QString &caption, const QString &start) {
        chooserCalls << caption + QLatin1Char('|') + start;
        return target->path();
    });
}

void TestExportMusic::cleanup()
{
    // The chooser is static state that outlives a test and uses target, so it is taken out before
    // the folder goes.
    DExportMusic::setFolderChooser(nullptr);
    target.reset();
    fixture.reset();
}

QString TestExportMusic::makeFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = fixture->folder() + QLatin1Char('/') + relative;
    // The relative name may hold a folder, as in "A/01 Track 1.mp3", which must exist before the
    // file can be written.
    QDir().mkpath(QFileInfo(path).path());
    Fixture::writeFile(path, bytes);
    return path;
}

void TestExportMusic::trackListLine_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("line");

    const QString t40(40, QLatin1Char('T'));
    const QString t41(41, QLatin1Char('T'));
    const QString blanks40(40, QLatin1Char(' '));
    // Titles are padded to 40 characters. Without a year the artist has 40 as well: "ABC" plus 37
    // blanks. 75 seconds give 01:15.
    QTest::newRow("title of 40") << t40 << "ABC" << 0 << 75 << "7\t- " + t40 + "ABC" + QString(37, ' ') + "01:15\r\n";
    // A title of 41 is not cut; it overflows its column and two blanks keep it apart from the
    // artist.
    QTest::newRow("title of 41") << t41 << "ABC" << 0 << 75 << "7\t- " + t41 + "  ABC" + QString(37, ' ') + "01:15\r\n";
    // A year splits the artist's 40 characters in halves: "ABC" plus 17 blanks, then "2004" plus
    // 16. Minutes don't roll over into hours: 3725 = 62 * 60 + 5 gives 62:05.
    QTest::newRow("year 2004") << "" << "ABC" << 2004 << 3725
                               << "7\t- " + blanks40 + "ABC" + QString(17, ' ') + "2004" + QString(16, ' ') + "62:05\r\n";
    // With a year the artist has only 20 characters, so 21 already overflow and are followed by
    // two blanks.
    QTest::newRow("artist of 21 with a year")
        << "" << QString(21, 'A') << 1999 << 0
        << "7\t- " + blanks40 + QString(21, 'A') + "  1999" + QString(16, ' ') + "00:00\r\n";
    QTest::newRow("artist of 41 without a year")
        << "" << QString(41, 'A') << 0 << 0 << "7\t- " + blanks40 + QString(41, 'A') + "  00:00\r\n";
    QTest::newRow("not in the library") << "" << "" << 0 << 0 << "7\t- " + blanks40 + blanks40 + "00:00\r\n";
    // Each control character becomes one blank, so "\r\n" turns into two and "c  d" counts as 4,
    // padded with 36. Left in, they would break the line or shift its columns.
    QTest::newRow("tab and line break in tags")
        << "a\tb" << "c\r\nd" << 0 << 61 << "7\t- a b" + QString(37, ' ') + "c  d" + QString(36, ' ') + "01:01\r\n";
    // Padding counts characters, not UTF-8 bytes: "Canción" is 7 and gets 33 blanks, though it
    // takes 8 bytes.
    QTest::newRow("non-ASCII letters count as one")
        << "Canción" << "Émile" << 0 << 5 << "7\t- Canción" + QString(33, ' ') + "Émile" + QString(35, ' ') + "00:05\r\n";
}

void TestExportMusic::trackListLine()
{
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(int, year);
    QFETCH(int, seconds);
    QFETCH(QString, line);
    QCOMPARE(DExportMusic::trackListLine(7, title, artist, year, seconds), line);
}

void TestExportMusic::targetNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("names");

    // The first file keeps its name and later ones are numbered from 2, in list order.
    QTest::newRow("one name from two folders")
        << QStringList{"/a/01 Track 1.mp3", "/b/01 Track 1.mp3", "/c/01 Track 1.mp3"}
        << QStringList{"01 Track 1.mp3", "01 Track 1 (2).mp3", "01 Track 1 (3).mp3"};
    // Names belong to paths, not to list positions: a repeated path gets the name it was first
    // given.
    QTest::newRow("one file twice keeps its name") << QStringList{"/a/x.mp3", "/b/x.mp3", "/a/x.mp3"}
                                                    << QStringList{"x.mp3", "x (2).mp3", "x.mp3"};
    // Names that differ only in case count as equal, since some file systems can't hold both. The
    // numbered name keeps its own spelling.
    QTest::newRow("letter case clashes on a stick") << QStringList{"/a/Song.mp3", "/b/song.MP3"}
                                                     << QStringList{"Song.mp3", "song (2).MP3"};
    // The third file would become "x (2).mp3", but the first one holds that name, so the number
    // moves on to 3.
    QTest::newRow("a made name already taken")
        << QStringList{"/a/x (2).mp3", "/a/x.mp3", "/b/x.mp3"} << QStringList{"x (2).mp3", "x.mp3", "x (3).mp3"};
    // The number goes before the last dot only, or at the end when there is no suffix.
    QTest::newRow("no suffix, two dots") << QStringList{"/a/README", "/b/README", "/a/a.b.flac", "/b/a.b.flac"}
                                         << QStringList{"README", "README (2)", "a.b.flac", "a.b (2).flac"};
    // A raw line break would split the file's playlist entry in two.
    QTest::newRow("line break in a name") << QStringList{"/a/x\ny.mp3"} << QStringList{"x_y.mp3"};
}

void TestExportMusic::targetNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, names);
    QCOMPARE(DExportMusic::targetNames(files), names);
}

// Same file names from two folders, non-ASCII and quoted names, a file the
// library lacks and a missing one: every present file arrives under the
// name its playlist line gives, and the missing one is named in the warning.
void TestExportMusic::collectionExportsFilesListsAndCopies()
{
    const QString first = makeFile(QStringLiteral("A/01 Track 1.mp3"), "first");
    const QString second = makeFile(QStringLiteral("B/01 Track 1.mp3"), "second");
    const QString odd = makeFile(QStringLiteral("Ça \"va\" 'bien'.ogg"), "odd");
    const QString outside = makeFile(QStringLiteral("outside.wav"), "outside");
    const QString missing = fixture->folder() + QStringLiteral("/gone.mp3");
    for (const QString &file : {first, second, odd, missing})
        Fixture::addTrack(file);
    TestLibrary::run(QStringLiteral("UPDATE tracks SET title='Uno', artist='ABC', year=2004, songlen=75 WHERE filepath=?"),
                     {first});
    // This name also becomes the base name of both lists, so its quotes and brackets must pass
    // through SQL and the file system unchanged.
    const QString table = QStringLiteral("coll_Rock 'n' Roll \"live\" [2]");
    addCollection(table, {first, second, odd, outside, missing});
    MusicTree *navigator = fixture->start();
    QTreeWidgetItem *item = Fixture::findEntry(navigator->tree()->topLevelItem(TreeWidget::Collections), table);
    QVERIFY(item);
    QString warning;
    // Must exist before the export starts, because the warning box blocks runMenuCode until it is
    // answered.
    const auto answer = answerWarning(warning);

    navigator->runMenuCode(item, MusicTree::ExportMusic);

    QCOMPARE(chooserCalls, QStringList("Export to Directory|" + QDir::homePath()));
    const QString base = target->path() + QLatin1Char('/') + table;
    // Entries are relative to the playlist, so the folder can be moved as a whole. The missing
    // file keeps its entry, and thereby the order and count of the list.
    QCOMPARE(contents(base + ".m3u"), QByteArray("./01 Track 1.mp3\n./01 Track 1 (2).mp3\n./Ça \"va\" 'bien'.ogg\n"
                                                  "./outside.wav\n./gone.mp3\n"));
    const QStringList lines = QString::fromUtf8(contents(base + ".txt")).split(QStringLiteral("\r\n"));
    // Five lines that each end in "\r\n" split into six parts, the last one empty.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], "1\t- Uno" + QString(37, ' ') + "ABC" + QString(17, ' ') + "2004" + QString(16, ' ') + "01:15");
    // outside.wav has no library row, so its title and artist columns are blank: 40 + 40.
    QCOMPARE(lines[3], "4\t- " + QString(80, ' ') + "00:00");
    QCOMPARE(contents(target->path() + "/01 Track 1.mp3"), QByteArray("first"));
    QCOMPARE(contents(target->path() + "/01 Track 1 (2).mp3"), QByteArray("second"));
    QCOMPARE(contents(target->path() + "/Ça \"va\" 'bien'.ogg"), QByteArray("odd"));
    QCOMPARE(contents(target->path() + "/outside.wav"), QByteArray("outside"));
    QVERIFY(!QFile::exists(target->path() + "/gone.mp3"));
    QCOMPARE(warning, missing);
}

void TestExportMusic::historyDayExportsFromItsMenu()
{
    const QString song = makeFile(QStringLiteral("song.mp3"), "song");
    const int id = Fixture::addTrack(song);
    const QString day = QStringLiteral("history_20_09_17");
    // A history table holds track ids instead of paths, so the export has to look the files up in
    // the library.
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, playid integer)").arg(day));
    TestLibrary::run(QStringLiteral("INSERT INTO %1 (playid) VALUES (?)").arg(day), {id});
    MusicTree *navigator = fixture->start();
    QTreeWidgetItem *item = Fixture::findEntry(navigator->tree()->topLevelItem(TreeWidget::History), day);
    QVERIFY(item);
    // The caller owns the menu. Its code is run directly below, without showing the menu.
    std::unique_ptr<QMenu> menu(navigator->buildContextMenu(item));
    QVERIFY(menu);
    QStringList captions;
    for (const QAction *action : menu->actions())
        captions << action->text();
    QVERIFY(captions.contains(QStringLiteral("Export Music+Playlist")));

    navigator->runMenuCode(item, MusicTree::ExportMusic);

    QCOMPARE(contents(target->path() + "/history_20_09_17.m3u"), QByteArray("./song.mp3\n"));
    QCOMPARE(contents(target->path() + "/song.mp3"), QByteArray("song"));
}

void TestExportMusic::existingTargetIsKeptWhileTheBarAdvances()
{
    const QStringList files{makeFile("a.mp3", "a"), makeFile("b.mp3", "b"), makeFile("c.mp3", "c")};
    // Occupies the second target, so the run has to step over a file in the middle.
    Fixture::writeFile(target->path() + "/b.mp3", "kept");
    QStringList targets;
    for (const QString &name : DExportMusic::targetNames(files))
        targets << target->path() + QLatin1Char('/') + name;
    // The lists run in parallel: each file goes to the target at the same index.
    FileProcessProgress panel(files, targets, &fixture->window());
    QSignalSpy bar(panel.findChild<QProgressBar *>(), &QProgressBar::valueChanged);

    // run() returns the files that failed; one skipped because its target exists is not among
    // them.
    QCOMPARE(panel.run(), QStringList());

    QList<int> values;
    for (const QList<QVariant> &change : bar)
        values << change[0].toInt();
    // The value 1 must show up although b.mp3 is not copied. With three files the last value is 2,
    // not 3.
    QVERIFY(values.contains(1));
    QCOMPARE(values.last(), 2);
    QCOMPARE(contents(target->path() + "/b.mp3"), QByteArray("kept"));
    QCOMPARE(contents(target->path() + "/c.mp3"), QByteArray("c"));
}

void TestExportMusic::cancelStopsAfterOneFileWithBothListsWhole()
{
    const QStringList files{makeFile("a.mp3", "a"), makeFile("b.mp3", "b"), makeFile("c.mp3", "c")};
    for (const QString &file : files)
        Fixture::addTrack(file);
    const CancelAtFirstFile cancel(&fixture->window());
    DExportMusic exporter(&fixture->window());
    // Only the pointer is set, so the list has to stay alive until exportFiles() returns.
    exporter.fileList = &files;

    // Cancelling is no failure: the result is true, the file already begun is finished and the
    // others are not started. Both lists still name all three.
    QVERIFY(exporter.exportFiles());

    QCOMPARE(entriesOf(target->path()), QStringList({"a.mp3", "export.m3u", "export.txt"}));
    QCOMPARE(contents(target->path() + "/export.m3u"), QByteArray("./a.mp3\n./b.mp3\n./c.mp3\n"));
    QVERIFY(contents(target->path() + "/export.txt").startsWith("1\t- t"));
    QVERIFY(contents(target->path() + "/export.txt").contains("\r\n3\t- t"));
}

// A folder that went away (a stick pulled out) takes nothing; the warning
// names the lists and the file, and no file stands under a final name.
void TestExportMusic::unwritableTargetIsReportedAndLeavesNoFile()
{
    const QStringList files{makeFile("a.mp3", "a")};
    const QString gone = target->path() + QStringLiteral("/gone");
    // Replaces the chooser that init installed, so this path is handed out instead of the existing
    // folder.
    DExportMusic::setFolderChooser([&](QWidget *, const QString &, const QString &) { return gone; });
    QString warning;
    const auto answer = answerWarning(warning);
    DExportMusic exporter(&fixture->window());
    exporter.fileList = &files;

    QVERIFY(!exporter.exportFiles());

    // The lists are named by file name alone, the music file by its full source path, one to a
    // line.
    QCOMPARE(warning, QStringList({"export.m3u", "export.txt", files[0]}).join('\n'));
    // The export must not create the chosen folder when it is absent.
    QVERIFY(!QFileInfo::exists(gone));
    QVERIFY(!ExportCopier::copyFile(files[0], gone + "/a.mp3"));
    // A folder as source fails too, and the check below shows that the attempt leaves nothing
    // behind, not even a hidden file.
    QVERIFY(!ExportCopier::copyFile(fixture->folder(), target->path() + "/folder.mp3"));
    QCOMPARE(entriesOf(target->path()), QStringList());
}

void TestExportMusic::emptyCollectionAsksNothing()
{
    addCollection(QStringLiteral("coll_Empty"), {});
    MusicTree *navigator = fixture->start();
    navigator->exportMusic(1002, QStringLiteral("coll_Empty"));
    DExportMusic exporter(&fixture->window());
    const QStringList none;
    exporter.fileList = &none;
    // Having nothing to export counts as success, and neither way in asks for a folder.
    QVERIFY(exporter.exportFiles());
    QCOMPARE(chooserCalls, QStringList());
}

// Creates the QApplication that the widgets need. The .moc include after it is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestExportMusic)
#include "tst_exportmusic.moc"
