/*
 * Builds a small music library application for tests, with a main window holding a navigator tree
 * and collection views over a temporary library. A test first fills the library and folders
 * through the static helpers, then calls start, and can use restart to check what survives saving
 * and rebuilding. The tree and the views may be created in either order, because the wiring
 * between them is redone whenever one side appears. The remaining methods read back tree entries
 * and message texts for assertions.
 */
#include "navigatorfixture.h"

#include "frame/flashmessagebox.h"
#include "frame/globals.h"
#include "browser/musictree.h"
#include "views/collectionview.h"
#include "library/librarytables.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTreeWidgetItem>

NavigatorFixture::NavigatorFixture()
    : testLibrary(std::make_unique<TestLibrary>())
{
    // QVERIFY returns from the constructor on failure, so the playlists folder and the flags are
    // set only once the library is open.
    QVERIFY(testLibrary->open());
    playlistsDirectory = testLibrary->folder() + QStringLiteral("/playlists");
    QDir().mkpath(playlistsDirectory);
    editEnabled = true;
    historyEnabled = true;
}

NavigatorFixture::~NavigatorFixture()
{
    // The docks go before the members are destroyed: views hold a pointer to the database member,
    // which would be gone by the time the window deleted its children.
    delete tree;
    qDeleteAll(views);
    playlistsDirectory.clear();
}

QString NavigatorFixture::playlists() const
{
    return playlistsDirectory;
}

MusicTree *NavigatorFixture::start()
{
    // Overwrites the pointer without deleting an earlier navigator, so this expects none to exist;
    // restart deletes the old one first.
    tree = new MusicTree(&mainWindow);
    mainWindow.addDockWidget(Qt::LeftDockWidgetArea, tree);
    tree->initTree();
    connectCollectionViews();
    return tree;
}

MusicTree *NavigatorFixture::restart()
{
    // Needs a navigator from start. Its state is saved while the views still exist, and before the
    // delete that would lose it.
    tree->saveState();
    delete tree;
    tree = nullptr;
    QStringList viewNames;
    for (CollectionView *view : std::as_const(views)) {
        view->saveSettings();
        // The names are all that is kept, in order, so that each view can be rebuilt under the
        // name its settings were saved with.
        viewNames << view->objectName();
        delete view;
    }
    views.clear();
    // Puts both flags back to the constructor's values, so a change made by the test does not
    // carry over.
    editEnabled = true;
    historyEnabled = true;
    for (const QString &name : std::as_const(viewNames)) {
        auto *view = new CollectionView(&mainWindow, &database, name);
        mainWindow.addDockWidget(Qt::RightDockWidgetArea, view);
        view->restoreSettings();
        views << view;
    }
    return start();
}

CollectionView *NavigatorFixture::addCollectionView(const QString &name)
{
    // Set before the view is built, since each view receives the address of this member rather
    // than a copy.
    database = QSqlDatabase::database();
    auto *view = new CollectionView(&mainWindow, &database, name);
    mainWindow.addDockWidget(Qt::RightDockWidgetArea, view);
    view->restoreSettings();
    view->show();
    views << view;
    connectCollectionViews();
    return view;
}

CollectionView *NavigatorFixture::collectionView(const QString &name) const
{
    for (CollectionView *view : views) {
        if (view->objectName() == name)
            return view;
    }
    return nullptr;
}

void NavigatorFixture::connectCollectionViews()
{
    if (!tree)
        return;
    for (CollectionView *view : std::as_const(views)) {
        // Drops every connection from the tree to this view first; otherwise each repeated call
        // would add another and one signal would open the list several times.
        QObject::disconnect(tree, nullptr, view, nullptr);
        if (view->objectName() == QLatin1String("Collection2"))
            QObject::connect(tree, &MusicTree::openCollectionList, view, &CollectionView::setCollectionList);
        else if (view->objectName() == QLatin1String("Collection1"))
            QObject::connect(tree, &MusicTree::openUserCollectionList, view, &CollectionView::setCollectionList);
    }
}

QString NavigatorFixture::flashTexts()
{
    QStringList texts;
    // Boxes are found by type at any depth, whether visible or not. The result is empty when there
    // are none.
    for (const FlashMessageBox *box : mainWindow.findChildren<FlashMessageBox *>()) {
        for (const QLabel *label : box->findChildren<QLabel *>())
            texts << label->text();
    }
    return texts.join(QLatin1Char('\n'));
}

void NavigatorFixture::setShownList(QDockWidget *dock, const QString &name, int kind)
{
    dock->setProperty("listName", name);
    dock->setProperty("listType", kind);
}

int NavigatorFixture::addTrack(const QString &file, const QString &genre, int dirIndex)
{
    // A null genre is stored as SQL NULL, while an empty but non-null one is stored as an empty
    // string. For "/m/a/b.mp3" the path column gets "/m/a".
    QSqlQuery insert = TestLibrary::run(
        QStringLiteral("INSERT INTO tracks (title, filepath, path, genre, diridx) VALUES ('t', ?, ?, ?, ?)"),
        {file, QFileInfo(file).path(), genre.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(genre),
         dirIndex});
    return insert.lastInsertId().toInt();
}

void NavigatorFixture::addImport(const QString &table, const QList<std::tuple<int, int, QString>> &rows)
{
    // The table must not exist yet. Its name is quoted into the statement because SQL placeholders
    // can bind values but not identifiers.
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key,dirid integer,pdirid integer,name text)")
                         .arg(quotedTableName(table)));
    for (const auto &[dirId, parentId, name] : rows)
        TestLibrary::run(QStringLiteral("INSERT INTO %1 (dirid,pdirid,name) VALUES (?,?,?)").arg(quotedTableName(table)),
                         {dirId, parentId, name});
}

void NavigatorFixture::writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening with WriteOnly truncates an existing file, so the given bytes replace its content;
    // the default argument leaves it empty.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void NavigatorFixture::createCollection(const QString &table, const QStringList &paths)
{
    TestLibrary::run(QStringLiteral("CREATE TABLE %1 (id integer primary key, filepath varchar(255), diridx integer, "
                                    "title varchar(255))")
                         .arg(quotedTableName(table)));
    for (const QString &path : paths)
        TestLibrary::run(QStringLiteral("INSERT INTO %1 (filepath, diridx, title) VALUES (?, 0, 't')")
                             .arg(quotedTableName(table)),
                         {path});
}

QDockWidget *NavigatorFixture::addPanel(const char *name)
{
    auto *dock = new QDockWidget(&mainWindow);
    dock->setObjectName(QLatin1String(name));
    mainWindow.addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->show();
    return dock;
}

QStringList NavigatorFixture::childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Searches depth first and tests a child before its descendants, so a match deep under the first
// child wins over a match on the second. The parent itself is not tested. An empty key matches the
// first entry lacking either data value.
QTreeWidgetItem *NavigatorFixture::findEntry(QTreeWidgetItem *parent, const QString &key)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (child->data(0, Qt::UserRole).toString() == key || child->data(1, Qt::UserRole).toString() == key
            || child->text(0) == key)
            return child;
        if (QTreeWidgetItem *found = findEntry(child, key))
            return found;
    }
    return nullptr;
}
