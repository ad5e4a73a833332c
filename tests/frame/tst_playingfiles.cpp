/*
 * Checks isFilePlaying(), which answers from the global playingFiles, where setFile() records one
 * path for each of two players and a preloaded track. That state outlives a test function, so each
 * test clears the entries it has set.
 */
#include "frame/globals.h"
#include "frame/playingfiles.h"

#include <QAtomicInt>
#include <QTest>
#include <QThread>

class TestPlayingFiles : public QObject
{
    Q_OBJECT

private slots:
    void bothPlayersAndThePreloadedTrackCount();
    void askedFromTagWriterThread();
};

void TestPlayingFiles::bothPlayersAndThePreloadedTrackCount()
{
    const QString song = QStringLiteral("/music/Canción.mp3");
    QVERIFY(!isFilePlaying(song));
    playingFiles.setFile(PlayingFiles::PreListenPlayer, song);
    QVERIFY(isFilePlaying(song));
    // Only the case of the first letter differs, and that makes it another file.
    QVERIFY(!isFilePlaying(QStringLiteral("/music/canción.mp3")));
    playingFiles.setFile(PlayingFiles::PreListenPlayer, QString());
    playingFiles.setFile(PlayingFiles::MainPlayer, song);
    QVERIFY(isFilePlaying(song));
    playingFiles.setFile(PlayingFiles::MainPlayer, QString());
    QVERIFY(!isFilePlaying(song));
    playingFiles.setFile(PlayingFiles::PreloadedTrack, song);
    QVERIFY(isFilePlaying(song));
    playingFiles.setFile(PlayingFiles::PreloadedTrack, QString());
    QVERIFY(!isFilePlaying(song));
    // Every entry is now a null string, yet an empty path must not match them.
    QVERIFY(!isFilePlaying(QString()));
}

// The tag writer asks while the GUI thread opens and drops sounds.
void TestPlayingFiles::askedFromTagWriterThread()
{
    const QString song = QStringLiteral("/music/a.mp3");
    QAtomicInt stop = 0;
    QAtomicInt answers = 0;
    std::unique_ptr<QThread> tagWriter(QThread::create([&] {
        while (!stop.loadAcquire()) {
            isFilePlaying(song);
            answers.fetchAndAddRelaxed(1);
        }
    }));
    tagWriter->start();
    for (int i = 0; i < 20000; ++i) {
        // The main player holds the song on odd passes, the pre-listen player on every third, so
        // the answer keeps changing under the asking thread.
        playingFiles.setFile(PlayingFiles::MainPlayer, i % 2 ? song : QStringLiteral("/music/other %1.mp3").arg(i));
        playingFiles.setFile(PlayingFiles::PreListenPlayer, i % 3 ? QString() : song);
    }
    // The loop may finish before the thread has started; this makes sure it asked at least once.
    QTRY_VERIFY(answers.loadRelaxed() > 0);
    stop.storeRelease(1);
    tagWriter->wait();
    playingFiles.setFile(PlayingFiles::MainPlayer, QString());
    playingFiles.setFile(PlayingFiles::PreListenPlayer, QString());
}

QTEST_GUILESS_MAIN(TestPlayingFiles)
#include "tst_playingfiles.moc"
