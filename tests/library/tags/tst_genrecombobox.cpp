/*
 * Drives a genre combo box as a track list or a tag editor would, and reads back its entries,
 * text, geometry and visibility. Each test gets a fresh library from init, which cleanup drops
 * again. Genres reach a box in two steps: setLibraryGenres writes rows and reloads the genre list,
 * then the constructor of the box fills it, so the rows have to be there before the box is made.
 * The global ownGenresOnly, read during that fill, decides whether the built-in names join the
 * library's.
 */
#include "testlibrary.h"

#include "frame/globals.h"
#include "library/dbaccess.h"
#include "library/tags/genrecombobox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

// The genre box: the built-in names, the fill from the library, its order,
// typing a genre, choosing one, and closing.
class TestGenreComboBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void builtInNames();
    void fill_data();
    void fill();
    void largeLibraryAndBlankGenres();
    void orderIsStrictAndWeak();
    void selectGenre();
    void returnAddsTheTrimmedText();
    void otherKeysGoToTheEditField();
    void editorGeometryFollowsTheFont();
    void doubleClick_data();
    void doubleClick();
    void listClosesAMomentAfterAChoice();

private:
    void setLibraryGenres(const QStringList &genres);
    static QStringList entries(const GenreComboBox &box);

    std::unique_ptr<TestLibrary> library;
};

namespace {

// The order's comparison, reachable from the test.
class OpenProxy : public mySortProxy
{
public:
    using mySortProxy::lessThan;
};

// The key by which fill checks the order without regard to case: 'blues' and 'Blues' both give
// 'BLUES', so either may come first.
QString upper(const QString &name)
{
    return name.toUpper();
}

} // namespace

// A failed check in here makes Qt Test skip the test function, so no test runs on a library that
// did not open.
void TestGenreComboBox::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    // A global that fill changes; without the reset its last value would carry over into the tests
    // that follow.
    ownGenresOnly = false;
}

void TestGenreComboBox::cleanup()
{
    library.reset();
}

// Adds one track for each genre, blank ones included; the title is a filler.
void TestGenreComboBox::setLibraryGenres(const QStringList &genres)
{
    for (const QString &genre : genres)
        TestLibrary::run(QStringLiteral("INSERT INTO tracks (title, genre) VALUES ('t', ?)"), {genre});
    // The rows went in by plain SQL, so the genre list has to be read again before a new box can
    // show them.
    dbAccess->loadGenres();
}

QStringList TestGenreComboBox::entries(const GenreComboBox &box)
{
    QStringList names;
    for (int row = 0; row < box.count(); ++row)
        names.append(box.itemText(row));
    return names;
}

// The position in the list is the genre's number, so a name must not move. Odd spellings such as
// 'Psychadelic' and 'Bebob' are part of what is checked and are not to be corrected. The size is
// compared first, which keeps the highest number looked up, 148, within the list.
void TestGenreComboBox::builtInNames()
{
    QCOMPARE(builtInGenreNames.size(), 149);
    const QList<std::pair<int, QString>> spellings = {
        {0, QStringLiteral("Blues")}, {29, QStringLiteral("Jazz+Funk")}, {40, QStringLiteral("AlternRock")},
        {64, QStringLiteral("Native American")}, {67, QStringLiteral("Psychadelic")},
        {78, QStringLiteral("Rock & Roll")}, {81, QStringLiteral("Folk-Rock")}, {84, QStringLiteral("Fast Fusion")},
        {85, QStringLiteral("Bebob")}, {113, QStringLiteral("Tango")}, {123, QStringLiteral("A capella")},
        {127, QStringLiteral("Drum & Bass")}, {128, QStringLiteral("Club-House")}, {132, QStringLiteral("Britpop")},
        {141, QStringLiteral("Christian Rock")}, {144, QStringLiteral("Trash Metal")}, {146, QStringLiteral("JPop")},
        {147, QStringLiteral("Synthpop")}, {148, QStringLiteral("Cortina")},
    };
    for (const auto &[number, name] : spellings)
        QCOMPARE(builtInGenreNames.at(number), name);
    // A set drops repeated names, so 149 left over means that no name occurs twice.
    QCOMPARE(QSet<QString>(builtInGenreNames.cbegin(), builtInGenreNames.cend()).size(), 149);
}

void TestGenreComboBox::fill_data()
{
    QTest::addColumn<QStringList>("library");
    QTest::addColumn<bool>("ownOnly");
    QTest::addColumn<QStringList>("expected");  // empty: the library's plus every built-in name

    QTest::newRow("own genres, empty library") << QStringList() << true << QStringList();
    // Five genres go in and three come out: the empty one and 'LEER' are left out. 'milonga' comes
    // first because case does not count; a case-sensitive order would put it last.
    QTest::newRow("own genres, placeholders left out")
        << QStringList{QStringLiteral("Vals"), QString(), QStringLiteral("LEER"), QStringLiteral("milonga"),
                       QStringLiteral("Tango")}
        << true << QStringList{QStringLiteral("milonga"), QStringLiteral("Tango"), QStringLiteral("Vals")};
    // The current entry is the first added, the library's first in its own
    // (case-sensitive) order.
    QTest::newRow("with built-in names")
        << QStringList{QStringLiteral("Nu Jazz"), QStringLiteral("blues"), QString(), QStringLiteral("Tango")} << false
        << QStringList();
}

void TestGenreComboBox::fill()
{
    QFETCH(QStringList, library);
    QFETCH(bool, ownOnly);
    QFETCH(QStringList, expected);

    setLibraryGenres(library);
    ownGenresOnly = ownOnly;
    GenreComboBox box(nullptr);
    const QStringList names = entries(box);
    QVERIFY(!names.contains(QStringLiteral(" NOT SET")));
    QVERIFY(!names.contains(QStringLiteral("LEER")));
    QVERIFY(box.isEditable());
    QVERIFY(box.isHidden());
    // -1 means that no row is being edited; openForRow sets the row.
    QCOMPARE(box.editedRow, -1);
    QCOMPARE(box.maxVisibleItems(), 15);
    if (!ownOnly) {
        QCOMPARE(names.size(), 149 + 2);   // 'Nu Jazz' and 'blues'; 'Tango' is built in
        QCOMPARE(names.count(QStringLiteral("Tango")), 1);
        const qsizetype blues = names.indexOf(QStringLiteral("Blues"));
        QVERIFY(blues >= 0);
        // Names that differ in case alone are equal to the order, so 'blues' may stand on either
        // side of 'Blues'. 'A capella' sorts before both, so there is an entry at blues - 1.
        QVERIFY(names.at(blues - 1) == QStringLiteral("blues") || names.at(blues + 1) == QStringLiteral("blues"));
        QVERIFY(names.contains(QStringLiteral("Nu Jazz")));
        QVERIFY(std::is_sorted(names.cbegin(), names.cend(),
                               [](const QString &a, const QString &b) { return upper(a) < upper(b); }));
        // The first name the fill added is the current one: the library's first.
        QCOMPARE(box.currentText(), QStringLiteral("Nu Jazz"));
        // The role holds a set of alignment flags, so the horizontal one is masked out before
        // comparing.
        QCOMPARE(box.itemData(0, Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
        return;
    }
    QCOMPARE(names, expected);
    // 'Tango' is current although 'milonga' heads the list: in the library's case-sensitive order
    // capitals come first, which gives Tango, Vals, milonga. Sorting the box afterwards must not
    // move the choice to another name.
    QCOMPARE(box.currentText(), expected.isEmpty() ? QString() : QStringLiteral("Tango"));
    // The width is that of the longest name plus 4, so an empty list leaves just the 4.
    if (expected.isEmpty())
        QCOMPARE(box.minEditorWidth, 4);
    else
        QCOMPARE(box.minEditorWidth, box.fontMetrics().horizontalAdvance(QStringLiteral("milonga")) + 4);
}

// 500 numbered genres and one of three spaces make 501. A genre of spaces is kept, unlike an empty
// one, and sorts to the top because a space comes before letters.
void TestGenreComboBox::largeLibraryAndBlankGenres()
{
    QStringList genres;
    for (int number = 0; number < 500; ++number)
        genres.append(QStringLiteral("Genre %1 ünd ").arg(number));
    genres.append(QStringLiteral("   "));
    setLibraryGenres(genres);
    GenreComboBox box(nullptr);
    QCOMPARE(box.count(), 501 + 149);
    QCOMPARE(box.itemText(0), QStringLiteral("   "));
    // Filling again replaces the entries instead of adding to them, so the 149 built-in names are
    // gone.
    box.fillGenres(true);
    QCOMPARE(box.count(), 501);
    // The names from 100 to 499 are the longest, and one stands for them all, which takes digits
    // of equal width. The trailing space counts towards the width.
    QCOMPARE(box.minEditorWidth, box.fontMetrics().horizontalAdvance(QStringLiteral("Genre 100 ünd ")) + 4);
}

// A sort needs an order in which no name comes before itself and no two
// names come before each other; " not set" and " NOT SET" are equal.
void TestGenreComboBox::orderIsStrictAndWeak()
{
    const QStringList names = {QStringLiteral(" NOT SET"), QStringLiteral(" not set"), QStringLiteral(""),
                               QStringLiteral("blues"),    QStringLiteral("Blues"),    QStringLiteral("Nu Jazz"),
                               QStringLiteral("Ñandú"),    QStringLiteral("   "),      QStringLiteral("NOT SET")};
    QStandardItemModel model;
    for (const QString &name : names)
        model.appendRow(new QStandardItem(name));
    OpenProxy proxy;
    proxy.setSourceModel(&model);
    // lessThan takes indexes of the source model, not of the proxy, so model rows match positions
    // in names. Each name is compared with itself and with every other in both directions.
    for (int a = 0; a < names.size(); ++a) {
        const QModelIndex left = model.index(a, 0);
        QVERIFY2(!proxy.lessThan(left, left), qPrintable(names[a]));
        for (int b = 0; b < names.size(); ++b) {
            const QModelIndex right = model.index(b, 0);
            QVERIFY2(!(proxy.lessThan(left, right) && proxy.lessThan(right, left)),
                     qPrintable(names[a] + QLatin1Char('|') + names[b]));
        }
    }
    // A plain text comparison would put the empty string first, so this holds only while ' NOT
    // SET' is treated as a special case.
    QVERIFY(proxy.lessThan(model.index(0, 0), model.index(2, 0)));   // " NOT SET" before ""
    QVERIFY(!proxy.lessThan(model.index(3, 0), model.index(4, 0)));  // blues, Blues: equal
    QVERIFY(!proxy.lessThan(model.index(4, 0), model.index(3, 0)));
}

void TestGenreComboBox::selectGenre()
{
    GenreComboBox box(nullptr);
    box.setCurrentIndex(5);
    // An empty genre clears the edit field but leaves the current index at 5; the 0 returned is
    // not the selected row.
    QCOMPARE(box.selectGenre(QString()), 0);
    QCOMPARE(box.currentIndex(), 5);
    QCOMPARE(box.lineEdit()->text(), QString());

    // A freshly filled box has no ' NOT SET' entry, so selecting it adds one at the top.
    QCOMPARE(box.selectGenre(QStringLiteral(" NOT SET")), 0);
    QCOMPARE(box.itemText(0), QStringLiteral(" NOT SET"));
    QCOMPARE(box.currentText(), QStringLiteral(" NOT SET"));

    const int tango = box.selectGenre(QStringLiteral("Tango"));
    QCOMPARE(box.itemText(tango), QStringLiteral("Tango"));
    QCOMPARE(box.currentIndex(), tango);
    const int count = box.count();
    // An unknown genre is added at its place in the order and becomes current. Its row is never 0,
    // since ' NOT SET' is there, so vals - 1 below is a valid row.
    const int vals = box.selectGenre(QStringLiteral("Vals criollo"));
    QCOMPARE(box.count(), count + 1);
    QCOMPARE(box.itemText(vals), QStringLiteral("Vals criollo"));
    QCOMPARE(box.currentText(), QStringLiteral("Vals criollo"));
    QCOMPARE(box.itemText(vals - 1).toUpper() < QStringLiteral("VALS CRIOLLO"), true);
}

void TestGenreComboBox::returnAddsTheTrimmedText()
{
    GenreComboBox box(nullptr);
    // Puts ' NOT SET' in row 0 before the entries are counted, so the blank entry added below
    // lands in row 1.
    box.selectGenre(QStringLiteral(" NOT SET"));
    const int count = box.count();
    box.openForRow(7);
    QCOMPARE(box.editedRow, 7);
    QVERIFY(box.isVisible());

    // Three spaces are trimmed to an empty entry, which is added once; the second blank text
    // further down finds it and the count stays.
    box.lineEdit()->setText(QStringLiteral("   "));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.count(), count + 1);
    QCOMPARE(box.itemText(0), QStringLiteral(" NOT SET"));
    QCOMPARE(box.itemText(1), QString());
    QVERIFY(box.isHidden());
    QCOMPARE(box.editedRow, -1);
    box.openForRow(1);
    box.lineEdit()->setText(QStringLiteral(" "));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.count(), count + 1);

    box.openForRow(2);
    box.lineEdit()->setText(QStringLiteral("  Latin Pop "));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.count(), count + 2);
    QVERIFY(box.findText(QStringLiteral("Latin Pop"), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0);
    // Trimming applies to the new entry, while the edit field keeps the text as typed.
    QCOMPARE(box.lineEdit()->text(), QStringLiteral("  Latin Pop "));
    QVERIFY(box.isHidden());
}

// Only the main Return key ends the editing; other keys go to the edit field.
void TestGenreComboBox::otherKeysGoToTheEditField()
{
    QWidget window;
    auto *box = new GenreComboBox(&window);
    window.show();
    box->openForRow(3);
    box->lineEdit()->setText(QStringLiteral("Cumbia"));
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(box->editedRow, 3);
    QVERIFY(box->isVisible());
    // The key is sent to the box, not to its edit field, so the 'a' that completes 'Cumbia' shows
    // that the box passed it on.
    box->lineEdit()->setText(QStringLiteral("Cumbi"));
    QTest::keyClick(box, Qt::Key_A);
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("Cumbia"));
    // Focus can be asked for only where the platform made the window active.
    QVERIFY(box->lineEdit()->hasFocus() || !window.isActiveWindow());
}

void TestGenreComboBox::editorGeometryFollowsTheFont()
{
    GenreComboBox box(nullptr);
    const int longest = box.fontMetrics().horizontalAdvance(QStringLiteral("Contemporary Christian"));
    QCOMPARE(box.minEditorWidth, longest + 4);
    // The 40 offered is narrower than the longest built-in name, so the box widens to longest + 4
    // and keeps position and height. The wider rectangle below is taken as it is.
    box.setEditorGeometry(QRect(15, 30, 40, 22));
    QCOMPARE(box.geometry(), QRect(15, 30, longest + 4, 22));
    box.setEditorGeometry(QRect(5, 6, longest + 100, 20));
    QCOMPARE(box.geometry(), QRect(5, 6, longest + 100, 20));
}

void TestGenreComboBox::doubleClick_data()
{
    QTest::addColumn<bool>("closeOnDoubleClick");
    QTest::newRow("in a track list") << true;
    QTest::newRow("in the tag editor") << false;
}

void TestGenreComboBox::doubleClick()
{
    QFETCH(bool, closeOnDoubleClick);
    QWidget window;
    window.resize(400, 300);
    auto *box = new GenreComboBox(&window);
    box->closeOnDoubleClick = closeOnDoubleClick;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->openForRow(4);
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    const QModelIndex entry = list->model()->index(2, 0);
    list->scrollTo(entry);
    // The spy proves that the double click hit an entry; without it, a missed click would pass the
    // row that expects the box to stay open.
    QSignalSpy doubleClicked(list, &QAbstractItemView::doubleClicked);
    const QPoint centre = list->visualRect(entry).center();
    // The list has to be still up after this first click, or the double click would find no entry.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(box->isVisible(), !closeOnDoubleClick);
    QCOMPARE(box->editedRow, closeOnDoubleClick ? -1 : 4);
}

void TestGenreComboBox::listClosesAMomentAfterAChoice()
{
    QWidget window;
    auto *box = new GenreComboBox(&window);
    window.show();
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    box->hidePopup();
    // Shorter than the delay before the list closes, so a longer wait here would break the check
    // that follows.
    QTest::qWait(50);
    QVERIFY(box->view()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!box->view()->isVisible(), 1000);
    // A box gone before its moment does not crash.
    box->showPopup();
    box->hidePopup();
    // Deleting the box also takes it out of the window's children, so the window does not delete
    // it again. The wait then runs the event loop, where a closing still pending would come due.
    delete box;
    QTest::qWait(300);
}

// The class is declared in a .cpp file, so its moc output has to be included after it, below.
QTEST_MAIN(TestGenreComboBox)
#include "tst_genrecombobox.moc"
