/*
 * These tests fill the tracks table with chosen genre values and check what DbAccess derives from
 * them: the counts per genre, the sorted name list, the change signal and the colours read from
 * settings. Each test opens its own TestLibrary, writes rows straight through SQL, and then asks
 * DbAccess to reload, because rows written that way reach genres and genreCounts only through a
 * reload. The colour test runs the other way round and writes its settings before open().
 */
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "library/dbaccess.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Adds one row per entry, all with the title 't', so only the genre differs. The value is bound
// rather than put into the SQL text, which keeps a NULL genre apart from an empty one.
void insertGenres(const QVariantList &genres)
{
    for (const QVariant &genre : genres)
        TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, genre) VALUES ('t', ?)"), {genre});
}

using GenreCounts = QMap<QString, int>;

} // namespace

class TestGenres : public QObject
{
    Q_OBJECT

private slots:
    void countsAndList_data();
    void countsAndList();
    void signalOnlyOnChange();
    void reloadFromAnotherThreadRunsOnTheGuiThread();
    void ordering();
    void colorsFromSettings();
    void trimmingGenreNames();
};

void TestGenres::countsAndList_data()
{
    QTest::addColumn<QVariantList>("stored");
    QTest::addColumn<GenreCounts>("counts");
    QTest::addColumn<QStringList>("list");

    // A null variant that still has the type QString is bound as SQL NULL, while QString("") in
    // the next row is stored as an empty string. The two are counted differently.
    const QVariant null = QVariant(QMetaType::fromType<QString>());
    // The empty genre counts as " NOT SET" and the NULL genre is left out, so four rows give 1 + 2
    // = 3. The leading space puts " NOT SET" before the names that start with a letter.
    QTest::newRow("empty and NULL genres")
        << QVariantList{QStringLiteral("Jazz"), QStringLiteral("Jazz"), QString(""), null}
        << GenreCounts{{QStringLiteral(" NOT SET"), 1}, {QStringLiteral("Jazz"), 2}}
        << QStringList{QStringLiteral(" NOT SET"), QStringLiteral("Jazz")};
    // With no empty genre the " NOT SET" entry stays in the map with count 0, but the list leaves
    // it out. Counts and list may therefore differ in their names.
    QTest::newRow("NULL only") << QVariantList{null, null} << GenreCounts{{QStringLiteral(" NOT SET"), 0}}
                               << QStringList();
    QTest::newRow("case makes two genres")
        << QVariantList{QStringLiteral("Jazz"), QStringLiteral("jazz"), QStringLiteral("Vals")}
        << GenreCounts{{QStringLiteral("Jazz"), 1}, {QStringLiteral("jazz"), 1}, {QStringLiteral("Vals"), 1}}
        << QStringList{QStringLiteral("Jazz"), QStringLiteral("jazz"), QStringLiteral("Vals")};
}

void TestGenres::countsAndList()
{
    QFETCH(QVariantList, stored);
    QFETCH(GenreCounts, counts);
    QFETCH(QStringList, list);

    TestLibrary library;
    QVERIFY(library.open());
    insertGenres(stored);
    library.library().loadGenres();
    QCOMPARE(library.library().genreCounts, counts);
    QCOMPARE(library.library().genres, list);
    // The keys include " NOT SET" with count 0 in the NULL-only row, so hasGenre() has to accept a
    // name that the list does not show.
    for (auto genre = counts.keyBegin(); genre != counts.keyEnd(); ++genre)
        QVERIFY(library.library().hasGenre(*genre));
    QVERIFY(!library.library().hasGenre(QStringLiteral("Cumbia")));
}

void TestGenres::signalOnlyOnChange()
{
    TestLibrary library;
    QVERIFY(library.open());
    insertGenres({QStringLiteral("Tango")});
    // The spy starts after the insert and before the first load. That load turns an empty result
    // into one genre and emits; the second finds the same data and stays silent.
    QSignalSpy changed(&library.library(), &DbAccess::signal_dbchanged);

    library.library().loadGenres();
    library.library().loadGenres();
    QCOMPARE(changed.count(), 1);

    // The name list stays the same here and only the count goes from 1 to 2, which must be enough
    // for a signal.
    insertGenres({QStringLiteral("Tango")});
    library.library().loadGenres();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(library.library().genreCounts.value(QStringLiteral("Tango")), 2);

    // Same number of genres, another name: a change as well.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET genre='Milonga'"));
    library.library().loadGenres();
    QCOMPARE(changed.count(), 3);
}

void TestGenres::reloadFromAnotherThreadRunsOnTheGuiThread()
{
    TestLibrary library;
    QVERIFY(library.open());
    insertGenres({QStringLiteral("Vals")});
    QThread *emittedOn = nullptr;
    // A direct connection runs the lambda in the thread that emits. A queued one would run it in
    // the receiver's thread and so hide where the signal came from.
    connect(&library.library(), &DbAccess::signal_dbchanged, this,
            [&emittedOn] { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);

    std::unique_ptr<QThread> worker(QThread::create([&library] { library.library().loadGenres(); }));
    worker->start();
    // wait() blocks this thread without running its event loop, so loadGenres() must return in the
    // worker without waiting for the GUI thread. The reload can then arrive through the event
    // loop, which QTRY_COMPARE keeps running.
    QVERIFY(worker->wait(5000));
    QTRY_COMPARE(emittedOn, QThread::currentThread());
    QCOMPARE(library.library().genres, QStringList{QStringLiteral("Vals")});
}

void TestGenres::ordering()
{
    // By character code "Abd" would come before "abc", since 'A' is less than 'a'. Ignoring case,
    // the third letter decides.
    QVERIFY(caseInsensitiveLessThan(QStringLiteral("abc"), QStringLiteral("Abd")));
    QVERIFY(!caseInsensitiveLessThan(QStringLiteral("Abd"), QStringLiteral("abc")));
    QVERIFY(caseInsensitiveLessThan(QStringLiteral("alpha"), QStringLiteral("Zed")));

    TestLibrary library;
    QVERIFY(library.open());
    insertGenres({QStringLiteral("Zed"), QStringLiteral("alpha"), QStringLiteral("Abd"), QStringLiteral("abc")});
    library.library().loadGenres();
    QCOMPARE(library.library().genres, QStringList({QStringLiteral("abc"), QStringLiteral("Abd"),
                                                    QStringLiteral("alpha"), QStringLiteral("Zed")}));
}

void TestGenres::colorsFromSettings()
{
    TestLibrary library;
    const QList<QPair<QString, QVariant>> entries = {
        {QStringLiteral("Tango"), 0xff0000},
        {QString(), 0x00ff00},
        {QStringLiteral("Vals"), qlonglong(0x80123456)},
        {QStringLiteral("Swing"), QStringLiteral("red")},
    };
    // The array has to be complete before open(), since the colours are looked at right after it
    // with no other call in between.
    appSettings->beginWriteArray(QStringLiteral("genrecolor"));
    for (int index = 0; index < entries.size(); ++index) {
        appSettings->setArrayIndex(index);
        appSettings->setValue(QStringLiteral("genre"), entries.at(index).first);
        appSettings->setValue(QStringLiteral("color"), entries.at(index).second);
    }
    appSettings->endArray();

    QVERIFY(library.open());
    const QMap<QString, QColor> colors = library.library().genreColors;
    // Two of the four entries survive: the one without a genre name and the one whose colour is
    // the text "red" are dropped. For Vals the top byte 0x80 of 0x80123456 is ignored, leaving
    // 0x12, 0x34, 0x56 and full opacity.
    QCOMPARE(colors.size(), 2);
    QCOMPARE(colors.value(QStringLiteral("Tango")), QColor(255, 0, 0));
    QCOMPARE(colors.value(QStringLiteral("Vals")), QColor(0x12, 0x34, 0x56));
    QCOMPARE(colors.value(QStringLiteral("Vals")).alpha(), 255);
}

void TestGenres::trimmingGenreNames()
{
    TestLibrary library;
    QVERIFY(library.open());
    // Trimming the outer spaces merges "Swing " and " Swing" into one genre with count 2, while
    // the space inside "Electro Swing" stays. No loadGenres() call follows, so trimGenreNames()
    // has to refresh the counts itself.
    insertGenres({QStringLiteral("Swing "), QStringLiteral("Electro Swing"), QStringLiteral(" Swing")});
    library.library().trimGenreNames();
    QCOMPARE(library.library().genreCounts,
             (GenreCounts{{QStringLiteral("Electro Swing"), 1}, {QStringLiteral("Swing"), 2}}));
}

QTEST_MAIN(TestGenres)
#include "tst_genres.moc"
