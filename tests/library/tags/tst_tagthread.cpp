// The tag-writing thread: writes to a playing file wait for a wake after
// playback moved on; the library lock pauses them; the close carries out
// whatever waits; and both threads rewrite one file without a race.
#include "frame/globals.h"
#include "frame/playingfiles.h"
#include "library/tags/id3access.h"
#include "library/tags/tagfilerewrite.h"
#include "library/tags/updatetagthread.h"

#include "audiofixtures.h"
#include "tagtestfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

using namespace TagTestFiles;
using Code = PendingTagUpdate::Code;
using Step = TagFileRewrite::Step;

constexpr int shortPauseMs = 20;

void play(const QString &path)
{
    playingFiles.setFile(PlayingFiles::MainPlayer, path);
}

} // namespace

class TagThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writtenAfterPlaybackMovesOn();
    void playingFileNeitherSpinsNorIsLost();
    void wakes();
    void jobsWithoutAWrite();
    void lockPausesAndKeepsTheJobs();
    void closeCarriesOutWhatWaits();
    void closeKeepsWhatStillPlays();
    void closeTimeLimit();
    void bothThreadsWriteOneFile();

private:
    QString song(const QString &name);

    QTemporaryDir work;
    std::unique_ptr<UpdateTagThread> thread;
    std::atomic<int> rewrites{0};
};

void TagThreadTest::init()
{
    QVERIFY(work.isValid());
    UpdateTagThread::pauseMs = shortPauseMs;
    thread = std::make_unique<UpdateTagThread>();
    updateTagThread = thread.get();
    rewrites = 0;
    // Counts the files actually replaced.
    TagFileRewrite::faultSeam = [this](Step step) {
        if (step == Step::Rename)
            ++rewrites;
        return true;
    };
}

void TagThreadTest::cleanup()
{
    play(QString());
    thread.reset();
    updateTagThread = nullptr;
    TagFileRewrite::faultSeam = nullptr;
    UpdateTagThread::pauseMs = 1000;
}

QString TagThreadTest::song(const QString &name)
{
    const QString path = work.filePath(name);
    return copyFixture(QStringLiteral("tango.mp3"), path) ? path : QString();
}

// Edited while it plays: nothing written then; after the player moved on
// and woke the thread, the file gets the new title after the pause.
void TagThreadTest::writtenAfterPlaybackMovesOn()
{
    const QString path = song(QStringLiteral("playing.mp3"));
    const QByteArray bytes = bytesOf(path);
    play(path);
    QVERIFY(!Id3Access::writeTitle(path, QStringLiteral("Después")));
    QCOMPARE(thread->queuedCount(), 1);
    QVERIFY(thread->isRunning());
    QCOMPARE(bytesOf(path), bytes);

    play(QString());
    UpdateTagThread::wake();
    QTRY_COMPARE(tagsOf(path).title, QStringLiteral("Después"));
    QCOMPARE(thread->queuedCount(), 0);
    QCOMPARE(rewrites.load(), 1);
}

// A wake while the file still plays (the pre-listen player closed, the
// main player goes on) makes one pass: the job goes back to the queue and
// waits for the next wake, without spinning.
void TagThreadTest::playingFileNeitherSpinsNorIsLost()
{
    const QString path = song(QStringLiteral("long.mp3"));
    play(path);
    QVERIFY(!Id3Access::writeArtist(path, QStringLiteral("Di Sarli")));
    UpdateTagThread::wake();
    QTRY_COMPARE(thread->passCount(), 1);
    QTest::qWait(10 * shortPauseMs);
    QCOMPARE(thread->passCount(), 1);
    QCOMPARE(thread->queuedCount(), 1);
    QCOMPARE(rewrites.load(), 0);

    play(QString());
    UpdateTagThread::wake();
    QTRY_COMPARE(tagsOf(path).artist, QStringLiteral("Di Sarli"));
    QCOMPARE(thread->passCount(), 2);
}

// A wake with nothing queued makes no pass; two quick wakes with one job
// write it once.
void TagThreadTest::wakes()
{
    const QString path = song(QStringLiteral("twice.mp3"));
    play(path);
    QVERIFY(!Id3Access::writeAlbum(path, QStringLiteral("Una vez")));
    play(QString());
    UpdateTagThread::wake();
    UpdateTagThread::wake();
    QTRY_COMPARE(thread->passCount(), 2);
    QCOMPARE(tagsOf(path).album, QStringLiteral("Una vez"));
    QCOMPARE(rewrites.load(), 1);

    UpdateTagThread::wake();
    QTest::qWait(10 * shortPauseMs);
    QCOMPARE(thread->passCount(), 2);
}

// A code outside the table and a file deleted meanwhile: the job is gone,
// with no write and no report.
void TagThreadTest::jobsWithoutAWrite()
{
    const QString path = song(QStringLiteral("odd code.mp3"));
    const QString deleted = song(QStringLiteral("deleted.mp3"));
    const QByteArray bytes = bytesOf(path);
    QSignalSpy reports(thread.get(), &UpdateTagThread::signal_writeFailed);
    UpdateTagThread::queueText(42, path, QStringLiteral("x"));
    UpdateTagThread::queueNumber(-1, path, 3);
    UpdateTagThread::queueText(Code::Title, deleted, QStringLiteral("x"));
    QVERIFY(QFile::remove(deleted));
    UpdateTagThread::wake();
    QTRY_COMPARE(thread->queuedCount(), 0);
    QCOMPARE(bytesOf(path), bytes);
    QCOMPARE(rewrites.load(), 0);
    QCOMPARE(reports.count(), 0);
}

// The library lock pauses the thread and keeps its jobs; lifted, they go on.
void TagThreadTest::lockPausesAndKeepsTheJobs()
{
    const QString path = song(QStringLiteral("locked.mp3"));
    play(path);
    QVERIFY(!Id3Access::writeGenre(path, QStringLiteral("Milonga")));
    UpdateTagThread::stopThread(false);
    QTRY_VERIFY(!thread->isRunning());
    play(QString());
    UpdateTagThread::wake();
    play(path);
    QVERIFY(!Id3Access::writeComposer(path, QStringLiteral("Canaro")));
    play(QString());
    QTest::qWait(10 * shortPauseMs);
    QVERIFY(!thread->isRunning());
    QCOMPARE(thread->queuedCount(), 2);
    QCOMPARE(rewrites.load(), 0);

    UpdateTagThread::resumeThread();
    QTRY_COMPARE(rewrites.load(), 2);
    const TrackTags tags = tagsOf(path);
    QCOMPARE(tags.genre, QStringLiteral("Milonga"));
    QCOMPARE(tags.composer, QStringLiteral("Canaro"));
    QCOMPARE(thread->queuedCount(), 0);
}

// At the close the waiting jobs are written at once, without the pause and
// without a wake, and the thread ends.
void TagThreadTest::closeCarriesOutWhatWaits()
{
    UpdateTagThread::pauseMs = 60000;
    const QString first = song(QStringLiteral("first.mp3"));
    const QString second = song(QStringLiteral("second.mp3"));
    play(first);
    QVERIFY(!Id3Access::writeTitle(first, QStringLiteral("Uno")));
    Id3Access::writeTags(first, [] {
        TrackTags tags;
        tags.title = QStringLiteral("Uno bis");
        tags.rating = 128;
        return tags;
    }());
    play(second);
    QVERIFY(!Id3Access::writeYear(second, 1938));
    UpdateTagThread::wake();
    play(QString());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(UpdateTagThread::finishPendingWrites(), QStringList());
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!thread->isRunning());
    QCOMPARE(tagsOf(first).title, QStringLiteral("Uno bis"));
    QCOMPARE(tagsOf(first).rating, 128);
    QCOMPARE(tagsOf(second).year, 1938);
    QCOMPARE(thread->queuedCount(), 0);
}

// A file that still plays at the close, or one that cannot be written,
// is named in the warning; the still-playing job is kept, not dropped.
void TagThreadTest::closeKeepsWhatStillPlays()
{
    const QString playing = song(QStringLiteral("still playing.mp3"));
    const QString broken = song(QStringLiteral("broken.mp3"));
    play(playing);
    QVERIFY(!Id3Access::writeTitle(playing, QStringLiteral("Tarde")));
    play(broken);
    QVERIFY(!Id3Access::writeTitle(broken, QStringLiteral("Roto")));
    TagFileRewrite::faultSeam = [](Step step) { return step != Step::ReadBack; };
    play(playing);

    const QStringList lines = UpdateTagThread::finishPendingWrites();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).contains(QStringLiteral("still playing.mp3")));
    QVERIFY(lines.at(1).contains(QStringLiteral("broken.mp3")));
    QVERIFY(lines.at(1).contains(TagFileRewrite::reason(Step::ReadBack)));
    QCOMPARE(thread->queuedCount(), 1);
    QCOMPARE(thread->queued().first().path, playing);
}

// The close waits at most its time limit; what is left stays queued.
void TagThreadTest::closeTimeLimit()
{
    const QString path = song(QStringLiteral("late.mp3"));
    play(path);
    QVERIFY(!Id3Access::writeTitle(path, QStringLiteral("Tarde")));
    QVERIFY(!Id3Access::writeArtist(path, QStringLiteral("Tarde")));
    play(QString());
    const QStringList lines = UpdateTagThread::finishPendingWrites(0);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("late.mp3")));
    QCOMPARE(thread->queuedCount(), 2);
    QCOMPARE(rewrites.load(), 0);
}

// The thread works through its jobs while the GUI thread edits the same
// file: the lock keeps every rewrite whole, and both edits arrive.
void TagThreadTest::bothThreadsWriteOneFile()
{
    const QString path = song(QStringLiteral("shared.mp3"));
    play(path);
    constexpr int jobs = 12;
    for (int i = 0; i < jobs; ++i)
        QVERIFY(!Id3Access::writeTitle(path, QStringLiteral("Título %1").arg(i)));
    play(QString());
    UpdateTagThread::wake();
    for (int i = 0; i < jobs; ++i)
        QVERIFY(Id3Access::writeComment(path, QStringLiteral("Comentario %1").arg(i)));
    QTRY_COMPARE(thread->queuedCount(), 0);
    QTRY_COMPARE(rewrites.load(), 2 * jobs);
    const TrackTags tags = tagsOf(path);
    QCOMPARE(tags.title, QStringLiteral("Título %1").arg(jobs - 1));
    QCOMPARE(tags.comment, QStringLiteral("Comentario %1").arg(jobs - 1));
    QVERIFY(tags.bitrate > 0);
    QCOMPARE(QDir(work.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".corvessa")), QStringList());
}

QTEST_MAIN(TagThreadTest)
#include "tst_tagthread.moc"
