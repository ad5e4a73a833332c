/*
 * Brings playlists of several formats into the navigator and checks what is left behind: the
 * ".m3u" files in the playlists folder, the track rows and the playlist rows. init() starts a
 * navigator and lays out copies of a real mp3 for the lists to name. Some tests call one
 * conversion step directly, where a path passed in is replaced by that of the converted file;
 * others hand over whole selections or click through the file dialog. Handlers for modal dialogs
 * are set up before the call or click that opens them, because the dialog's event loop holds up
 * the test until it closes.
 */
#include "eveningtick.h"
#include "importcheck.h"
#include "modalanswer.h"
#include "navigatorfixture.h"

#include "frame/globals.h"
#include "frame/querytype.h"
#include "browser/musictree.h"
#include "browser/nfiledialog.h"
#include "browser/treewidget.h"
#include "library/dbaccess.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Fixture = NavigatorFixture;

namespace {

// Empty parts are dropped, so the newline at the end of a file adds no entry. An unreadable file
// gives a marker and cannot pass for an empty list.
QStringList lines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The path has to match exactly and in a single row; a file entered twice counts as a failure too.
bool inLibrary(const QString &file)
{
    return TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE filepath=?"), {file}).toInt() == 1;
}

// The body is pasted in unescaped and ends up inside COLLECTION, whether it holds tracks or
// playlist nodes.
QByteArray nml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NML VERSION=\"19\"><COLLECTION>" + body
        + "</COLLECTION></NML>";
}

// ENTRIES stays at 1 however many keys are given. A list with two keys is still expected to give
// two lines, so the importer has to go by the entries themselves.
QByteArray nmlPlaylist(const QByteArray &name, const QList<QByteArray> &keys)
{
    QByteArray entries;
    for (const QByteArray &key : keys)
        entries += "<ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"" + key + "\"></PRIMARYKEY></ENTRY>";
    return "<NODE TYPE=\"PLAYLIST\" NAME=\"" + name + "\"><PLAYLIST ENTRIES=\"1\" TYPE=\"LIST\">" + entries
        + "</PLAYLIST></NODE>";
}

// Looks at direct children only. A null parent gives null, so calls can be nested and a missing
// level fails the check instead of crashing.
QTreeWidgetItem *childNamed(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    }
    return nullptr;
}

} // namespace

class TestPlaylistImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wplEntriesResolveAndOnlyFilesImport();
    void nmlPlaylistConverts();
    void malformedNmlLeavesNothing_data();
    void malformedNmlLeavesNothing();
    void collectionWritesEachPlaylist();
    void collectionNamesAreFileNames_data();
    void collectionNamesAreFileNames();
    void folderImportMirrorsTheTree();
    void folderImportSkipsThePlaylistsFolder();
    void mixedSelection();
    void importThisFolderButton();
    void threeM3uOpenTheLast();
    void cancelledDialogOpensNothing();
    void longPlaylistsKeepTheEveningGoing();

private:
    QString music(const QString &name) const { return fixture->folder() + QStringLiteral("/music/") + name; }
    std::unique_ptr<Fixture> fixture;
    // Borrowed from fixture->start() and valid only as long as the fixture.
    MusicTree *tree = nullptr;
};

void TestPlaylistImport::init()
{
    fixture = std::make_unique<Fixture>();
    tree = fixture->start();
    // sub/c.mp3 is there for the lists that name the folder "sub": it would turn up in the library
    // if such an entry were walked.
    for (const char *name : {"a.mp3", "b.mp3", "sub/c.mp3"})
        QVERIFY(ImportCheck::copyFixture(QStringLiteral("tango.mp3"), music(QLatin1String(name))));
}

void TestPlaylistImport::cleanup()
{
    // Cleared first, so the pointer never outlives the fixture it came from.
    tree = nullptr;
    fixture.reset();
}

// "../" names the folder above the playlist's, "./" its own; missing files
// and folders are dropped, and only audio files reach the library. The
// suffix counts in any case.
void TestPlaylistImport::wplEntriesResolveAndOnlyFilesImport()
{
    const QString lists = fixture->folder() + QStringLiteral("/music/Lists");
    QVERIFY(ImportCheck::copyFixture(QStringLiteral("tango.mp3"), lists + QStringLiteral("/d.mp3")));
    // Of the five entries three survive: a.mp3 one folder up, d.mp3 beside the list, and b.mp3 by
    // its absolute path. The C: path does not exist and "../sub" is a folder.
    Fixture::writeFile(lists + QStringLiteral("/Set.WPL"),
                       "<?wpl version=\"1.0\"?><smil><body><seq>"
                       "<media src=\"..\\a.mp3\"/><media src=\"./d.mp3\"/><media src=\"C:\\gone\\x.mp3\"/>"
                       "<media src=\"../sub\"/><media src=\"" + music(QStringLiteral("b.mp3")).toUtf8()
                           + "\"/></seq></body></smil>");
    QString file = lists + QStringLiteral("/Set.WPL");
    // file is passed by reference: it goes in as the source and comes back as the new ".m3u" in
    // the playlists folder.
    tree->normalizePlaylistFile(file, lists, true);
    QCOMPARE(file, fixture->playlists() + QStringLiteral("/Set.m3u"));
    QCOMPARE(lines(file), (QStringList{music(QStringLiteral("a.mp3")), lists + QStringLiteral("/d.mp3"),
                                       music(QStringLiteral("b.mp3"))}));
    QVERIFY(inLibrary(music(QStringLiteral("a.mp3"))));
    QVERIFY(inLibrary(lists + QStringLiteral("/d.mp3")));
    QVERIFY(!inLibrary(music(QStringLiteral("sub/c.mp3"))));
}

// PATH and FILE joined, backslashes turned; a missing file stays in the list
// but is not imported; a folder entry imports nothing below it.
void TestPlaylistImport::nmlPlaylistConverts()
{
    // The extra dot checks that just the last suffix is replaced: set.01.nml becomes set.01.m3u,
    // not set.m3u.
    const QString source = fixture->folder() + QStringLiteral("/set.01.nml");
    const QByteArray folder = (fixture->folder() + QStringLiteral("/music/")).toUtf8();
    Fixture::writeFile(source, nml("<ENTRY><LOCATION PATH=\"" + folder + "\" FILE=\"a.mp3\"/></ENTRY>"
                                   "<ENTRY><LOCATION PATH=\"D:\\Music\\\" FILE=\"gone.mp3\"/></ENTRY>"
                                   "<ENTRY><LOCATION PATH=\"" + folder + "\" FILE=\"sub\"/></ENTRY>"));
    QString file = source;
    QVERIFY(tree->convertNmlFile(file, QString(), true));
    QCOMPARE(file, fixture->playlists() + QStringLiteral("/set.01.m3u"));
    // Unlike the ".wpl" case above, the missing file and the folder keep their lines here; what
    // they do not get is a track row.
    QCOMPARE(lines(file), (QStringList{music(QStringLiteral("a.mp3")), QStringLiteral("D:/Music/gone.mp3"),
                                       music(QStringLiteral("sub"))}));
    QVERIFY(inLibrary(music(QStringLiteral("a.mp3"))));
    QVERIFY(!inLibrary(music(QStringLiteral("sub/c.mp3"))));
    // Three lines in the list but one track: neither gone.mp3 nor anything from "sub" was added.
    QCOMPARE(ImportCheck::trackCount(), 1);
}

void TestPlaylistImport::malformedNmlLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray entry = "<ENTRY><LOCATION PATH=\"/m/\" FILE=\"a.mp3\"/></ENTRY>";
    // The first 90 bytes end inside the LOCATION tag, right before the value of PATH.
    QTest::newRow("truncated") << nml(entry).left(90);
    // The length is given because the data starts with a zero byte. Without it the array would be
    // empty, and empty content selects the oversized case.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe<\x01\x02NML\x00", 10);
    QTest::newRow("unknown encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"klingon\"?><NML>" + entry + "</NML>");
    // Each level repeats the one below it ten times: l is 10 letters, l1 100, and l4 in PATH would
    // grow to 100,000.
    QTest::newRow("billion laughs")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE NML [<!ENTITY l \"llllllllll\">"
                      "<!ENTITY l1 \"&l;&l;&l;&l;&l;&l;&l;&l;&l;&l;\"><!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
                      "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\"><!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
                      "]><NML><LOCATION PATH=\"&l4;\" FILE=\"a.mp3\"/></NML>");
    // XML does not allow an external entity inside an attribute value, so the document is not well
    // formed, and nothing of the local file may end up in a list.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE NML [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
                      "<NML><LOCATION PATH=\"&e;\" FILE=\"a.mp3\"/></NML>");
    // Empty content is a mark for the test body, which builds the large file on disk instead of
    // keeping it in a data row.
    QTest::newRow("oversized") << QByteArray();
}

// False, the path unchanged, and no ".m3u" left behind, half-written or not.
void TestPlaylistImport::malformedNmlLeavesNothing()
{
    QFETCH(QByteArray, content);
    const QString source = fixture->folder() + QStringLiteral("/bad.nml");
    Fixture::writeFile(source, content);
    if (content.isEmpty()) {
        // The start is a valid document, so the conversion has an entry it could write before it
        // meets the rest.
        Fixture::writeFile(source, nml("<ENTRY><LOCATION PATH=\"/m/\" FILE=\"a.mp3\"/></ENTRY>"));
        QFile big(source);
        // One byte more than 512 MiB, reached by resizing, so the test never holds or writes that
        // much data itself.
        QVERIFY(big.resize(qint64(512) * 1024 * 1024 + 1));
    }
    QString file = source;
    QVERIFY(!tree->convertNmlFile(file, QString(), true));
    QCOMPARE(file, source);
    // The whole folder is listed rather than one name looked up, so a leftover under any visible
    // name is noticed.
    QCOMPARE(QDir(fixture->playlists()).entryList(QDir::Files), QStringList());
}

// Each playlist of a collection becomes a file of its name; an empty one
// writes nothing; two of one name both stay.
void TestPlaylistImport::collectionWritesEachPlaylist()
{
    const QString source = fixture->folder() + QStringLiteral("/My collection.nml");
    const QByteArray a = (fixture->folder() + QStringLiteral("/music/a.mp3")).toUtf8();
    // In the second key "\:" parts the folders, so C:\:Music\:b.mp3 is expected as C:/Music/b.mp3.
    // The first key is a plain path and passes unchanged.
    Fixture::writeFile(source, nml("<PLAYLISTS><NODE TYPE=\"FOLDER\" NAME=\"$ROOT\"><SUBNODES>"
                                   + nmlPlaylist("Warm up", {a, "C:\\:Music\\:b.mp3"}) + nmlPlaylist("Empty", {})
                                   + nmlPlaylist("Warm up", {a}) + "</SUBNODES></NODE></PLAYLISTS>"));
    QStringList written;
    tree->importNmlCollection(source, written);
    const QString warmUp = fixture->playlists() + QStringLiteral("/Warm up.m3u");
    const QString second = fixture->playlists() + QStringLiteral("/Warm up (2).m3u");
    // The paths are collected in document order. "Empty" adds none, and the second "Warm up" gets
    // " (2)" instead of replacing the first.
    QCOMPARE(written, (QStringList{warmUp, second}));
    QCOMPARE(lines(warmUp), (QStringList{QString::fromUtf8(a), QStringLiteral("C:/Music/b.mp3")}));
    QCOMPARE(lines(second), QStringList{QString::fromUtf8(a)});
    QVERIFY(!QFile::exists(fixture->playlists() + QStringLiteral("/Empty.m3u")));
    // No library lookup here: the tracks come in when the lists are entered.
    QCOMPARE(ImportCheck::trackCount(), 0);
}

void TestPlaylistImport::collectionNamesAreFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Warm up" << "Warm up";
    QTest::newRow("quotes, brackets, letters") << "Café \"live\" [2]" << "Café \"live\" [2]";
    // Only the slashes are replaced; the dots may stay, since without a separator ".._.._x" is one
    // ordinary file name.
    QTest::newRow("climbs out") << "../../x" << ".._.._x";
    QTest::newRow("separators") << "a/b\\c:d" << "a_b_c_d";
    // The tab and the newline each become one underscore.
    QTest::newRow("control") << QString("a\tb\nc") << "a_b_c";
    QTest::newRow("empty") << "" << "Playlist";
    // "." and ".." name folders and cannot serve as file names, so they get the same fallback as
    // an empty name.
    QTest::newRow("dot") << "." << "Playlist";
    QTest::newRow("dot dot") << ".." << "Playlist";
}

void TestPlaylistImport::collectionNamesAreFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(MusicTree::playlistFileName(name), file);
    // The letter takes two bytes in UTF-8, so 300 of them make 600. The limit is counted in bytes:
    // with 9 kept for " (99).m3u", at most 246 remain for the name.
    const QString longName = MusicTree::playlistFileName(QString(300, QChar(0x00e9)));
    QVERIFY(longName.toUtf8().size() + QByteArray(" (99).m3u").size() <= 255);
}

// 'Lists/2019/a.m3u' lands in playlists/Lists/2019 under the folder items
// Lists and 2019; a target already there is kept.
void TestPlaylistImport::folderImportMirrorsTheTree()
{
    const QString lists = fixture->folder() + QStringLiteral("/in/Lists");
    // The entry is relative to the list's own folder. As the copy lands elsewhere, it has to be
    // written out as an absolute path, here Lists/2019/a.mp3, although no such file exists.
    Fixture::writeFile(lists + QStringLiteral("/2019/a.m3u"), "a.mp3\n");
    Fixture::writeFile(lists + QStringLiteral("/kept.m3u"), "/new.mp3\n");
    Fixture::writeFile(lists + QStringLiteral("/notes.txt"), "x\n");
    // Same relative place as the kept.m3u being imported but with other content, so the comparison
    // shows which of the two survived.
    Fixture::writeFile(fixture->playlists() + QStringLiteral("/Lists/kept.m3u"), "/old.mp3\n");
    tree->importPlaylistFolder(lists);
    QCOMPARE(lines(fixture->playlists() + QStringLiteral("/Lists/2019/a.m3u")),
             QStringList{lists + QStringLiteral("/2019/a.mp3")});
    QCOMPARE(lines(fixture->playlists() + QStringLiteral("/Lists/kept.m3u")), QStringList{"/old.mp3"});
    QVERIFY(!QFile::exists(fixture->playlists() + QStringLiteral("/Lists/notes.m3u")));
    QTreeWidgetItem *listsItem = childNamed(tree->tree()->branch(TreeWidget::Playlists), QStringLiteral("Lists"));
    // List items carry the file name without its suffix.
    QVERIFY(childNamed(childNamed(listsItem, QStringLiteral("2019")), QStringLiteral("a")));
    // The list that was already there still gets its item, although its file is not rewritten.
    QVERIFY(childNamed(listsItem, QStringLiteral("kept")));
}

// A folder that holds the playlists folder: the walk never takes in its own
// output, nor the lists already there.
void TestPlaylistImport::folderImportSkipsThePlaylistsFolder()
{
    Fixture::writeFile(fixture->playlists() + QStringLiteral("/p.m3u"), "/x.mp3\n");
    Fixture::writeFile(fixture->folder() + QStringLiteral("/Sets/s.m3u"), "/y.mp3\n");
    tree->importPlaylistFolder(fixture->folder());
    // The imported folder's own name becomes the first level of the target, so Sets/s.m3u lands in
    // playlists/<top>/Sets.
    const QString top = QFileInfo(fixture->folder()).fileName();
    QVERIFY(QFile::exists(fixture->playlists() + QStringLiteral("/%1/Sets/s.m3u").arg(top)));
    // A walk that entered the playlists folder would have copied p.m3u to
    // playlists/<top>/playlists.
    QVERIFY(!QDir(fixture->playlists() + QStringLiteral("/%1/playlists").arg(top)).exists());
}

// A collection, a read-only UTF-16 playlist with an awkward name, binary
// garbage and a folder, in one selection.
void TestPlaylistImport::mixedSelection()
{
    const QString in = fixture->folder() + QStringLiteral("/in");
    const QByteArray a = music(QStringLiteral("a.mp3")).toUtf8();
    Fixture::writeFile(in + QStringLiteral("/collection.nml"), nml(nmlPlaylist("Warm up", {a})));
    const QString utf16 = in + QStringLiteral("/Café 'x' [1].m3u");
    // FF FE marks little-endian UTF-16. utf16() gives the units in the machine's own byte order,
    // so mark and text agree on a little-endian machine.
    QByteArray text("\xff\xfe", 2);
    const QString content = QStringLiteral("#EXTM3U\n") + music(QStringLiteral("b.mp3")) + QLatin1Char('\n');
    text.append(reinterpret_cast<const char *>(content.utf16()), content.size() * 2);
    Fixture::writeFile(utf16, text);
    // Without write permission the list cannot be rewritten in place, yet its track still has to
    // reach the library.
    QFile(utf16).setPermissions(QFileDevice::ReadOwner);
    // The length is given because zero bytes would otherwise end the data at its start.
    Fixture::writeFile(in + QStringLiteral("/garbage.m3u"), QByteArray("\x00\x01\xff\xfe\x80\n\x00zz", 9));
    Fixture::writeFile(in + QStringLiteral("/Dir/sub/d.m3u"), "/d.mp3\n");

    // A collection of one playlist imports behind the progress dialog.
    ModalAnswer finish([](QWidget *modal) {
        // Tried on whatever modal is up. The handler returns false throughout, as the button may
        // not be enabled yet when it first looks.
        ImportCheck::pressFinishWhenEnabled(modal);
        return false;
    });
    const int last = tree->importPlaylistPaths({in + QStringLiteral("/collection.nml"), utf16,
                                                in + QStringLiteral("/garbage.m3u"), in + QStringLiteral("/Dir")});
    // The result is the id of the last list file in the selection. The folder comes after
    // garbage.m3u but does not count, and the garbage is registered like any other list.
    QCOMPARE(last, TestLibrary::scalar(QStringLiteral("SELECT id FROM playlists WHERE name='garbage'")).toInt());
    QVERIFY(inLibrary(QString::fromUtf8(a)));
    QVERIFY(inLibrary(music(QStringLiteral("b.mp3"))));
    // The read-only source is kept as it was, and still registered.
    QFile kept(utf16);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), text);
    // Counts rows instead of looking for one, so a list registered twice fails as well.
    const auto registered = [](const QString &file) {
        return TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM playlists WHERE filepath=?"), {file}).toInt();
    };
    // The read-only list is registered under its own path, while the collection's list is
    // registered as the file written to the playlists folder.
    QCOMPARE(registered(utf16), 1);
    QCOMPARE(registered(fixture->playlists() + QStringLiteral("/Warm up.m3u")), 1);
    QVERIFY(QFile::exists(fixture->playlists() + QStringLiteral("/Dir/sub/d.m3u")));
}

// Qt disables Open while nothing is selected; the extra button takes the
// folder shown.
void TestPlaylistImport::importThisFolderButton()
{
    NFileDialog dialog(&fixture->window());
    // Starts in the mode for choosing files; the last check shows that the button itself switches
    // the dialog to folders.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(fixture->folder());
    // Answers true once the right dialog has been found and its button clicked, and false for any
    // other modal.
    ModalAnswer press([](QWidget *modal) {
        auto *shown = qobject_cast<NFileDialog *>(modal);
        if (shown)
            shown->importFolderButton->click();
        return shown != nullptr;
    });
    // 1 is QDialog::Accepted, so the button closes the dialog as well as choosing the folder.
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(dialog.selectedPaths(), QStringList{QDir(fixture->folder()).absolutePath()});
    QCOMPARE(dialog.fileMode(), QFileDialog::Directory);
}

// Three playlists chosen in the dialog: each registered, the last opened.
void TestPlaylistImport::threeM3uOpenTheLast()
{
    const QString in = fixture->folder() + QStringLiteral("/in");
    for (const char *name : {"first", "second", "third"})
        Fixture::writeFile(QStringLiteral("%1/%2.m3u").arg(in, QLatin1String(name)), "/x.mp3\n");
    fixture->window().show();
    // The click below goes to a position in the viewport, so the window has to be on screen and
    // laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    QSignalSpy opened(tree, &MusicTree::openCollectionList);
    bool answered = false;
    ModalAnswer choose([&](QWidget *modal) {
        auto *dialog = qobject_cast<NFileDialog *>(modal);
        if (!dialog)
            return false;
        dialog->setDirectory(in);
        // The name field of Qt's own file dialog takes several names at once, each in double
        // quotes with spaces between.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText("\"first.m3u\" \"second.m3u\" \"third.m3u\"");
        // accept() is protected but, being a slot, can be invoked by name. Queued, it runs from
        // the dialog's event loop after this handler has returned.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return answered = true;
    });
    TreeWidget *widget = tree->tree();
    QTreeWidgetItem *entry = widget->importPlaylistItem;
    // An item outside the visible part has its rectangle outside the viewport, and the click would
    // miss it.
    widget->scrollToItem(entry);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(entry).center());
    // The import may go on after the click returns, so the signal is waited for, up to ten
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
    QVERIFY(answered);
    const int thirdId = TestLibrary::scalar(QStringLiteral("SELECT id FROM playlists WHERE name='third'")).toInt();
    // Name, query type and id all belong to the last list chosen. A single signal means that the
    // first two were registered without being opened.
    QCOMPARE(opened.at(0), (QVariantList{QStringLiteral("third"), QueryType::Playlist, thirdId}));
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM playlists")).toInt(), 3);
}

void TestPlaylistImport::cancelledDialogOpensNothing()
{
    fixture->window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    QSignalSpy opened(tree, &MusicTree::openCollectionList);
    bool cancelled = false;
    ModalAnswer cancel([&](QWidget *modal) {
        auto *dialog = qobject_cast<NFileDialog *>(modal);
        if (dialog)
            dialog->reject();
        // Becomes true once the file dialog was seen, so the test cannot pass merely because no
        // dialog came up.
        return cancelled = dialog != nullptr;
    });
    TreeWidget *widget = tree->tree();
    widget->scrollToItem(widget->importPlaylistItem);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {},
                      widget->visualItemRect(widget->importPlaylistItem).center());
    QTRY_VERIFY(cancelled);
    // A signal that should not come cannot be waited for, so the event loop gets 50 ms in which a
    // late one would show.
    QTest::qWait(50);
    QCOMPARE(opened.size(), 0);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM playlists")).toInt(), 0);
}

// Two playlists of 1,500 new files each, in one selection: their tracks
// reach the library on the import thread while the player's tick and its
// queue store go on.
void TestPlaylistImport::longPlaylistsKeepTheEveningGoing()
{
    if (EveningTick::measuredElsewhere())
        QSKIP("Measured in a run of its own");
    constexpr int filesPerList = 1500;
    QFile tango(QStringLiteral(CORVESSA_FIXTURE_DIR "/tango.mp3"));
    QVERIFY(tango.open(QIODevice::ReadOnly));
    // Read once and written 3,000 times, so each list entry names a real mp3 of its own.
    const QByteArray bytes = tango.readAll();
    QStringList lists;
    for (int list = 0; list < 2; ++list) {
        QByteArray entries;
        for (int entry = 0; entry < filesPerList; ++entry) {
            const QString file = music(QStringLiteral("set %1/%2.mp3").arg(list).arg(entry));
            Fixture::writeFile(file, bytes);
            entries += file.toUtf8() + '\n';
        }
        lists << fixture->folder() + QStringLiteral("/in/set %1.m3u").arg(list);
        Fixture::writeFile(lists.last(), entries);
    }
    ModalAnswer finish([](QWidget *modal) {
        ImportCheck::pressFinishWhenEnabled(modal);
        return false;
    });
    // Started after the files are written, so the gaps measured belong to the import and not to
    // the preparation.
    EveningTick tick;
    tick.start();
    tree->importPlaylistPaths(lists);
    tick.stop();

    tick.print("import of two playlists of 1,500 new files");
    // The longest gap is checked, not the average: one stall of 100 ms or more fails the test even
    // if the rest ran smoothly.
    QCOMPARE_LT(tick.longestOwnGapMs(), 100);
    QCOMPARE(tick.failedWrites(), 0);
    // In LIKE the underscore stands for exactly one character, so the pattern takes in the folders
    // "set 0" and "set 1", and 3,000 rows are expected.
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT COUNT(*) FROM tracks WHERE path LIKE '%/set _'")).toInt(),
             2 * filesPerList);
}

QTEST_MAIN(TestPlaylistImport)
#include "tst_playlistimport.moc"
