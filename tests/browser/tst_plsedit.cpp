/*
 * Drives the playlist editor PlsEdit through its real buttons and fields and compares text, title,
 * colours and saved bytes with what is expected. init() makes a NavigatorFixture and hooks a
 * recorder into KeyControl. The tests then write playlists below the fixture's folder, load them
 * and click widgets found by object name; the last one goes through MusicTree's menu code instead.
 * cleanup() removes the global hooks again, since they refer to objects of the test.
 */
#include "modalanswer.h"
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "browser/musictree.h"
#include "browser/plsedit.h"
#include "browser/treewidget.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using Fixture = NavigatorFixture;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QPlainTextEdit *textOf(PlsEdit &editor)
{
    return editor.findChild<QPlainTextEdit *>(QStringLiteral("tePlsText"));
}

QLineEdit *lineEdit(PlsEdit &editor, const char *name)
{
    return editor.findChild<QLineEdit *>(QLatin1String(name));
}

// click() does nothing on a disabled button, and it returns only after the connected slots have
// run, so a message box raised by a slot is open while this call waits.
void click(PlsEdit &editor, const char *button)
{
    editor.findChild<QPushButton *>(QLatin1String(button))->click();
}

// The background of the character at `position`.
QColor backgroundAt(PlsEdit &editor, int position)
{
    QTextCursor cursor(textOf(editor)->document());
    // charFormat() describes the character before the cursor, hence the + 1. At the start of a
    // block that is not empty it describes the character after the cursor instead.
    cursor.setPosition(position + 1);
    return cursor.charFormat().background().color();
}

} // namespace

class TestPlsEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void titleCountsEntriesAndMarksMissingRed_data();
    void titleCountsEntriesAndMarksMissingRed();
    void readsEncodingsAndRefusesWhatIsNoPlaylist_data();
    void readsEncodingsAndRefusesWhatIsNoPlaylist();
    void windows1252IsSavedAsUtf8();
    void searchHighlightsIgnoringCaseAndClears();
    void replaceNextWalksAndWraps();
    void replaceAllIsOneUndoStep();
    void browseReplacesTheMissingPath();
    void keyControlComesBackHoweverItCloses_data();
    void keyControlComesBackHoweverItCloses();
    void saveRewritesADeletedFileAndReportsAFailure();
    void editPlaylistRunsFromTheMenu();

private:
    QString writePlaylist(const QString &name, const QByteArray &bytes);

    std::unique_ptr<Fixture> fixture;
    // What KeyControl was told, in order: false when the editor takes the keys, true when it gives
    // them back.
    QList<bool> keyControl;
};

void TestPlsEdit::init()
{
    fixture = std::make_unique<Fixture>();
    keyControl.clear();
    KeyControl::setPlayer([this](bool on) { keyControl << on; }, [] { return true; });
}

void TestPlsEdit::cleanup()
{
    // Done here and not at the end of a test, because a failed QCOMPARE leaves the test function
    // at once while cleanup() still runs. The file chooser of browseReplacesTheMissingPath()
    // refers to locals that are gone by now.
    KeyControl::setPlayer(nullptr, nullptr);
    PlsEdit::setFileChooser(nullptr);
    fixture.reset();
}

QString TestPlsEdit::writePlaylist(const QString &name, const QByteArray &bytes)
{
    const QString path = fixture->folder() + QLatin1Char('/') + name;
    Fixture::writeFile(path, bytes);
    return path;
}

// QtTest calls this before init(), when there is no fixture, so the paths stand as <there> and
// <gone> until the test fills them in.
void TestPlsEdit::titleCountsEntriesAndMarksMissingRed_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("redLine");  // -1: none

    QTest::newRow("one missing") << QByteArray("#EXTM3U\n<there>\n  <gone>  \n\n") << "a - 2 entries  - 1 missing" << 2;
    QTest::newRow("nothing missing") << QByteArray("#EXTINF:1,x\n<there>\n") << "a - 1 entries" << -1;
    QTest::newRow("empty") << QByteArray() << "a - 0 entries" << -1;
}

void TestPlsEdit::titleCountsEntriesAndMarksMissingRed()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, title);
    QFETCH(int, redLine);
    const QString there = writePlaylist(QStringLiteral("Tänzer 1.mp3"), "x");
    lines.replace("<there>", there.toUtf8()).replace("<gone>", (fixture->folder() + "/gone.mp3").toUtf8());
    PlsEdit editor(nullptr);
    QVERIFY(editor.loadFile(writePlaylist(QStringLiteral("a.m3u"), lines)));

    QCOMPARE(editor.windowTitle(), title);
    const QTextDocument *document = textOf(editor)->document();
    for (int line = 0; line < document->blockCount(); ++line) {
        const QTextBlock block = document->findBlockByNumber(line);
        if (block.text().trimmed().isEmpty())
            continue;
        // The first slash lies past leading blanks, on the path itself. #EXTM3U has no slash,
        // which gives 0 - 1 = -1; backgroundAt() then puts the cursor at 0, the start of the
        // block, and so reads the first character.
        const int position = block.position() + int(block.text().indexOf(QLatin1Char('/')));
        QCOMPARE(backgroundAt(editor, position) == QColor(Qt::red), line == redLine);
    }
}

void TestPlsEdit::readsEncodingsAndRefusesWhatIsNoPlaylist_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // empty: refused

    // The first two rows hold the same text in two encodings. In the second, e9 opens a longer
    // UTF-8 sequence but a blank follows, so the bytes are not valid UTF-8 and must be read as
    // windows-1252.
    QTest::newRow("UTF-8") << QByteArray("/m/caf\xc3\xa9 \xe2\x82\xac.mp3") << "/m/café €.mp3";
    QTest::newRow("windows-1252") << QByteArray("/m/caf\xe9 \x80.mp3") << "/m/café €.mp3";
    // The length is given because a plain C string would end at the first NUL. ff fe marks
    // little-endian UTF-16, in which e9 00 is é.
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe/\0\xe9\0", 6) << "/é";
    QTest::newRow("NUL bytes") << QByteArray("/m/a\0b.mp3", 10) << "";
}

void TestPlsEdit::readsEncodingsAndRefusesWhatIsNoPlaylist()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    PlsEdit editor(nullptr);
    // Save follows the result of loadFile(): a refused file leaves the button off, so the editor
    // cannot write over it.
    QCOMPARE(editor.loadFile(writePlaylist(QStringLiteral("a.m3u"), bytes)), !text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(textOf(editor)->toPlainText(), text);
    QCOMPARE(editor.findChild<QPushButton *>(QStringLiteral("pbSave"))->isEnabled(), !text.isEmpty());
}

// A read-only playlist is shown; one over 16 MiB is refused and cannot be
// saved over.
void TestPlsEdit::windows1252IsSavedAsUtf8()
{
    const QString path = writePlaylist(QStringLiteral("a.m3u"), "/m/caf\xe9 \x80.mp3\n");
    PlsEdit editor(nullptr);
    QVERIFY(editor.loadFile(path));
    click(editor, "pbLoadLocal8");
    click(editor, "pbSave");
    QCOMPARE(editor.result(), 1);
    QCOMPARE(contents(path), QByteArray("/m/caf\xc3\xa9 \xe2\x82\xac.mp3\n"));

    // The Save above left UTF-8 in the file, so this load also checks that saved text reads back
    // the same.
    QFile::setPermissions(path, QFile::ReadOwner);
    PlsEdit readOnly(nullptr);
    QVERIFY(readOnly.loadFile(path));
    QCOMPARE(textOf(readOnly)->toPlainText(), QStringLiteral("/m/café €.mp3\n"));

    const QString big = writePlaylist(QStringLiteral("big.m3u"), "/m/a.mp3\n");
    // resize() fills the file with NUL bytes up to one byte over the limit. NUL bytes alone can
    // get a file refused too, so the message about 16 MiB shows that the size was the reason.
    QVERIFY(QFile::resize(big, PlsEdit::maximumFileSize + 1));
    PlsEdit refused(nullptr);
    QVERIFY(!refused.loadFile(big));
    QVERIFY(textOf(refused)->toPlainText().contains(QStringLiteral("16 MiB")));
}

void TestPlsEdit::searchHighlightsIgnoringCaseAndClears()
{
    PlsEdit editor(nullptr);
    QVERIFY(editor.loadFile(writePlaylist(QStringLiteral("a.m3u"), "/x/a.mp3\n/x/b.MP3\n")));
    editor.highlightColor = Qt::green;
    lineEdit(editor, "leSearch")->setText(QStringLiteral("mp3"));
    click(editor, "pbSearch");
    const QColor hit(Qt::green);
    // The first line takes positions 0 to 8 with its line break, so mp3 starts at 5 and MP3 at 9 +
    // 5 = 14. Position 10 is an x outside both hits.
    QCOMPARE(backgroundAt(editor, 5), hit);
    QCOMPARE(backgroundAt(editor, 14), hit);
    QVERIFY(backgroundAt(editor, 10) != hit);

    lineEdit(editor, "leSearch")->clear();
    QVERIFY(backgroundAt(editor, 5) != hit);
    QVERIFY(backgroundAt(editor, 14) != hit);
}

void TestPlsEdit::replaceNextWalksAndWraps()
{
    PlsEdit editor(nullptr);
    QVERIFY(editor.loadFile(writePlaylist(QStringLiteral("a.m3u"), "/a.mp3\n/b.mp3\n")));
    QTextCursor firstHit(textOf(editor)->document());
    // In /a.mp3 the characters 3 to 5 are mp3. Selecting them is what fills leSearch; the test
    // types nothing there.
    firstHit.setPosition(3);
    firstHit.setPosition(6, QTextCursor::KeepAnchor);
    textOf(editor)->setTextCursor(firstHit);
    QCOMPARE(lineEdit(editor, "leSearch")->text(), QStringLiteral("mp3"));
    lineEdit(editor, "leReplace")->setText(QStringLiteral("ogg"));

    // The first click replaces the selected hit, the second the one after it. The third finds none
    // left and puts the cursor at 0 with nothing selected.
    click(editor, "pbReplace");
    QCOMPARE(textOf(editor)->toPlainText(), QStringLiteral("/a.ogg\n/b.mp3\n"));
    click(editor, "pbReplace");
    QCOMPARE(textOf(editor)->toPlainText(), QStringLiteral("/a.ogg\n/b.ogg\n"));
    click(editor, "pbReplace");
    QCOMPARE(textOf(editor)->textCursor().position(), 0);
    QVERIFY(!textOf(editor)->textCursor().hasSelection());
}

// Typing leaves no count: Undo then has nothing of its own to undo.
void TestPlsEdit::replaceAllIsOneUndoStep()
{
    PlsEdit editor(nullptr);
    const QString text = QStringLiteral("/a.mp3\n/b.mp3\n/c.mp3\n");
    QVERIFY(editor.loadFile(writePlaylist(QStringLiteral("a.m3u"), text.toUtf8())));
    lineEdit(editor, "leSearch")->setText(QStringLiteral(".mp3"));
    lineEdit(editor, "leReplace")->setText(QStringLiteral(".flac"));
    const QString replaced = QStringLiteral("/a.flac\n/b.flac\n/c.flac\n");

    click(editor, "pbReplaceAll");
    QCOMPARE(textOf(editor)->toPlainText(), replaced);
    click(editor, "pbUndo");
    QCOMPARE(textOf(editor)->toPlainText(), text);
    click(editor, "pbRedo");
    QCOMPARE(textOf(editor)->toPlainText(), replaced);
    click(editor, "pbRedo");
    QCOMPARE(textOf(editor)->toPlainText(), replaced);

    click(editor, "pbUndo");
    // The document's own undo would take the typed word away again; pbUndo must leave it there.
    textOf(editor)->moveCursor(QTextCursor::End);
    textOf(editor)->insertPlainText(QStringLiteral("typed"));
    click(editor, "pbUndo");
    QCOMPARE(textOf(editor)->toPlainText(), text + QStringLiteral("typed"));
}

void TestPlsEdit::browseReplacesTheMissingPath()
{
    const QString there = writePlaylist(QStringLiteral("Sub/Tänzer.mp3"), "x");
    // Neither gone.mp3 nor its folder Deeper exists, so the chooser has to start in Sub, the
    // nearest folder that does.
    const QString gone = fixture->folder() + QStringLiteral("/Sub/Deeper/gone.mp3");
    PlsEdit editor(nullptr);
    QVERIFY(editor.loadFile(writePlaylist(QStringLiteral("a.m3u"), gone.toUtf8() + "\n")));
    QCOMPARE(editor.windowTitle(), QStringLiteral("a - 1 entries  - 1 missing"));
    QStringList asked;
    PlsEdit::setFileChooser([&](QWidget *, bool folder, const QString &start) {
        asked << QString::number(folder) + QLatin1Char('|') + start;
        return there;
    });
    QTextCursor selection(textOf(editor)->document());
    // Selects the first line without its line break, which is why the break is still there after
    // the replacement.
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    textOf(editor)->setTextCursor(selection);

    click(editor, "pbBrowse");

    QCOMPARE(asked, QStringList("0|" + fixture->folder() + "/Sub/"));
    QCOMPARE(textOf(editor)->toPlainText(), there + QLatin1Char('\n'));
    QCOMPARE(editor.windowTitle(), QStringLiteral("a - 1 entries"));

    // With nothing selected the editor asks for a folder, noted as 1, and the answer goes into
    // leReplace.
    textOf(editor)->moveCursor(QTextCursor::Start);
    click(editor, "pbBrowse");
    QCOMPARE(asked.value(1).left(2), QStringLiteral("1|"));
    QCOMPARE(lineEdit(editor, "leReplace")->text(), there);
}

void TestPlsEdit::keyControlComesBackHoweverItCloses_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("result");
    QTest::newRow("Save") << "Save" << 1;
    QTest::newRow("Cancel") << "Cancel" << 0;
    QTest::newRow("Escape") << "Escape" << 0;
    QTest::newRow("close") << "close" << 0;
}

void TestPlsEdit::keyControlComesBackHoweverItCloses()
{
    QFETCH(QString, way);
    QFETCH(int, result);
    PlsEdit editor(nullptr);
    QVERIFY(editor.loadFile(writePlaylist(QStringLiteral("a.m3u"), "/a.mp3\n")));
    // The keys are taken by the time the file is loaded, before the window is shown.
    QCOMPARE(keyControl, QList<bool>{false});
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    if (way == QLatin1String("Save"))
        click(editor, "pbSave");
    else if (way == QLatin1String("Cancel"))
        click(editor, "pbcancel");
    else if (way == QLatin1String("Escape"))
        QTest::keyClick(&editor, Qt::Key_Escape);
    else
        editor.close();
    // A way out that forgot to give the keys back would stop at {false}; one that did it twice
    // would add a second true.
    QCOMPARE(keyControl, QList<bool>({false, true}));
    QCOMPARE(editor.result(), result);
    QVERIFY(!editor.isVisible());
}

// A playlist deleted while it is open is written anew by Save; one whose
// folder went away cannot be, which Save says, ending with 0.
void TestPlsEdit::saveRewritesADeletedFileAndReportsAFailure()
{
    const QString deleted = writePlaylist(QStringLiteral("deleted.m3u"), "/a.mp3\n");
    PlsEdit reopened(nullptr);
    QVERIFY(reopened.loadFile(deleted));
    QVERIFY(QFile::remove(deleted));
    click(reopened, "pbSave");
    QCOMPARE(reopened.result(), 1);
    QCOMPARE(contents(deleted), QByteArray("/a.mp3\n"));

    const QString path = writePlaylist(QStringLiteral("Gone/a.m3u"), "/a.mp3\n");
    PlsEdit editor(nullptr);
    QVERIFY(editor.loadFile(path));
    QVERIFY(QDir(fixture->folder() + QStringLiteral("/Gone")).removeRecursively());
    // Made before the click, because the message box has to be answered while click() is still
    // running.
    ModalAnswer answer(QMessageBox::Ok);
    click(editor, "pbSave");
    QVERIFY(answer.text.contains(path));
    QCOMPARE(editor.result(), 0);
    QVERIFY(!QFileInfo::exists(path));
}

// The stored path moved away; the file of that name in the playlists folder
// is opened, saved, and the list panel reloads it.
void TestPlsEdit::editPlaylistRunsFromTheMenu()
{
    // The two files differ in content, so the text shown tells which was opened: /a.mp3 is from
    // the playlists folder, /moved.mp3 from the stored path.
    const QString file = fixture->playlists() + QStringLiteral("/Late.m3u");
    Fixture::writeFile(file, "/a.mp3\n");
    const QString moved = fixture->folder() + QStringLiteral("/moved/Late.m3u");
    Fixture::writeFile(moved, "/moved.mp3\n");
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Late', ?)"), {moved});
    MusicTree *navigator = fixture->start();
    QVERIFY(QFile::remove(moved));
    QTreeWidgetItem *item = Fixture::findEntry(navigator->tree()->topLevelItem(TreeWidget::Playlists), "Late");
    QVERIFY(item);
    QSignalSpy reload(navigator, &MusicTree::openCollectionList);
    QSignalSpy preListenReleased(navigator, &MusicTree::signal_typingDialogOpens);
    QString shown;
    // Set up first, because the editor opens and closes within runMenuCode(). A modal window that
    // is no PlsEdit is turned down with false, and the loaded text is kept in shown before it is
    // overwritten.
    ModalAnswer answer([&](QWidget *modal) {
        auto *editor = qobject_cast<PlsEdit *>(modal);
        if (!editor)
            return false;
        shown = textOf(*editor)->toPlainText();
        textOf(*editor)->setPlainText(QStringLiteral("/b.mp3\n"));
        click(*editor, "pbSave");
        return true;
    });

    navigator->runMenuCode(item, MusicTree::EditPlaylist);

    // One signal, one round of key control and one reload, whose third argument is the number the
    // item keeps under Qt::UserRole.
    QCOMPARE(preListenReleased.size(), 1);
    QCOMPARE(keyControl, QList<bool>({false, true}));
    QCOMPARE(shown, QStringLiteral("/a.mp3\n"));
    QCOMPARE(contents(file), QByteArray("/b.mp3\n"));
    QCOMPARE(reload.size(), 1);
    QCOMPARE(reload[0][2].toInt(), item->data(0, Qt::UserRole).toInt());
}

QTEST_MAIN(TestPlsEdit)
#include "tst_plsedit.moc"
