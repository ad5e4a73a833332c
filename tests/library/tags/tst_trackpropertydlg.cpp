// The track popup: where it shows, dragging and closing it, its lines for
// every kind of value, and the cover it takes from the file (the routines
// the player's instrument panel shares).
#include "testlibrary.h"
#include "tagtestfiles.h"

#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/trackrecord.h"
#include "library/tags/coverimage.h"
#include "library/tags/trackpropertydlg.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>

using namespace TagTestFiles;

namespace {

using Values = QMap<int, QVariant>;

// Encodes an image of one colour in memory, so a test can choose the exact size it later looks for
// in the popup. The size tells the covers apart when a file holds several.
QByteArray imageBytes(QSize size, QColor colour, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A BMP header that claims 40,000 x 40,000 pixels: more than Qt allocates.
QByteArray hugeBmp()
{
    // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP. No pixel data
    // follows, so the file stays tiny while its header asks for a huge picture.
    QByteArray bytes(54, '\0');
    // Writes a number lowest byte first, as BMP wants it: 40000 is 0x9C40 and goes in as 40 9C 00
    // 00.
    const auto put32 = [&bytes](int at, quint32 value) {
        for (int shift = 0; shift < 4; ++shift)
            bytes[at + shift] = char((value >> (8 * shift)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // File size, start of the pixel data and length of the info header, in that order. They have
    // to agree with the 54 bytes above for the header to read as a BMP at all.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 40000);
    put32(22, 40000);
    // One plane and 24 bits per pixel; with the claimed sides that makes 4.8 billion bytes of
    // pixels.
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

// Passes the length along, because image data holds zero bytes and a plain C string would end at
// the first of them.
TagLib::ByteVector toVector(const QByteArray &bytes)
{
    return TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
}

// Appends one picture frame to the tag, which takes ownership of it, so the frame is not deleted
// here. Calls add frames in order, and the tests use that to put another picture ahead of the
// front cover. The MIME type is image/png whatever the data is, also for the JPG, the BMP and the
// bytes that are no image.
void addApic(TagLib::ID3v2::Tag &tag, const QByteArray &data, TagLib::ID3v2::AttachedPictureFrame::Type type,
             const char *description)
{
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setPicture(toVector(data));
    frame->setType(type);
    frame->setDescription(description);
    frame->setMimeType("image/png");
    tag.addFrame(frame);
}

// Adds a picture to a FLAC file on disk and saves it. The file object owns the picture once it is
// added. Pictures already in the file stay, so a second call leaves the first picture in front of
// the new one.
bool addFlacPicture(const QString &path, const QByteArray &data, TagLib::FLAC::Picture::Type type)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FLAC::File file(name.constData());
    auto *picture = new TagLib::FLAC::Picture();
    picture->setData(toVector(data));
    picture->setType(type);
    picture->setMimeType("image/png");
    file.addPicture(picture);
    return file.save();
}

// Takes the ID3v2 and APE tags off an MP3 and leaves an ID3v1 tag alone. A file TagLib cannot read
// gives false without being touched.
bool stripId3v2(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData());
    return file.isValid() && file.strip(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::APE);
}

// Turns the pixmap into an image because images compare pixel by pixel, which pixmaps do not
// offer.
QImage imageOf(const QLabel *label)
{
    return label->pixmap().toImage();
}

} // namespace

// The folder and its files last for the whole run, while each test function and each data row gets
// a new window and popup from init() and loses them in cleanup(). Nothing shown or dragged in one
// test can reach the next.
class TestTrackPropertyDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void placedInsideTheWindow();
    void draggedPlaceKeptUntilClosed();
    void lines_data();
    void lines();
    void dayNamesInTheProgramLanguage();
    void stars_data();
    void stars();
    void loadCover_data();
    void loadCover();
    void findApicPictureOfATag();
    void coverShownAndCleared();
    void trackReadFromTheLibrary();

private:
    QString file(const QString &name) const { return folder.filePath(name); }
    // Looks a label up by its object name. An unknown name gives a null pointer, which the callers
    // use unchecked, so a label renamed in the popup has to be renamed here too.
    QLabel *label(const char *name) const { return popup->findChild<QLabel *>(QLatin1String(name)); }
    // The star picture made small enough for its place, all of it shown.
    QImage starsAsShown(int stars) const
    {
        // Scales to the label's present size with the aspect ratio kept, so the expected picture
        // follows the layout instead of a fixed size.
        return QPixmap(QStringLiteral(":/images/star_%1.png").arg(stars))
            .scaled(label("label_ratingicon")->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .toImage();
    }
    void press(QPoint at, QEvent::Type type, Qt::MouseButtons buttons);

    QTemporaryDir folder;
    QString coverMp3;        // front cover 16 x 8, after another picture
    QByteArray frontCover;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child. It dangles between cleanup() and the next init().
    TrackPropertyDlg *popup = nullptr;
};

void TestTrackPropertyDlg::initTestCase()
{
    QVERIFY(folder.isValid());
    frontCover = imageBytes(QSize(16, 8), Qt::red);
    // Spaces, an accent and both kinds of quotes in the name show that the path survives the file
    // system, TagLib and the SQL statement.
    coverMp3 = file(QStringLiteral("Canción \"en vivo\" 'x'.mp3"));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), coverMp3));
    // The 4 x 4 picture comes first, so a search that took the first frame would be caught by its
    // size.
    QVERIFY(editId3v2(coverMp3, [this](TagLib::ID3v2::Tag &tag) {
        addApic(tag, imageBytes(QSize(4, 4), Qt::blue), TagLib::ID3v2::AttachedPictureFrame::Other, "band");
        addApic(tag, frontCover, TagLib::ID3v2::AttachedPictureFrame::FrontCover, "front");
    }));
}

void TestTrackPropertyDlg::init()
{
    window = std::make_unique<QWidget>();
    // The placement test counts on these 800 x 600 pixels.
    window->setGeometry(100, 80, 800, 600);
    popup = new TrackPropertyDlg(window.get());
    window->show();
    // The tests translate between window and global positions, so they begin only when the window
    // is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestTrackPropertyDlg::cleanup()
{
    // Deletes the popup together with its window, before the settings it reads its locale from.
    // Resetting the settings keeps the German locale of one test out of the others.
    window.reset();
    appSettings.reset();
}

// Sends a left-button mouse event straight to the popup and returns when it has been handled, so
// the result can be checked at once. The point is relative to the popup, and its global position
// is worked out from where the popup is now, which matters after a drag.
void TestTrackPropertyDlg::press(QPoint at, QEvent::Type type, Qt::MouseButtons buttons)
{
    // Qt reports no causing button for a move; the buttons held down travel separately in the last
    // argument.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(popup->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(popup, &event);
}

void TestTrackPropertyDlg::placedInsideTheWindow()
{
    QVERIFY(popup->isHidden());
    // The popup is 479 x 289, so at (780, 590) it would stick out of the 800 x 600 window. It is
    // pulled back to (321, 311), where its right and bottom edges meet those of the window.
    popup->showTrack(QSqlRecord(), window->mapToGlobal(QPoint(780, 590)));
    QVERIFY(popup->isVisible());
    // Despite the window flags the popup stays a child widget, which is why its geometry is
    // relative to the window.
    QVERIFY(!popup->isWindow());
    QCOMPARE(popup->windowFlags(), Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    QCOMPARE(popup->geometry(), QRect(800 - 479, 600 - 289, 479, 289));
    // Remembers the corrected place, not the one asked for, and in global coordinates.
    QCOMPARE(popup->lastGlobalPos, window->mapToGlobal(QPoint(800 - 479, 600 - 289)));

    // Only the right and bottom edges pull the popup back. A point to the left of the window and
    // above it is kept as asked.
    popup->showTrack(QSqlRecord(), window->mapToGlobal(QPoint(-50, -30)));
    QCOMPARE(popup->geometry().topLeft(), QPoint(-50, -30));
    popup->showTrack(QSqlRecord(), window->mapToGlobal(QPoint(10, 20)));
    QCOMPARE(popup->geometry().topLeft(), QPoint(10, 20));
}

void TestTrackPropertyDlg::draggedPlaceKeptUntilClosed()
{
    popup->showTrack(QSqlRecord(), window->mapToGlobal(QPoint(10, 20)));
    // The pointer goes from (100, 100) to (130, 140), so the popup moves by (30, 40) from (10, 20)
    // to (40, 60). From then on it counts as moved by the user.
    press(QPoint(100, 100), QEvent::MouseButtonPress, Qt::LeftButton);
    press(QPoint(130, 140), QEvent::MouseMove, Qt::LeftButton);
    QCOMPARE(popup->pos(), QPoint(40, 60));
    QVERIFY(popup->movedByUser);
    // A move without the button held does nothing.
    press(QPoint(160, 160), QEvent::MouseMove, Qt::NoButton);
    QCOMPARE(popup->pos(), QPoint(40, 60));
    press(QPoint(130, 140), QEvent::MouseButtonRelease, Qt::NoButton);

    // Hiding from code is not closing by the user: the dragged place outlives it, and the (300,
    // 200) of the next call is ignored while the text is still renewed.
    popup->hide();
    popup->showTrack(trackRecord({{TrackRecord::Title, QStringLiteral("Volver")}}),
                     window->mapToGlobal(QPoint(300, 200)));
    QCOMPARE(popup->pos(), QPoint(40, 60));
    QCOMPARE(label("label_title")->text(), QStringLiteral("Title:\t Volver"));

    // The label called "label" is the close icon. Its bottom right point is the last pixel still
    // inside it, so this tests the edge of the clickable area.
    const QRect closeIcon = label("label")->geometry();
    press(closeIcon.bottomRight(), QEvent::MouseButtonPress, Qt::LeftButton);
    QVERIFY(popup->isHidden());
    // Closing by the icon forgets the dragged place, and the next call puts the popup where it is
    // asked to be.
    QVERIFY(!popup->movedByUser);
    popup->showTrack(QSqlRecord(), window->mapToGlobal(QPoint(300, 200)));
    QCOMPARE(popup->pos(), QPoint(300, 200));
}

// Each row gives the values of a track, the labels to look at and their texts. Labels and texts
// belong together by position, so both lists must keep the same order and length.
void TestTrackPropertyDlg::lines_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("texts");

    using namespace TrackRecord;
    // Built in local time, as the popup shows it, so the expected text holds in any time zone.
    const QDateTime played(QDate(2024, 5, 3), QTime(21, 47), Qt::LocalTime);
    const Values full = {
        {Id, 42}, {Title, QStringLiteral("Volver")}, {Artist, QStringLiteral("Carlos Gardel")},
        {Comment, QStringLiteral("1935")}, {Genre, QStringLiteral("Tango")}, {Rating, 128}, {SongLength, 185},
        {PlayCount, 12}, {Album, QStringLiteral("Éxitos")}, {Year, 1935}, {Composer, QStringLiteral("Le Pera")},
        {FilePath, QStringLiteral("/music/it's \"live\".mp3")}, {LastPlayed, played.toMSecsSinceEpoch()},
        {Bitrate, 320}, {ReplayGain, -6}, {Performer, QStringLiteral("Orquesta Típica")},
    };
    // The order here is the one of the texts in the first row and of the list of absent values.
    // The database ID stays last so that the next row can cut it off.
    const QStringList all = {"label_title", "label_artist", "label_album", "label_composer", "label_performer",
                             "label_genre", "label_songlen", "label_bitrate", "label_replaygain", "label_playcount",
                             "label_filename", "label_year", "label_lastplayed", "label_comment", "label_dbid"};
    QTest::newRow("every value")
        << full << all
        << QStringList{"Title:\t Volver", "Artist:\t Carlos Gardel", "Album:\t Éxitos", "Composer:\t Le Pera",
                       "Performer:\t Orquesta Típica", "Genre:\t Tango", "Song Length: 3:05", "Bitrate: 320 kbit/s",
                       "ReplayGain:\t -6dB", "Playcount:\t 12", "Filepath:\n/music/it's \"live\".mp3", "Year: 1935",
                       "Last time played: Fri, 03.05.24 21:47", "Comment:\n1935", "Database ID:   42"};
    const QStringList absent = {"Title:\t\tn/a", "Artist:\t\tn/a", "Album:\t\tn/a", "Composer:\t\tn/a",
                                "Performer:\t\tn/a", "Genre:\t\tn/a", "Song Length: \tn/a", "Bitrate:\t\tn/a",
                                "ReplayGain:\t\tn/a", "Playcount:\t\tn/a", "Filepath:\t\tn/a", "Year:\t\tn/a",
                                "Last time played:\t\tn/a", "Comment:\t\tn/a", "Database ID:   n/a"};
    // Only the ID has a value here, so the first 14 labels must read n/a and the fifteenth, the ID
    // itself, is left out.
    QTest::newRow("NULL columns") << Values{{Id, 7}} << all.mid(0, 14) << absent.mid(0, 14);
    // A stamp of 0 and a bitrate of 0 count as unknown, while a play count of -1 replaces the
    // whole line with the message about the missing file.
    QTest::newRow("never played, no bitrate, missing file")
        << Values{{LastPlayed, 0}, {Bitrate, 0}, {PlayCount, -1}} << QStringList{"label_lastplayed", "label_bitrate",
                                                                                  "label_playcount"}
        << QStringList{"Last time played:\t\tn/a", "Bitrate:\t\tn/a", "File does not exist !"};
    // Here 0 is a real value, and an empty title is not the same as a NULL one: it leaves the line
    // blank after the tab instead of showing n/a.
    QTest::newRow("lengths 0 and empty texts")
        << Values{{SongLength, 0}, {Title, QString("")}, {PlayCount, 0}}
        << QStringList{"label_songlen", "label_title", "label_playcount"}
        << QStringList{"Song Length: 0:00", "Title:\t ", "Playcount:\t 0"};
    QTest::newRow("59 seconds") << Values{{SongLength, 59}} << QStringList{"label_songlen"}
                                << QStringList{"Song Length: 0:59"};
    // Minutes are not carried over into hours: 3600 seconds read 60:00.
    QTest::newRow("an hour") << Values{{SongLength, 3600}} << QStringList{"label_songlen"}
                             << QStringList{"Song Length: 60:00"};
    // A play stamp beyond 32 bits of seconds still reads as a date.
    QTest::newRow("a play far ahead")
        << Values{{LastPlayed, QDateTime(QDate(2150, 1, 2), QTime(3, 4), Qt::LocalTime).toMSecsSinceEpoch()}}
        << QStringList{"label_lastplayed"} << QStringList{"Last time played: Fri, 02.01.50 03:04"};
}

void TestTrackPropertyDlg::lines()
{
    QFETCH(Values, values);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, texts);

    // The place does not matter for the texts, so a null point will do.
    popup->showTrack(trackRecord(values), QPoint());
    for (int line = 0; line < labels.size(); ++line)
        QCOMPARE(label(qPrintable(labels[line]))->text(), texts[line]);
    QCOMPARE(label("label_rating")->text(), QStringLiteral("Rating:"));
    // Plain text keeps a path with angle brackets or ampersands from being read as markup.
    QVERIFY(label("label_filename")->textFormat() == Qt::PlainText);

    // The same labels serve one track after another, so a record without fields has to wipe what
    // the row above left, the two pictures included.
    popup->showTrack(QSqlRecord(), QPoint());
    QCOMPARE(label("label_dbid")->text(), QStringLiteral("Database ID:   n/a"));
    QCOMPARE(label("label_title")->text(), QStringLiteral("Title:\t\tn/a"));
    QVERIFY(label("label_ratingicon")->pixmap().isNull());
    QVERIFY(label("labelImage")->pixmap().isNull());
}

void TestTrackPropertyDlg::dayNamesInTheProgramLanguage()
{
    QTemporaryDir settingsFolder;
    appSettings = std::make_unique<QNSettings>(settingsFolder.filePath(QStringLiteral("c.ini")), QSettings::IniFormat);
    // Only the day name follows this setting. The same stamp reads "Fri" in the lines test, which
    // sets no locale, and the words around it stay English here.
    appSettings->setValue(QStringLiteral("main/locale"), QStringLiteral("de"));
    const QDateTime played(QDate(2024, 5, 3), QTime(21, 47), Qt::LocalTime);
    popup->showTrack(trackRecord({{TrackRecord::LastPlayed, played.toMSecsSinceEpoch()}}), QPoint());
    QCOMPARE(label("label_lastplayed")->text(), QStringLiteral("Last time played: Fr., 03.05.24 21:47"));
}

void TestTrackPropertyDlg::stars_data()
{
    QTest::addColumn<QVariant>("rating");
    QTest::addColumn<int>("stars");   // -1: no picture
    // The rows sit on both sides of each step: 64 gives two stars and 65 three, 128 three and 129
    // four, 204 four and 205 five. A rating below 0 or above 255 shows the picture for no stars.
    const QList<std::pair<int, int>> rows = {{0, 0},   {1, 1},   {2, 2},   {64, 2},  {65, 3},  {100, 3}, {128, 3},
                                             {129, 4}, {204, 4}, {205, 5}, {255, 5}, {256, 0}, {300, 0}, {-5, 0}};
    for (const auto &[rating, stars] : rows)
        QTest::addRow("%d", rating) << QVariant(rating) << stars;
    // Unlike a rating of 0, which shows the picture for no stars, NULL shows no picture.
    QTest::newRow("NULL") << QVariant() << -1;
}

void TestTrackPropertyDlg::stars()
{
    QFETCH(QVariant, rating);
    QFETCH(int, stars);
    // An invalid rating becomes a record without a value for it, which stands for NULL.
    popup->showTrack(trackRecord(rating.isValid() ? Values{{TrackRecord::Rating, rating}} : Values{}), QPoint());
    const QImage shown = imageOf(label("label_ratingicon"));
    if (stars < 0)
        QVERIFY(shown.isNull());
    else
        QCOMPARE(shown, starsAsShown(stars));
    const QSize place = label("label_ratingicon")->size();
    QVERIFY(shown.width() <= place.width() && shown.height() <= place.height());
}

// Runs after initTestCase(), so the file with the cover exists, but before init(), so the popup
// must not be used here. The result alone does not say that a cover was loaded: true also comes
// with an untouched pixmap, as for a WAV or a missing MP3.
void TestTrackPropertyDlg::loadCover_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QSize>("size");   // (-1, -1): untouched; (0, 0): a null pixmap

    const QSize untouched(-1, -1);
    const QSize null(0, 0);
    // Every row that edits a file gets a copy of its own; the fixture stays as it is. A failed
    // copy gives an empty path.
    const auto copy = [this](const char *fixture, const QString &name) {
        const QString target = file(name);
        return copyFixture(QLatin1String(fixture), target) ? target : QString();
    };

    QTest::newRow("front cover") << coverMp3 << true << QSize(16, 8);
    const QString upper = file(QStringLiteral("UPPER.MP3"));
    QFile::copy(coverMp3, upper);
    QTest::newRow("suffix in capitals") << upper << true << QSize(16, 8);
    const QString backup = file(QStringLiteral("backup.mp3.org"));
    QFile::copy(coverMp3, backup);
    // The suffix decides, not the content: this copy holds the same cover but does not end in
    // .mp3.
    QTest::newRow("a backup copy") << backup << true << untouched;

    const QString noApic = copy("tango.mp3", QStringLiteral("no-apic.mp3"));
    // Writing a title makes sure there is an ID3v2 tag, only without a picture. That gives false,
    // whereas the next row, with no such tag at all, gives true.
    editId3v2(noApic, [](TagLib::ID3v2::Tag &tag) { setTextFrame(tag, "TIT2", QStringLiteral("No picture")); });
    QTest::newRow("ID3v2 without a picture") << noApic << false << untouched;
    const QString noId3v2 = copy("tango.mp3", QStringLiteral("no-id3v2.mp3"));
    stripId3v2(noId3v2);
    QTest::newRow("no ID3v2 tag") << noId3v2 << true << untouched;
    const QString garbage = copy("tango.mp3", QStringLiteral("garbage.mp3"));
    // The picture frame is found, so the result is true, but its bytes cannot be decoded and the
    // pixmap becomes null. The oversized BMP below ends the same way.
    editId3v2(garbage, [](TagLib::ID3v2::Tag &tag) {
        addApic(tag, QByteArray(500, 'x'), TagLib::ID3v2::AttachedPictureFrame::FrontCover, "");
    });
    QTest::newRow("picture that is no image") << garbage << true << null;
    const QString huge = copy("tango.mp3", QStringLiteral("huge.mp3"));
    editId3v2(huge, [](TagLib::ID3v2::Tag &tag) {
        addApic(tag, hugeBmp(), TagLib::ID3v2::AttachedPictureFrame::FrontCover, "");
    });
    QTest::newRow("picture beyond the allocation limit") << huge << true << null;
    QTest::newRow("missing MP3") << file(QStringLiteral("gone.mp3")) << true << untouched;
    QDir(folder.path()).mkdir(QStringLiteral("folder.mp3"));
    QTest::newRow("a folder named like an MP3") << file(QStringLiteral("folder.mp3")) << true << untouched;
    QTest::newRow("damaged MP3") << AudioFixtures::path(AudioFixtures::damagedMp3) << false << untouched;

    const QString flacOther = copy("vals.flac", QStringLiteral("other.flac"));
    addFlacPicture(flacOther, imageBytes(QSize(5, 7), Qt::green), TagLib::FLAC::Picture::Other);
    QTest::newRow("FLAC, one picture of type 0") << flacOther << true << QSize(5, 7);
    const QString flacFront = copy("vals.flac", QStringLiteral("front.flac"));
    addFlacPicture(flacFront, imageBytes(QSize(5, 7), Qt::green), TagLib::FLAC::Picture::Other);
    addFlacPicture(flacFront, imageBytes(QSize(9, 3), Qt::green), TagLib::FLAC::Picture::FrontCover);
    QTest::newRow("FLAC, front cover second") << flacFront << true << QSize(9, 3);
    QTest::newRow("FLAC without a picture") << AudioFixtures::path(QStringLiteral("vals.flac")) << false << untouched;
    // A missing FLAC gives false, where a missing MP3 gives true.
    QTest::newRow("missing FLAC") << file(QStringLiteral("gone.flac")) << false << untouched;
    QTest::newRow("WAV") << AudioFixtures::path(QStringLiteral("cortina.wav")) << true << untouched;
    QTest::newRow("no path") << QString() << true << untouched;
}

void TestTrackPropertyDlg::loadCover()
{
    QFETCH(QString, path);
    QFETCH(bool, result);
    QFETCH(QSize, size);

    // The copy shares its cache key with this pixmap until it is replaced or changed, so equal
    // keys prove that it was left alone. No row expects a 3 x 3 cover.
    const QPixmap before(3, 3);
    QPixmap cover = before;
    QCOMPARE(loadCoverImage(path, &cover), result);
    if (size == QSize(-1, -1))
        QCOMPARE(cover.cacheKey(), before.cacheKey());
    else if (size == QSize(0, 0))
        QVERIFY(cover.isNull());
    else
        QCOMPARE(cover.size(), size);
}

void TestTrackPropertyDlg::findApicPictureOfATag()
{
    QVERIFY(!findApicPicture(nullptr).found);
    TagLib::ID3v2::Tag tag;
    QVERIFY(!findApicPicture(&tag).found);
    // With no front cover in the tag, a picture of another type is taken.
    addApic(tag, QByteArray("one"), TagLib::ID3v2::AttachedPictureFrame::BackCover, "back");
    ApicPicture picture = findApicPicture(&tag);
    QVERIFY(picture.found);
    QCOMPARE(picture.description, TagLib::String("back"));
    // The front cover wins although it was added later.
    addApic(tag, QByteArray("two"), TagLib::ID3v2::AttachedPictureFrame::FrontCover, "front");
    picture = findApicPicture(&tag);
    QCOMPARE(picture.description, TagLib::String("front"));
    QCOMPARE(picture.data, TagLib::ByteVector("two"));
}

void TestTrackPropertyDlg::coverShownAndCleared()
{
    QLabel *image = label("labelImage");
    popup->showTrack(trackRecord({{TrackRecord::FilePath, coverMp3}}), QPoint());
    // A cover smaller than its place keeps its own size.
    QCOMPARE(image->pixmap().size(), QSize(16, 8));

    const QString noId3v2 = file(QStringLiteral("plain.mp3"));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), noId3v2));
    QVERIFY(stripId3v2(noId3v2));
    // Loading from this file succeeds without touching the pixmap, so the popup itself has to drop
    // the cover of the track before.
    popup->showTrack(trackRecord({{TrackRecord::FilePath, noId3v2}}), QPoint());
    QVERIFY(image->pixmap().isNull());

    // A large cover fits the picture's place.
    const QString large = file(QStringLiteral("large.mp3"));
    QVERIFY(copyFixture(QStringLiteral("tango.mp3"), large));
    QVERIFY(editId3v2(large, [](TagLib::ID3v2::Tag &tag) {
        addApic(tag, imageBytes(QSize(600, 300), Qt::yellow, "JPG"), TagLib::ID3v2::AttachedPictureFrame::FrontCover,
                "");
    }));
    popup->showTrack(trackRecord({{TrackRecord::FilePath, large}}), QPoint());
    QVERIFY(image->pixmap().width() <= image->width());
    // Makes sure the cover was scaled to the label and not reduced to a speck.
    QVERIFY(image->pixmap().width() > 40);

    popup->showTrack(trackRecord({{TrackRecord::FilePath, AudioFixtures::path(QStringLiteral("cortina.wav"))}}),
                     QPoint());
    QVERIFY(image->pixmap().isNull());
}

void TestTrackPropertyDlg::trackReadFromTheLibrary()
{
    TestLibrary library;
    QVERIFY(library.open());
    // Bound values carry the quotes in the title and the path. The album is left out and so is
    // NULL in the row.
    TestLibrary::run(QStringLiteral("INSERT INTO tracks (id, title, filepath, rating, lastplayed) VALUES (9, ?, ?, 255, 0)"),
                     {QStringLiteral("Milonga \"sentimental\""), coverMp3});
    // An unknown ID gives false and leaves the popup hidden.
    QVERIFY(!popup->showTrackById(10, QPoint(5, 5)));
    QVERIFY(popup->isHidden());
    QVERIFY(popup->showTrackById(9, window->mapToGlobal(QPoint(5, 5))));
    QVERIFY(popup->isVisible());
    QCOMPARE(label("label_title")->text(), QStringLiteral("Title:\t Milonga \"sentimental\""));
    QCOMPARE(label("label_lastplayed")->text(), QStringLiteral("Last time played:\t\tn/a"));
    QCOMPARE(label("label_album")->text(), QStringLiteral("Album:\t\tn/a"));
    QCOMPARE(imageOf(label("label_ratingicon")), starsAsShown(5));
    QCOMPARE(label("labelImage")->pixmap().size(), QSize(16, 8));
}

QTEST_MAIN(TestTrackPropertyDlg)
#include "tst_trackpropertydlg.moc"
