/*
 * Opens the options dialog on a running main window and checks its page choice, buttons, closing
 * rules, translation and the panels that open it. Most tests build an OptionDialog themselves and
 * call its slots. The last three go through the player or the pre-listen player, where the dialog
 * is modal: answerWithOk() must be set up first, and it records into Opened what appeared before
 * pressing OK. init() installs the opener those panels rely on, and cleanup() takes it away before
 * the window goes.
 */
#include "audiofixtures.h"
#include "modalanswer.h"
#include "optionsfixture.h"

#include "frame/globals.h"
#include "frame/optionsopener.h"
#include "frame/qnsettings.h"
#include "options/audioopttab.h"
#include "options/fadeon.h"
#include "options/miscdlg.h"
#include "options/optiondialog.h"
#include "player/microplayer.h"
#include "player/ntablewidget.h"
#include "player/player.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

// The options dialog on the running main window: which page it shows, what
// its buttons apply and store, Escape, the button mask, the language, and
// the panels that open it.
class TestOptionDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabsAtTheirIndexes();
    void pageChoice_data();
    void pageChoice();
    void okStoresThePageApplyDoesNot();
    void cancelOnMiscStopsFirst_data();
    void cancelOnMiscStopsFirst();
    void escapeRefusedWhilePageWorks();
    void buttonMask_data();
    void buttonMask();
    void toneGeneratorGreyedWhileLocked();
    void germanRetranslates();
    void settingsButtonOpensLastPage();
    void playWithoutEngineOpensAudioPage();
    void preListenWithoutOutputOpensAudioPage();

private:
    QTabWidget *tabs(const OptionDialog &dialog) const { return dialog.findChild<QTabWidget *>(QStringLiteral("optionTab")); }
    // Null when no button has that name; the callers do not check, so the names must match those
    // in the dialog.
    QPushButton *button(const QWidget *dialog, const char *name) const
    {
        return dialog->findChild<QPushButton *>(QLatin1String(name));
    }

    // What the panels opened: the message before the dialog, and the dialog.
    struct Opened
    {
        QString message;
        // Kept only for comparing. The defaults here, such as page -1, remain when no dialog came
        // up, so the comparisons then fail.
        QWidget *parent = nullptr;
        int page = -1;
        int tabCount = 0;
    };
    // Answers a message box with OK, notes the options dialog, lets `change`
    // work on it and presses its OK.
    ModalAnswer answerWithOk(Opened &opened, std::function<void(OptionDialog *)> change = {}) const
    {
        // `opened` is held by reference and has to outlive the returned object, while `change` is
        // copied into it.
        return ModalAnswer([this, &opened, change](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                opened.message = box->text();
                box->button(QMessageBox::Ok)->click();
                // The options dialog may still follow the message, so the answering goes on.
                return false;
            }
            auto *dialog = qobject_cast<OptionDialog *>(modal);
            if (!dialog)
                return false;
            // Noted now, because the dialog may be gone once the call that opened it returns.
            opened.parent = dialog->parentWidget();
            opened.page = tabs(*dialog)->currentIndex();
            opened.tabCount = tabs(*dialog)->count();
            // An empty function counts as false, so tests without a change can leave the argument
            // out.
            if (change)
                change(dialog);
            // Ends the modal dialog, and with it the wait in the code that opened it.
            button(dialog, "pbOk")->click();
            return true;
        });
    }

    std::unique_ptr<OptionsFixture> fixture;
};

void TestOptionDialog::init()
{
    fixture = std::make_unique<OptionsFixture>();
    QVERIFY(fixture->window());
    editEnabled = true;
    OptionDialog::installAsOpener();
}

void TestOptionDialog::cleanup()
{
    // The opener is global, so it is cleared while the window still exists and none is left over
    // between tests.
    OptionsOpener::set({});
    fixture.reset();
}

// "main/optiontab" stores indexes: each page must stay at its own.
void TestOptionDialog::tabsAtTheirIndexes()
{
    // The numbers in the object names are not the indexes: "tab5", the Misc page, is at index 7.
    // Both name and class are compared, so two pages that swap places are noticed.
    OptionDialog dialog(fixture->player(), 0);
    const QList<QPair<QString, QString>> expected{
        {"tab6", "AboutDlg"},        {"tab0", "AudioOptTab"},      {"tab1", "Compressordlg"},
        {"tab7", "TonGeneratorDlg"}, {"tab8", "ViewColorOptions"}, {"tab3", "StyleSelectorDlg"},
        {"tab4", "GeneralOptDlg"},   {"tab5", "MiscDlg"},          {"tab9", "tagupdatedlg"},
        {"tab10", "VideoCfgDlg"},    {"tab11", "Fadeon"},          {"tab2", "PlayerColorOptTab"}};
    QCOMPARE(tabs(dialog)->count(), expected.size());
    for (int index = 0; index < expected.size(); ++index) {
        QCOMPARE(tabs(dialog)->widget(index)->objectName(), expected.at(index).first);
        QCOMPARE(tabs(dialog)->widget(index)->metaObject()->className(), expected.at(index).second);
    }
    // The doubled ampersand is Qt's way to show a single one; a lone one would mark a shortcut
    // key.
    QCOMPARE(tabs(dialog)->tabText(5), QStringLiteral("Style && Lang"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Player Options"));
}

void TestOptionDialog::pageChoice_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("removePlayerColors");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("tabCount");

    // A page of -1 asks for the stored one. With twelve tabs the valid indexes are 0 to 11, and a
    // number outside them, such as 12, 99 or a stored -5, ends on page 10. Stored text reads as 0
    // and so shows the first page.
    QTest::newRow("last page, none stored") << -1 << QVariant() << false << 0 << 12;
    QTest::newRow("last page stored") << -1 << QVariant(3) << false << 3 << 12;
    QTest::newRow("stored player colours") << -1 << QVariant(11) << false << 11 << 12;
    // The player colours are the last page, index 11. Removing them while shown leaves eleven tabs
    // and moves to the new last one, 10.
    QTest::newRow("stored player colours, removed") << -1 << QVariant(11) << true << 10 << 11;
    QTest::newRow("stored past the end") << -1 << QVariant(12) << false << 10 << 12;
    QTest::newRow("stored negative") << -1 << QVariant(-5) << false << 10 << 12;
    QTest::newRow("stored text") << -1 << QVariant(QStringLiteral("Audio")) << false << 0 << 12;
    QTest::newRow("given page beats stored") << 1 << QVariant(3) << false << 1 << 12;
    QTest::newRow("given player colours, removed") << 11 << QVariant() << true << 10 << 11;
    QTest::newRow("given page past the end") << 99 << QVariant(3) << false << 10 << 12;
}

void TestOptionDialog::pageChoice()
{
    QFETCH(int, page);
    QFETCH(QVariant, stored);
    QFETCH(bool, removePlayerColors);
    QFETCH(int, shown);
    QFETCH(int, tabCount);
    // An invalid value stands for nothing stored, so the key is left absent and not written empty.
    if (stored.isValid())
        appSettings->setValue(QStringLiteral("main/optiontab"), stored);
    OptionDialog dialog(fixture->player(), page);
    // Removed after the constructor has chosen its page, so the choice is made among all twelve.
    if (removePlayerColors)
        dialog.removePlayerColorsPage();
    QCOMPARE(tabs(dialog)->currentIndex(), shown);
    QCOMPARE(tabs(dialog)->count(), tabCount);
}

// Apply changes only the page shown and stores no page; OK applies every
// page, also one not shown, then stores the page. What Apply did stays after
// Cancel, and so does a blend choice, which counts at once.
void TestOptionDialog::okStoresThePageApplyDoesNot()
{
    const QString pageKey = QStringLiteral("main/optiontab");
    {
        OptionDialog dialog(fixture->player(), OptionDialog::AudioPage);
        dialog.findChild<QCheckBox *>(QStringLiteral("cb_stopPl"))->click();
        dialog.on_pbApply_clicked();
        QVERIFY(preListenStopAtEnd);
        QVERIFY(!appSettings->contains(pageKey));
        tabs(dialog)->setCurrentIndex(OptionDialog::BlendPage);
        // No Apply follows this click. The value below therefore comes from the click itself, and
        // Cancel does not take it back.
        dialog.findChild<QRadioButton *>(QStringLiteral("rb1"))->click();
        dialog.show();
        dialog.on_pbCancel_clicked();
        QVERIFY(!dialog.isVisible());
        // Cancel leaves the same result as OK does further down, so the result does not tell which
        // button was pressed.
        QCOMPARE(dialog.result(), 1);
    }
    QVERIFY(appSettings->value(QStringLiteral("microplayer/stoppl")).toBool());
    QCOMPARE(appSettings->value(QStringLiteral("main/blendType")).toInt(), 0);
    QCOMPARE(blendType, 0);
    QVERIFY(!appSettings->contains(pageKey));

    OptionDialog dialog(fixture->player(), OptionDialog::CompressorPage);
    // The page is changed before the box is clicked, so the compressor page is hidden when its
    // setting changes. That shows OK reaches pages out of sight, and the stored index is that of
    // the page in front, not the one opened first.
    tabs(dialog)->setCurrentIndex(OptionDialog::VideoPage);
    dialog.findChild<QCheckBox *>(QStringLiteral("cbAGC"))->click();
    dialog.show();
    dialog.on_pbOk_clicked();
    QCOMPARE(appSettings->value(pageKey).toInt(), int(OptionDialog::VideoPage));
    QVERIFY(appSettings->value(QStringLiteral("main/compressor/AGC")).toBool());
    QVERIFY(fixture->player()->agcOn);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 1);
}

// On Misc the first Cancel (or Escape, or the title bar's close) only stops
// the page's search; elsewhere it closes at once.
void TestOptionDialog::cancelOnMiscStopsFirst_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close button") << 2;
}

void TestOptionDialog::cancelOnMiscStopsFirst()
{
    QFETCH(int, how);
    // Sends the request in one of three ways, which have to end in the same rule: the slot, the
    // key, or the window's close event.
    const auto cancel = [how](OptionDialog &dialog) {
        if (how == 0)
            dialog.on_pbCancel_clicked();
        else if (how == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    };
    OptionDialog dialog(fixture->player(), OptionDialog::MiscPage);
    dialog.show();
    cancel(dialog);
    QVERIFY(dialog.isVisible());
    // Counted by the page even though no search is running: the first request is always taken as a
    // stop.
    QCOMPARE(dialog.miscPage()->stopCounter, 1);
    cancel(dialog);
    QVERIFY(!dialog.isVisible());

    OptionDialog other(fixture->player(), OptionDialog::AudioPage);
    other.show();
    cancel(other);
    QVERIFY(!other.isVisible());
    // The Misc page exists here too but is not in front, so it must not be told to stop.
    QCOMPARE(other.miscPage()->stopCounter, 0);
}

// The Tags page locks the buttons by name while it reads the files: Escape
// and the close button must not hide the dialog under the running work.
void TestOptionDialog::escapeRefusedWhilePageWorks()
{
    OptionDialog dialog(fixture->player(), OptionDialog::TagsPage);
    dialog.show();
    // Called by name, as the Tags page does it. The compiler does not check such a call: renaming
    // the slot or changing its argument type shows only here, at run time.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "setButtonsEnabled", Q_ARG(bool, false)));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    QVERIFY(dialog.isVisible());
    QVERIFY(QMetaObject::invokeMethod(&dialog, "setButtonsEnabled", Q_ARG(bool, true)));
    // Once unlocked, a single Escape closes, as this is not the Misc page.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

// Cancel is 1, Apply 2 and OK 4, added together; 7 is all three. The single-bit rows would show
// two swapped bits, which the rows for 0 and 7 cannot.
void TestOptionDialog::buttonMask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("none") << 0 << false << false << false;
    QTest::newRow("Cancel only") << 1 << true << false << false;
    QTest::newRow("Apply only") << 2 << false << true << false;
    QTest::newRow("OK only") << 4 << false << false << true;
    QTest::newRow("all") << 7 << true << true << true;
}

void TestOptionDialog::buttonMask()
{
    QFETCH(int, mask);
    QFETCH(bool, cancel);
    QFETCH(bool, apply);
    QFETCH(bool, ok);
    OptionDialog dialog(fixture->player(), 0);
    dialog.setButtonsEnabledMask(mask);
    QCOMPARE(button(&dialog, "pbCancel")->isEnabled(), cancel);
    QCOMPARE(button(&dialog, "pbApply")->isEnabled(), apply);
    QCOMPARE(button(&dialog, "pbOk")->isEnabled(), ok);
    // Must undo any mask, so it is called after each row's own.
    dialog.setButtonsEnabled(true);
    QVERIFY(button(&dialog, "pbCancel")->isEnabled() && button(&dialog, "pbApply")->isEnabled()
            && button(&dialog, "pbOk")->isEnabled());
}

void TestOptionDialog::toneGeneratorGreyedWhileLocked()
{
    // The flag is set before each dialog is built. A locked library still lets the page be chosen
    // and shown, but its contents are greyed and the other pages stay usable.
    editEnabled = false;
    OptionDialog locked(fixture->player(), OptionDialog::ToneGeneratorPage);
    QCOMPARE(tabs(locked)->currentIndex(), int(OptionDialog::ToneGeneratorPage));
    QVERIFY(!tabs(locked)->widget(OptionDialog::ToneGeneratorPage)->isEnabled());
    QVERIFY(tabs(locked)->widget(OptionDialog::AudioPage)->isEnabled());
    editEnabled = true;
    OptionDialog open(fixture->player(), OptionDialog::ToneGeneratorPage);
    QVERIFY(tabs(open)->widget(OptionDialog::ToneGeneratorPage)->isEnabled());
}

// A language chosen while the dialog is open reaches its title, captions and
// buttons at once, also with the player colours page removed.
void TestOptionDialog::germanRetranslates()
{
    OptionDialog dialog(fixture->window(), 0);
    // The removed page was the last, so the indexes of the others still hold. New captions must be
    // set without counting on twelve tabs.
    dialog.removePlayerColorsPage();
    QVERIFY(fixture->installGerman());
    // The change reaches the widgets through events, so the title is waited for; the other texts
    // are then compared directly.
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Player-Optionen"));
    QCOMPARE(tabs(dialog)->tabText(OptionDialog::ToneGeneratorPage), QStringLiteral("Tongenerator"));
    QCOMPARE(tabs(dialog)->tabText(OptionDialog::StylePage), QStringLiteral("Stil && Sprache"));
    QCOMPARE(tabs(dialog)->tabText(OptionDialog::BlendPage), QStringLiteral("Überblenden"));
    QCOMPARE(button(&dialog, "pbCancel")->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(dialog.audioPage()->findChild<QLabel *>(QStringLiteral("label_2"))->text(),
             QStringLiteral("Vorhören"));
    // Back to English, which also shows that the change works in both directions.
    fixture->removeGerman();
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Player Options"));
    QCOMPARE(tabs(dialog)->tabText(OptionDialog::ToneGeneratorPage), QStringLiteral("Tone Generator"));
}

// The player's settings button: the player is the opener, on the page
// stored last, with all twelve pages.
void TestOptionDialog::settingsButtonOpensLastPage()
{
    appSettings->setValue(QStringLiteral("main/optiontab"), int(OptionDialog::CompressorPage));
    Opened opened;
    // Has to exist before the click, which returns only after the dialog has been closed.
    const ModalAnswer answer = answerWithOk(opened);
    fixture->player()->on_pbSettings_clicked();
    QCOMPARE(opened.parent, fixture->player());
    QCOMPARE(opened.page, int(OptionDialog::CompressorPage));
    QCOMPARE(opened.tabCount, 12);
    QVERIFY(opened.message.isEmpty());
    // The dialog must be destroyed after use; otherwise one more would gather under the player
    // with each click.
    QVERIFY(!fixture->player()->findChild<OptionDialog *>());
}

// Play with no engine: the message, then the Audio page with the main
// window as opener; OK there gives the player the device shown, and the
// play request goes on.
void TestOptionDialog::playWithoutEngineOpensAudioPage()
{
    Player *player = fixture->player();
    // A device name that does not exist: the call reports failure and leaves the player without an
    // engine.
    QVERIFY(!player->setAudioDevice(QStringLiteral("Unplugged card")));
    // Something to play, so that the request can go on once the device is right.
    player->twQueued->appendTrack(NTableWidget::fileTrack(AudioFixtures::path(QStringLiteral("tango.mp3"))));
    Opened opened;
    const ModalAnswer answer = answerWithOk(opened);
    player->on_pbPlay_clicked();
    QCOMPARE(opened.message, QStringLiteral("The audio interface is not set up correctly\nPlease check your configuration"));
    QCOMPARE(opened.parent, fixture->window());
    QCOMPARE(opened.page, int(OptionDialog::AudioPage));
    QCOMPARE(opened.tabCount, 12);
    // Reached without touching the page: OK alone applies the device that was shown.
    QVERIFY(player->hasEngine());
    QCOMPARE(player->deviceDescription, QStringLiteral("default device"));
    // Playback starts a little later, so it is waited for.
    QTRY_VERIFY(player->isPlaying());
}

// The pre-listen player asked to play with pre-listening off: the Audio page
// without the player colours; a device chosen there, and it plays.
void TestOptionDialog::preListenWithoutOutputOpensAudioPage()
{
    microplayer *preListen = fixture->window()->preListenPlayer;
    QVERIFY(!preListen->setAudioDevice(AudioOptTab::unusedDevice()));
    Opened opened;
    // The choice is made after the page has been noted and before OK is pressed, so OK applies the
    // new device.
    const ModalAnswer answer = answerWithOk(opened, [](OptionDialog *dialog) {
        dialog->findChild<QComboBox *>(QStringLiteral("cbIfPreListen"))->setCurrentText(QStringLiteral("default device"));
    });
    preListen->playInvisible(AudioFixtures::path(QStringLiteral("tango.mp3")), fixture->player()->twQueued);
    QCOMPARE(opened.parent, fixture->window());
    QCOMPARE(opened.page, int(OptionDialog::AudioPage));
    // One fewer than from the player: the page for its colours is left out here.
    QCOMPARE(opened.tabCount, 11);
    QVERIFY(!opened.message.isEmpty());
    QVERIFY(preListen->isDeviceReady());
    // Choosing a device also turns pre-listening on again.
    QVERIFY(preListenEnabled);
    QTRY_VERIFY(preListen->hasSound());
}

// Supplies main() with the application object that widgets need before the first one is created.
QTEST_MAIN(TestOptionDialog)
#include "tst_optiondialog.moc"
