#include "audiofixtures.h"
#include "testlibrary.h"

#include "library/tags/hiddenfile.h"
#include "library/tags/mp3check.h"
#include "library/tags/rewriterecord.h"
#include "library/tags/tagfilerewrite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/tag.h>

#include <csignal>
#include <memory>

namespace {

const char tagChildSwitch[] = "--tag-child";
const char mp3ChildSwitch[] = "--mp3-child";

void setTitle(const TagFileRewrite::Tags &tags, const char *title)
{
    tags.combined()->setTitle(title);
}

// The children die (SIGKILL) in the middle of a rewrite, once the hidden
// copy is written and before it takes the file's place.
int runTagChild(const QString &file)
{
    TagFileRewrite::faultSeam = [](TagFileRewrite::Step step) {
        if (step == TagFileRewrite::Step::Sync)
            raise(SIGKILL);
        return true;
    };
    TagFileRewrite::rewrite(file, TagFileRewrite::Kind::Mpeg,
                            [](const TagFileRewrite::Tags &tags) { setTitle(tags, "Killed"); });
    return 0;
}

int runMp3Child(const QString &file)
{
    mp3FixFaultSeam = [](Mp3FixStep step) {
        if (step == Mp3FixStep::Store)
            raise(SIGKILL);
        return true;
    };
    checkAndFixMp3File(file, 0, Mp3Rebuild, nullptr);
    return 0;
}

QByteArray contents(const QString &file)
{
    QFile read(file);
    return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
}

QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".corvessa-*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// A tag write or MP3 repair killed in the middle of a file leaves its hidden
// copy beside the music; the next start, or the next rewrite, removes it,
// and never a hidden file the program did not record or still writes.
class TestRewriteLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void killedRewriteLeavesNothingBehind_data();
    void killedRewriteLeavesNothingBehind();
    void runningRewriteIsLeftAlone();
};

void TestRewriteLeftovers::killedRewriteLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("childSwitch");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("atStart");
    QTest::newRow("tag write, next start") << tagChildSwitch << "tango.mp3" << ".corvessa-tags-" << true;
    QTest::newRow("tag write, next write") << tagChildSwitch << "tango.mp3" << ".corvessa-tags-" << false;
    QTest::newRow("MP3 repair, next start") << mp3ChildSwitch << AudioFixtures::damagedMp3 << ".corvessa-mp3-" << true;
    QTest::newRow("MP3 repair, next check") << mp3ChildSwitch << AudioFixtures::damagedMp3 << ".corvessa-mp3-"
                                            << false;
}

void TestRewriteLeftovers::killedRewriteLeavesNothingBehind()
{
    QFETCH(QString, childSwitch);
    QFETCH(QString, fixture);
    QFETCH(QString, prefix);
    QFETCH(bool, atStart);
    QTemporaryDir music;
    const QString file = music.filePath(QStringLiteral("track.mp3"));
    QVERIFY(QFile::copy(AudioFixtures::path(fixture), file));
    const QByteArray before = contents(file);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {childSwitch, file});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QStringList leftovers = hiddenFiles(music.path());
    QCOMPARE(leftovers.size(), 1);
    QVERIFY(leftovers.first().startsWith(prefix));
    QCOMPARE(contents(file), before);
    // Someone else's file of the same kind of name.
    const QString foreign = prefix + QStringLiteral("abcdef");
    QVERIFY(QFile(music.filePath(foreign)).open(QIODevice::WriteOnly));

    if (atStart) {
        TestLibrary library;
        QVERIFY(library.open());
        QCOMPARE(contents(file), before);
    } else if (childSwitch == QLatin1String(tagChildSwitch)) {
        QCOMPARE(TagFileRewrite::rewrite(file, TagFileRewrite::Kind::Mpeg,
                                         [](const TagFileRewrite::Tags &tags) { setTitle(tags, "Again"); }),
                 TagFileRewrite::Step::Done);
    } else {
        QCOMPARE(checkAndFixMp3File(file, 0, Mp3Rebuild | Mp3DeleteOriginal, nullptr), 1);
    }
    QCOMPARE(hiddenFiles(music.path()), QStringList{foreign});
}

// A rewrite in hand, here or in another program, holds its record: a sweep
// meanwhile leaves its file alone.
void TestRewriteLeftovers::runningRewriteIsLeftAlone()
{
    QTemporaryDir music;
    const HiddenFile running(music.path(), ".corvessa-tags-");
    QVERIFY(running.isOpen());
    QCOMPARE(RewriteRecord::removeLeftovers(), 0);
    QVERIFY(QFile::exists(QFile::decodeName(running.name)));
}

int main(int argc, char **argv)
{
    // The records go to a data folder of the test's own, which the
    // children share.
    const bool child = argc == 3 && (qstrcmp(argv[1], tagChildSwitch) == 0 || qstrcmp(argv[1], mp3ChildSwitch) == 0);
    std::unique_ptr<QTemporaryDir> dataHome;
    if (!child) {
        dataHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome->path()));
    }
    QApplication application(argc, argv);
    if (child && qstrcmp(argv[1], tagChildSwitch) == 0)
        return runTagChild(QString::fromLocal8Bit(argv[2]));
    if (child)
        return runMp3Child(QString::fromLocal8Bit(argv[2]));
    TestRewriteLeftovers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rewriteleftovers.moc"
