#include "mainwindowfixture.h"
#include "modalanswer.h"
#include "tonewav.h"

#include "app/corvessa.h"
#include "app/globals.h"
#include "app/musicinfopayload.h"
#include "app/trackrecord.h"
#include "player/playstate.h"
#include "app/doctitlebar.h"
#include "library/trackcolumntable.h"
#include "views/nqueryview.h"
#include "views/querytablewidget.h"
#include "views/quickquerytablewidget.h"
#include "views/quickqueryview.h"
#include "browser/cortinabutton.h"
#include "browser/cortinadlg.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"
#include "player/ntablewidget.h"
#include "player/playtabline.h"
#include "player/player.h"

#include <QCursor>
#include <QProcess>
#include <QFileDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QScrollBar>

namespace {

// A track of the library with a real file of the given length.
int addTrack(const QTemporaryDir &music, const QString &title, int ms = 2000)
{
    const QString path = writeToneWav(music.filePath(title + QStringLiteral(".wav")), ms);
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO tracks (title, artist, songlen, filepath) VALUES (?, 'Orquesta', ?, ?)"));
    insert.addBindValue(title);
    insert.addBindValue(ms / 1000);
    insert.addBindValue(path);
    return insert.exec() ? insert.lastInsertId().toInt() : -1;
}

void addCortina(const QString &name, int trackId)
{
    QSqlQuery insert(databaseConnection);
    insert.prepare(QStringLiteral("INSERT INTO cortinas (name, dbid, songlen, filepath) "
                                  "SELECT ?, id, songlen, filepath FROM tracks WHERE id = ?"));
    insert.addBindValue(name);
    insert.addBindValue(trackId);
    QVERIFY(insert.exec());
}

QByteArray payloadOf(const QList<int> &ids)
{
    MusicInfoPayload payload;
    for (const int id : ids) {
        QSqlRecord record;
        TrackRecord::readById(id, record);
        payload.append(TrackRecord::toTrack(record));
    }
    return payload.toBytes();
}

QList<int> queuedIds(const Player *player)
{
    QList<int> ids;
    for (int row = 0; row < player->twQueued->rowCount(); ++row)
        ids.append(player->twQueued->trackIdAt(row));
    return ids;
}

int tracksInPlayer(const Player *player)
{
    return (player->twPlay->isEmpty() ? 0 : 1) + player->twQueued->rowCount();
}

// Watches for drags started by widgets of the window and ends each at once,
// counting them: a drag left running would take the next click as its drop.
class DragWatch
{
public:
    explicit DragWatch(QWidget *window)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, window] {
            if (!window->findChildren<QDrag *>().isEmpty()) {
                ++started;
                QDrag::cancel();
            }
        });
        timer.start();
    }

    int started = 0;

private:
    QTimer timer;
};

} // namespace

// The DJ's evening on the whole window, on a real X display: the pointer
// moves, clicks and drags as a mouse does.
class TestEveningWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void cortinaClicksQueueAndPassingPointerDragsNothing();

private:
    // The window manager, as on the DJ's desktop: it maximises the window.
    QProcess windowManager;
    std::unique_ptr<MainWindowFixture> fixture;
    std::unique_ptr<QTemporaryDir> music;
};

void TestEveningWindow::initTestCase()
{
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(windowManager.waitForStarted(), "openbox is needed: scripts/install-deps.sh installs it");
    // A window shown before the manager took over the screen would stay
    // unmanaged.
    QTest::qWait(500);
}

void TestEveningWindow::cleanupTestCase()
{
    windowManager.terminate();
    windowManager.waitForFinished();
}

void TestEveningWindow::init()
{
    music = std::make_unique<QTemporaryDir>();
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->start());
}

void TestEveningWindow::cleanup()
{
    fixture.reset();
    music.reset();
}

void TestEveningWindow::cortinaClicksQueueAndPassingPointerDragsNothing()
{
    Corvessa *window = fixture->window();
    const QStringList names{"Uno", "Dos", "Tres"};
    for (const QString &name : names)
        addCortina(name, addTrack(*music, name));
    window->cortinaPanel->reloadButtons();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QList<CortinaButton *> buttons = window->cortinaPanel->buttons();
    QCOMPARE(buttons.size(), 3);
    Player *player = window->player;

    DragWatch drags(window);
    // The pointer crosses every button with no button held.
    for (CortinaButton *button : buttons) {
        for (int x = 2; x < button->width(); x += 7) {
            QCursor::setPos(button->mapToGlobal(QPoint(x, button->height() / 2)));
            QTest::qWait(5);
        }
    }
    QTest::qWait(50);
    QCOMPARE(drags.started, 0);

    // Two clicks on each: each queues its cortina.
    for (CortinaButton *button : buttons) {
        for (int click = 0; click < 2; ++click) {
            const int before = tracksInPlayer(player);
            QCursor::setPos(button->mapToGlobal(button->rect().center()));
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            QTRY_COMPARE(tracksInPlayer(player), before + 1);
        }
    }
    QCOMPARE(drags.started, 0);
    QCOMPARE(player->twPlay->filePathAt(0), buttons.first()->filePath);
    QCOMPARE(player->twQueued->filePathAt(4), buttons.last()->filePath);
    QCOMPARE(player->twQueued->item(4, NTableWidget::TitleColumn)->text(), QStringLiteral("Tres"));

    // A press moved past the threshold with the left button held still drags.
    CortinaButton *first = buttons.first();
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(first, QPoint(20, 8));
    QTRY_COMPARE(drags.started, 1);
    QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
}

QTEST_MAIN(TestEveningWindow)
#include "tst_eveningwindow.moc"
