/*
 * Checks the line protocol by which display programs ask what is playing. The query tests call the
 * static answer() directly with a test player; the others start a NowPlayingServer and talk to it
 * through a local socket. Client and server live in one thread, so each wait has to run the event
 * loop, or the server would never read the request. Servers listen inside a temporary folder,
 * which keeps them apart from one another and from a player the user has open.
 */
#include "frame/nowplayingserver.h"
#include "frame/nowplayingsource.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the player: a play line and a queue of file paths.
class StandInPlayer : public NowPlayingSource
{
public:
    // The table in answersTheDisplaysQueries_data() gives 1 for state 5, so the socket round trip,
    // which leaves the state alone, expects "1" for 104.
    int state = 5;
    bool playing = true;
    QString title = QStringLiteral("Luna de Boedo");
    // Entry 0 is the play line and the entries from 1 on are the queue, the same numbering that a
    // 211 query uses.
    QStringList paths{QStringLiteral("/music/luna.mp3"), QStringLiteral("/music/farol.mp3"),
                      QStringLiteral("/music/vals.flac"), QStringLiteral("/music/milonga.ogg")};

    int playbackState() const override { return state; }
    // The play line counts only while playing: four paths give 3 + 1 = 4, or 3 when nothing plays.
    // The list needs at least one entry, since an empty one would give -1 while not playing.
    int queueLength() const override { return int(paths.size()) - 1 + (playing ? 1 : 0); }
    // On a refused index path keeps its old value, so a caller has to look at the result first.
    // With four paths, index 4 is the first one refused at the upper end.
    bool filePathAtIndex(QString &path, int index) const override
    {
        if (index < 0 || index >= paths.size())
            return false;
        path = paths[index];
        return true;
    }
    bool currentTitle(QString &out) const override
    {
        // Only a null string means that there is no title; an empty string that is not null would
        // be handed out as a title.
        if (title.isNull())
            return false;
        out = title;
        return true;
    }
};

// A display program's side of the socket. The server runs in the same
// thread, so waiting keeps the event loop going.
struct DisplayClient
{
    explicit DisplayClient(const QString &path) { socket.connectToServer(path); }

    // Returns early with what has come so far when no further line arrives, so a missing answer
    // shows up as a failed comparison in the test and not as a hang. It can also return more lines
    // than asked for if they are already there, which reveals surplus answers.
    QList<QByteArray> ask(const QByteArray &lines, int answers)
    {
        socket.write(lines);
        QList<QByteArray> received;
        while (received.size() < answers) {
            // The wait processes events, and that is what lets the server in this thread answer.
            // The three seconds start anew in each round, so they limit the gap between answers
            // and not the whole exchange.
            if (!QTest::qWaitFor([this] { return socket.canReadLine(); }, 3000))
                break;
            // Several answers can arrive together, so everything complete is taken before waiting
            // again. The last byte cut off is the line feed, which canReadLine() has made sure is
            // there.
            while (socket.canReadLine())
                received << socket.readLine().chopped(1);
        }
        return received;
    }

    QLocalSocket socket;
};

} // namespace

class TestNowPlayingServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void answersTheDisplaysQueries_data();
    void answersTheDisplaysQueries();
    void answersNothingWithoutAPlayer();
    void roundTripOverTheSocket();
    void overLongLineEndsTheConnection();
    void clientVanishingMidAnswerHarmsNoOne();
    void socketLeftBehindOrTakenIsReplaced_data();
    void socketLeftBehindOrTakenIsReplaced();
    void defaultSocketIsTheUsersOwn();

private:
    // The servers' callbacks hand out the address of this member, so it has to outlive them; they
    // are locals of the test functions.
    StandInPlayer player;
};

// Qt Test calls this before each test function and each data row, so a path, title or playing flag
// changed by one does not reach the next.
void TestNowPlayingServer::init()
{
    player = StandInPlayer();
}

void TestNowPlayingServer::answersTheDisplaysQueries_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");

    const QString path = QStringLiteral("/music/farol.mp3");
    const QString title = QStringLiteral("Luna de Boedo");
    // The index is the player state and the value is the expected answer to 104: state 5 gives 1,
    // state 6 gives 0 and state 7 gives 3.
    const int statusOfState[] = {0, 0, 3, 3, 1, 1, 0, 3, 1, 1, 1};
    for (int state = 0; state <= 10; ++state)
        QTest::addRow("104 in state %d", state) << state << path << title << QByteArray("104 0")
                                                << QByteArray::number(statusOfState[state]);
    // States just outside the table, on either side, have to answer 0.
    QTest::newRow("104 in an unknown state") << 11 << path << title << QByteArray("104 0") << QByteArray("0");
    QTest::newRow("104 in a negative state") << -1 << path << title << QByteArray("104 0") << QByteArray("0");
    QTest::newRow("105") << 5 << path << title << QByteArray("105 1") << QByteArray("0");
    QTest::newRow("124 while playing") << 5 << path << title << QByteArray("124 0") << QByteArray("4");
    QTest::newRow("125 while playing") << 5 << path << title << QByteArray("125 0") << QByteArray("4");

    QTest::newRow("211 play line") << 5 << path << title << QByteArray("211 0") << QByteArray("/music/luna.mp3");
    QTest::newRow("211 queue row") << 5 << path << title << QByteArray("211 1") << QByteArray("/music/farol.mp3");
    QTest::newRow("211 -1") << 5 << path << title << QByteArray("211 -1") << QByteArray("0");
    // Valid indexes run from 0 to 3 here, so 4 is the first one beyond the end.
    QTest::newRow("211 beyond the queue") << 5 << path << title << QByteArray("211 4") << QByteArray("0");
    // This number is 2^32 + 1. Cut down to 32 bits it would become 1 and wrongly name the first
    // queue row, so the answer has to be 0.
    QTest::newRow("211 beyond int") << 5 << path << title << QByteArray("211 4294967297") << QByteArray("0");
    QTest::newRow("211 Latin-1 kept") << 5 << QStringLiteral("/musik/Ärger.mp3") << title << QByteArray("211 1")
                                      << QByteArray("/musik/\xc4rger.mp3");
    // Each character that Latin-1 lacks becomes one question mark, even the last one, which takes
    // two UTF-16 units in a QString.
    QTest::newRow("211 beyond Latin-1") << 5 << QStringLiteral("/m/€ 日本 \U0001F3B5.mp3") << title
                                        << QByteArray("211 1") << QByteArray("/m/? ?? ?.mp3");
    // CR and LF each turn into a space, because a raw line break inside an answer would look like
    // the end of it to the display.
    QTest::newRow("211 line breaks") << 5 << QStringLiteral("/m/a\r\nb.mp3") << title << QByteArray("211 1")
                                     << QByteArray("/m/a  b.mp3");
    // The path has 401 characters; the slash and 298 letters remain, 299 bytes in all.
    QTest::newRow("211 cut to 299 bytes") << 5 << QStringLiteral("/").append(QString(400, QLatin1Char('x')))
                                          << title << QByteArray("211 1")
                                          << QByteArray("/").append(QByteArray(298, 'x'));

    // Titles go out in UTF-8, unlike the Latin-1 paths of 211, so the accented letter takes two
    // bytes.
    QTest::newRow("3034 title in UTF-8") << 5 << path << QStringLiteral("Corazón de arrabal") << QByteArray("3034 0")
                                         << QByteArray("Coraz\xc3\xb3n de arrabal");
    QTest::newRow("3034 line breaks") << 5 << path << QStringLiteral("Vals\ndel río") << QByteArray("3034 0")
                                      << QByteArray("Vals del r\xc3\xado");
    // A missing title gives an empty answer, not the "0" of a refused query.
    QTest::newRow("3034 no title") << 5 << path << QString() << QByteArray("3034 0") << QByteArray();

    QTest::newRow("CR before the line end") << 5 << path << title << QByteArray("124 0\r") << QByteArray("4");
    // Fields are separated by exactly one space, and both must be plain numbers: a leading or
    // doubled space, a third field, an exponent or a value too large for 64 bits all give "0", as
    // does an unknown code.
    for (const char *bad : {"", "hello", "124", "124 x", "124 1 2", " 124 1", "124  1", "1e3 0", "-5 0", "999 0",
                            "124 99999999999999999999"})
        QTest::addRow("malformed \"%s\"", bad) << 5 << path << title << QByteArray(bad) << QByteArray("0");
}

void TestNowPlayingServer::answersTheDisplaysQueries()
{
    QFETCH(int, state);
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);

    player.state = state;
    // Only row 1 is replaced, the one that "211 1" asks for; row 0 keeps its path for the play
    // line query.
    player.paths[1] = path;
    player.title = title;
    QCOMPARE(NowPlayingServer::answer(request, &player), expected);
}

void TestNowPlayingServer::answersNothingWithoutAPlayer()
{
    // Without a player even the title query answers "0", while a player that merely has no title
    // gives an empty answer.
    for (const QByteArray &request : {QByteArray("104 0"), QByteArray("124 0"), QByteArray("211 0"),
                                      QByteArray("3034 0")})
        QCOMPARE(NowPlayingServer::answer(request, nullptr), QByteArray("0"));

    player.playing = false;
    QCOMPARE(NowPlayingServer::answer("124 0", &player), QByteArray("3"));
}

void TestNowPlayingServer::roundTripOverTheSocket()
{
    QTemporaryDir folder;
    // The server's callback reads this variable by reference, so it is declared before the server
    // and lives longer. Changing it later shows that the server asks for the current player again
    // and does not keep the first result.
    const StandInPlayer *current = nullptr;
    NowPlayingServer server([&current] { return current; });
    QVERIFY(server.listen(folder.filePath(QStringLiteral("corvessa-dj"))));
    QSignalSpy queries(&server, &NowPlayingServer::queryArrived);
    QSignalSpy commands(&server, &NowPlayingServer::appCommand);

    DisplayClient display(server.socketPath());
    QCOMPARE(display.ask("104 0\n", 1), QList<QByteArray>{"0"});

    current = &player;
    const QList<QByteArray> answers =
        display.ask("104 0\n124 0\nnonsense\n211 1\n3034 0\nappcommand 53\nappcommand x\n\n", 8);
    QCOMPARE(answers, (QList<QByteArray>{"1", "4", "0", "/music/farol.mp3", "Luna de Boedo", "1", "0", "0"}));
    // The five are the 104 sent before there was a player and the 104, 124, 211 and 3034 after it.
    // Malformed lines and application commands are answered but not counted as queries.
    QCOMPARE(queries.size(), 5);
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.first().first().toInt(), 53);
}

void TestNowPlayingServer::overLongLineEndsTheConnection()
{
    QTemporaryDir folder;
    NowPlayingServer server([this] { return &player; });
    QVERIFY(server.listen(folder.filePath(QStringLiteral("corvessa-dj"))));

    DisplayClient longest(server.socketPath());
    // The prefix takes four bytes and zeros fill the rest, so the line is exactly as long as
    // allowed without its line feed. All those zeros still read as the number 0, hence the normal
    // answer.
    const QByteArray fits = "124 " + QByteArray(NowPlayingServer::maxRequestLength - 4, '0') + '\n';
    QCOMPARE(longest.ask(fits, 1), QList<QByteArray>{"4"});

    DisplayClient flood(server.socketPath());
    QTRY_COMPARE(flood.socket.state(), QLocalSocket::ConnectedState);
    // No line end follows, so the server has to close the connection on length alone and must not
    // go on collecting bytes.
    flood.socket.write("124 " + QByteArray(5000, '1'));
    QTRY_COMPARE(flood.socket.state(), QLocalSocket::UnconnectedState);

    DisplayClient next(server.socketPath());
    QCOMPARE(next.ask("124 0\n", 1), QList<QByteArray>{"4"});
}

void TestNowPlayingServer::clientVanishingMidAnswerHarmsNoOne()
{
    QTemporaryDir folder;
    NowPlayingServer server([this] { return &player; });
    QVERIFY(server.listen(folder.filePath(QStringLiteral("corvessa-dj"))));

    for (int client = 0; client < 5; ++client) {
        QLocalSocket gone;
        gone.connectToServer(server.socketPath());
        QTRY_COMPARE(gone.state(), QLocalSocket::ConnectedState);
        QByteArray many;
        for (int i = 0; i < 2000; ++i)
            many += "211 1\n";
        gone.write(many);
        // Passes the requests to the system before abort() throws away whatever is still buffered;
        // otherwise the server might see no queries at all.
        gone.flush();
        gone.abort();
        // Gives the server time to read the requests and write to a client that is gone before the
        // next one comes.
        QTest::qWait(20);
    }
    DisplayClient next(server.socketPath());
    QCOMPARE(next.ask("211 2\n", 1), QList<QByteArray>{"/music/vals.flac"});
}

void TestNowPlayingServer::socketLeftBehindOrTakenIsReplaced_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::newRow("a socket file of a crashed run") << "file";
    QTest::newRow("a server still listening") << "server";
}

void TestNowPlayingServer::socketLeftBehindOrTakenIsReplaced()
{
    QFETCH(QString, leftover);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvessa-dj"));
    // Declared outside the branch so that it is still listening when the new server takes over the
    // path.
    QLocalServer other;
    if (leftover == QLatin1String("server")) {
        QVERIFY(other.listen(path));
    } else {
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }

    NowPlayingServer server([this] { return &player; });
    QVERIFY(server.listen(path));
    // The other server never writes anything, so an answer here can only come from the new one.
    DisplayClient display(path);
    QCOMPARE(display.ask("124 0\n", 1), QList<QByteArray>{"4"});
}

void TestNowPlayingServer::defaultSocketIsTheUsersOwn()
{
    const QString path = NowPlayingServer::defaultSocketPath();
    QVERIFY2(QFileInfo(path).fileName().startsWith(QLatin1String("corvessa-")), qPrintable(path));
    // The prefix has nine characters, so something has to follow it.
    QVERIFY(QFileInfo(path).fileName().size() > 9);

    QTemporaryDir folder;
    NowPlayingServer server([this] { return &player; });
    QVERIFY(server.listen(folder.filePath(QStringLiteral("corvessa-dj"))));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // Nothing may remain after masking: the group and other users get no access to the socket.
    QCOMPARE(QFileInfo(server.socketPath()).permissions() & others, QFile::Permissions());
}

QTEST_GUILESS_MAIN(TestNowPlayingServer)
#include "tst_nowplayingserver.moc"
