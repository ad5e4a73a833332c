/*
 * Drives a pre-listen player inside a shown parent window and checks what it reports to the list
 * that asked for a track. A request opens its file asynchronously, so the tests wait until opening
 * ends and then compare the codes the list recorded, the state of the sound, or the player's
 * widgets. The parent window, two recording lists and a test library live for the whole run, while
 * each test or data row gets a new player. Settings and the global pre-listen switches are shared
 * between tests, so init and cleanup put them back.
 */
#include "audiofixtures.h"
#include "modalanswer.h"
#include "testlibrary.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/playingfiles.h"
#include "frame/qnsettings.h"
#include "audio/audiodevices.h"
#include "player/activeprogressbar.h"
#include "player/keyboardgrab.h"
#include "player/microplayer.h"
#include "player/nglwidget.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playtabline.h"
#include "player/runlabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Mesa's software renderer keeps a few allocations of the code it compiles
// for the title row's first frames (they show as an unknown module, so no
// suppression can name them): not ours.
class MesaAllocationsNotReported
{
public:
#if defined(__SANITIZE_ADDRESS__)
    // Leak checking is off from here until the destructor, so allocations made in between are not
    // reported. The two calls must stay paired; a scoped object keeps them so even when a failed
    // QVERIFY returns early. Without the sanitizer the class is empty.
    MesaAllocationsNotReported() { __lsan_disable(); }
    ~MesaAllocationsNotReported() { __lsan_enable(); }
#endif
};

} // namespace

// A list that asks the pre-listen player: it keeps every report.
class FakeList : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    // Codes in order of arrival. As the tests use them: 7 loaded (also when left paused), 1
    // stopped, 2 another list took over, 3 previous, 4 next, 5 closed or refused for want of a
    // device, 6 the file gave no sound.
    QList<int> codes;
    // Pairs of track id and row, one for each request to show a row; the id is -1 for a file
    // outside the library.
    QList<QPair<int, int>> shown;

public slots:
    void notifyStatus(int code) { codes.append(code); }
    void showInList(int trackId, int row) { shown.append({trackId, row}); }
};

// Lets a data table carry keyboard modifiers through QVariant. It has to stand before the first
// addColumn or QFETCH of this type.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

// The pre-listen player on the null output: requests and reports, the
// transport, keys, the window and its settings.
class TestMicroplayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs init and cleanup around each data row as well as around plain tests, so no
    // player is carried over from one row to the next.
    void init();
    void cleanup();

    void requesterHandOver();
    void endOfTrackReportsStopThenNext();
    void endOfTrackWithStopAtEnd();
    void closeBeforeTheDelayCancelsNext();
    // Qt Test pairs a table with its test by the _data suffix, so the two must be renamed
    // together.
    void missingOrUnreadableFile_data();
    void missingOrUnreadableFile();
    void showAndStopLeavesItPausedAtZero();
    void oddPathsPlayAndFindTheirTitle();
    void seekOnAThreeMinuteTrack();
    void volumeCurve_data();
    void volumeCurve();
    void isFilePlayingWhilePausedNotAfterClose();
    void unknownDevice();
    void queueToPlayerPayload();
    void deletedRequester();
    void keys_data();
    void keys();
    void volumeAndSeekKeys_data();
    void volumeAndSeekKeys();
    void altReturnFromTheQueueSetsThatRowsStart_data();
    void altReturnFromTheQueueSetsThatRowsStart();
    void refusedRequestGivesTheRowItsPlayIconBack();
    void buttonSize();
    void secondRowShowsOneOfTitleAndSlider();
    void placementAndPin();
    void settingsRoundTripWithAnUnknownDevice();
    void pinnedAtTheOriginStartsUnpinned();

private:
    // Asks for a fixture on behalf of a list and returns once opening has ended, whether or not a
    // sound came of it.
    void playFixture(FakeList *list, const QString &fileName, uint row = 0);
    void seekNearEnd(int msBeforeEnd);
    QPushButton *button(const char *name) const;
    // Returns the full path of the copy, or an empty string when copying failed.
    QString copyFixture(const QString &fileName, const QString &newName) const;
    void addToLibrary(const QString &path, const QString &title, const QString &artist, int gain = 0);

    // Declared ahead of the window, so that it is also destroyed after it.
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<QWidget> window;
    // Child of the window, but deleted by cleanup after each test; the window would otherwise keep
    // all of them until the end of the run.
    microplayer *pre = nullptr;
    FakeList *listA = nullptr;
    FakeList *listB = nullptr;
    QLineEdit *elsewhere = nullptr;
};

// Sets up what the whole run shares. A failure here makes Qt Test skip all the tests, which would
// otherwise work with missing fixtures or null lists.
void TestMicroplayer::initTestCase()
{
    QVERIFY(!AudioFixtures::directory().isEmpty());
    // Comes before any window or player is created, since a default surface format counts for
    // surfaces made after it is set.
    NGLWidget::setDefaultSurfaceFormat();
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    window = std::make_unique<QWidget>();
    // The window owns both lists and the line edit; the members are plain pointers to its
    // children.
    listA = new FakeList(window.get());
    listB = new FakeList(window.get());
    elsewhere = new QLineEdit(window.get());
    window->show();
    // The player is a child of this window, so its isVisible() can be true only while the window
    // is shown.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMicroplayer::cleanupTestCase()
{
    // Deletes the lists and the line edit too; their pointers must not be used after this.
    window.reset();
    library.reset();
}

void TestMicroplayer::init()
{
    // The placement test shrinks the window, so the size is set again for whichever test comes
    // next.
    window->resize(900, 600);
    // The lists outlive the player, so reports from the previous test have to be dropped before
    // exact comparisons.
    listA->codes.clear();
    listB->codes.clear();
    listA->shown.clear();
    pre = new microplayer(window.get());
    pre->hide();
    // Time between the stop report at a track's end and the request for the next one. It is kept
    // short so that waiting for it, or for its absence, costs little.
    pre->nextDelayMs = 30;
    // A test that loads settings or asks for this mode leaves the global switch on; here it goes
    // back to off.
    preListenStopAtEnd = false;
    QVERIFY(pre->setAudioDevice(AudioDevices::defaultDescription()));
}

void TestMicroplayer::cleanup()
{
    // Two tests switch this on and would leave it on if a check failed halfway, because a failed
    // check returns at once.
    preListenEnabled = false;
    delete pre;
    pre = nullptr;
    // Tests write player settings straight into the shared store; emptying it lets the next one
    // start from defaults.
    appSettings->clear();
}

// Finds a button by its object name; a name that does not exist gives null, which the callers do
// not expect.
QPushButton *TestMicroplayer::button(const char *name) const
{
    return pre->findChild<QPushButton *>(QLatin1String(name));
}

QString TestMicroplayer::copyFixture(const QString &fileName, const QString &newName) const
{
    // The new name may contain a subfolder, as in "My Music/...", so the folder part is created
    // first.
    const QString target = library->folder() + QLatin1Char('/') + newName;
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy refuses to overwrite, and data rows copy under the same names again, so an
    // earlier copy is removed first.
    QFile::remove(target);
    if (!QFile::copy(AudioFixtures::path(fileName), target))
        return QString();
    return target;
}

// Adds one library row with a fixed genre and length. The values are bound in the order title,
// artist, path, gain, so quotes and accents in a path need no escaping.
void TestMicroplayer::addToLibrary(const QString &path, const QString &title, const QString &artist, int gain)
{
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, artist, genre, songlen, filepath, replaygain) "
                                    "VALUES (?, ?, 'Vals', 4, ?, ?)"),
                     {title, artist, path, gain});
}

void TestMicroplayer::playFixture(FakeList *list, const QString &fileName, uint row)
{
    pre->showAndPlay(AudioFixtures::path(fileName), list, row, QPoint(20, 30));
    // The end of opening is not proof of success: with a missing device this returns as well, with
    // no sound loaded. Callers check the codes or the sound themselves.
    QTRY_VERIFY(!pre->isOpeningSound());
}

// Moves to a given distance before the end by clicking the progress bar at that fraction. On a
// track of 4500 ms, 150 gives 4350 / 4500, about 0.967. A sound must be loaded and be longer than
// the distance.
void TestMicroplayer::seekNearEnd(int msBeforeEnd)
{
    const qint64 length = pre->currentSound()->length();
    pre->progressBar_Clicked(float(double(length - msBeforeEnd) / double(length)));
}

// The list that loses the player hears 2, once, and the list that takes it hears 7. A further
// request from the same list brings no 2.
void TestMicroplayer::requesterHandOver()
{
    playFixture(listA, QStringLiteral("cortina.wav"));
    QCOMPARE(listA->codes, QList<int>{7});
    playFixture(listB, QStringLiteral("vals.flac"), 4);
    QCOMPARE(listA->codes, (QList<int>{7, 2}));
    QCOMPARE(listB->codes, QList<int>{7});
    QCOMPARE(pre->loadedRow(), 4);

    // Stop and Next report 1 and 4 to the current requester, list B; together with the loads on
    // either side its record becomes 7, 1, 4, 7.
    pre->on_pbStop_clicked();
    pre->on_pbNext_clicked();
    playFixture(listB, QStringLiteral("cortina.wav"), 5);
    QCOMPARE(listA->codes, (QList<int>{7, 2}));
    QCOMPARE(listB->codes, (QList<int>{7, 1, 4, 7}));

    // A click on the title asks the requester to show the row.
    pre->runlabel_click(QPoint(3, 3));
    QCOMPARE(listB->shown.size(), 1);
    // The fixture is not in the library, hence -1; 5 is the row given with the latest request.
    QCOMPARE(listB->shown[0], qMakePair(-1, 5));
    QVERIFY(listA->shown.isEmpty());
}

void TestMicroplayer::endOfTrackReportsStopThenNext()
{
    playFixture(listA, QStringLiteral("cortina.wav"));
    // Playing the last 150 ms for real lets the sound end by itself, which is what sets off the
    // stop report and then the delayed request for the next track.
    seekNearEnd(150);
    QTRY_VERIFY_WITH_TIMEOUT(listA->codes.contains(4), 5000);
    QCOMPARE(listA->codes, (QList<int>{7, 1, 4}));
    // Loaded again (the opener's report comes later on a slow machine): the
    // next start plays from the beginning.
    QTRY_VERIFY(pre->hasSound());
    // After its end the track is ready again, paused at zero, so Play needs no new request from
    // the list.
    QVERIFY(pre->currentSound()->isPaused());
    QCOMPARE(pre->currentSound()->position(), 0);
    pre->on_pbPlay_clicked();
    QCOMPARE(listA->codes.last(), 7);
    QVERIFY(!pre->currentSound()->isPaused());
}

// With stop at end switched on, the track's end reports 1 and the 4 that normally follows is left
// out.
void TestMicroplayer::endOfTrackWithStopAtEnd()
{
    preListenStopAtEnd = true;
    playFixture(listA, QStringLiteral("cortina.wav"));
    seekNearEnd(150);
    QTRY_VERIFY_WITH_TIMEOUT(listA->codes.contains(1), 5000);
    // Absence can only be shown by waiting: 4 * 30 = 120 ms is well past the moment a next report
    // would have come.
    QTest::qWait(4 * pre->nextDelayMs);
    QCOMPARE(listA->codes, (QList<int>{7, 1}));
}

void TestMicroplayer::closeBeforeTheDelayCancelsNext()
{
    // Long enough for the close to land between the stop report and the next one, even though the
    // wait for the stop report polls. The later waits of 600 ms are twice this delay.
    pre->nextDelayMs = 300;
    playFixture(listA, QStringLiteral("cortina.wav"));
    seekNearEnd(150);
    QTRY_VERIFY_WITH_TIMEOUT(listA->codes.contains(1), 5000);
    pre->on_pbClose_clicked();
    QTest::qWait(600);
    // 7 for the load, 1 for the end, 5 for the close, and no 4.
    QCOMPARE(listA->codes, (QList<int>{7, 1, 5}));

    // A new request cancels it as well.
    playFixture(listA, QStringLiteral("cortina.wav"));
    seekNearEnd(150);
    // The record is not cleared in between, so it already holds the 1 of the first round; the
    // second end is there when the count reaches two.
    QTRY_VERIFY_WITH_TIMEOUT(listA->codes.count(1) == 2, 5000);
    playFixture(listB, QStringLiteral("vals.flac"));
    QTest::qWait(600);
    // The second round adds 7 and 1, then 2 when list B takes the player over, again without a 4.
    QCOMPARE(listA->codes, (QList<int>{7, 1, 5, 7, 1, 2}));
    QCOMPARE(listB->codes, QList<int>{7});
}

void TestMicroplayer::missingOrUnreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // An empty name tells the test to create no file; the next row has empty content too, but its
    // file exists.
    QTest::newRow("missing") << QString() << QByteArray();
    QTest::newRow("empty") << QStringLiteral("empty.mp3") << QByteArray();
    QTest::newRow("text named mp3") << QStringLiteral("notes \"x\".mp3") << QByteArray("no sound in here\n");
    // The content is one byte value repeated 5000 times, so the row gives the same result on each
    // run.
    QTest::newRow("random bytes as flac") << QStringLiteral("noise.flac") << QByteArray(5000, '\x7f');
}

void TestMicroplayer::missingOrUnreadableFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QString path = library->folder() + QStringLiteral("/not there.mp3");
    if (!name.isEmpty()) {
        path = library->folder() + QLatin1Char('/') + name;
        // Local to this block, so the file is flushed and closed before the player tries to open
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    playFixture(listA, QStringLiteral("cortina.wav"));
    // Holding the earlier sound keeps it available after the player lets go of it, so the test can
    // see that it was really ended.
    const SoundPtr before = pre->currentSound();
    QVERIFY(before);

    pre->showAndPlay(path, listA, 2, QPoint(20, 30));
    QTRY_VERIFY(!pre->isOpeningSound());
    // Same requester, so there is no 2: the failed load adds just a 6.
    QCOMPARE(listA->codes, (QList<int>{7, 6}));
    QVERIFY(!pre->hasSound());
    QVERIFY(!pre->findChild<ActiveProgressBar *>(QStringLiteral("progressBar"))->isEnabled());
    QVERIFY(before->isFinished());
    QVERIFY(!isFilePlaying(AudioFixtures::path(QStringLiteral("cortina.wav"))));
    // A failed load empties the player but leaves its window open; the progress bar is disabled
    // until a later load succeeds, as the last lines check.
    QVERIFY(pre->isVisible());
    // Keys with no sound do nothing.
    QTest::keyClick(elsewhere, Qt::Key_Space);
    QTest::keyClick(elsewhere, Qt::Key_Right);
    QCOMPARE(listA->codes, (QList<int>{7, 6}));

    playFixture(listA, QStringLiteral("cortina.wav"));
    QVERIFY(pre->findChild<ActiveProgressBar *>(QStringLiteral("progressBar"))->isEnabled());
}

// Loading without playing still reports 7, so a list cannot tell from that code whether the track
// is sounding.
void TestMicroplayer::showAndStopLeavesItPausedAtZero()
{
    pre->showAndStop(AudioFixtures::path(QStringLiteral("tango.mp3")), listA, 1, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    QCOMPARE(listA->codes, QList<int>{7});
    QVERIFY(pre->currentSound()->isPaused());
    QCOMPARE(pre->currentSound()->position(), 0);
    // A sound that was running would have moved on by now, and a late report would have arrived.
    QTest::qWait(250);
    QCOMPARE(listA->codes, QList<int>{7});
    QCOMPARE(pre->currentSound()->position(), 0);
}

void TestMicroplayer::oddPathsPlayAndFindTheirTitle()
{
    // Spaces, both kinds of quotes, an accented letter and a dollar sign: the path must reach both
    // the decoder and the library lookup unchanged.
    const QString odd = copyFixture(QStringLiteral("vals.flac"), QStringLiteral("My Music/a \"b\" 'c' ñandú $FILE.flac"));
    QVERIFY(!odd.isEmpty());
    addToLibrary(odd, QStringLiteral("Desde el Alma"), QStringLiteral("Canaro"));
    // The same path in other case is another file.
    QString otherCase = odd;
    otherCase.replace(QStringLiteral("My Music"), QStringLiteral("my music"));
    // If the lookup ignored case, this row could supply the title "Wrong - Wrong".
    addToLibrary(otherCase, QStringLiteral("Wrong"), QStringLiteral("Wrong"));

    pre->showAndPlay(odd, listA, 0, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    QCOMPARE(listA->codes, QList<int>{7});
    QCOMPARE(pre->title(), QStringLiteral("Desde el Alma - Canaro"));
    QVERIFY(pre->loadedTrackId() > 0);

    // With no library row the title is the file name without its suffix, and the track id is -1.
    const QString outside = copyFixture(QStringLiteral("cortina.wav"), QStringLiteral("Café Ñ.wav"));
    pre->showAndPlay(outside, listA, 0, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    QCOMPARE(pre->title(), QStringLiteral("Café Ñ"));
    QCOMPARE(pre->loadedTrackId(), -1);
}

// Builds a WAV file of known length so that seeking can be checked to the millisecond.
void TestMicroplayer::seekOnAThreeMinuteTrack()
{
    // Three minutes of 8 kHz 8-bit mono silence: small, and written here.
    const QString path = library->folder() + QStringLiteral("/three minutes.wav");
    // One byte per sample at 8000 samples a second for 180 seconds: 1,440,000 bytes, or exactly
    // 180000 ms.
    constexpr quint32 dataBytes = 180 * 8000;
    QByteArray wav("RIFF");
    // Appends the number's bytes in the machine's own order, which is the order WAV wants on a
    // little-endian machine.
    const auto put32 = [&wav](quint32 value) { wav.append(reinterpret_cast<const char *>(&value), 4); };
    const auto put16 = [&wav](quint16 value) { wav.append(reinterpret_cast<const char *>(&value), 2); };
    // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36, plus the samples.
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    // The format chunk: 16 bytes long, PCM, one channel, 8000 samples and 8000 bytes a second, 1
    // byte per frame, 8 bits per sample. Order and widths are fixed by the format.
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    wav.append("data");
    put32(dataBytes);
    // WAV samples of 8 bits are unsigned, so silence is the middle value 128 rather than 0.
    wav.append(QByteArray(dataBytes, char(128)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(wav), qint64(wav.size()));
    file.close();
    pre->showAndStop(path, listA, 0, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    auto *bar = pre->findChild<ActiveProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(pre->currentSound()->length(), 180000);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() / 2));
    // Repeats the division in float and the cut to whole milliseconds so that the comparison can
    // be exact. Half of an odd width is rounded down: at 201 pixels the click is at 100 / 201,
    // which gives 89552 ms and not 90000.
    const qint64 expected = qint64(180000.0 * double(float(bar->width() / 2) / float(bar->width())));
    QCOMPARE(pre->currentSound()->position(), expected);
    pre->progressBar_Clicked(0.5f);
    QCOMPARE(pre->currentSound()->position(), 90000);
    // The seek shows the new place as text straight away, 90000 ms being 1:30, before any tick.
    QCOMPARE(bar->format(), QStringLiteral("1:30"));
    // The tick shows the position as the bar's value.
    pre->timetick();
    // The bar counts in percent: 90000 of 180000 ms is 50.
    QCOMPARE(bar->value(), 50);
}

void TestMicroplayer::volumeCurve_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<double>("volume");
    // Where the slider stands after the volume button has set it from the engine's volume. 75
    // comes back as 74 and 30 as 29, so the way back can lose one step.
    QTest::addColumn<int>("back");
    // The volumes fit (slider / 100) to the power 1.4925: 0.5 gives 0.3554 and 0.75 gives 0.6509.
    QTest::newRow("50") << 50 << 0.3554 << 50;
    QTest::newRow("75") << 75 << 0.6509 << 74;
    QTest::newRow("30") << 30 << 0.1658 << 29;
    QTest::newRow("99") << 99 << 0.9851 << 99;
}

void TestMicroplayer::volumeCurve()
{
    QFETCH(int, slider);
    QFETCH(double, volume);
    QFETCH(int, back);
    playFixture(listA, QStringLiteral("tango.mp3"));
    auto *volumeSlider = pre->findChild<QSlider *>(QStringLiteral("volumeSlider2"));
    volumeSlider->setValue(slider);
    // The table has four decimals, hence the tolerance; the sound's own volume is then compared
    // exactly with the engine's, as a float.
    QVERIFY(std::abs(pre->engineVolume() - volume) < 1e-4);
    QCOMPARE(pre->currentSound()->volume(), float(pre->engineVolume()));
    button("pbVol")->click();
    QCOMPARE(volumeSlider->value(), back);
}

// A paused file still counts as in use, both for the player and for the program-wide question;
// closing the player ends that.
void TestMicroplayer::isFilePlayingWhilePausedNotAfterClose()
{
    const QString path = AudioFixtures::path(QStringLiteral("tango.mp3"));
    pre->showAndStop(path, listA, 0, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    QVERIFY(pre->isPlayingFile(path));
    QVERIFY(isFilePlaying(path));
    QVERIFY(!pre->isPlayingFile(path + QStringLiteral("x")));
    pre->on_pbClose_clicked();
    QVERIFY(!pre->isPlayingFile(path));
    QVERIFY(!isFilePlaying(path));
    QVERIFY(!pre->isVisible());
    QCOMPARE(listA->codes, (QList<int>{7, 5}));
}

void TestMicroplayer::unknownDevice()
{
    playFixture(listA, QStringLiteral("tango.mp3"));
    // Choosing the device already in use must not disturb the track: no further report arrives.
    QVERIFY(pre->setAudioDevice(AudioDevices::defaultDescription()));
    QCOMPARE(listA->codes, QList<int>{7});

    QString unknown = QStringLiteral("Kopfhörer (USB)");
    QVERIFY(!pre->setAudioDevice(unknown));
    // Changing to a device that is not there stops the track, reports 1 and unloads the sound.
    QCOMPARE(listA->codes, (QList<int>{7, 1}));
    QVERIFY(!pre->isDeviceReady());
    QVERIFY(!pre->hasSound());

    // Has to exist before the request, because the message box comes up during it and would
    // otherwise wait for a user.
    ModalAnswer answer(QMessageBox::Ok);
    playFixture(listB, QStringLiteral("cortina.wav"));
    QCOMPARE(answer.text, QStringLiteral("The audio interface is not set up correctly\nPlease check your configuration"));
    // The list that asked hears that nothing plays: shown or unseen (a cortina).
    QCOMPARE(listB->codes, QList<int>{5});
    // List B takes the player over although its request is refused, so list A still hears 2.
    QCOMPARE(listA->codes, (QList<int>{7, 1, 2}));
    QVERIFY(!pre->hasSound());
    pre->playInvisible(AudioFixtures::path(QStringLiteral("cortina.wav")), listB);
    QTRY_VERIFY(!pre->isOpeningSound());
    // For an unseen request the refusal is reported as 1, where the visible one gave 5.
    QCOMPARE(listB->codes, (QList<int>{5, 1}));
    QCOMPARE(listA->codes, (QList<int>{7, 1, 2}));
    QVERIFY(!pre->hasSound());
    listB->codes.clear();

    // A usable device brings the player back without building a new one.
    QVERIFY(pre->setAudioDevice(AudioDevices::defaultDescription()));
    playFixture(listB, QStringLiteral("cortina.wav"));
    QCOMPARE(listB->codes, QList<int>{7});
}

void TestMicroplayer::queueToPlayerPayload()
{
    const QString inLibrary = copyFixture(QStringLiteral("tango.mp3"), QStringLiteral("Poema.mp3"));
    addToLibrary(inLibrary, QStringLiteral("Poema"), QStringLiteral("Canaro"), -3);
    const QString outside = copyFixture(QStringLiteral("vals.flac"), QStringLiteral("fuera \"de\" aquí.flac"));
    QSignalSpy queued(pre, &microplayer::signal_queueTrack);

    pre->showAndPlay(inLibrary, listA, 0, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    // Half of the 4500 ms fixture is 2250 ms, which becomes a start offset of 2 whole seconds in
    // the payload below.
    pre->progressBar_Clicked(0.5f);
    // The flag decides whether the current position goes along as the start: set here, and not set
    // for the second file, which starts at 0.
    pre->queueToPlayer(inLibrary, true);
    pre->queueToPlayer(outside, false);
    QCOMPARE(queued.size(), 2);

    // The spy keeps the signal's argument as raw bytes; decoding them checks the same form a
    // receiver gets.
    const MusicInfoPayload first = MusicInfoPayload::fromBytes(queued[0][0].toByteArray());
    QCOMPARE(first.entries.size(), 1);
    QCOMPARE(first.source(), pre);
    const TrackItem &track = first.entries[0].track;
    QCOMPARE(track.title, QStringLiteral("Poema"));
    QCOMPARE(track.artist, QStringLiteral("Canaro"));
    QCOMPARE(track.filePath, inLibrary);
    QVERIFY(track.trackId > 0);
    QCOMPARE(track.gain, -3);
    QCOMPARE(track.startOffset, 2);

    const TrackItem file = MusicInfoPayload::fromBytes(queued[1][0].toByteArray()).entries.at(0).track;
    QCOMPARE(file.trackId, -1);
    QCOMPARE(file.filePath, outside);
    // A file outside the library takes its title from the file name, quotes and accents included,
    // and has no id.
    QCOMPARE(file.title, QStringLiteral("fuera \"de\" aquí"));
    QCOMPARE(file.startOffset, 0);
}

// A list may be deleted while its track plays. The player's reference to it then becomes null, and
// the reports at the track's end must go nowhere instead of to a dead object.
void TestMicroplayer::deletedRequester()
{
    auto *gone = new FakeList(window.get());
    playFixture(gone, QStringLiteral("cortina.wav"));
    delete gone;
    QVERIFY(!pre->currentRequester());
    seekNearEnd(150);
    QTRY_VERIFY_WITH_TIMEOUT(pre->currentSound() && pre->currentSound()->isPaused(), 5000);
    // Longer than the 30 ms delay, so the request for the next track falls due as well while there
    // is no requester.
    QTest::qWait(100);
    playFixture(listA, QStringLiteral("vals.flac"));
    QCOMPARE(listA->codes, QList<int>{7});
}

void TestMicroplayer::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("fromQueue");
    // Compared only when list A asked; rows from the queue have a different requester, which
    // records nothing.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<bool>("toNavigator");
    QTest::addColumn<int>("queued");
    // State after the key. The sound is playing before it, so 0 means the key left playback alone.
    QTest::addColumn<int>("paused");   // 1 paused, 0 playing, -1 no sound

    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const QList<int> nothing;
    // Asking for the next or previous track pauses the current one at once; the list is expected
    // to answer with a new request.
    QTest::newRow("Down") << int(Qt::Key_Down) << none << false << QList<int>{4} << false << 0 << 1;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << false << QList<int>{4} << false << 0 << 1;
    QTest::newRow("MediaNext") << int(Qt::Key_MediaNext) << none << false << QList<int>{4} << false << 0 << 1;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << false << QList<int>{3} << false << 0 << 1;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << none << false << QList<int>{3} << false << 0 << 1;
    QTest::newRow("MediaPrevious") << int(Qt::Key_MediaPrevious) << none << false << QList<int>{3} << false << 0 << 1;
    QTest::newRow("MediaStop") << int(Qt::Key_MediaStop) << none << false << QList<int>{1} << false << 0 << 1;
    // The test has sought to the middle, so Home finds the track away from its start: it stops
    // with a 1, and the key also goes on to the navigator.
    QTest::newRow("Home away from 0") << int(Qt::Key_Home) << none << false << QList<int>{1} << true << 0 << 1;
    // Queueing from a list also asks for the next track. From the queue itself the same keys queue
    // nothing, go on to the navigator and let the track play.
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << false << QList<int>{4} << false << 1 << 1;
    QTest::newRow("Ctrl+Q from the queue") << int(Qt::Key_Q) << ctrl << true << nothing << true << 0 << 0;
    QTest::newRow("Q alone") << int(Qt::Key_Q) << none << false << nothing << true << 0 << 0;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << ctrl << false << QList<int>{4} << false << 1 << 1;
    QTest::newRow("Ctrl+Alt+Return") << int(Qt::Key_Return) << ctrlAlt << false << QList<int>{4} << false << 1 << 1;
    QTest::newRow("Ctrl+Alt+Return from the queue") << int(Qt::Key_Return) << ctrlAlt << true << nothing << true << 0 << 0;
    // Queues the track and, unlike Ctrl+Return, neither reports nor pauses.
    QTest::newRow("Alt+Return") << int(Qt::Key_Return) << alt << false << nothing << false << 1 << 0;
    // Return and Enter both pause, but of the two just Return is passed on.
    QTest::newRow("Return") << int(Qt::Key_Return) << none << false << nothing << true << 0 << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << none << false << nothing << false << 0 << 1;
    QTest::newRow("Pause") << int(Qt::Key_Pause) << none << false << nothing << false << 0 << 1;
    QTest::newRow("F5") << int(Qt::Key_F5) << none << false << nothing << false << 0 << 1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false << nothing << false << 0 << 1;
    QTest::newRow("MediaPlay") << int(Qt::Key_MediaPlay) << none << false << nothing << false << 0 << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << none << false << nothing << true << 0 << 1;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << false << QList<int>{1} << true << 0 << 1;
    QTest::newRow("B") << int(Qt::Key_B) << none << false << QList<int>{1} << true << 0 << 1;
    // Closes the player, so there is no sound left to ask about.
    QTest::newRow("End") << int(Qt::Key_End) << none << false << QList<int>{5} << true << 0 << -1;
    // Announced by a signal of the player and passed on as well, while the track keeps playing.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << false << nothing << true << 0 << 0;
    QTest::newRow("X") << int(Qt::Key_X) << none << false << nothing << true << 0 << 0;
}

// Keys reach the player through the program's keyboard grab, wherever the
// focus is; the ones it does not take go on to the navigator.
void TestMicroplayer::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, fromQueue);
    QFETCH(QList<int>, codes);
    QFETCH(bool, toNavigator);
    QFETCH(int, queued);
    QFETCH(int, paused);

    Player panel(nullptr);
    pre->connectToPlayer(&panel);
    // Counts just the key under test, so modifier presses sent along with it do not disturb the
    // result.
    int navigatorKeys = 0;
    pre->setUnhandledKeyReceiver([&navigatorKeys, key](QKeyEvent *event) {
        navigatorKeys += event->key() == key ? 1 : 0;
        return false;
    });
    QSignalSpy deleteKeys(pre, &microplayer::signal_keyPressed);
    // The cast gives both branches one type; the panel's queue and the recording list share only
    // their base class.
    QWidget *list = fromQueue ? static_cast<QWidget *>(panel.twQueued) : static_cast<QWidget *>(listA);
    const QString path = AudioFixtures::path(QStringLiteral("tango.mp3"));
    pre->showAndPlay(path, list, 0, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    // A loaded player holds the program's keyboard grab through one of its buttons, which is how
    // keys sent to another widget reach it.
    QCOMPARE(KeyboardGrab::owner(), button("pbPin"));
    pre->progressBar_Clicked(0.5f);
    // Drops the 7 of the load, so the table lists just what the key causes.
    listA->codes.clear();
    const bool pinnedBefore = pre->isPinned();

    elsewhere->setFocus();
    QTest::keyClick(elsewhere, Qt::Key(key), modifiers);

    if (!fromQueue)
        QCOMPARE(listA->codes, codes);
    QCOMPARE(navigatorKeys, toNavigator ? 1 : 0);
    // Into the empty player the track goes to the play line.
    QVERIFY(panel.twQueued->isEmpty());
    QCOMPARE(panel.twPlay->isEmpty(), queued == 0);
    if (queued)
        QCOMPARE(panel.twPlay->filePathAt(0), path);
    QCOMPARE(deleteKeys.size(), key == Qt::Key_Delete ? 1 : 0);
    if (paused < 0)
        QVERIFY(!pre->hasSound());
    else
        QCOMPARE(pre->currentSound()->isPaused(), paused == 1);
    // Typed letters and spaces must not end up in the focused field, even those the player does
    // not use.
    QVERIFY(elsewhere->text().isEmpty());
    QCOMPARE(pre->isPinned(), pinnedBefore);
    // Closing gives up the grab while the panel and the counter captured by the receiver still
    // exist.
    pre->on_pbClose_clicked();
    QCOMPARE(KeyboardGrab::owner(), nullptr);
}

void TestMicroplayer::volumeAndSeekKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("barValue");
    // Volume keys move the slider by 10 within 0 to 99: 95 goes to 99, 5 goes to 0.
    QTest::addColumn<int>("sliderAfter");
    QTest::addColumn<qint64>("positionAfter");   // -1: not moved
    QTest::newRow("VolumeUp at 95") << int(Qt::Key_VolumeUp) << 95 << 0 << 99 << qint64(-1);
    QTest::newRow("VolumeUp at 50") << int(Qt::Key_VolumeUp) << 50 << 0 << 60 << qint64(-1);
    QTest::newRow("VolumeDown at 5") << int(Qt::Key_VolumeDown) << 5 << 0 << 0 << qint64(-1);
    // Seek keys step 10 percent from the bar's value, not from the sound's position. 60 becomes
    // 50, and half of 4500 ms is 2250; 5 stops at 0.
    QTest::newRow("Left at 5") << int(Qt::Key_Left) << 50 << 5 << 50 << qint64(0);
    QTest::newRow("Left at 60") << int(Qt::Key_Left) << 50 << 60 << 50 << qint64(2250);
    // From 90 on, Right does nothing. From 89 it goes to 99 percent, and 4500 * 0.99 is 4455 ms.
    QTest::newRow("Right at 90") << int(Qt::Key_Right) << 50 << 90 << 50 << qint64(-1);
    QTest::newRow("Right at 89") << int(Qt::Key_Right) << 50 << 89 << 50 << qint64(4455);
}

void TestMicroplayer::volumeAndSeekKeys()
{
    QFETCH(int, key);
    QFETCH(int, slider);
    QFETCH(int, barValue);
    QFETCH(int, sliderAfter);
    QFETCH(qint64, positionAfter);
    pre->showAndStop(AudioFixtures::path(QStringLiteral("tango.mp3")), listA, 0, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    QCOMPARE(pre->currentSound()->length(), 4500);
    auto *volumeSlider = pre->findChild<QSlider *>(QStringLiteral("volumeSlider2"));
    volumeSlider->setValue(slider);
    pre->findChild<ActiveProgressBar *>(QStringLiteral("progressBar"))->setValue(barValue);
    // A position that no row expects from a seek, so an unmoved sound can be told from one that
    // was set. The track is paused and stays there.
    pre->currentSound()->setPosition(333);
    QTest::keyClick(elsewhere, Qt::Key(key));
    QCOMPARE(volumeSlider->value(), sliderAfter);
    QCOMPARE(pre->currentSound()->position(), positionAfter < 0 ? 333 : positionAfter);
}

void TestMicroplayer::altReturnFromTheQueueSetsThatRowsStart_data()
{
    QTest::addColumn<bool>("byIcon");     // else asked by the player's own request
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("titles");
    // Two ways of asking times four changes to the queue give eight rows; the titles column is the
    // expected order afterwards.
    for (const bool byIcon : {true, false}) {
        const char *asked = byIcon ? "icon" : "request";
        QTest::addRow("%s, nothing between", asked) << byIcon << QString() << QStringLiteral("ABCD");
        QTest::addRow("%s, hand-over", asked) << byIcon << QStringLiteral("hand-over") << QStringLiteral("BCD");
        QTest::addRow("%s, drop above", asked) << byIcon << QStringLiteral("drop above") << QStringLiteral("XABCD");
        QTest::addRow("%s, delete above", asked) << byIcon << QStringLiteral("delete above") << QStringLiteral("BCD");
    }
}

// Queue A B C D, C pre-listened; the queue moves before Alt+Return at 3.2 s:
// C starts at 3 s, wherever it stands then; no other row changes.
void TestMicroplayer::altReturnFromTheQueueSetsThatRowsStart()
{
    QFETCH(bool, byIcon);
    QFETCH(QString, between);
    QFETCH(QString, titles);
    Player panel(nullptr);
    pre->connectToPlayer(&panel);
    NTableWidget *queue = panel.twQueued;
    queue->initTable(nullptr);
    const auto trackOf = [this](const QString &title) {
        TrackItem track;
        track.title = title;
        track.filePath = copyFixture(QStringLiteral("tango.mp3"), title + QStringLiteral(".mp3"));
        track.length = QStringLiteral("4");
        // All four rows carry the same id, so the id cannot tell which of them is being
        // pre-listened.
        track.trackId = NTableWidget::OutsideLibraryId;
        return track;
    };
    for (const char *title : {"A", "B", "C", "D"})
        queue->appendTrack(trackOf(QString::fromLatin1(title)));
    preListenEnabled = true;
    if (byIcon)
        queue->iconColumnClicked(queue->item(2, NTableWidget::IconColumn));
    else
        pre->showAndStop(queue->filePathAt(2), queue, 2, QPoint(5, 5));
    QTRY_VERIFY(!pre->isOpeningSound());
    preListenEnabled = false;
    QCOMPARE(pre->loadedRow(), 2);

    if (between == QLatin1String("hand-over")) {
        // takeRow hands over the row's items, so they are deleted here.
        qDeleteAll(queue->takeRow(0));
        queue->shiftUndoRows(0);
    } else if (between == QLatin1String("drop above")) {
        MusicInfoPayload payload;
        TrackItem x = trackOf(QStringLiteral("X"));
        // Gives the dropped track an id different from that of the rows already in the queue.
        x.trackId = 77;
        payload.append(x);
        QMimeData mime;
        mime.setData(MusicInfoPayload::mimeType, payload.toBytes());
        QDropEvent drop(QPoint(-1, 0), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        queue->setAcceptDrops(true);
        // The place is passed on its own, as the middle of the first row's title; the event
        // carries just the data and the action.
        queue->handleDrop(&drop, queue->visualItemRect(queue->item(0, NTableWidget::TitleColumn)).center());
    } else if (between == QLatin1String("delete above")) {
        queue->selectRow(0);
        queue->extkeyPressed(Qt::Key_Delete);
    }
    QVERIFY(pre->hasSound());
    // Start times are whole seconds, so 3.2 s becomes 3, with 800 ms to spare if the sound runs on
    // before the key arrives.
    pre->currentSound()->setPosition(3200);
    QTest::keyClick(elsewhere, Qt::Key_Return, Qt::AltModifier);

    QString shown;
    for (int row = 0; row < queue->rowCount(); ++row) {
        const QString title = queue->item(row, NTableWidget::TitleColumn)->text();
        shown += title;
        // Checks the other rows too: a start written to the old row number, 2, would land on D or
        // B once the queue has moved.
        QCOMPARE(queue->startSecondsAt(row), title == QLatin1String("C") ? 3 : 0);
    }
    QCOMPARE(shown, titles);
}

// With the output chosen but missing, the refused request leaves no row
// showing the stop icon as if it played.
void TestMicroplayer::refusedRequestGivesTheRowItsPlayIconBack()
{
    // Lives on the stack with the window as parent; it goes away at the end of the test, before
    // both the player and the window.
    NTableWidget queue(window.get());
    pre->serveList(&queue);
    TrackItem track;
    track.title = QStringLiteral("Poema");
    track.filePath = AudioFixtures::path(QStringLiteral("tango.mp3"));
    track.trackId = NTableWidget::OutsideLibraryId;
    preListenEnabled = true;
    queue.appendTrack(track);
    // The same track twice, so the clicked row cannot be recognised by its file or id.
    queue.appendTrack(track);
    QVERIFY(!pre->setAudioDevice(QStringLiteral("Kopfhörer (USB)")));
    const ModalAnswer answer(QMessageBox::Ok);
    QTableWidgetItem *icon = queue.item(1, NTableWidget::IconColumn);
    queue.iconColumnClicked(icon);
    preListenEnabled = false;
    QVERIFY(!answer.text.isEmpty());
    QVERIFY(!pre->hasSound());
    // QIcon has no comparison of its own; copies of one icon share their cache key.
    QCOMPARE(icon->icon().cacheKey(), queue.playIcon().cacheKey());
    QVERIFY(!queue.preListenItem);
}

void TestMicroplayer::buttonSize()
{
    // Opens the second row first, so that the new size can be seen to close it: the player ends at
    // its minimum height with both toggles off.
    button("pbTag")->click();
    pre->setButtonSize(30);
    QCOMPARE(pre->size(), QSize(370, 36));
    QCOMPARE(pre->maximumSize(), QSize(630, 56));
    QCOMPARE(pre->minimumSize(), QSize(370, 36));
    for (const char *name : {"pbStop", "pbPlay", "pbPrev", "pbNext", "pbVol", "pbTag", "pbPin", "pbClose"})
        QCOMPARE(button(name)->size(), QSize(30, 30));
    QCOMPARE(pre->findChild<QLabel *>(QStringLiteral("grip"))->size(), QSize(15, 30));
    QVERIFY(!button("pbTag")->isChecked());
    QVERIFY(!button("pbVol")->isChecked());
    QVERIFY(pre->findChild<QSlider *>(QStringLiteral("volumeSlider2"))->isHidden());
}

void TestMicroplayer::secondRowShowsOneOfTitleAndSlider()
{
    // Declared first, so it covers the title row's creation and painting and ends with the test.
    const MesaAllocationsNotReported notReported;
    playFixture(listA, QStringLiteral("tango.mp3"));
    auto *volumeSlider = pre->findChild<QSlider *>(QStringLiteral("volumeSlider2"));
    button("pbTag")->click();
    QVERIFY(pre->titleLabel());
    QVERIFY(pre->titleLabel()->isVisible());
    const int closedHeight = button("pbStop")->height() + 5;
    QVERIFY(pre->height() > closedHeight);
    // The title and the volume slider share one row: opening either hides the other and unchecks
    // its button.
    button("pbVol")->click();
    QVERIFY(volumeSlider->isVisible());
    QVERIFY(!pre->titleLabel()->isVisible());
    QVERIFY(!button("pbTag")->isChecked());
    button("pbTag")->click();
    QVERIFY(volumeSlider->isHidden());
    QVERIFY(!button("pbVol")->isChecked());
    QVERIFY(pre->titleLabel()->isVisible());
}

void TestMicroplayer::placementAndPin()
{
    playFixture(listA, QStringLiteral("cortina.wav"));
    QCOMPARE(pre->pos(), QPoint(20, 30));
    pre->move(100, 120);
    // Pinning takes the place where the player stands now; the 400, 300 of the next request is
    // then ignored.
    button("pbPin")->click();
    QVERIFY(pre->isPinned());
    QCOMPARE(pre->pinnedPosition(), QPoint(100, 120));
    pre->showAndPlay(AudioFixtures::path(QStringLiteral("vals.flac")), listA, 0, QPoint(400, 300));
    QTRY_VERIFY(!pre->isOpeningSound());
    QCOMPARE(pre->pos(), QPoint(100, 120));

    // The window shrank: the pinned place is no longer inside.
    window->resize(100 + pre->width(), 300);
    QVERIFY(!pre->isPinnedPlaceInside());
    pre->showAndPlay(AudioFixtures::path(QStringLiteral("vals.flac")), listA, 0, QPoint(10, 40));
    QTRY_VERIFY(!pre->isOpeningSound());
    QVERIFY(!pre->isPinned());
    QCOMPARE(pre->pos(), QPoint(10, 40));
}

// A saved device that is absent now must not cost the user the other settings, nor its own name.
void TestMicroplayer::settingsRoundTripWithAnUnknownDevice()
{
    appSettings->setValue(QStringLiteral("microplayer/volume"), 0.25);
    appSettings->setValue(QStringLiteral("microplayer/deviceinfo"), QStringLiteral("USB Headphones"));
    appSettings->setValue(QStringLiteral("microplayer/pinned"), true);
    appSettings->setValue(QStringLiteral("microplayer/pinpos"), QPoint(50, 60));
    appSettings->setValue(QStringLiteral("microplayer/runlbl"), true);
    appSettings->setValue(QStringLiteral("microplayer/stoppl"), true);

    auto *fresh = new microplayer(window.get());
    fresh->loadSettings();
    QVERIFY(!fresh->isDeviceReady());
    QCOMPARE(fresh->deviceDescription(), QStringLiteral("USB Headphones"));
    // The stored value is the engine's volume, from 0 to 1, not the slider's.
    QCOMPARE(fresh->engineVolume(), 0.25);
    QVERIFY(fresh->isPinned());
    QCOMPARE(fresh->pos(), QPoint(50, 60));
    QVERIFY(preListenStopAtEnd);
    QVERIFY(fresh->findChild<QPushButton *>(QStringLiteral("pbTag"))->isChecked());
    // The missing device saved the settings: what was read stays.
    QCOMPARE(appSettings->value(QStringLiteral("microplayer/runlbl")).toBool(), true);
    QCOMPARE(appSettings->value(QStringLiteral("microplayer/pinpos")).toPoint(), QPoint(50, 60));
    QCOMPARE(appSettings->value(QStringLiteral("microplayer/pinned")).toBool(), true);

    // Slider 50 is stored as 0.3554 by the volume curve, and the absent device's name is written
    // back unchanged.
    fresh->on_volumeSlider2_valueChanged(50);
    fresh->saveSettings();
    QVERIFY(std::abs(appSettings->value(QStringLiteral("microplayer/volume")).toDouble() - 0.3554) < 1e-4);
    QCOMPARE(appSettings->value(QStringLiteral("microplayer/deviceinfo")).toString(), QStringLiteral("USB Headphones"));
    delete fresh;
}

// A pinned place of 0, 0 is taken as no pin. With no device stored, the player comes up ready.
void TestMicroplayer::pinnedAtTheOriginStartsUnpinned()
{
    appSettings->setValue(QStringLiteral("microplayer/pinned"), true);
    appSettings->setValue(QStringLiteral("microplayer/pinpos"), QPoint(0, 0));
    auto *fresh = new microplayer(window.get());
    fresh->loadSettings();
    QVERIFY(!fresh->isPinned());
    QVERIFY(fresh->isDeviceReady());
    delete fresh;
}

// Creates the application and runs the test slots in the order they are declared. The moc include
// below is needed because classes with Q_OBJECT are defined in a source file.
QTEST_MAIN(TestMicroplayer)
#include "tst_microplayer.moc"
