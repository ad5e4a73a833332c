/*
 * Plays the tone page into a null output that moves on only when a test steps it, so samples can
 * be compared exactly. init installs an engine factory that remembers the newest output. openPage
 * then builds the window, the dialog and the page, and has to run before control or heard can be
 * used. From there a test clicks the page's widgets, steps the output by a number of frames and
 * checks the capture, either against samples from a separate TonGenerator or by peak and
 * frequency. Only the test without an engine has to wait for the real timer.
 */
#include "optionsfixture.h"
#include "modalanswer.h"
#include "../audio/enginetesting.h"

#include "frame/globals.h"
#include "audio/audiodevices.h"
#include "options/optiondialog.h"
#include "options/tongeneratordlg.h"
#include "player/player.h"
#include "player/tongenerator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

// The Tone Generator page in the options dialog of the running main window,
// with the player on a stepped null output that keeps what it played.
class TestTonGeneratorDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultsPlay300HzOnBothChannels();
    void changesWhileOnReplaceTheSignal_data();
    void changesWhileOnReplaceTheSignal();
    void alternatingSwapsSides_data();
    void alternatingSwapsSides();
    void closingTheDialogEndsTheSound();
    void bothOffAndFastClicking();
    void deviceChangeUnderASoundingTone();
    void withoutEngineOneWarning_data();
    void withoutEngineOneWarning();

private:
    TonGeneratorDlg *openPage();
    template<typename T>
    T *control(const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    // What the next `frames` frames carry on the left and right channel.
    std::array<std::vector<float>, 2> heard(int frames);
    // The samples of the tones the generator builds for these values.
    static std::vector<float> tones(int right, int left, float rightLevel, float leftLevel, int frames);

    std::unique_ptr<OptionsFixture> fixture;
    std::unique_ptr<OptionDialog> dialog;
    // Belongs to the dialog and is no longer valid once the dialog is reset.
    TonGeneratorDlg *page = nullptr;
    // Points to the output inside the engine made last; stays null as long as the factory has made
    // none.
    NullOutput *output = nullptr;
    bool failEngines = false;
};

void TestTonGeneratorDlg::init()
{
    failEngines = false;
    Player::engineFactory = [this](const QString &) -> std::shared_ptr<SoundEngine> {
        // Checked at each call of the factory, so a test can still set the flag after init,
        // provided it does so before openPage.
        if (failEngines)
            return nullptr;
        auto made = std::make_unique<NullOutput>(NullOutput::Clock::Stepped);
        // Taken before the move below, which leaves made empty and the engine as the owner.
        output = made.get();
        output->setCapturing(true);
        return SoundEngine::create(std::move(made));
    };
    editEnabled = true;
}

void TestTonGeneratorDlg::cleanup()
{
    // The dialog was opened on the fixture's player, so it has to go first, while the player still
    // exists.
    dialog.reset();
    page = nullptr;
    fixture.reset();
    output = nullptr;
    // The test's factory captured this object, so it is replaced by one that opens the device
    // asked for.
    Player::engineFactory = [](const QString &id) { return SoundEngine::create(id); };
}

TonGeneratorDlg *TestTonGeneratorDlg::openPage()
{
    // The window is made here and not in init, because the factory may be asked for an engine on
    // the way and failEngines must be set by then.
    fixture = std::make_unique<OptionsFixture>();
    if (!fixture->window())
        return nullptr;
    dialog = std::make_unique<OptionDialog>(fixture->player(), OptionDialog::ToneGeneratorPage);
    page = dialog->findChild<TonGeneratorDlg *>();
    // There is no output when the factory has failed. Otherwise anything captured during start-up
    // is dropped.
    if (output)
        output->takeCaptured();
    return page;
}

std::array<std::vector<float>, 2> TestTonGeneratorDlg::heard(int frames)
{
    // Drops what was captured earlier, so the result covers just the frames stepped next.
    output->takeCaptured();
    output->step(frames);
    const std::vector<float> both = output->takeCaptured();
    std::array<std::vector<float>, 2> channels;
    // The samples are interleaved: indexes 0, 2, 4 go to the left channel and 1, 3, 5 to the right
    // one.
    for (size_t i = 0; i < both.size(); ++i)
        channels[i % 2].push_back(both[i]);
    return channels;
}

// The right side comes before the left in both pairs of arguments, and a frequency of 0 stands for
// a side set to "Off".
std::vector<float> TestTonGeneratorDlg::tones(int right, int left, float rightLevel, float leftLevel, int frames)
{
    TonGenerator generator;
    const std::vector<qint16> &pcm = generator.makeTones(right, left, rightLevel, leftLevel);
    std::vector<float> samples;
    // A frame has two samples, and the index wraps round at the end of the buffer because the
    // signal is played in a loop. The 16-bit values are scaled to floats as on the output: 16384
    // becomes 0.5.
    for (int i = 0; i < frames * 2; ++i)
        samples.push_back(float(pcm[size_t(i) % pcm.size()]) / 32768.0f);
    return samples;
}

void TestTonGeneratorDlg::defaultsPlay300HzOnBothChannels()
{
    QVERIFY(openPage());
    QCOMPARE(control<QPushButton>("pbOn")->text(), QStringLiteral("On"));
    control<QPushButton>("pbOn")->click();
    QVERIFY(page->isSounding());
    QCOMPARE(control<QPushButton>("pbOn")->text(), QStringLiteral("Off"));
    output->takeCaptured();
    output->step(4410);
    // Compared sample by sample from the start of the wave, which also fixes the page's initial
    // values: 300 Hz and a level of 0.1 on both sides.
    QCOMPARE(output->takeCaptured(), tones(300, 300, 0.1f, 0.1f, 4410));
    for (const std::vector<float> &channel : heard(44100)) {
        // One period of 300 Hz takes 44100 / 300 = 147 whole frames, so the expected frequency is
        // exactly 300 and no rounding tolerance is needed.
        QCOMPARE(Signal::frequency(channel, 44100), 44100.0 / 147);
        QVERIFY(std::abs(Signal::peak(channel) - 0.1) < 0.001);
    }
    control<QPushButton>("pbOn")->click();
    QVERIFY(!page->isSounding());
    QCOMPARE(control<QPushButton>("pbOn")->text(), QStringLiteral("On"));
    for (const std::vector<float> &channel : heard(4410))
        QCOMPARE(Signal::peak(channel), 0.0);
}

void TestTonGeneratorDlg::changesWhileOnReplaceTheSignal_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("off: nothing sounds") << false;
}

// Qt 6 has no currentIndexChanged(QString): the frequency boxes must still
// reach the page.
void TestTonGeneratorDlg::changesWhileOnReplaceTheSignal()
{
    QFETCH(bool, on);
    QVERIFY(openPage());
    if (on)
        control<QPushButton>("pbOn")->click();
    control<QComboBox>("cbLeftFreq")->setCurrentText(QStringLiteral("1000"));
    control<QRadioButton>("rbLevel_m6")->click();
    control<QComboBox>("cbRightFreq")->setCurrentText(QStringLiteral("Off"));
    QCOMPARE(page->isSounding(), on);
    // No frame was stepped between the three changes, so the capture holds only the signal that
    // the last one left.
    output->takeCaptured();
    output->step(4410);
    // The changes add up to right off, left at 1000 Hz and a level of 0.5. With the button off,
    // 4410 frames of two samples must be 8820 zeros.
    const std::vector<float> expected = on ? tones(0, 1000, 0.5f, 0.5f, 4410) : std::vector<float>(4410 * 2, 0.0f);
    QCOMPARE(output->takeCaptured(), expected);
}

void TestTonGeneratorDlg::alternatingSwapsSides_data()
{
    QTest::addColumn<bool>("noise");
    QTest::addColumn<int>("firstSide");   // 0 left, 1 right
    QTest::newRow("tones start on the right") << false << 1;
    QTest::newRow("noise starts on the left") << true << 0;
}

// One side sounds, then after a turn of the timer the other; unticking
// brings both back.
void TestTonGeneratorDlg::alternatingSwapsSides()
{
    QFETCH(bool, noise);
    QFETCH(int, firstSide);
    QVERIFY(openPage());
    if (noise)
        control<QCheckBox>("cbNoise")->click();
    control<QCheckBox>("cbAlternating")->click();
    control<QPushButton>("pbOn")->click();
    for (int turn = 0; turn < 3; ++turn) {
        // With firstSide 1 the three turns expect right, left, right; with 0 they expect left,
        // right, left.
        const int side = turn % 2 == 0 ? firstSide : 1 - firstSide;
        const std::array<std::vector<float>, 2> channels = heard(4410);
        QVERIFY2(Signal::peak(channels[size_t(side)]) > 0.05, qPrintable(QString::number(turn)));
        // The resting side must be fully silent, not merely quieter, while 0.05 for the sounding
        // one is half the initial tone level.
        QCOMPARE(Signal::peak(channels[size_t(1 - side)]), 0.0);
        // Called directly in place of the timer, so the test need not wait for a turn.
        page->timerTo();
    }
    control<QCheckBox>("cbAlternating")->click();
    // The value 3 means both sides. After three turns only one side was sounding, so unticking has
    // to bring the other one back.
    QCOMPARE(page->channels(), 3);
    for (const std::vector<float> &channel : heard(4410))
        QVERIFY(Signal::peak(channel) > 0.05);
}

void TestTonGeneratorDlg::closingTheDialogEndsTheSound()
{
    QVERIFY(openPage());
    control<QCheckBox>("cbAlternating")->click();
    control<QPushButton>("pbOn")->click();
    // The page is gone with its dialog. heard uses only the output, which belongs to the engine,
    // so it still works before page is set again.
    dialog.reset();
    for (const std::vector<float> &channel : heard(4410))
        QCOMPARE(Signal::peak(channel), 0.0);
    // The name of the signal is free: the next dialog sounds again.
    dialog = std::make_unique<OptionDialog>(fixture->player(), OptionDialog::ToneGeneratorPage);
    page = dialog->findChild<TonGeneratorDlg *>();
    QCOMPARE(control<QCheckBox>("cbAlternating")->isChecked(), false);
    control<QPushButton>("pbOn")->click();
    QVERIFY(page->isSounding());
}

// Both channels "Off" play silence; a burst of clicks leaves one signal,
// the one the last click asked for.
void TestTonGeneratorDlg::bothOffAndFastClicking()
{
    QVERIFY(openPage());
    control<QComboBox>("cbLeftFreq")->setCurrentText(QStringLiteral("Off"));
    control<QComboBox>("cbRightFreq")->setCurrentText(QStringLiteral("Off"));
    control<QPushButton>("pbOn")->click();
    // Two sides set to "Off" still count as a playing signal, so silence alone does not mean that
    // the page is switched off.
    QVERIFY(page->isSounding());
    for (const std::vector<float> &channel : heard(4410))
        QCOMPARE(Signal::peak(channel), 0.0);
    control<QComboBox>("cbRightFreq")->setCurrentText(QStringLiteral("3000"));
    // 25 is odd, so pbOn, on before the loop, ends off and cbNoise, unticked before it, ends
    // ticked. The last round has click 24, which is even and picks rbLevel_m10, the level 0.31
    // expected at the end.
    for (int click = 0; click < 25; ++click) {
        control<QPushButton>("pbOn")->click();
        control<QRadioButton>(click % 2 ? "rbLevel_0" : "rbLevel_m10")->click();
        control<QCheckBox>("cbNoise")->click();
    }
    QVERIFY(!control<QPushButton>("pbOn")->isChecked());
    QVERIFY(control<QCheckBox>("cbNoise")->isChecked());
    control<QCheckBox>("cbNoise")->click();
    control<QPushButton>("pbOn")->click();
    output->takeCaptured();
    output->step(4410);
    QCOMPARE(output->takeCaptured(), tones(3000, 0, 0.31f, 0.31f, 4410));
}

// The player closes its device under the tone (the Audio page's apply);
// the page's generator must not touch the closed one, on the next change
// nor when the dialog goes.
void TestTonGeneratorDlg::deviceChangeUnderASoundingTone()
{
    QVERIFY(openPage());
    control<QPushButton>("pbOn")->click();
    // Lives to the end of the test, so that it can answer a message box from either of the failing
    // device changes.
    const ModalAnswer answer(QMessageBox::Ok);
    QVERIFY(!fixture->player()->setAudioDevice(QStringLiteral("a device that is gone")));
    // The first change after the device was closed: the page has to find its signal gone and
    // release the button instead of replacing the signal.
    control<QRadioButton>("rbLevel_0")->click();
    QVERIFY(!control<QPushButton>("pbOn")->isChecked());
    QVERIFY(fixture->player()->setAudioDevice(AudioDevices::defaultDescription()));
    control<QPushButton>("pbOn")->click();
    QVERIFY(page->isSounding());
    // The same again with a tone started on the reopened device, this time followed by a change to
    // noise.
    QVERIFY(fixture->player()->setAudioDevice(QStringLiteral("another gone device")) == false);
    control<QCheckBox>("cbNoise")->click();
    QVERIFY(!page->isSounding());
    dialog.reset();
}

void TestTonGeneratorDlg::withoutEngineOneWarning_data()
{
    QTest::addColumn<bool>("noise");
    QTest::newRow("tones") << false;
    QTest::newRow("noise") << true;
}

// With the channels taking turns every second, a warning per turn would
// nest without end: one is shown, and the sound is off.
void TestTonGeneratorDlg::withoutEngineOneWarning()
{
    QFETCH(bool, noise);
    // Has to come before openPage, which builds the player; the check on soundEngine below
    // confirms that it got none.
    failEngines = true;
    QVERIFY(openPage());
    QVERIFY(!fixture->player()->soundEngine());
    if (noise)
        control<QCheckBox>("cbNoise")->click();
    control<QCheckBox>("cbAlternating")->click();
    int warnings = 0;
    QString text;
    ModalAnswer answer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        ++warnings;
        text = box->text();
        // 2200 ms cover two turns at one per second, so a warning raised by a turn would be
        // counted while the first box is still open.
        QTest::qWait(2200);   // the alternating timer turns meanwhile
        box->button(QMessageBox::Ok)->click();
        return false;
    });
    control<QPushButton>("pbOn")->click();
    // Covers one more turn after the box is closed, in case the timer was left running.
    QTest::qWait(1500);
    QCOMPARE(warnings, 1);
    QCOMPARE(text, QStringLiteral("The audio interface is not set up correctly\nPlease check your configuration"));
    QVERIFY(!control<QPushButton>("pbOn")->isChecked());
    QCOMPARE(control<QPushButton>("pbOn")->text(), QStringLiteral("On"));
    QVERIFY(!page->isSounding());
}

QTEST_MAIN(TestTonGeneratorDlg)
#include "tst_tongeneratordlg.moc"
