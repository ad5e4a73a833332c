// Shows the track popup over a window in the Ocean Night style, filled with
// a made-up track whose MP3 file carries a cover.
// Usage: corvessa_trackpopupdemo [--grab <picture file>]

#include "tagtestfiles.h"

#include "frame/stylesheet.h"
#include "frame/trackrecord.h"
#include "library/tags/trackpropertydlg.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <taglib/attachedpictureframe.h>

namespace {

QByteArray coverPicture()
{
    // QImage leaves its pixels unset here, so the fill below has to cover the whole rectangle. The
    // gradient runs from 0 to 80, the full height.
    QImage image(80, 80, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 80);
    sky.setColorAt(0, QColor(250, 180, 90));
    sky.setColorAt(1, QColor(140, 30, 60));
    painter.fillRect(image.rect(), sky);
    painter.setPen(QColor(255, 245, 220));
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 11, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Noches\nde Tango"));
    // Painting ends before the image is encoded, so that the picture is complete and no painter
    // holds it during the save.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The values are keyed by the column numbers of TrackRecord. Rating 204 stands for four stars, and
// LastPlayed is in milliseconds since the epoch, worked out from local time. Columns left out stay
// NULL.
QSqlRecord demoTrack(const QString &path)
{
    using namespace TrackRecord;
    const QMap<int, QVariant> values = {
        {Id, 4711}, {Title, QStringLiteral("Poema")}, {Artist, QStringLiteral("Francisco Canaro")},
        {Comment, QStringLiteral("Vocal: Roberto Maida")}, {Genre, QStringLiteral("Tango")}, {Rating, 204},
        {SongLength, 185}, {PlayCount, 37}, {Album, QStringLiteral("Noches de Tango")}, {Year, 1935},
        {Composer, QStringLiteral("Mario Melfi")}, {FilePath, path},
        {LastPlayed, QDateTime(QDate(2026, 12, 12), QTime(22, 41)).toMSecsSinceEpoch()}, {Bitrate, 320},
        {ReplayGain, -4}, {Performer, QStringLiteral("Orquesta Típica")},
    };
    return TagTestFiles::trackRecord(values);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Francisco Canaro - Poema.mp3"));
    // The copy has to succeed before the tag is edited. If either step fails, the program ends
    // with 1 and shows no window.
    if (!TagTestFiles::copyFixture(QStringLiteral("tango.mp3"), path)
        || !TagTestFiles::editId3v2(path, [](TagLib::ID3v2::Tag &tag) {
               // The tag owns the frame after addFrame and deletes it, so it is made with new and
               // not deleted here.
               auto *frame = new TagLib::ID3v2::AttachedPictureFrame();
               const QByteArray bytes = coverPicture();
               frame->setPicture(TagLib::ByteVector(bytes.constData(), unsigned(bytes.size())));
               frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
               frame->setMimeType("image/png");
               tag.addFrame(frame);
           }))
        return 1;

    // Declared after the folder, so the window and its child popup are gone before the folder and
    // the MP3 file are removed.
    QWidget window;
    window.setStyleSheet(StyleSheet::load(StyleSheet::defaultSheet).text());
    window.resize(560, 340);
    auto *popup = new TrackPropertyDlg(&window);
    window.show();
    popup->showTrack(demoTrack(path), window.mapToGlobal(QPoint(40, 25)));

    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype grab = arguments.indexOf(QStringLiteral("--grab"));
    // A --grab without a file name after it is passed over, and the program runs until it is
    // closed.
    if (grab >= 0 && grab + 1 < arguments.size())
        return popup->grab().save(arguments.at(grab + 1)) ? 0 : 1;
    return application.exec();
}
