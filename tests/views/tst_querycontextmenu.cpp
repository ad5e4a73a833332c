#include "modalanswer.h"
#include "querytablehost.h"
#include "testlibrary.h"

#include "app/globals.h"
#include "library/trackcolumntable.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace QueryTableTesting;

// The track menu of a right click on a list: its entries, and what each
// command changes in the library and on the disk.
class TestQueryContextMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuContents_data();
    void menuContents();
    void blankRowOpensNoMenu();
    void deleteFromDatabase();
    void deleteFromFilesystem_data();
    void deleteFromFilesystem();

private:
    // Tracks 1..count on empty files with blanks, quotes and umlauts in
    // their names.
    void addFileTracks(int count);
    QString filePath(int id) const;
    // Right-clicks table row `row` in `column`; the menu runner picks the
    // entry of `choice` (none for 0) and notes what the menu offered.
    void rightClick(QueryTableHost &host, int row, int column, int choice);

    std::unique_ptr<TestLibrary> library;
    // The entries of the last menu: the id, with "-" when disabled.
    QStringList offered;
    bool menuOpened = false;
};

namespace {

QPoint cellCentre(const QueryTableWidget *table, int row, int column)
{
    return table->visualItemRect(table->item(row, column)).center();
}

QString entriesText(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries << QString::number(action->data().toInt()) + (action->isEnabled() ? QString() : QStringLiteral("-"));
    return entries.join(QLatin1Char(' '));
}

} // namespace

void TestQueryContextMenu::init()
{
    library = std::make_unique<TestLibrary>();
    QVERIFY(library->open());
    editEnabled = true;
    enableFixMp3 = true;
    offered.clear();
    menuOpened = false;
}

void TestQueryContextMenu::cleanup()
{
    QueryTableWidget::setMenuRunner({});
    editEnabled = false;
    library.reset();
}

QString TestQueryContextMenu::filePath(int id) const
{
    return library->folder() + QStringLiteral("/%1 Tänzer 'x' \"y\" [1].mp3").arg(id);
}

void TestQueryContextMenu::addFileTracks(int count)
{
    QSqlDatabase::database().transaction();
    for (int id = 1; id <= count; ++id) {
        QFile file(filePath(id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        addTrack({"id", id, "title", QStringLiteral("T%1").arg(id), "filepath", filePath(id), "playcount", 0,
                  "flags", 0, "replaygain", -3, "year", 0, "genre", "Tango", "performer", "Orquesta"});
    }
    QSqlDatabase::database().commit();
}

void TestQueryContextMenu::rightClick(QueryTableHost &host, int row, int column, int choice)
{
    QueryTableWidget::setMenuRunner([this, choice](QMenu *menu, const QPoint &) -> QAction * {
        menuOpened = true;
        offered = entriesText(menu).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QAction *action : menu->actions()) {
            if (action->data().toInt() == choice)
                return action;
        }
        return nullptr;
    });
    const QPoint at = cellCentre(host.table, row, column);
    QTest::mousePress(host->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(host->viewport(), Qt::RightButton, {}, at);
    host->contextMenuRequested(at);
}

// Row 0 (track 1) is right-clicked; its file is missing for every answer
// but "there". "selected" rows are chosen before the click: none, row 2, or
// rows 1 and 2. An entry followed by "-" is disabled; "" is no menu.
void TestQueryContextMenu::menuContents_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("entries");

    struct Case
    {
        bool edit;
        int answer;  // 0: the file is there; otherwise the answer to the question
        QList<int> selectedRows;
        const char *entries;
    };
    const int there = 0;
    const Case cases[] = {
        {true, there, {}, "1 2 3 9 15"},
        {true, there, {2}, "1 2 3 9 15"},
        {true, there, {1, 2}, "1 2 3"},
        {true, QMessageBox::No, {}, "1- 2 3- 9 15-"},
        {true, QMessageBox::No, {2}, "1- 2 3- 9 15-"},
        {true, QMessageBox::No, {1, 2}, "1 2 3"},
        {true, QMessageBox::Yes, {}, ""},
        {true, QMessageBox::Yes, {2}, ""},
        {true, QMessageBox::Yes, {1, 2}, "1 2 3"},
        {true, QMessageBox::Cancel, {}, "1- 2 3- 9 15-"},
        {false, there, {}, "1 9 15"},
        {false, there, {2}, "1 9 15"},
        {false, there, {1, 2}, "1"},
        {false, QMessageBox::No, {}, "1- 9 15-"},
        {false, QMessageBox::No, {2}, "1- 9 15-"},
        {false, QMessageBox::No, {1, 2}, "1"},
        {false, QMessageBox::Yes, {}, ""},
        {false, QMessageBox::Yes, {2}, ""},
        {false, QMessageBox::Yes, {1, 2}, "1"},
    };
    const std::pair<int, const char *> columns[] = {
        {TrackField::Title, "title"}, {TrackField::Genre, "genre"}, {TrackField::Performer, "performer"}};
    for (const Case &c : cases) {
        for (const auto &[column, columnName] : columns) {
            const QString name = QStringLiteral("%1, answer %2, selected %3, %4")
                                     .arg(c.edit ? "edit" : "locked")
                                     .arg(c.answer)
                                     .arg(c.selectedRows.size())
                                     .arg(QLatin1String(columnName));
            QTest::newRow(qPrintable(name)) << c.edit << c.answer << c.selectedRows << column
                                            << QString::fromLatin1(c.entries);
        }
    }
}

void TestQueryContextMenu::menuContents()
{
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(QList<int>, selectedRows);
    QFETCH(int, column);
    QFETCH(QString, entries);
    editEnabled = edit;
    addFileTracks(3);
    QueryTableHost host;
    host->setEditable(edit);
    host->setQuery(allTracksSql(), 1005, -1);
    for (int row : selectedRows)
        host->setRowSelected(row, true);
    if (answer != 0)
        QVERIFY(QFile::remove(filePath(1)));
    const QString before = tracksChecksum();

    QStringList questions;
    ModalAnswer answers([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && answer != 0) {
            questions << box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        }
        return false;
    });
    rightClick(host, 0, column, 0);

    QCOMPARE(offered.join(QLatin1Char(' ')), entries);
    QCOMPARE(menuOpened, !entries.isEmpty());
    const bool asked = answer != 0 && selectedRows.size() < 2;
    QCOMPARE(questions.size(), asked ? 1 : 0);
    const QVariant playCount = TestLibrary::scalar(QStringLiteral("SELECT playcount FROM tracks WHERE id=1"));
    if (asked && answer == QMessageBox::Yes) {
        QVERIFY(!playCount.isValid());
        return;
    }
    QCOMPARE(playCount.toInt(), asked && answer == QMessageBox::No ? -1 : 0);
    // Nothing else reached the library: the missing-file colour is no edit.
    TestLibrary::run(QStringLiteral("UPDATE tracks SET playcount=0 WHERE id=1"));
    QCOMPARE(tracksChecksum(), before);
}

// Below the results there is no track to act on.
void TestQueryContextMenu::blankRowOpensNoMenu()
{
    addFileTracks(3);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    host->setRowSelected(1, true);
    rightClick(host, 5, TrackField::Title, 0);
    QVERIFY(!menuOpened);
    QCOMPARE(host->selection.size(), 1);
}

// The selection, not the clicked row, goes; nothing is asked and no file
// is touched.
void TestQueryContextMenu::deleteFromDatabase()
{
    addFileTracks(3);
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy changed(host.table, &QueryTableWidget::signal_dataInDBchanged);
    host->setRowSelected(0, true);
    host->setRowSelected(2, true);
    ModalAnswer refuse(QMessageBox::No);

    rightClick(host, 1, TrackField::Title, QueryTableWidget::DeleteFromDatabaseCommand);

    QVERIFY(refuse.text.isEmpty());
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT group_concat(id) FROM tracks")).toString(), QStringLiteral("2"));
    for (int id : {1, 2, 3})
        QVERIFY(QFile::exists(filePath(id)));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(host->totalRows, 1);
    QCOMPARE(cellText(host.table, 0, TrackField::Id), QStringLiteral("2"));
    QVERIFY(host->selection.isEmpty());
}

void TestQueryContextMenu::deleteFromFilesystem_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("thirdIsFolder");
    QTest::addColumn<bool>("deleteFails");
    QTest::addColumn<QString>("idsLeft");
    QTest::addColumn<QString>("warning");

    QTest::newRow("answered No") << int(QMessageBox::No) << false << false << "1,2,3" << "";
    QTest::newRow("answered Yes") << int(QMessageBox::Yes) << false << false << "2" << "";
    QTest::newRow("a file that stays") << int(QMessageBox::Yes) << true << false << "2"
                                       << "These files could not be removed from the disk:";
    QTest::newRow("the library refuses") << int(QMessageBox::Yes) << false << true << "1,2,3" << "";
}

// The question names the count; files go only after their rows, and the
// ones that stay are named.
void TestQueryContextMenu::deleteFromFilesystem()
{
    QFETCH(int, answer);
    QFETCH(bool, thirdIsFolder);
    QFETCH(bool, deleteFails);
    QFETCH(QString, idsLeft);
    QFETCH(QString, warning);
    addFileTracks(3);
    if (thirdIsFolder) {
        QVERIFY(QFile::remove(filePath(3)));
        QVERIFY(QDir().mkpath(filePath(3) + QStringLiteral("/inside")));
    }
    if (deleteFails)
        TestLibrary::run(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON tracks BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QueryTableHost host;
    host->setQuery(allTracksSql(), 1005, -1);
    QSignalSpy changed(host.table, &QueryTableWidget::signal_dataInDBchanged);
    host->setRowSelected(0, true);
    host->setRowSelected(2, true);

    QStringList texts;
    QString details;
    ModalAnswer answers([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        texts << box->text();
        details = box->detailedText();
        box->button(texts.size() == 1 ? QMessageBox::StandardButton(answer) : QMessageBox::Ok)->click();
        return false;
    });
    rightClick(host, 1, TrackField::Title, QueryTableWidget::DeleteFromFilesystemCommand);

    QCOMPARE(texts.value(0), QStringLiteral("Delete 2 tracks from the database and their files from the disk?"));
    QCOMPARE(texts.value(1), warning);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT group_concat(id) FROM tracks")).toString(), idsLeft);
    const bool removed = answer == QMessageBox::Yes && !deleteFails;
    QCOMPARE(QFile::exists(filePath(1)), !removed);
    QVERIFY(QFile::exists(filePath(2)));
    QCOMPARE(QFile::exists(filePath(3)), !removed || thirdIsFolder);
    QCOMPARE(details, thirdIsFolder ? filePath(3) : QString());
    QCOMPARE(changed.size(), removed ? 1 : 0);
    QVERIFY(host->selection.isEmpty());
}

QTEST_MAIN(TestQueryContextMenu)
#include "tst_querycontextmenu.moc"
