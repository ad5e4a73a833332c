/*
 * Runs the cortina panel in a shown window on a library of three tracks and checks its button
 * captions, the rows of the cortinas table, its signals and the global edit flags. init() fills
 * the library and resets the globals; a test then stores the cortinas and settings it needs and
 * calls start(), which builds the panel from them. Clicks, names and drops reach the widgets as
 * events, and the records in signals and drags are decoded with MusicInfoPayload. A ModalAnswer
 * has to be created before the click, key or drop that opens the dialog it answers. cleanup()
 * destroys the window before the library.
 */
#include "audiofixtures.h"
#include "importcheck.h"
#include "modalanswer.h"
#include "testlibrary.h"
#include "tonewav.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "browser/cortinabutton.h"
#include "browser/cortinadlg.h"
#include "library/dbaccess.h"
#include "player/ntablewidget.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// A status that leaves the listening button checked, unlike the ones listenMode() goes through in
// its loop.
constexpr int listenStatusPlaying = 7;

// A count of -1 keeps the true number of records. The caller owns the result; dragAndDrop() takes
// it over.
QMimeData *tracksMime(const QList<TrackItem> &tracks, int count = -1)
{
    MusicInfoPayload payload;
    for (const TrackItem &track : tracks)
        payload.append(track);
    QByteArray bytes = payload.toBytes();
    if (count >= 0) {
        // A header that promises more or fewer records than there are.
        QDataStream header(&bytes, QIODevice::WriteOnly);
        // Writing starts at offset 0 and does not truncate, so just the first four bytes are
        // replaced and the records behind them stay.
        header << qint32(count);
    }
    auto *mime = new QMimeData;
    mime->setData(MusicInfoPayload::mimeType, bytes);
    return mime;
}

// The length is text in seconds, as the payload carries it: "185" shows as 3:05 on a button.
// Members not set here keep their defaults.
TrackItem record(const QString &title, const QString &path, const QString &length, int id)
{
    TrackItem track;
    track.title = title;
    track.filePath = path;
    track.length = length;
    track.trackId = id;
    return track;
}

// Sends a drag over the widget and, when it takes it, the drop: whether the
// drop was accepted.
bool dragAndDrop(QWidget *target, QMimeData *mime, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    // The events hold only a pointer to the data. Declared before them, the owner is destroyed
    // last and frees the data on either return.
    const std::unique_ptr<QMimeData> owned(mime);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Qt offers a drag that a widget does not accept to its parents and sends the drop to the one
    // that took it. A drag aimed at a button can therefore end on the panel.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Decodes the first argument of an emission, the last one by default. The spy must have recorded
// at least one, or the index is out of range.
MusicInfoPayload payloadOf(const QSignalSpy &spy, qsizetype index = -1)
{
    return MusicInfoPayload::fromBytes(spy.at(index < 0 ? spy.size() - 1 : index).at(0).toByteArray());
}

} // namespace

// The cortina panel on a library of its own: stored cortinas, clicks that
// queue or pre-listen them, the edit states, drops and the stored table.
class TestCortinaDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyTable();
    void loadsStoredCortinas();
    void clickQueuesTheCortina();
    void lostCortinaQueuesItsOwnFile();
    void attenuationOutOfRange();
    void dragPayloads();
    void queueTakesTheMoveOnlyDrag();
    void editStates_data();
    void editStates();
    void addFileOutsideTheLibrary();
    void addFileTheImportRefuses();
    void dropsOnThePanel();
    void outsideFileDroppedIsImported();
    void hundredRecordsAtOnce();
    void dropsOnAButton_data();
    void dropsOnAButton();
    void listenMode();
    void removingTheListeningButton();
    void failedInsertKeepsTheStoredCortinas();
    void lockingEndsEditMode();
    void languageChange();

private:
    CortinaDlg *start();
    int addTrack(const QString &title, const QString &path, int seconds, int gain = 0);
    static void storeCortina(const QString &name, int id, int seconds, const QString &path);
    void storeThree();
    QStringList captions() const;
    static QStringList storedNames();
    QPushButton *formButton(const QString &name) const;
    void click(QAbstractButton *button);
    void typeName(const QString &name);

    // Declared before the window, so that member destruction also takes the window first, in the
    // same order as cleanup().
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<QMainWindow> window;
    // Not owned: the panel is a child of the window and goes with it.
    CortinaDlg *panel = nullptr;
    QString music;
    // Runs parallel to paths: the same index means the same track. In a new library the ids are 1,
    // 2 and 3.
    QList<int> ids;
    QStringList paths;
};

void TestCortinaDlg::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // These globals outlive a test, and some tests end with edit mode still on, so each one has to
    // begin from fixed values.
    editEnabled = true;
    cortinaEditMode = false;
    cortinaAttenuation = 0;
    music = library->folder() + QStringLiteral("/Música");
    QDir().mkpath(music);
    // Two files are written, while gone.wav is only a path. Accents, apostrophes and double quotes
    // in the names run through SQL, payloads and captions alike.
    paths = {writeToneWav(music + QStringLiteral("/Cortina 'uno'.wav"), 200),
             writeToneWav(music + QStringLiteral("/Vals \"dos\".wav"), 200),
             music + QStringLiteral("/gone.wav")};
    // The lengths are set by hand and have nothing to do with the files: 65 and 600 seconds give
    // captions with a padded second and with two-digit minutes.
    ids = {addTrack(QStringLiteral("Cortina 'Ñandú'"), paths[0], 65, -3),
           addTrack(QStringLiteral("Vals \"dos\""), paths[1], 600),
           addTrack(QStringLiteral("Gone"), paths[2], 30)};
    dbAccess->setDialogParent(nullptr);
}

void TestCortinaDlg::cleanup()
{
    // The panel dies while its library is still open. The pointer is cleared next because the
    // window has just deleted what it pointed to.
    window.reset();
    panel = nullptr;
    library.reset();
}

// Call it after the rows and settings are stored. It returns null when the window does not appear,
// so callers wrap it in QVERIFY and stop there.
CortinaDlg *TestCortinaDlg::start()
{
    window = std::make_unique<QMainWindow>();
    panel = new CortinaDlg(window.get());
    window->addDockWidget(Qt::LeftDockWidgetArea, panel);
    panel->init();
    window->resize(400, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return panel;
}

// Artist and genre are fixed in the statement, which is where the "Canaro" and "Cortina" expected
// from a queued track come from. Returns the new row's id.
int TestCortinaDlg::addTrack(const QString &title, const QString &path, int seconds, int gain)
{
    const QSqlQuery insert = TestLibrary::run(
        QStringLiteral("INSERT INTO tracks (title, artist, genre, songlen, replaygain, filepath, path) "
                       "VALUES (?, 'Canaro', 'Cortina', ?, ?, ?, ?)"),
        {title, seconds, gain, path, QFileInfo(path).path()});
    return insert.lastInsertId().toInt();
}

// Writes the row past the panel, so a panel that is already running does not notice it before
// reloadButtons().
void TestCortinaDlg::storeCortina(const QString &name, int id, int seconds, const QString &path)
{
    TestLibrary::run(QStringLiteral("INSERT INTO cortinas (name,dbid,songlen,filepath) VALUES (?,?,?,?)"),
                     {name, id, seconds, path});
}

// Button, ids and paths share one index from here on; button 2 is the one whose file is missing.
void TestCortinaDlg::storeThree()
{
    storeCortina(QStringLiteral("Cortina 'Ñandú'"), ids[0], 65, paths[0]);
    storeCortina(QStringLiteral("Vals \"dos\""), ids[1], 600, paths[1]);
    storeCortina(QStringLiteral("Gone"), ids[2], 30, paths[2]);
}

// Stop Here is not among buttons(), so it never appears in this list.
QStringList TestCortinaDlg::captions() const
{
    QStringList texts;
    for (const CortinaButton *button : panel->buttons())
        texts << button->text();
    return texts;
}

// Gives "name#dbid" in id order, for example "Gone#3", so a name that ends up with another track's
// id shows as well as a wrong order.
QStringList TestCortinaDlg::storedNames()
{
    QStringList names;
    QSqlQuery query = TestLibrary::run(QStringLiteral("SELECT name, dbid FROM cortinas ORDER BY id"));
    while (query.next())
        names << QStringLiteral("%1#%2").arg(query.value(0).toString()).arg(query.value(1).toInt());
    return names;
}

// Finds a button by its object name and gives null when there is none; callers use the result at
// once.
QPushButton *TestCortinaDlg::formButton(const QString &name) const
{
    return panel->findChild<QPushButton *>(name);
}

void TestCortinaDlg::click(QAbstractButton *button)
{
    // A failed check leaves only this helper: the failure is recorded, but the calling test goes
    // on.
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestCortinaDlg::typeName(const QString &name)
{
    QLineEdit *editor = panel->nameEditor();
    QVERIFY(editor->isVisible());
    editor->clear();
    // The text goes in as a whole, so characters without a key of their own, such as « and ü,
    // arrive too. Return then completes the rename.
    editor->insert(name);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Only Stop Here and one button "Empty", which does nothing.
void TestCortinaDlg::emptyTable()
{
    QVERIFY(start());
    QSignalSpy queued(panel, &CortinaDlg::signal_queueTrack);
    QCOMPARE(captions(), QStringList{"Empty"});
    // The button is enabled, so it is its lack of a cortina that keeps the click from queuing
    // anything.
    QVERIFY(panel->buttons().first()->isEnabled());
    QCOMPARE(panel->stopHereButton()->text(), QStringLiteral("Stop Here"));
    click(panel->buttons().first());
    QCOMPARE(queued.size(), 0);
    QVERIFY(panel->findChild<QFrame *>(QStringLiteral("editCortinasFrame"))->isHidden());
}

// Rows in table order with their lengths; a missing file is greyed, also
// after Apply.
void TestCortinaDlg::loadsStoredCortinas()
{
    storeThree();
    QVERIFY(start());
    QCOMPARE(captions(), (QStringList{"Cortina 'Ñandú' (1:05)", "Vals \"dos\" (10:00)", "Gone (0:30)"}));
    // The same pointers are used after Apply, so Edit and Apply have to keep the button objects
    // and not build new ones.
    QList<CortinaButton *> buttons = panel->buttons();
    QVERIFY(buttons[0]->isEnabled());
    QVERIFY(buttons[1]->isEnabled());
    QVERIFY(!buttons[2]->isEnabled());
    QVERIFY(!buttons[2]->fileExists);

    click(formButton(QStringLiteral("pBEdit")));
    // In edit mode a cortina without its file can be clicked too, or it could be neither renamed
    // nor removed.
    QVERIFY(buttons[2]->isEnabled());
    // Apply stays disabled until something has changed; the new gain makes it clickable without
    // touching a cortina.
    panel->findChild<QSpinBox *>(QStringLiteral("sbGain"))->setValue(-3);
    click(formButton(QStringLiteral("pBApply")));
    QVERIFY(!buttons[2]->isEnabled());
    QCOMPARE(storedNames(), (QStringList{QStringLiteral("Cortina 'Ñandú'#%1").arg(ids[0]),
                                         QStringLiteral("Vals \"dos\"#%1").arg(ids[1]),
                                         QStringLiteral("Gone#%1").arg(ids[2])}));

    // The navigator replaced paths: the buttons take the rows again.
    TestLibrary::run(QStringLiteral("UPDATE cortinas SET name='Renamed' WHERE dbid=?"), {ids[1]});
    // The row was changed behind the panel's back. The caption takes the new name and keeps 10:00
    // from the unchanged length.
    panel->reloadButtons();
    QCOMPARE(captions().at(1), QStringLiteral("Renamed (10:00)"));
}

void TestCortinaDlg::clickQueuesTheCortina()
{
    storeThree();
    appSettings->setValue(QStringLiteral("CortinaDlg/attenuation"), -6);
    QVERIFY(start());
    QSignalSpy queued(panel, &CortinaDlg::signal_queueTrack);
    click(panel->buttons().at(1));
    QCOMPARE(queued.size(), 1);
    MusicInfoPayload payload = payloadOf(queued);
    QCOMPARE(payload.source(), panel);
    QCOMPARE(payload.entries.size(), 1);
    const TrackItem &track = payload.entries.first().track;
    QCOMPARE(track.title, QStringLiteral("Vals \"dos\""));
    // A cortina row stores neither artist nor genre, so these are looked up in the library by the
    // track id.
    QCOMPARE(track.artist, QStringLiteral("Canaro"));
    QCOMPARE(track.filePath, paths[1]);
    // The length travels as plain seconds, not as the caption's 10:00.
    QCOMPARE(track.length, QStringLiteral("600"));
    QCOMPARE(track.genre, QStringLiteral("Cortina"));
    QCOMPARE(track.trackId, ids[1]);
    // The gain is the panel's attenuation and not the track's own replay gain, which is 0 here.
    QCOMPARE(track.gain, -6);

    click(panel->stopHereButton());
    QCOMPARE(queued.size(), 2);
    payload = payloadOf(queued);
    QCOMPARE(payload.source(), panel);
    QCOMPARE(payload.entries.size(), 1);
    QCOMPARE(payload.entries.first().track.title, QStringLiteral("-- Stop here --"));
    // A click sends -2, while a drag of the same button carries -1. The attenuation of -6 does not
    // apply to a marker.
    QCOMPARE(payload.entries.first().track.trackId, -2);
    QCOMPARE(payload.entries.first().track.gain, 0);
    QCOMPARE(payload.entries.first().track.filePath, QString());
}

// The library lost the track, the file is still there: it queues as a file
// outside the library, never as a blank row.
void TestCortinaDlg::lostCortinaQueuesItsOwnFile()
{
    storeThree();
    // The cortina row survives with its id, name, length and path, so everything checked below has
    // to come from that row.
    TestLibrary::run(QStringLiteral("DELETE FROM tracks WHERE id=?"), {ids[0]});
    QVERIFY(start());
    QSignalSpy queued(panel, &CortinaDlg::signal_queueTrack);
    click(panel->buttons().first());
    QCOMPARE(queued.size(), 1);
    const TrackItem track = payloadOf(queued).entries.first().track;
    QCOMPARE(track.trackId, -1);
    QCOMPARE(track.filePath, paths[0]);
    QCOMPARE(track.length, QStringLiteral("65"));
    QCOMPARE(track.title, QStringLiteral("Cortina 'Ñandú'"));
    // Its drag would reach the queue as a stop marker: it starts none.
    QVERIFY(panel->buttons().first()->dragPayload().isEmpty());
}

// The box clamps a value written by hand; drags keep it until Apply.
void TestCortinaDlg::attenuationOutOfRange()
{
    storeThree();
    appSettings->setValue(QStringLiteral("CortinaDlg/attenuation"), 9);
    QVERIFY(start());
    // The stored 9 lies above the box's maximum of 6. A click takes its gain from the box, a drag
    // from the global, so the two differ until Apply.
    QCOMPARE(panel->findChild<QSpinBox *>(QStringLiteral("sbGain"))->value(), 6);
    QCOMPARE(cortinaAttenuation, 9);
    QSignalSpy queued(panel, &CortinaDlg::signal_queueTrack);
    click(panel->buttons().first());
    QCOMPARE(payloadOf(queued).entries.first().track.gain, 6);
    QCOMPARE(MusicInfoPayload::fromBytes(panel->buttons().first()->dragPayload()).entries.first().track.gain, 9);
    click(formButton(QStringLiteral("pBEdit")));
    // The clamping does not count as a change, so entering edit mode leaves Apply disabled.
    QVERIFY(!formButton(QStringLiteral("pBApply"))->isEnabled());
    // One step leads from 6 to 3, which enables Apply; that then writes 3 to the global and to the
    // settings.
    panel->findChild<QSpinBox *>(QStringLiteral("sbGain"))->stepDown();
    click(formButton(QStringLiteral("pBApply")));
    QCOMPARE(cortinaAttenuation, 3);
    QCOMPARE(appSettings->value(QStringLiteral("CortinaDlg/attenuation")).toInt(), 3);
}

void TestCortinaDlg::dragPayloads()
{
    storeThree();
    appSettings->setValue(QStringLiteral("CortinaDlg/attenuation"), -9);
    QVERIFY(start());
    CortinaButton *first = panel->buttons().first();
    MusicInfoPayload payload = MusicInfoPayload::fromBytes(first->dragPayload());
    // A drag names the button as its source, while a click names the panel.
    QCOMPARE(payload.source(), first);
    QCOMPARE(payload.entries.size(), 1);
    TrackItem track = payload.entries.first().track;
    QCOMPARE(track.title, QStringLiteral("Cortina 'Ñandú'"));
    QCOMPARE(track.filePath, paths[0]);
    QCOMPARE(track.length, QStringLiteral("65"));
    QCOMPARE(track.trackId, ids[0]);
    // The library holds a replay gain of -3 for this track; the attenuation of -9 takes its place.
    QCOMPARE(track.gain, -9);

    payload = MusicInfoPayload::fromBytes(panel->stopHereButton()->dragPayload());
    track = payload.entries.first().track;
    QCOMPARE(track.title, QStringLiteral("-- Stop here --"));
    QCOMPARE(track.trackId, -1);
    QCOMPARE(track.gain, 0);
    QCOMPARE(panel->stopHereButton()->cortinaName, QStringLiteral("-- Stop here --"));

    // A button without a cortina has nothing to carry, and the empty payload says so.
    CortinaButton empty;
    QVERIFY(empty.dragPayload().isEmpty());
}

// The drag offers Move only; the queue takes the cortina with its gain and
// the Stop Here drag as its stop marker.
void TestCortinaDlg::queueTakesTheMoveOnlyDrag()
{
    storeThree();
    appSettings->setValue(QStringLiteral("CortinaDlg/attenuation"), -3);
    QVERIFY(start());
    NTableWidget queue;
    queue.setAcceptDrops(true);
    queue.resize(500, 300);
    queue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&queue));
    // The drags go to the viewport, the part of a table widget that receives them. The cortina
    // comes first, so it is row 0 and the marker row 1.
    for (CortinaButton *button : {panel->buttons().first(), panel->stopHereButton()}) {
        auto *mime = new QMimeData;
        mime->setData(MusicInfoPayload::mimeType, button->dragPayload());
        QVERIFY(dragAndDrop(queue.viewport(), mime, Qt::MoveAction));
    }
    QCOMPARE(queue.rowCount(), 2);
    QCOMPARE(queue.trackIdAt(0), ids[0]);
    QCOMPARE(queue.filePathAt(0), paths[0]);
    // The cast is needed because QCOMPARE wants the same type on both sides.
    QCOMPARE(queue.trackIdAt(1), int(NTableWidget::StopMarkerId));
}

// One scenario per row: steps, then the captions, the stored cortinas and
// whether edit mode is still on.
void TestCortinaDlg::editStates_data()
{
    // The steps are words that editStates() interprets: "click N" takes the button at that index,
    // "type X" enters a name, and "rem yes" or "rem no" presses the remove button and answers its
    // question.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("editing");

    const QString one = QStringLiteral("Cortina 'Ñandú' (1:05)");
    const QString two = QStringLiteral("Vals \"dos\" (10:00)");
    const QString three = QStringLiteral("Gone (0:30)");
    // The ids are written out because the data is built before a library exists; editStates()
    // checks them first.
    const QStringList all = {QStringLiteral("Cortina 'Ñandú'#1"), QStringLiteral("Vals \"dos\"#2"),
                             QStringLiteral("Gone#3")};
    // Return alone stores the new name and ends edit mode; no Apply is needed.
    QTest::newRow("rename with Return")
        << QStringList{"edit", "click 1", "type Tres «dos» ü"}
        << QStringList{one, QStringLiteral("Tres «dos» ü (10:00)"), three}
        << QStringList{all[0], QStringLiteral("Tres «dos» ü#2"), all[2]} << false;
    // The name has 25 characters. The caption keeps the first 20, "Cortina número uno, ", and adds
    // the dots and the time, while the table gets the full name.
    QTest::newRow("a long name is cut on the button only")
        << QStringList{"edit", "click 0", "type Cortina número uno, larga"}
        << QStringList{QStringLiteral("Cortina número uno, ... (1:05)"), two, three}
        << QStringList{QStringLiteral("Cortina número uno, larga#1"), all[1], all[2]} << false;
    // The first button is never taken away, only emptied, and the table keeps its row until
    // something is stored.
    QTest::newRow("remove the first: emptied, not stored")
        << QStringList{"edit", "rem", "click 0"} << QStringList{"Empty", two, three} << all << true;
    QTest::newRow("remove another: gone and stored at once")
        << QStringList{"edit", "rem", "click 1"} << QStringList{one, three} << QStringList{all[0], all[2]} << true;
    // The first press of the remove button enters remove mode; a second press there asks whether
    // to delete everything, and Yes clears the table at once.
    QTest::newRow("X answered Yes") << QStringList{"edit", "rem", "rem yes"} << QStringList{"Empty"}
                                    << QStringList{} << true;
    // No also ends remove mode: the click that follows selects button 2 for renaming instead of
    // removing it.
    QTest::newRow("X answered No") << QStringList{"edit", "rem", "rem no", "click 2", "type Tres"}
                                   << QStringList{one, two, QStringLiteral("Tres (0:30)")}
                                   << QStringList{all[0], all[1], QStringLiteral("Tres#3")} << false;
    // Cancel does not reload, so the first button stays "Empty" on screen although its row is
    // still stored.
    QTest::newRow("Cancel keeps the screen, stores nothing")
        << QStringList{"edit", "rem", "click 0", "cancel"} << QStringList{"Empty", two, three} << all << false;
    QTest::newRow("Cancel while renaming") << QStringList{"edit", "click 1", "cancel"}
                                           << QStringList{one, two, three} << all << false;
    QTest::newRow("Edit pressed again cancels") << QStringList{"edit", "edit"} << QStringList{one, two, three}
                                                << all << false;
    // Apply writes what the buttons hold, so the emptied first one leaves no row.
    QTest::newRow("Apply after a removal of the first")
        << QStringList{"edit", "rem", "click 0", "apply"} << QStringList{"Empty", two, three}
        << QStringList{all[1], all[2]} << false;
}

void TestCortinaDlg::editStates()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, stored);
    QFETCH(bool, editing);
    QCOMPARE(ids, (QList<int>{1, 2, 3}));
    storeThree();
    QVERIFY(start());
    QSignalSpy queued(panel, &CortinaDlg::signal_queueTrack);
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("edit")) {
            click(formButton(QStringLiteral("pBEdit")));
        } else if (step.startsWith(QLatin1String("click "))) {
            // The buttons are fetched anew for each step, so an index counts those left after
            // earlier removals.
            click(panel->buttons().at(step.mid(6).toInt()));
        } else if (step.startsWith(QLatin1String("type "))) {
            typeName(step.mid(5));
        } else if (step == QLatin1String("rem")) {
            click(formButton(QStringLiteral("pBRem")));
        } else if (step.startsWith(QLatin1String("rem "))) {
            // The answer has to be waiting before the click, because the question is shown while
            // the click is being handled.
            ModalAnswer answer(step.endsWith(QLatin1String("yes")) ? QMessageBox::Yes : QMessageBox::No);
            click(formButton(QStringLiteral("pBRem")));
            QCOMPARE(answer.text, QStringLiteral("Really delete all from list?"));
        } else if (step == QLatin1String("cancel")) {
            click(formButton(QStringLiteral("pBCancel")));
        } else if (step == QLatin1String("apply")) {
            click(formButton(QStringLiteral("pBApply")));
        }
        // Removed buttons are deleted later by a posted event, which is delivered here by hand. A
        // step that still used such a button would then touch freed memory.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(captions(), shown);
    QCOMPARE(storedNames(), stored);
    QCOMPARE(cortinaEditMode, editing);
    QCOMPARE(panel->findChild<QFrame *>(QStringLiteral("editCortinasFrame"))->isHidden(), !editing);
    // A click in edit mode selects or removes a cortina and never queues it.
    QCOMPARE(queued.size(), 0);
}

void TestCortinaDlg::addFileOutsideTheLibrary()
{
    // The file lies in the music folder but has no row in tracks, so choosing it has to lead
    // through the import.
    const QString file = music + QStringLiteral("/Añadida.mp3");
    QVERIFY(QFile::copy(AudioFixtures::path(QStringLiteral("tango.mp3")), file));
    storeThree();
    QVERIFY(start());
    click(formButton(QStringLiteral("pBEdit")));
    // One handler serves both dialogs in turn. It returns false after the file dialog, which keeps
    // it waiting for the import dialog whose Finish it presses.
    ModalAnswer chooseThenFinish([&file](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            ModalAnswer::chooseFile(dialog, file);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
            return false;
        }
        return ImportCheck::pressFinishWhenEnabled(modal);
    });
    click(formButton(QStringLiteral("pBAdd")));
    // No button was selected, so the file gets a new one at the end. addFileTheImportRefuses()
    // selects one first and has it replaced.
    QCOMPARE(panel->buttons().size(), 4);
    const CortinaButton *added = panel->buttons().last();
    QCOMPARE(added->filePath, file);
    // The title comes from the imported track, not from the file name "Añadida".
    QCOMPARE(added->cortinaName, QStringLiteral("Poema"));
    const int id = TestLibrary::scalar(QStringLiteral("SELECT id FROM tracks WHERE filepath=?"), {file}).toInt();
    // Ids 1 to 3 belong to the tracks from init(), so a higher one proves that a new row was made.
    QVERIFY(id > 3);
    QCOMPARE(added->trackId, id);
    QCOMPARE(panel->nameEditor()->text(), QStringLiteral("Poema"));
    QVERIFY(formButton(QStringLiteral("pBApply"))->isEnabled());
    click(formButton(QStringLiteral("pBApply")));
    QCOMPARE(storedNames().last(), QStringLiteral("Poema#%1").arg(id));
}

// The file keeps its button but no track: it is never stored under another.
void TestCortinaDlg::addFileTheImportRefuses()
{
    const QString file = music + QStringLiteral("/refused.mp3");
    QVERIFY(QFile::copy(AudioFixtures::path(QStringLiteral("tango.mp3")), file));
    // The pattern matches only this file's path, so the import runs normally up to the point where
    // its row is inserted.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tracks WHEN NEW.filepath LIKE '%refused%' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    storeThree();
    QVERIFY(start());
    click(formButton(QStringLiteral("pBEdit")));
    // Selecting the button makes it the target: the chosen file takes its place instead of adding
    // a fourth.
    click(panel->buttons().at(1));
    ModalAnswer chooseThenFinish([&file](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            ModalAnswer::chooseFile(dialog, file);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
            return false;
        }
        // The refused import may report itself in a message box, which has to be closed before
        // Finish can be pressed.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->button(QMessageBox::Ok)->click();
            return false;
        }
        return ImportCheck::pressFinishWhenEnabled(modal);
    });
    click(formButton(QStringLiteral("pBAdd")));
    const CortinaButton *target = panel->buttons().at(1);
    QCOMPARE(target->filePath, file);
    QCOMPARE(target->trackId, -1);
    click(formButton(QStringLiteral("pBApply")));
    // The replaced button has no track id, so Apply leaves it out. Its former cortina, "Vals", is
    // gone with it.
    QCOMPARE(storedNames(), (QStringList{QStringLiteral("Cortina 'Ñandú'#1"), QStringLiteral("Gone#3")}));
}

void TestCortinaDlg::dropsOnThePanel()
{
    QVERIFY(start());
    // The titles have 16 and 25 characters. Fifteen, as in "Cortina 'Ñandú'", show no dots; 16
    // already get them without losing a letter, and 25 are cut to 20 before them.
    const QList<TrackItem> two = {record(QStringLiteral("Sixteen chars!!!"), paths[0], QStringLiteral("185"), ids[0]),
                                  record(QStringLiteral("Twenty-five characters!!!"), paths[1], QStringLiteral("65"),
                                         ids[1])};
    // Outside edit mode the panel takes nothing.
    QVERIFY(!dragAndDrop(panel, tracksMime(two)));
    click(formButton(QStringLiteral("pBEdit")));
    QVERIFY(dragAndDrop(panel, tracksMime(two)));
    // Two records give two captions, so the first has taken over the lone "Empty" button.
    QCOMPARE(captions(), (QStringList{"Sixteen chars!!!... (3:05)", "Twenty-five characte... (1:05)"}));
    QCOMPARE(panel->nameEditor()->text(), QStringLiteral("Twenty-five characters!!!"));
    QVERIFY(formButton(QStringLiteral("pBApply"))->isEnabled());

    // A title-less track is named after its file; stop markers make no button.
    QVERIFY(dragAndDrop(panel, tracksMime({record(QString(), paths[0].section('/', 0, -2) + "/Interlude.mp3",
                                                  QStringLiteral("30"), ids[2]),
                                           TrackItem::stopMarker(-2), TrackItem::stopMarker(-1)})));
    // Three records were dropped on two buttons, but only the track counts: 2 + 1 = 3.
    QCOMPARE(captions().size(), 3);
    QCOMPARE(captions().last(), QStringLiteral("Interlude (0:30)"));

    // Nothing usable, a foreign format, a count without records: refused.
    QVERIFY(!dragAndDrop(panel, tracksMime({TrackItem::stopMarker(-1)})));
    // The data holds only text and lacks the format the panel looks for.
    auto *uris = new QMimeData;
    uris->setText(QStringLiteral("file:///tmp/x.mp3"));
    QVERIFY(!dragAndDrop(panel, uris));
    QVERIFY(!dragAndDrop(panel, tracksMime({}, 3)));
    QCOMPARE(captions().size(), 3);

    click(formButton(QStringLiteral("pBApply")));
    // The whole title is stored; the caption is cut once.
    QCOMPARE(storedNames(), (QStringList{QStringLiteral("Sixteen chars!!!#1"),
                                         QStringLiteral("Twenty-five characters!!!#2"),
                                         QStringLiteral("Interlude#3")}));
    QCOMPARE(captions().first(), QStringLiteral("Sixteen chars!!!... (3:05)"));
}

// A file from outside the library is looked up like Add, imported when
// missing, so Apply stores it.
void TestCortinaDlg::outsideFileDroppedIsImported()
{
    // The file has no row in tracks, and its record carries neither an id nor a length.
    const QString file = writeToneWav(music + QStringLiteral("/Fuera.wav"), 300);
    QVERIFY(start());
    click(formButton(QStringLiteral("pBEdit")));
    bool finished = false;
    // The assignment inside the return is intended: it hands the result to the handler and also
    // tells the test below that the import is over.
    ModalAnswer finish([&finished](QWidget *modal) { return finished = ImportCheck::pressFinishWhenEnabled(modal); });
    QVERIFY(dragAndDrop(panel, tracksMime({record(QStringLiteral("Fuera"), file, QString(), -1),
                                           record(QStringLiteral("Uno"), paths[0], QStringLiteral("65"), -1)})));
    // The drop returns before the import has ended, so the test keeps events running until Finish
    // has been pressed.
    QTRY_VERIFY(finished);
    const int id = TestLibrary::scalar(QStringLiteral("SELECT id FROM tracks WHERE filepath=?"), {file}).toInt();
    QVERIFY(id > 3);
    QCOMPARE(panel->buttons().at(0)->trackId, id);
    // This record came without an id too, but its path is known, so it takes the existing track's
    // id.
    QCOMPARE(panel->buttons().at(1)->trackId, ids[0]);
    click(formButton(QStringLiteral("pBApply")));
    QCOMPARE(storedNames(), (QStringList{QStringLiteral("Fuera#%1").arg(id), QStringLiteral("Uno#1")}));
}

void TestCortinaDlg::hundredRecordsAtOnce()
{
    QVERIFY(start());
    click(formButton(QStringLiteral("pBEdit")));
    QList<TrackItem> tracks;
    // Even numbers use the first track and odd ones the second, so "Cortina 99" must be stored
    // with id 2.
    for (int i = 0; i < 100; ++i)
        tracks << record(QStringLiteral("Cortina %1").arg(i), paths[i % 2], QStringLiteral("65"), ids[i % 2]);
    QVERIFY(dragAndDrop(panel, tracksMime(tracks)));
    QCOMPARE(panel->buttons().size(), 100);
    click(formButton(QStringLiteral("pBApply")));
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM cortinas")).toInt(), 100);
    QCOMPARE(storedNames().at(99), QStringLiteral("Cortina 99#2"));
}

void TestCortinaDlg::dropsOnAButton_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("buttons");

    // The caption is that of button 1 after the drop. In the last row the button refuses two
    // records and keeps its caption, and the panel adds them: 3 + 2 = 5 buttons.
    QTest::newRow("outside edit mode") << false << 1 << "185" << "Vals \"dos\" (10:00)" << 3;
    QTest::newRow("one track") << true << 1 << "185" << "Nueva (3:05)" << 3;
    // A length that cannot be read as a number counts as 0 seconds and does not prevent the drop.
    QTest::newRow("length not a number") << true << 1 << "abc" << "Nueva (0:00)" << 3;
    QTest::newRow("two tracks reach the panel") << true << 2 << "185" << "Vals \"dos\" (10:00)" << 5;
}

void TestCortinaDlg::dropsOnAButton()
{
    QFETCH(bool, editing);
    QFETCH(int, records);
    QFETCH(QString, length);
    QFETCH(QString, caption);
    QFETCH(int, buttons);
    storeThree();
    QVERIFY(start());
    if (editing)
        click(formButton(QStringLiteral("pBEdit")));
    QList<TrackItem> tracks;
    for (int i = 0; i < records; ++i)
        tracks << record(QStringLiteral("Nueva"), paths[0], length, ids[0]);
    CortinaButton *target = panel->buttons().at(1);
    // Whether the drop is accepted depends on edit mode alone in these rows; with two records it
    // is the panel that accepts.
    QCOMPARE(dragAndDrop(target, tracksMime(tracks)), editing);
    QCOMPARE(target->text(), caption);
    QCOMPARE(panel->buttons().size(), buttons);
    // Only when the button itself took the record do its id and the name editor change.
    if (caption.startsWith(QLatin1String("Nueva"))) {
        QCOMPARE(target->trackId, ids[0]);
        QVERIFY(formButton(QStringLiteral("pBApply"))->isEnabled());
        QCOMPARE(panel->nameEditor()->text(), QStringLiteral("Nueva"));
    }
}

void TestCortinaDlg::listenMode()
{
    storeThree();
    QVERIFY(start());
    QSignalSpy plays(panel, &CortinaDlg::signal_playInvisible);
    QSignalSpy stops(panel, &CortinaDlg::signal_hideAndStop);
    QSignalSpy queued(panel, &CortinaDlg::signal_queueTrack);
    QList<CortinaButton *> buttons = panel->buttons();
    click(formButton(QStringLiteral("pBListen")));
    // In listen mode a click asks for playback through a signal, with the path and the panel as
    // the requesting widget, instead of queuing.
    click(buttons[0]);
    QCOMPARE(plays.size(), 1);
    QCOMPARE(plays.last().at(0).toString(), paths[0]);
    QCOMPARE(plays.last().at(1).value<QWidget *>(), panel);
    QVERIFY(buttons[0]->isChecked());
    QCOMPARE(panel->listening(), buttons[0]);

    // Moving to another button only sends a new request. The stop count is 1 after the next click,
    // so the change itself sent no stop.
    click(buttons[1]);
    QVERIFY(!buttons[0]->isChecked());
    QVERIFY(buttons[1]->isChecked());
    QCOMPARE(plays.last().at(0).toString(), paths[1]);

    // A second click on the listening button stops the pre-listen player.
    click(buttons[1]);
    QCOMPARE(stops.size(), 1);
    QVERIFY(!buttons[1]->isChecked());
    QCOMPARE(panel->listening(), nullptr);

    // Statuses that end the listening: stopped, taken over, closed, missing.
    for (int status : {1, 2, 5, 6}) {
        // Each pass starts the listening anew because the status before it ended it. The playing
        // status in between must leave the button checked.
        click(buttons[0]);
        panel->notifyStatus(listenStatusPlaying);
        QVERIFY(buttons[0]->isChecked());
        panel->notifyStatus(status);
        QVERIFY2(!buttons[0]->isChecked(), qPrintable(QString::number(status)));
        QCOMPARE(panel->listening(), nullptr);
    }

    // The pre-listen player may report a missing file before the request returns.
    const QMetaObject::Connection missing =
        connect(panel, &CortinaDlg::signal_playInvisible, panel, [this] { panel->notifyStatus(6); });
    // The connection is direct, so notifyStatus(6) runs while the click is still emitting its
    // request. The click must not check the button again afterwards.
    click(buttons[1]);
    // Without this, the clicks below would be reported as missing files too.
    disconnect(missing);
    QVERIFY(!buttons[1]->isChecked());
    QCOMPARE(panel->listening(), nullptr);

    // Leaving listen mode stops what plays; clicks queue again.
    click(buttons[0]);
    const qsizetype stopsBefore = stops.size();
    click(formButton(QStringLiteral("pBListen")));
    QCOMPARE(stops.size(), stopsBefore + 1);
    QVERIFY(!buttons[0]->isCheckable());
    QCOMPARE(queued.size(), 0);
    click(buttons[0]);
    QCOMPARE(queued.size(), 1);
}

// The listening button is removed: the pre-listen stops, and its later
// reports and the next listen click touch no deleted button.
void TestCortinaDlg::removingTheListeningButton()
{
    storeThree();
    QVERIFY(start());
    QSignalSpy plays(panel, &CortinaDlg::signal_playInvisible);
    QSignalSpy stops(panel, &CortinaDlg::signal_hideAndStop);
    click(formButton(QStringLiteral("pBListen")));
    click(panel->buttons().at(1));
    QCOMPARE(panel->listening(), panel->buttons().at(1));
    click(formButton(QStringLiteral("pBEdit")));
    click(formButton(QStringLiteral("pBRem")));
    // The guarded pointer turns null when the button is deleted, which is how the test sees that
    // it is really gone.
    QPointer<CortinaButton> removed = panel->buttons().at(1);
    click(removed);
    QCOMPARE(stops.size(), 1);
    QCOMPARE(panel->listening(), nullptr);
    // Deletion is only scheduled by the removal; without this the button would still exist and the
    // late report below would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(removed.isNull());
    panel->notifyStatus(1);
    click(formButton(QStringLiteral("pBApply")));
    click(panel->buttons().at(0));
    // Listen mode has outlasted the editing, so this click plays: one request from before the
    // removal and one now.
    QCOMPARE(plays.size(), 2);
    QCOMPARE(panel->listening(), panel->buttons().at(0));

    // "X" takes every button, the listening one among them.
    click(formButton(QStringLiteral("pBEdit")));
    click(formButton(QStringLiteral("pBRem")));
    {
        // The scope keeps the answer to this one question.
        ModalAnswer yes(QMessageBox::Yes);
        click(formButton(QStringLiteral("pBRem")));
    }
    QCOMPARE(stops.size(), 2);
    QCOMPARE(panel->listening(), nullptr);
    panel->notifyStatus(5);
}

void TestCortinaDlg::failedInsertKeepsTheStoredCortinas()
{
    storeThree();
    // "Boom" becomes the name of the last of three buttons, so a store that writes them in order
    // fails only after earlier rows have gone in. The old rows stay only if all of it is undone.
    TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON cortinas WHEN NEW.name = 'Boom' "
                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    QVERIFY(start());
    click(formButton(QStringLiteral("pBEdit")));
    click(panel->buttons().at(2));
    // The message appears while Return is being handled inside typeName(), so the answer has to
    // exist before that call.
    ModalAnswer ok(QMessageBox::Ok);
    typeName(QStringLiteral("Boom"));
    QCOMPARE(ok.title, QStringLiteral("Cortinas"));
    QVERIFY(ok.text.contains(QStringLiteral("could not be stored")));
    QCOMPARE(storedNames(), (QStringList{QStringLiteral("Cortina 'Ñandú'#1"), QStringLiteral("Vals \"dos\"#2"),
                                         QStringLiteral("Gone#3")}));
}

// A locked library takes no changes: edit mode ends unstored.
void TestCortinaDlg::lockingEndsEditMode()
{
    storeThree();
    QVERIFY(start());
    click(formButton(QStringLiteral("pBEdit")));
    click(formButton(QStringLiteral("pBRem")));
    // Leaves a change on screen that is not stored yet; the three rows counted below show that
    // locking did not write it.
    click(panel->buttons().at(0));
    // The global is changed before the panel is told, so both give the same answer whichever the
    // panel consults.
    editEnabled = false;
    panel->editModeChanged(false);
    QVERIFY(!cortinaEditMode);
    QVERIFY(!panel->isRemoveMode());
    QVERIFY(!formButton(QStringLiteral("pBEdit"))->isEnabled());
    QVERIFY(panel->findChild<QFrame *>(QStringLiteral("editCortinasFrame"))->isHidden());
    QCOMPARE(storedNames().size(), 3);
    editEnabled = true;
    panel->editModeChanged(true);
    QVERIFY(formButton(QStringLiteral("pBEdit"))->isEnabled());
}

void TestCortinaDlg::languageChange()
{
    storeThree();
    QVERIFY(start());
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/translations/corvessa_de.qm")));
    QCoreApplication::installTranslator(&german);
    // A language change reaches the widgets through posted events, so the text has to be waited
    // for.
    QTRY_COMPARE(panel->stopHereButton()->text(), QStringLiteral("Hier stoppen"));
    // Cortina names are data and stay as they are; only the panel's own texts are translated.
    QCOMPARE(panel->buttons().first()->text(), QStringLiteral("Cortina 'Ñandú' (1:05)"));
    QCOMPARE(panel->windowTitle(), QStringLiteral("Cortinas"));
    QCOMPARE(panel->nameEditor()->placeholderText(), QStringLiteral("Namen eingeben..."));
    QSignalSpy queued(panel, &CortinaDlg::signal_queueTrack);
    click(panel->stopHereButton());
    // The marker's title follows the current language, so a stop marker cannot be recognised by
    // its text.
    QCOMPARE(payloadOf(queued).entries.first().track.title, QStringLiteral("-- Hier anhalten --"));
    // Removing the translator sends the change again and shows that the panel also finds its way
    // back.
    QCoreApplication::removeTranslator(&german);
    QTRY_COMPARE(panel->stopHereButton()->text(), QStringLiteral("Stop Here"));
}

QTEST_MAIN(TestCortinaDlg)
#include "tst_cortinadlg.moc"
