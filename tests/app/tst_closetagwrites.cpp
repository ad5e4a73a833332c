// Closing the program writes the tags that waited for a playing file, on
// every way out: the answered close question, the close without a question
// after a settings reset, and a quit that never asked.
#include "frame/globals.h"
#include "frame/playingfiles.h"
#include "frame/qnsettings.h"
#include "library/tags/id3access.h"
#include "library/tags/updatetagthread.h"
#include "player/microplayer.h"
#include "player/ntablewidget.h"
#include "player/player.h"

#include "mainwindowfixture.h"
#include "modalanswer.h"
#include "tagtestfiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class CloseTagWritesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closePaths_data();
    void closePaths();
    void warningNamesWhatCannotBeWritten();
    void preListenedFileIsWrittenAtTheClose();

private:
    // A file whose title edit waits in the queue while it plays, then stops.
    QString queuedEdit(const QString &name, const QString &title);

    QTemporaryDir music;
    std::unique_ptr<UpdateTagThread> thread;
};

void CloseTagWritesTest::init()
{
    thread = std::make_unique<UpdateTagThread>();
    updateTagThread = thread.get();
}

void CloseTagWritesTest::cleanup()
{
    playingFiles.setFile(PlayingFiles::MainPlayer, QString());
    thread.reset();
    updateTagThread = nullptr;
}

QString CloseTagWritesTest::queuedEdit(const QString &name, const QString &title)
{
    const QString path = music.filePath(name);
    if (!TagTestFiles::copyFixture(QStringLiteral("tango.mp3"), path))
        return QString();
    playingFiles.setFile(PlayingFiles::MainPlayer, path);
    Id3Access::writeTitle(path, title);
    playingFiles.setFile(PlayingFiles::MainPlayer, QString());
    return path;
}

void CloseTagWritesTest::closePaths_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("answered Yes") << "yes";
    QTest::newRow("settings just reset") << "frozen";
    QTest::newRow("event loop ended without closing") << "exit";
}

void CloseTagWritesTest::closePaths()
{
    QFETCH(QString, way);
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    const QString path = queuedEdit(QStringLiteral("queued.mp3"), QStringLiteral("Al cerrar"));
    QVERIFY(!path.isEmpty());
    QCOMPARE(thread->queuedCount(), 1);

    if (way == QLatin1String("yes")) {
        ModalAnswer::press(QMessageBox::Yes);
        QVERIFY(fixture.window()->close());
    } else if (way == QLatin1String("frozen")) {
        appSettings->frozen = true;
        QVERIFY(fixture.window()->close());
    } else {
        // exit(), unlike quit(), closes no window first: no close question.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    QCOMPARE(TagTestFiles::tagsOf(path).title, QStringLiteral("Al cerrar"));
    QCOMPARE(thread->queuedCount(), 0);
    QVERIFY(!thread->isRunning());
}

// The close lets go of the player's file, so its waiting tags are written;
// what still cannot be written is named in one warning.
void CloseTagWritesTest::warningNamesWhatCannotBeWritten()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    const QString playing = queuedEdit(QStringLiteral("sigue sonando.mp3"), QStringLiteral("Al final"));
    playingFiles.setFile(PlayingFiles::MainPlayer, playing);
    const QString damaged = queuedEdit(QStringLiteral("dañado.mp3"), QStringLiteral("Nunca"));
    QFile overwrite(damaged);
    QVERIFY(overwrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
    overwrite.write(QByteArray(64, 'x'));
    overwrite.close();

    QString warning;
    auto *watch = new QTimer(qApp);
    connect(watch, &QTimer::timeout, watch, [&warning, watch] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->icon() == QMessageBox::Warning) {
            warning = box->text();
            watch->deleteLater();
            box->button(QMessageBox::Ok)->click();
        }
    });
    watch->start(20);
    ModalAnswer::press(QMessageBox::Yes);
    QVERIFY(fixture.window()->close());
    QVERIFY(warning.contains(QStringLiteral("dañado.mp3")));
    QVERIFY(!warning.contains(QStringLiteral("sigue sonando.mp3")));
    QCOMPARE(TagTestFiles::tagsOf(playing).title, QStringLiteral("Al final"));
}

// The queue asks the pre-listen player through the connections the table
// made at start; the file it holds is let go before the waiting tags are
// written.
void CloseTagWritesTest::preListenedFileIsWrittenAtTheClose()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.start());
    const QString path = music.filePath(QStringLiteral("vorhören \"live\".mp3"));
    QVERIFY(TagTestFiles::copyFixture(QStringLiteral("tango.mp3"), path));
    NTableWidget *queue = fixture.window()->player->twQueued;
    emit queue->signal_showAndPlay(path, queue, 0, QPoint(10, 10));
    QTRY_VERIFY(fixture.window()->preListenPlayer->hasSound());
    QVERIFY(fixture.window()->isFilePlaying(path));
    Id3Access::writeTitle(path, QStringLiteral("Escuchado"));
    QCOMPARE(thread->queuedCount(), 1);

    ModalAnswer::press(QMessageBox::Yes);
    QVERIFY(fixture.window()->close());
    QVERIFY(!fixture.window()->isFilePlaying(path));
    QCOMPARE(TagTestFiles::tagsOf(path).title, QStringLiteral("Escuchado"));
}

QTEST_MAIN(CloseTagWritesTest)
#include "tst_closetagwrites.moc"
