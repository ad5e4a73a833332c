#include "navigatorfixture.h"

#include "app/globals.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using Fixture = NavigatorFixture;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestNavigatorDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void movePlaylistFileKeepsTheOnlyCopy_data();
    void movePlaylistFileKeepsTheOnlyCopy();

private:
    std::unique_ptr<Fixture> fixture;
};

void TestNavigatorDragDrop::init()
{
    fixture = std::make_unique<Fixture>();
}

void TestNavigatorDragDrop::cleanup()
{
    fixture.reset();
}

// Sunday/Late.m3u moved into a folder; Monday already has a Late.m3u of
// its own.
void TestNavigatorDragDrop::movePlaylistFileKeepsTheOnlyCopy_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("targetFolder");
    QTest::addColumn<bool>("moved");
    QTest::newRow("into another folder") << "Sunday/Late.m3u" << "Friday/" << true;
    QTest::newRow("onto the folder that holds it") << "Sunday/Late.m3u" << "Sunday/" << false;
    QTest::newRow("onto a folder with that name") << "Sunday/Late.m3u" << "Monday/" << false;
    QTest::newRow("a playlist whose row is gone") << "" << "Friday/" << false;
}

void TestNavigatorDragDrop::movePlaylistFileKeepsTheOnlyCopy()
{
    QFETCH(QString, source);
    QFETCH(QString, targetFolder);
    QFETCH(bool, moved);
    const QString root = fixture->playlists() + QLatin1Char('/');
    const QString late = root + QStringLiteral("Sunday/Late.m3u");
    Fixture::writeFile(late, "/m/late.mp3\n");
    Fixture::writeFile(root + QStringLiteral("Monday/Late.m3u"), "/m/monday.mp3\n");
    QDir().mkpath(root + QStringLiteral("Friday"));
    TestLibrary::run(QStringLiteral("INSERT INTO playlists (name, filepath) VALUES ('Late', ?)"), {late});
    const QString file = source.isEmpty() ? QString() : root + source;

    QString folder = root + targetFolder;
    QCOMPARE(TreeWidget::movePlaylistFile(file, folder), moved);

    const QString target = root + targetFolder + QFileInfo(file).fileName();
    QCOMPARE(folder, target);
    const QString kept = moved ? target : late;
    QCOMPARE(fileBytes(kept), QByteArray("/m/late.mp3\n"));
    QCOMPARE(fileBytes(root + QStringLiteral("Monday/Late.m3u")), QByteArray("/m/monday.mp3\n"));
    QCOMPARE(QFileInfo::exists(late), !moved);
    QCOMPARE(TestLibrary::scalar(QStringLiteral("SELECT filepath FROM playlists")).toString(), kept);
}

QTEST_MAIN(TestNavigatorDragDrop)
#include "tst_navigatordragdrop.moc"
