#include "audiofixtures.h"
#include "mainwindowfixture.h"

#include "app/globals.h"
#include "app/musicinfopayload.h"
#include "player/historytable.h"
#include "player/ntablewidget.h"
#include "player/player.h"

#include <QScrollBar>
#include <QSplitter>
#include <QTest>

// The player's lists inside the running main window.
class TestPlayerPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tablesAreSetUp();
    void fileFromTheCommandLineIsQueued();
    void queuedPayloadIsAppended();
    void styleSheetsChangeTheListIcons();

private:
    std::unique_ptr<MainWindowFixture> fixture;
    Player *player = nullptr;
};

void TestPlayerPanel::init()
{
    fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(fixture->start());
    player = fixture->window()->player;
}

void TestPlayerPanel::cleanup()
{
    fixture.reset();
}

void TestPlayerPanel::tablesAreSetUp()
{
    QCOMPARE(player->twDone->parentWidget()->parentWidget(), player->twPlay->parentWidget());
    auto *splitter = player->findChild<QSplitter *>(QStringLiteral("splitter"));
    QVERIFY(splitter);
    QVERIFY(splitter->widget(0)->isAncestorOf(player->twPlay));
    QVERIFY(splitter->widget(1)->isAncestorOf(player->twQueued));
    QVERIFY(player->twQueued->acceptDrops());
    QVERIFY(!player->twDone->acceptDrops());
    QVERIFY(player->twDone->takeCopies);
    QVERIFY(!player->twDone->colouring);
    QCOMPARE(player->twDone->numberingMode, 2);
    QCOMPARE(player->twPlay->maxEntries, 1);
    for (NTableWidget *table : {static_cast<NTableWidget *>(player->twDone), player->twPlay, player->twQueued}) {
        QVERIFY(table->isColumnHidden(NTableWidget::SkipColumn));
        QVERIFY(table->isColumnHidden(NTableWidget::PathColumn));
        QCOMPARE(table->horizontalHeaderItem(NTableWidget::TitleColumn)->text(), QStringLiteral("Title"));
    }
    QVERIFY(player->twQueued->undoHandler.isEnabled());
    QVERIFY(player->twQueued->pauseTenths);
    QVERIFY(player->twDone->fillToHeight);
    QVERIFY(player->twDone->isEmpty());
    QVERIFY(!player->twDone->cellEditing);
}

// "corvessa tango.mp3": the file shows in the queue.
void TestPlayerPanel::fileFromTheCommandLineIsQueued()
{
    const AudioFixture &tango = AudioFixtures::byName(QStringLiteral("tango.mp3"));
    fixture->window()->openFile(tango.path());
    NTableWidget *queue = player->twQueued;
    QCOMPARE(queue->rowCount(), 1);
    QCOMPARE(queue->item(0, NTableWidget::TitleColumn)->text(), tango.title);
    QCOMPARE(queue->item(0, NTableWidget::ArtistColumn)->text(), tango.artist);
    QCOMPARE(queue->filePathAt(0), tango.path());
    QCOMPARE(queue->trackIdAt(0), -1);
    QCOMPARE(queue->item(0, NTableWidget::LengthColumn)->text(), NTableWidget::lengthText(tango.lengthMs() / 1000));

    // A file without tags is named after its file; one that is not there too.
    fixture->window()->openFile(QStringLiteral("/nowhere/Vanished [1] \"x\".mp3"));
    QCOMPARE(queue->item(1, NTableWidget::TitleColumn)->text(), QStringLiteral("Vanished [1] \"x\""));
    QCOMPARE(queue->item(1, NTableWidget::IconColumn)->text(), QStringLiteral("2"));
}

void TestPlayerPanel::queuedPayloadIsAppended()
{
    MusicInfoPayload payload;
    TrackItem track;
    track.title = QStringLiteral("Uno");
    track.filePath = QStringLiteral("/m/uno.mp3");
    track.length = QStringLiteral("180");
    track.trackId = 4;
    payload.append(track);
    payload.append(TrackItem::stopMarker(NTableWidget::StopMarkerId));
    player->queueTrack(payload.toBytes());
    player->queueTrack(QByteArray());
    QCOMPARE(player->twQueued->rowCount(), 2);
    QCOMPARE(player->twQueued->item(0, NTableWidget::LengthColumn)->text(), QStringLiteral("3:00"));
    QCOMPARE(player->twQueued->trackIdAt(1), -2);

    // Queued together, taken back together.
    player->queueTrack(payload.toBytes());
    QCOMPARE(player->twQueued->rowCount(), 4);
    player->twQueued->Undo();
    QCOMPARE(player->twQueued->rowCount(), 2);
}

// A sheet that names no images for the lists gives back the default ones.
void TestPlayerPanel::styleSheetsChangeTheListIcons()
{
    const QString defaults = QStringLiteral(":/images/player-play.png;:/images/player-stop.png;:/images/movie.png");
    QString racing = QStringLiteral(":/images/Racing.qss");
    fixture->window()->loadStyleSheet(racing);
    QCoreApplication::processEvents();
    QCOMPARE(player->twQueued->ctrlImages(), QStringLiteral(":/images/media-play-5.png;:/images/player-stop.png"));
    player->updateButtonIcons();
    QCOMPARE(player->twQueued->ctrlImages(), defaults);
}

QTEST_MAIN(TestPlayerPanel)
#include "tst_playerpanel.moc"
