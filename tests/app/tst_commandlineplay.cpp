/*
 * Starts the built program as a separate process whose home, runtime folder, settings and library
 * all lie in one temporary folder, and asks it over its local socket whether it plays. The test
 * runs once without a settings file and once with a stored layout that hides the player dock. Both
 * runs must report playing within 20 seconds; then the process is killed.
 */
#include "audiofixtures.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLocalSocket>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString program()
{
    return QStringLiteral(CORVESSA_BINARY_DIR "/corvessa");
}

// The window layout of a close with the player dock hidden.
QByteArray stateWithPlayerHidden()
{
    QMainWindow window;
    auto *dock = new QDockWidget(&window);
    // A saved layout is matched to docks by object name, so this must be the name of the program's
    // player dock.
    dock->setObjectName(QStringLiteral("Player1"));
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    return window.saveState(0);
}

// The now-playing display's question "are you playing?"; empty while the
// program does not answer.
QByteArray playbackStatus(const QString &runtimeFolder)
{
    // System entries have to be asked for, or the listing leaves out sockets.
    const QStringList sockets = QDir(runtimeFolder).entryList({QStringLiteral("corvessa-*")}, QDir::System);
    if (sockets.isEmpty())
        return {};
    QLocalSocket socket;
    socket.connectToServer(QDir(runtimeFolder).filePath(sockets.first()));
    if (!socket.waitForConnected(1000))
        return {};
    socket.write("104 0\n");
    while (!socket.canReadLine() && socket.waitForReadyRead(1000)) {
    }
    return socket.readLine().trimmed();
}

} // namespace

// "corvessa -s t.ini song.mp3": the whole program plays the song at once, on
// the null output.
class TestCommandLinePlay : public QObject
{
    Q_OBJECT

private slots:
    void songPlaysAtOnce_data();
    void songPlaysAtOnce();
};

void TestCommandLinePlay::songPlaysAtOnce_data()
{
    QTest::addColumn<bool>("playerHidden");
    QTest::newRow("first start") << false;
    QTest::newRow("player dock hidden at the last close") << true;
}

void TestCommandLinePlay::songPlaysAtOnce()
{
    QFETCH(bool, playerHidden);
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With a runtime folder of its own, the socket found there belongs to this process and not to
    // another running copy.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.insert(QStringLiteral("CORVESSA_AUDIO_OUTPUT"), QStringLiteral("null"));
    const QString settings = folder.filePath(QStringLiteral("t.ini"));
    const QString library = folder.filePath(QStringLiteral("evening.db3"));
    QFile(library).open(QIODevice::WriteOnly);
    // The temporary QSettings writes the file when it is destroyed at the end of the statement,
    // before the program starts.
    if (playerHidden)
        QSettings(settings, QSettings::IniFormat).setValue(QStringLiteral("main/windowState"), stateWithPlayerHidden());

    QProcess corvessa;
    corvessa.setProcessEnvironment(environment);
    corvessa.start(program(), {QStringLiteral("-s"), settings, QStringLiteral("-d"), library,
                               AudioFixtures::path(QStringLiteral("tango.mp3"))});
    QVERIFY(corvessa.waitForStarted());
    // Each retry asks anew, so empty answers during the start only prolong the wait.
    QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(folder.path()), QByteArray("1"), 20000);
    corvessa.kill();
    corvessa.waitForFinished();
}

QTEST_MAIN(TestCommandLinePlay)
#include "tst_commandlineplay.moc"
