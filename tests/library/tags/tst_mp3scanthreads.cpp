// Scans on several threads at once, under the thread checker.
#include "library/tags/mp3check.h"

#include "mp3testfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace Mp3TestFiles;

class Mp3ScanThreadsTest : public QObject
{
    Q_OBJECT

private slots:
    void scansRunAtOnce();

private:
    QTemporaryDir folder;
    const Frame cbr;
};

// Each scan brings its own buffer and state: scans on several threads at
// once give what each gives alone (the thread checker watches).
void Mp3ScanThreadsTest::scansRunAtOnce()
{
    const QStringList files = {folder.filePath(QStringLiteral("clean.mp3")), folder.filePath(QStringLiteral("lead.mp3")),
                               folder.filePath(QStringLiteral("mid.mp3"))};
    QVERIFY(writeFile(files[0], frames(cbr, 30)));
    QVERIFY(writeFile(files[1], QByteArray(100, '\0') + frames(cbr, 30)));
    QVERIFY(writeFile(files[2], frames(cbr, 10) + QByteArray(50, 's') + frames(cbr, 10) + QByteArray(300, 'g')));
    const std::vector<int> alone = {analyseMp3File(files[0]), analyseMp3File(files[1]), analyseMp3File(files[2])};
    QCOMPARE(alone, std::vector<int>({0, 1, 2}));
    std::vector<std::vector<int>> found(4);
    std::vector<std::thread> threads;
    for (auto &results : found) {
        threads.emplace_back([&files, &results] {
            for (int round = 0; round < 50; ++round) {
                for (const QString &file : files)
                    results.push_back(analyseMp3File(file));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (const std::vector<int> &results : found) {
        for (size_t i = 0; i < results.size(); ++i)
            QCOMPARE(results[i], alone[i % 3]);
    }
}

QTEST_MAIN(Mp3ScanThreadsTest)
#include "tst_mp3scanthreads.moc"
