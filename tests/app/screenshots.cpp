// Takes the manual's pictures from real use: makes a small collection of
// tagged MP3 files with covers, imports it through "Add Music", queues a
// set with a cortina, plays it on the null output until two tracks are in
// the history, and grabs the window, the player, the instrument panel, the
// track popup and the window in each built-in style.
// Usage: corvessa_screenshots <folder for the pictures>
// Needs lame, an X display (Xvfb) and CORVESSA_AUDIO_OUTPUT=null.

#include "importcheck.h"
#include "mainwindowfixture.h"
#include "modalanswer.h"

#include "app/corvessa.h"
#include "browser/cortinadlg.h"
#include "browser/musictree.h"
#include "browser/treewidget.h"
#include "library/trackcolumntable.h"
#include "views/quickquerytablewidget.h"
#include "views/quickqueryview.h"
#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/startpaths.h"
#include "frame/trackrecord.h"
#include "library/tags/trackpropertydlg.h"
#include "player/nglwidget.h"
#include "player/ntablewidget.h"
#include "player/player.h"
#include "player/playstate.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace {

struct Track
{
    const char *title;
    const char *artist;
    const char *album;
    const char *genre;
    int year;
    int seconds;
    double baseHz;
};

// Made-up orchestras and titles of a tango evening.
const Track collection[] = {
    {"La noche del puerto", "Orquesta Del Puerto", "Noches de puerto", "Tango", 1941, 171, 196.0},
    {"Farol de invierno", "Orquesta Del Puerto", "Noches de puerto", "Tango", 1942, 164, 220.0},
    {"Luna de Boedo", "Sexteto Rivera", "Barrio sur", "Tango", 1938, 167, 246.9},
    {"Calle sin nombre", "Orquesta Típica Lumbre", "Lumbre", "Tango", 1944, 185, 174.6},
    {"Vals del río", "Quinteto Almagro", "Valses", "Vals", 1940, 178, 261.6},
    {"Flores de otoño", "Quinteto Almagro", "Valses", "Vals", 1943, 158, 293.7},
    {"Milonga de los faroles", "Trío Candil", "Milongas", "Milonga", 1937, 139, 329.6},
    {"Corazón de arrabal", "Trío Candil", "Milongas", "Milonga", 1939, 146, 349.2},
    {"Medianoche", "Banda Nocturna", "Cortinas", "Cortina", 2019, 45, 392.0},
    {"Amanecer", "Banda Nocturna", "Cortinas", "Cortina", 2019, 40, 440.0},
};

// Returns false on each call, so a failing step can report and leave in a single return statement.
bool fail(const char *what)
{
    std::fprintf(stderr, "corvessa_screenshots: %s\n", what);
    return false;
}

void step(const char *what)
{
    std::fprintf(stderr, "corvessa_screenshots: %s\n", what);
}

// A cover: the album's name on a gradient of its own colour.
QImage coverOf(const Track &track, int index)
{
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 300);
    // The hue follows the track's index, so two tracks of one album still get different covers.
    // The modulo keeps it within 0 to 359: index 8 starts at 376 % 360 = 16.
    gradient.setColorAt(0, QColor::fromHsv((index * 47) % 360, 160, 200));
    gradient.setColorAt(1, QColor::fromHsv((index * 47 + 40) % 360, 200, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromUtf8(track.album));
    return image;
}

// Mono 16-bit sound that breathes like music: a chord pulsing in beats,
// phrases rising and falling, soft at the start and at the end.
QByteArray musicLikeWav(const Track &track)
{
    constexpr int rate = 44100;
    const int frames = track.seconds * rate;
    // Two bytes for each frame, so 171 seconds take 171 * 44100 * 2 = 15082200 bytes. The array
    // can start uninitialised because the loop below writes every sample.
    QByteArray samples(frames * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(samples.data());
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // Two pulses a second: the cosine is shifted into 0 to 1 and cubed, which narrows the
        // peaks. It is 1 at t = 0 and 0 at t = 0.25.
        const double beat = std::pow(0.5 + 0.5 * std::cos(2 * M_PI * t * 2.0), 3.0);
        const double phrase = 0.55 + 0.45 * std::sin(2 * M_PI * t / 16.0);
        // The smallest of the three wins: a two-second rise, full level, a three-second fall. In a
        // 40-second track the factor is 0.5 at t = 1 and again at t = 38.5.
        const double ends = std::min({1.0, t / 2.0, (track.seconds - t) / 3.0});
        const double chord = std::sin(2 * M_PI * track.baseHz * t) + 0.5 * std::sin(2 * M_PI * track.baseHz * 1.5 * t)
                             + 0.3 * std::sin(2 * M_PI * track.baseHz * 2.0 * t);
        // The chord's weights add up to 1.8 and the other factors stay within 1, so the largest
        // value is 9000 * 1.8 = 16200, which fits a 16-bit sample without overflow.
        out[i] = qint16(9000 * ends * phrase * (0.35 + 0.65 * beat) * chord);
    }
    QByteArray wav("RIFF");
    auto append32 = [&wav](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char *>(&v), 4); };
    auto append16 = [&wav](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char *>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus the
    // samples.
    append32(36 + samples.size());
    wav.append("WAVEfmt ");
    // The format block, 16 bytes long: PCM, one channel, frames per second, bytes per second,
    // bytes per frame and bits per sample.
    append32(16);
    append16(1);
    append16(1);
    append32(rate);
    append32(rate * 2);
    append16(2);
    append16(16);
    wav.append("data");
    append32(samples.size());
    return wav + samples;
}

// Builds one MP3 through two helper files next to it. The two-digit number in front, such as 01
// for index 0, makes the order by file path equal the order of the collection table, on which the
// choice of tracks in takePictures rests.
bool writeTrack(const Track &track, int index, const QDir &music)
{
    const QString base = music.filePath(QStringLiteral("%1 %2").arg(index + 1, 2, 10, QLatin1Char('0'))
                                            .arg(QString::fromUtf8(track.title)));
    const QString wavPath = base + QStringLiteral(".wav");
    const QString coverPath = base + QStringLiteral(".jpg");
    QFile wav(wavPath);
    if (!wav.open(QIODevice::WriteOnly) || wav.write(musicLikeWav(track)) < 0)
        return fail("cannot write a sound file");
    // Closing flushes the buffered samples to disk before lame opens the file.
    wav.close();
    if (!coverOf(track, index).save(coverPath, "JPG", 80))
        return fail("cannot write a cover");
    QProcess lame;
    lame.start(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("64"), QStringLiteral("--resample"), QStringLiteral("44.1"), QStringLiteral("--add-id3v2"),
                QStringLiteral("--tt"), QString::fromUtf8(track.title), QStringLiteral("--ta"),
                QString::fromUtf8(track.artist), QStringLiteral("--tl"), QString::fromUtf8(track.album),
                QStringLiteral("--tg"), QString::fromUtf8(track.genre), QStringLiteral("--ty"),
                QString::number(track.year), QStringLiteral("--tn"), QString::number(index + 1),
                QStringLiteral("--ti"), coverPath, wavPath, base + QStringLiteral(".mp3")});
    if (!lame.waitForFinished(60000) || lame.exitStatus() != QProcess::NormalExit || lame.exitCode() != 0)
        return fail("lame failed: scripts/install-deps.sh installs it");
    // Only the MP3 stays in the folder that is imported later; lame has already been given the
    // cover for its tag.
    QFile::remove(wavPath);
    QFile::remove(coverPath);
    return true;
}

// Lets the window work until `done` holds or the time runs out.
bool waitFor(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one that came true during the last wait
    // still counts. qWait keeps the event loop running between the tests.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The filter is pasted into the statement with its own WHERE, so it is for fixed texts only. A
// failed query gives an empty list.
QList<int> trackIds(const QString &where = QString())
{
    QList<int> ids;
    QSqlQuery query(databaseConnection);
    query.exec(QStringLiteral("SELECT id FROM tracks %1 ORDER BY filepath").arg(where));
    while (query.next())
        ids.append(query.value(0).toInt());
    return ids;
}

QByteArray payloadOf(const QList<int> &ids)
{
    MusicInfoPayload payload;
    for (const int id : ids) {
        QSqlRecord record;
        TrackRecord::readById(id, record);
        payload.append(TrackRecord::toTrack(record));
    }
    return payload.toBytes();
}

// The cortina panel's buttons, as edit mode stores them.
bool makeCortinas()
{
    QSqlQuery insert(databaseConnection);
    return insert.exec(QStringLiteral("INSERT INTO cortinas (name, dbid, songlen, filepath) "
                                      "SELECT title, id, songlen, filepath FROM tracks WHERE genre = 'Cortina'"));
}

bool save(QWidget *widget, const QDir &pictures, const QString &name)
{
    // Pending layout and paint events are handled first, so the grab shows the widget's present
    // state.
    QApplication::processEvents();
    if (!widget->grab().save(pictures.filePath(name)))
        return fail("cannot save a picture");
    std::printf("%s\n", qPrintable(pictures.filePath(name)));
    return true;
}

// Plays the line's track long enough to count as played, then into its last
// seconds, so it ends and goes to the history while the next one starts.
bool playToItsEnd(Player *player)
{
    const int queued = player->twQueued->rowCount();
    QTest::qWait(16000);
    // At 0.97 of a 171-second track about 5 seconds are left to play.
    player->progressBar_Clicked(0.97f);
    // A shorter queue alone is not enough: the player must also be playing, or the next seek would
    // have no running track.
    return waitFor([&] { return player->twQueued->rowCount() < queued && player->playbackState() == STATE_PLAYING; },
                   30000);
}

bool takePictures(const QDir &pictures)
{
    step("making the collection");
    // Declared before the fixture and therefore destroyed after it, so the music files outlive the
    // window that plays them.
    QTemporaryDir musicFolder;
    QDir music(musicFolder.path());
    if (!music.mkdir(QStringLiteral("Music")) || !music.cd(QStringLiteral("Music")))
        return fail("cannot make the music folder");
    for (int i = 0; i < int(std::size(collection)); ++i)
        if (!writeTrack(collection[i], i, music))
            return false;

    step("starting the window");
    MainWindowFixture fixture;
    if (!copyResourceFile(QString::fromLatin1(defaultSettingsResource), fixture.settingsPath()))
        return fail("cannot copy the default settings");
    // Every branch of the navigator, and the history of played tracks.
    fixture.writeSetting(QStringLiteral("main/treeflags"), 7);
    if (!fixture.start())
        return fail("the window did not start");
    Corvessa *window = fixture.window();
    window->resize(1500, 900);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return fail("the window was not shown");

    step("importing it");
    {
        // The answer is set up before the click, because click() does not return while the modal
        // dialog is open. The block ends its life once the import is through.
        ModalAnswer addMusic([&music](QWidget *modal) { return ImportCheck::chooseFolderThenFinish(modal, music.path()); });
        window->musicTree->findChild<QPushButton *>(QStringLiteral("pbAddMusic"))->click();
    }
    const QList<int> tangos = trackIds(QStringLiteral("WHERE genre <> 'Cortina'"));
    const QList<int> cortinas = trackIds(QStringLiteral("WHERE genre = 'Cortina'"));
    // Expects 8 dance tracks and 2 cortinas. A track whose genre is NULL matches neither filter
    // and so makes the sum too small.
    if (tangos.size() + cortinas.size() != int(std::size(collection)) || cortinas.size() != 2)
        return fail("the import did not bring the collection into the library");

    step("filling the panels");
    if (!makeCortinas())
        return fail("the cortinas could not be stored");
    window->cortinaPanel->reloadButtons();
    window->musicTree->tree()->branch(TreeWidget::Genres)->setExpanded(true);
    // The toggle would hide a dock that is already up. Showing comes before typing because the
    // dock empties its fields whenever it is shown.
    if (!window->quickQueryView->isVisible())
        window->toggleQuickSearch();
    QLineEdit *titleSearch = window->quickQueryView->table()->searchEdit(TrackField::Title);
    titleSearch->setText(QStringLiteral("del"));
    // setText does not emit editingFinished, so it is emitted by hand to run the search.
    emit titleSearch->editingFinished();

    step("playing a set");
    Player *player = window->player;
    // The set is four tangos, the cortina Medianoche, then the two valses and two milongas, as the
    // ids are sorted by file path.
    player->queueTrack(payloadOf(tangos.mid(0, 4)));
    player->queueTrack(payloadOf(cortinas.mid(0, 1)));
    player->queueTrack(payloadOf(tangos.mid(4)));
    player->on_pbPlay_clicked();
    if (!waitFor([player] { return player->playbackState() == STATE_PLAYING; }, 10000))
        return fail("the queue did not start playing");
    // After two rounds the first two tracks are in the history and the third is playing.
    for (int played = 0; played < 2; ++played)
        if (!playToItsEnd(player))
            return fail("a track did not play to its end");
    // Jumps to about 58 of the third track's 167 seconds, with time for the displays to follow.
    player->progressBar_Clicked(0.35f);
    QTest::qWait(1500);

    step("taking the pictures");
    TrackPropertyDlg *popup = TrackPropertyDlg::programPopup();
    if (!popup || !popup->showTrackById(tangos.at(2), window->mapToGlobal(QPoint(300, 200))))
        return fail("the track popup did not open");
    QTest::qWait(300);
    if (!save(popup, pictures, QStringLiteral("trackpopup.png")))
        return false;
    popup->hide();

    if (!save(window, pictures, QStringLiteral("mainwindow.png")) || !save(player, pictures, QStringLiteral("player.png"))
        || !save(player->visFrame, pictures, QStringLiteral("instruments.png")))
        return false;

    const QList<std::pair<QString, QString>> styles{{"OceanNight", "style-oceannight.png"},
                                                    {"Racing", "style-racing.png"},
                                                    {"Neon", "style-neon.png"},
                                                    {"Sahara", "style-sahara.png"}};
    // The styles come last because each one stays on the window after its picture; the pictures
    // above show the style the window started with.
    for (const auto &[style, file] : styles) {
        QString path = QStringLiteral(":/images/%1.qss").arg(style);
        window->loadStyleSheet(path);
        QTest::qWait(500);
        if (!save(window, pictures, file))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the application object, as Qt expects the default surface format to be set by
    // then.
    NGLWidget::setDefaultSurfaceFormat();
    QApplication application(argc, argv);
    // Counted after QApplication has taken out the options it knows, such as -platform. Since
    // fail() returns false, a wrong call exits with 2 and the later failures with 1.
    if (argc != 2)
        return fail("usage: corvessa_screenshots <folder for the pictures>") ? 0 : 2;
    const QDir pictures(QString::fromLocal8Bit(argv[1]));
    if (!pictures.exists() && !QDir().mkpath(pictures.path()))
        return fail("cannot make the picture folder") ? 0 : 1;
    return takePictures(pictures) ? 0 : 1;
}
