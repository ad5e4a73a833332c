// The "Tags" page: the statement it builds, a run over real files, the
// cadence of its commits and progress, Cancel, the options dialog locked
// and gone, and a large library.
#include "audiofixtures.h"
#include "eveningtick.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/tagupdatedlg.h"
#include "library/tags/id3access.h"

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// An options dialog as the page sees it: a slot by name.
class OptionDialogStandIn : public QDialog
{
    Q_OBJECT

public:
    // The arguments in call order, so a test can tell locking followed by unlocking from the
    // reverse.
    QList<bool> calls;

public slots:
    void setButtonsEnabled(bool on) { calls.append(on); }
};

// The rows committed so far, as another connection sees them.
class CommittedView
{
public:
    // A second SQLite connection does not see the uncommitted rows of the first, so its counts
    // move only when the run commits.
    explicit CommittedView(const QString &file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
    }
    // The handle and the queries of the other methods are locals and gone by now; Qt warns about a
    // connection removed while still in use.
    ~CommittedView() { QSqlDatabase::removeDatabase(name); }

    int rowsWithTitle(const QString &title) const
    {
        QSqlQuery query(QSqlDatabase::database(name));
        query.prepare(QStringLiteral("SELECT count(*) FROM tracks WHERE title=?"));
        query.addBindValue(title);
        // -1 marks a query that failed, which no expected count can equal.
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

private:
    // Initialised before the constructor body uses it. The name is fixed, so two of these objects
    // must not live at once: adding a connection under a name in use replaces the earlier one.
    const QString name = QStringLiteral("committed");
};

// Each row gets a replay gain of 5, so a run that resets the gain to 0 shows. The paths are
// numbered from 0 and no file is created for them.
void addTracks(int count, const QString &title = QStringLiteral("old"))
{
    QSqlDatabase db = databaseConnection;
    // One transaction for the whole batch; otherwise SQLite would commit each insert by itself,
    // which is slow for 100,000 rows.
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, replaygain) VALUES (?, ?, 5)"));
    for (int index = 0; index < count; ++index) {
        insert.addBindValue(title);
        insert.addBindValue(QStringLiteral("/nowhere/%1.mp3").arg(index));
        insert.exec();
    }
    db.commit();
}

} // namespace

class TestTagUpdateDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statement_data();
    void statement();
    void boxesChooseTheFields();
    void realFiles();
    void unchangedRowsNotWritten();
    void cadence();
    void cancel();
    void dialogGoneMidRun();
    void largeLibrary();
    void lockedLibraryIsNotChanged();

private:
    QPushButton *button(tagupdatedlg &page, const char *name) { return page.findChild<QPushButton *>(QLatin1String(name)); }
    QProgressBar *bar(tagupdatedlg &page) { return page.findChild<QProgressBar *>(QStringLiteral("progress")); }

    std::unique_ptr<TestLibrary> library;
};

void TestTagUpdateDlg::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // The reader is static and outlives a page, so each test starts without one and sets its own
    // if it needs it.
    tagupdatedlg::tagReader = nullptr;
    editEnabled = true;
}

void TestTagUpdateDlg::cleanup()
{
    // The readers set by the tests capture locals by reference, so none may stay behind once its
    // test has returned. This also runs after a failed check.
    tagupdatedlg::tagReader = nullptr;
    editEnabled = true;
    library.reset();
}

void TestTagUpdateDlg::statement_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("title") << 0x1 << "UPDATE tracks SET title=? WHERE id=?" << QVariantList{"T"};
    QTest::newRow("title and genre") << (0x80 | 0x1) << "UPDATE tracks SET title=?,genre=? WHERE id=?"
                                     << QVariantList{"T", "G"};
    // The 0 is no tag value: statement() sets no gain in its tags, and the field is simply reset.
    QTest::newRow("replay gain only") << 0x400 << "UPDATE tracks SET replaygain=? WHERE id=?" << QVariantList{0};
    // The columns keep an order of their own, not that of the bits: performer is 0x800, yet comes
    // fifth. The statement has 13 placeholders for 12 values, as the id is bound apart from them.
    QTest::newRow("every field")
        << 0xfff
        << "UPDATE tracks SET title=?,artist=?,album=?,composer=?,performer=?,comment=?,year=?,rating=?,genre=?,"
           "songlen=?,bitrate=?,replaygain=? WHERE id=?"
        << QVariantList{"T", "A", "L", "C", "P", "M", 1951, 64, "G", 185, 320, 0};
}

void TestTagUpdateDlg::statement()
{
    QFETCH(int, mask);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    TrackTags tags;
    tags.title = QStringLiteral("T");
    tags.artist = QStringLiteral("A");
    tags.album = QStringLiteral("L");
    tags.composer = QStringLiteral("C");
    tags.performer = QStringLiteral("P");
    tags.comment = QStringLiteral("M");
    tags.year = 1951;
    tags.rating = 64;
    tags.genre = QStringLiteral("G");
    tags.songLength = 185;
    tags.bitrate = 320;
    QCOMPARE(tagupdatedlg::updateStatement(mask), sql);
    const QVariantList bound = tagupdatedlg::updateValues(mask, tags);
    // Checked first, so the loop below cannot index past the end of the bound values.
    QCOMPARE(bound.size(), values.size());
    for (int index = 0; index < values.size(); ++index)
        QCOMPARE(bound[index].toString(), values[index].toString());
}

void TestTagUpdateDlg::boxesChooseTheFields()
{
    tagupdatedlg page;
    QCOMPARE(page.objectName(), QStringLiteral("tab9"));
    QVERIFY(!button(page, "pBupdate")->isEnabled());
    QVERIFY(!button(page, "pBcancel")->isEnabled());
    // isHidden() tells the bar's own state. isVisible() would be false for every child here, as
    // the page has not been shown yet.
    QVERIFY(bar(page)->isHidden());
    page.show();
    const auto click = [&page](const char *box) {
        page.findChild<QCheckBox *>(QLatin1String(box))->click();
    };
    click("cb_updTitle");
    click("cb_updPerformer");
    // Title is 0x1 and performer 0x800, together 0x801. The second pair of clicks clears the same
    // bits again.
    QCOMPARE(page.fieldMask(), 0x801);
    QVERIFY(button(page, "pBupdate")->isEnabled());
    click("cb_updTitle");
    click("cb_updPerformer");
    QCOMPARE(page.fieldMask(), 0);
    QVERIFY(!button(page, "pBupdate")->isEnabled());
}

// Only readable files change their rows: missing and damaged files keep theirs.
void TestTagUpdateDlg::realFiles()
{
    QTemporaryDir folder;
    const QStringList fixtures = {QStringLiteral("tango.mp3"), QStringLiteral("vals.flac"),
                                  QStringLiteral("milonga.ogg"), QStringLiteral("cortina.wav")};
    QList<std::pair<QString, QString>> expected;   // path, title after the run
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, filepath, replaygain) VALUES ('old', ?, 5)"));
    // Rows 0 to 19 get a good copy, row 20 the damaged file, and rows 21 to 24 a path with no file
    // behind it.
    for (int index = 0; index < 25; ++index) {
        // The space, the quotes and the non-ASCII letter show that a path reaches both the
        // database and the file reader unchanged.
        QString path = folder.filePath(QStringLiteral("Track %1 \"ñ\".%2").arg(index).arg(
            QFileInfo(fixtures[index % 4]).suffix()));
        QString title = QStringLiteral("old");
        if (index < 20) {
            QVERIFY(QFile::copy(AudioFixtures::path(fixtures[index % 4]), path));
            TrackTags tags;
            // readTags takes the path by non-const reference, so it gets a copy and the path
            // stored below stays as built.
            QString read = path;
            QVERIFY(Id3Access::readTags(read, tags));
            title = tags.title;
        } else if (index == 20) {
            // 20 % 4 is 0, so the name ends in .mp3 and the replacement applies. It changes path
            // itself, so the row stores the new name too.
            QVERIFY(QFile::copy(AudioFixtures::path(AudioFixtures::damagedMp3), path.replace(QStringLiteral(".mp3"), QStringLiteral("x.mp3"))));
        }
        insert.addBindValue(path);
        QVERIFY(insert.exec());
        expected.append({path, title});
    }
    TrackTags damaged;
    QString damagedPath = expected[20].first;
    // Whether the damaged file yields tags is left to the reader: if it does, the run must store
    // that title, otherwise the row keeps "old".
    const bool damagedReads = Id3Access::readTags(damagedPath, damaged);
    if (damagedReads)
        expected[20].second = damaged.title;

    tagupdatedlg page;
    QSignalSpy changed(&page, &tagupdatedlg::signal_dataInDBchanged);
    page.setFieldFlag(0x1);
    page.setFieldFlag(0x400);
    QTest::mouseClick(button(page, "pBupdate"), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    // Unreadable files count as progress too, so the bar ends at all 25 rows.
    QCOMPARE(bar(page)->value(), 25);
    for (const auto &[path, title] : expected) {
        // Works only while no fixture's own title is "old". A row that was read has its gain reset
        // to 0, the others keep 5.
        const bool readable = title != QLatin1String("old");
        QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT title FROM tracks WHERE filepath=?"), {path}).toString(),
                 title);
        QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE filepath=?"), {path}).toInt(),
                 readable ? 0 : 5);
    }
}

// A row whose stored values equal those read back is not written; a
// difference in case, NULL against an empty text, or one field alone is.
// A second run writes nothing.
void TestTagUpdateDlg::unchangedRowsNotWritten()
{
    struct Case
    {
        // A QVariant, so that a case can store NULL as well as an empty text.
        QVariant storedTitle;
        QVariant storedYear;
        int storedGain;
        QString readTitle;
        quint16 readYear;
        bool written;
    };
    // A default-constructed QVariant is bound as NULL.
    const QVariant null;
    const QList<Case> cases = {
        {"Swing", 1951, 0, "Swing", 1951, false},
        {"swing", 1951, 0, "Swing", 1951, true},
        {null, 1951, 0, "", 1951, true},
        {"", 1951, 0, "", 1951, false},
        {"Swing", 1950, 0, "Swing", 1951, true},
        {"Swing", 1951, 5, "Swing", 1951, true},
        {"Swing", null, 0, "Swing", 0, true},
        {"Canción 'n' \"live\"", 1951, 0, "Canción 'n' \"live\"", 1951, false},
    };
    QHash<QString, TrackTags> files;
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, year, replaygain, filepath) VALUES (?, ?, ?, ?)"));
    for (qsizetype index = 0; index < cases.size(); ++index) {
        const Case &row = cases[index];
        const QString path = QStringLiteral("/nowhere/%1.mp3").arg(index);
        for (const QVariant &value : {row.storedTitle, row.storedYear, QVariant(row.storedGain), QVariant(path)})
            insert.addBindValue(value);
        QVERIFY(insert.exec());
        TrackTags &tags = files[path];
        // Keeps an empty title from being a null QString, which Qt would bind as NULL; the cases
        // tell the two apart.
        tags.title = row.readTitle.isEmpty() ? QStringLiteral("") : row.readTitle;
        tags.year = row.readYear;
    }
    QSqlQuery log(databaseConnection);
    QVERIFY(log.exec(QStringLiteral("CREATE TEMP TABLE written (filepath text)")));
    // The trigger fires for every row an UPDATE touches, even if the values stay the same, so a
    // needless write is caught. Being TEMP, it sees only updates made through this connection.
    QVERIFY(log.exec(QStringLiteral("CREATE TEMP TRIGGER logWrite AFTER UPDATE ON tracks "
                                    "BEGIN INSERT INTO written VALUES (new.filepath); END")));
    tagupdatedlg::tagReader = [&files](QString &path, TrackTags &tags) {
        tags = files.value(path);
        return true;
    };
    tagupdatedlg page;
    // Title, year and replay gain: the three fields the cases vary. One difference is enough, as
    // in the row where only the gain goes from 5 to 0.
    page.setFieldFlag(0x1 | 0x20 | 0x400);
    page.updateTags(page.fieldMask());
    for (qsizetype index = 0; index < cases.size(); ++index) {
        const QString path = QStringLiteral("/nowhere/%1.mp3").arg(index);
        QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT count(*) FROM written WHERE filepath=?"), {path}).toInt(),
                 cases[index].written ? 1 : 0);
        const QVariant title = TestLibrary::scalar(QStringLiteral("SELECT title FROM tracks WHERE filepath=?"), {path});
        // A NULL title would also read as "" in the comparison below, so only this check shows
        // that NULL became an empty text.
        QVERIFY(!title.isNull());
        QCOMPARE(title.toString(), cases[index].readTitle);
        QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT year FROM tracks WHERE filepath=?"), {path}).toInt(),
                 int(cases[index].readYear));
        QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT replaygain FROM tracks WHERE filepath=?"), {path}).toInt(), 0);
    }
    // Empties the log, so that what it holds afterwards comes from the second run alone.
    QVERIFY(log.exec(QStringLiteral("DELETE FROM written")));
    page.updateTags(page.fieldMask());
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT count(*) FROM written")).toInt(), 0);
}

// Commits after every 100 tracks, progress and events every 10.
void TestTagUpdateDlg::cadence()
{
    // Not a multiple of 10 or 100, so the last commit and the last progress step cover a remainder
    // of 5 tracks.
    addTracks(1005);
    CommittedView committed(library->file());
    OptionDialogStandIn dialog;
    // Declared after its parent, so it is destroyed first and leaves the dialog's child list; in
    // the other order the dialog would delete an object on the stack.
    tagupdatedlg page(&dialog);
    page.setOptionDialog(&dialog);
    QSignalSpy busy(&page, &tagupdatedlg::busyChanged);
    QList<int> progress;
    connect(bar(page), &QProgressBar::valueChanged, &page, [&progress](int value) {
        // Leaves out a reset of the bar to 0.
        if (value > 0)
            progress.append(value);
    });
    int calls = 0;
    bool busyWhileReading = true;
    QList<int> committedAt;   // rows committed when tracks 100, 101, 200, 201 are read
    tagupdatedlg::tagReader = [&](QString &, TrackTags &tags) {
        ++calls;
        // Reads on either side of a commit: while track 100 is read nothing is committed yet, at
        // track 101 the first 100 rows are; 200 and 201 show the same for the second hundred.
        if (calls == 100 || calls == 101 || calls == 200 || calls == 201) {
            committedAt.append(committed.rowsWithTitle(QStringLiteral("new")));
            busyWhileReading = busyWhileReading && page.isBusy();
        }
        tags.title = QStringLiteral("new");
        return true;
    };
    page.setFieldFlag(0x1);
    QTest::mouseClick(button(page, "pBupdate"), Qt::LeftButton);
    QCOMPARE(calls, 1005);
    QVERIFY(busyWhileReading);
    QCOMPARE(committedAt, (QList<int>{0, 100, 100, 200}));
    QCOMPARE(committed.rowsWithTitle(QStringLiteral("new")), 1005);
    QList<int> expected;
    // 10, 20 and so on to 1000, then 1005 for the remainder.
    for (int step = 1; step <= 100; ++step)
        expected.append(step * 10);
    expected.append(1005);
    QCOMPARE(progress, expected);
    // Locked once at the start and released once at the end, with no calls in between.
    QCOMPARE(dialog.calls, (QList<bool>{false, true}));
    QCOMPARE(busy.count(), 2);
    QVERIFY(!page.isBusy());
    QVERIFY(button(page, "pBupdate")->isEnabled());
    QVERIFY(!button(page, "pBcancel")->isEnabled());
}

void TestTagUpdateDlg::cancel()
{
    addTracks(1005);
    tagupdatedlg page;
    page.show();
    connect(bar(page), &QProgressBar::valueChanged, &page, [&page, this](int value) {
        // The click lands inside the run, from the bar's own signal. 250 lies between two commits,
        // so 50 rows are still uncommitted when Cancel comes.
        if (value == 250)
            QTest::mouseClick(button(page, "pBcancel"), Qt::LeftButton);
    });
    int calls = 0;
    tagupdatedlg::tagReader = [&calls](QString &, TrackTags &tags) {
        ++calls;
        tags.title = QStringLiteral("new");
        return true;
    };
    page.setFieldFlag(0x1);
    QTest::mouseClick(button(page, "pBupdate"), Qt::LeftButton);
    QCOMPARE(calls, 250);
    QCOMPARE(bar(page)->value(), 250);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT count(*) FROM tracks WHERE title='new'")).toInt(), 250);
    CommittedView committed(library->file());
    // The count before this one would include uncommitted rows if the page writes through the same
    // connection; this one proves that the 50 rows after the commit at 200 were kept.
    QCOMPARE(committed.rowsWithTitle(QStringLiteral("new")), 250);
    QVERIFY(button(page, "pBupdate")->isEnabled());
    QVERIFY(!button(page, "pBcancel")->isEnabled());
}

// The options dialog, and the page in it, go away while events run.
void TestTagUpdateDlg::dialogGoneMidRun()
{
    addTracks(300);
    // On the heap, because the timer below deletes it, and the page goes with it as its child.
    auto *dialog = new OptionDialogStandIn;
    auto *page = new tagupdatedlg(dialog);
    page->setOptionDialog(dialog);
    int calls = 0;
    tagupdatedlg::tagReader = [&calls, dialog](QString &, TrackTags &tags) {
        // A zero timer waits for the next round of events. Set while track 125 is read, it fires
        // after track 130, where the run next lets events through.
        if (++calls == 125)
            QTimer::singleShot(0, [dialog] { delete dialog; });
        tags.title = QStringLiteral("new");
        return true;
    };
    page->setFieldFlag(0x1);
    QPointer<tagupdatedlg> watched(page);
    // Calls the slot by name, so no click is being delivered to a button that is destroyed with
    // the page. From here on page may dangle; only the QPointer is used.
    QMetaObject::invokeMethod(page, "on_pBupdate_clicked");
    QVERIFY(!watched);
    // The run stops at the step where the page went, and the 30 rows since the commit at 100 are
    // still committed.
    QCOMPARE(calls, 130);
    CommittedView committed(library->file());
    QCOMPARE(committed.rowsWithTitle(QStringLiteral("new")), 130);
}

// 100,000 tracks whose files are gone: every row stays as it was, and the
// player's tick and its queue store go on meanwhile.
void TestTagUpdateDlg::largeLibrary()
{
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    addTracks(100000);
    // Set-up, not the work measured: the first queue store would copy the
    // new rows from the journal into the library file.
    TestLibrary::run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    tagupdatedlg page;
    page.setFieldFlag(0x1 | 0x400);
    EveningTick tick;
    tick.start();
    QElapsedTimer clock;
    clock.start();
    // init() left tagReader empty, so no substitute answers for the missing files. The click
    // returns when the run has ended, which is what the clock measures.
    QTest::mouseClick(button(page, "pBupdate"), Qt::LeftButton);
    qInfo("100,000 missing files: %lld ms", clock.elapsed());
    tick.stop();
    tick.print("tag re-read of 100,000 tracks");
    // A longer gap would mean that the run kept the event loop from the tick for 100 ms or more.
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
    QCOMPARE(tick.failedWrites(), 0);
    QCOMPARE(bar(page)->value(), 100000);
    // Both fields were selected, so a row treated as read would at least have lost its gain of 5.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT count(*) FROM tracks WHERE title='old' AND replaygain=5")).toInt(),
             100000);
}

// Locked, the page offers no update and a call around the button reads and
// writes nothing; unlocked again, it offers it once more.
void TestTagUpdateDlg::lockedLibraryIsNotChanged()
{
    addTracks(20);
    editEnabled = false;
    tagupdatedlg page;
    int calls = 0;
    tagupdatedlg::tagReader = [&calls](QString &, TrackTags &tags) {
        ++calls;
        tags.title = QStringLiteral("new");
        return true;
    };
    // With a field chosen, only the lock can be what keeps the button disabled.
    page.setFieldFlag(0x1);
    page.show();
    QVERIFY(!button(page, "pBupdate")->isEnabled());
    // A disabled button ignores clicks, so the slot is called directly to show that it checks the
    // lock itself.
    QMetaObject::invokeMethod(&page, "on_pBupdate_clicked");
    QCOMPARE(calls, 0);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT count(*) FROM tracks WHERE title='new'")).toInt(), 0);

    page.hide();
    // A plain global that sends no signal; the page is shown again after the change, and the
    // button is checked only then.
    editEnabled = true;
    page.show();
    QVERIFY(button(page, "pBupdate")->isEnabled());
}

// The .moc include below is needed because both Q_OBJECT classes are declared in this source file
// and not in a header.
QTEST_MAIN(TestTagUpdateDlg)
#include "tst_tagupdatedlg.moc"
