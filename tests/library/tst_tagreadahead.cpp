/*
 * Fixture copies with numbered names are made once in a temporary folder, and both tests push
 * those paths into a TagReadAhead. The order test compares each result with a direct read of the
 * same path, so it needs no tag values of its own. The stop test only times how long the object
 * takes to go away.
 */
#include "importcheck.h"
#include "testlibrary.h"

#include "library/tagreadahead.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace ImportCheck;

// The import's read-ahead: files come back in the order they went in, with
// the tags the reader finds, and an import that stops with files still
// waiting ends at once.
class TestTagReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesComeBackInOrderWithTheirTags();
    void stoppingWithFilesWaitingEndsAtOnce();

private:
    QTemporaryDir folder;
    QStringList files;
};

void TestTagReadAhead::initTestCase()
{
    const QStringList fixtures = {QStringLiteral("tango.mp3"), QStringLiteral("milonga.ogg"),
                                  QStringLiteral("vals.flac")};
    for (int number = 0; number < 3 * TagReadAhead::window; ++number) {
        const QString fixture = fixtures.at(number % fixtures.size());
        files << folder.filePath(QStringLiteral("%1-%2").arg(number).arg(fixture));
        QVERIFY(copyFixture(fixture, files.last()));
    }
    // Inserted after the copying, so no file is behind this path. From index 5 on, a path's index
    // is one more than the number in its name.
    files.insert(5, folder.filePath(QStringLiteral("gone.mp3")));
}

void TestTagReadAhead::filesComeBackInOrderWithTheirTags()
{
    TagReadAhead ahead;
    int next = 0;
    for (int number = 0; number < files.size(); ++number) {
        ahead.push(files.at(number), number);
        // Takes results only when no more fit, which keeps files waiting between pushes; after the
        // last push it drains the rest.
        while (ahead.full() || (number == files.size() - 1 && ahead.pending() > 0)) {
            const TagReadAhead::File file = ahead.take();
            QCOMPARE(file.folder, next);
            QCOMPARE(file.path, files.at(next));
            QCOMPARE(file.read, !file.path.endsWith(QLatin1String("gone.mp3")));
            const TagReadAhead::File direct = TagReadAhead::readNow(file.path, next);
            QCOMPARE(file.read, direct.read);
            QCOMPARE(file.tags, direct.tags);
            ++next;
        }
    }
    QCOMPARE(next, files.size());
    QVERIFY(!ahead.pending());
}

void TestTagReadAhead::stoppingWithFilesWaitingEndsAtOnce()
{
    QElapsedTimer clock;
    clock.start();
    {
        // The inner scope destroys the object with window - 1 files not taken, before the clock is
        // read.
        TagReadAhead ahead;
        for (int number = 0; number < TagReadAhead::window; ++number)
            ahead.push(files.at(number), number);
        QCOMPARE(ahead.take().path, files.first());
    }
    QVERIFY(clock.elapsed() < 5000);
}

QTEST_MAIN(TestTagReadAhead)
#include "tst_tagreadahead.moc"
