#include "player/instrumentview.h"
#include "player/playtrack.h"
#include "player/viswidget.h"

#include "frame/globals.h"
#include "frame/stylesheet.h"
#include "audio/peakmeter.h"
#include "audio/soundengine.h"

#include "audiofixtures.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

namespace {

// The panel's own timer is left alone: the tests step it by hand.
void step(VisWidget &panel, int events = 1)
{
    for (int i = 0; i < events; ++i) {
        QTimerEvent event(panel.animationTimerId());
        QCoreApplication::sendEvent(&panel, &event);
    }
}

void sendMouse(VisWidget &panel, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, at, panel.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &event);
}

// The left edge of an item in panel pixels.
int pixelX(const PictItem &item)
{
    return qRound(item.pos().x() * viewWidth);
}

void setUpPanel(VisWidget &panel, QSize size, bool mini)
{
    panel.resize(size);
    panel.miniMode = mini;
    panel.rebuildInstruments();
}

void recordPeak(PeakMeter &meter, float peak)
{
    const float frame[2] = {peak, peak};
    meter.record(frame, 1);
}

// A 16-bit stereo WAV of a sine at the given peak (full scale 1).
bool writeSine(const QString &path, double peak, int seconds)
{
    constexpr int rate = 44100;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 dataBytes = quint32(rate * seconds * 4);
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4) << quint16(4)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int i = 0; i < rate * seconds; ++i) {
        const auto value = qint16(std::lround(peak * 32767 * std::sin(2 * std::numbers::pi * 1000 * i / rate)));
        out << value << value;
    }
    return out.status() == QDataStream::Ok;
}

// A -20 dBFS sine opened paused into a slot, on the null output.
struct QuietTrack
{
    QTemporaryDir folder;
    std::shared_ptr<SoundEngine> engine = SoundEngine::create(QString());
    PlayTrack slot;

    bool open(int seconds)
    {
        const QString path = folder.filePath(QStringLiteral("sine.wav"));
        if (!engine || !writeSine(path, 0.1, seconds))
            return false;
        slot.setSound(engine->openSound(path, false));
        return slot.hasSound();
    }
};

QByteArray imageBytes(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A copy of a generated fixture with a picture added (none for empty bytes).
QString withPicture(const QTemporaryDir &folder, const QString &fixture, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    if (!QFile::copy(AudioFixtures::path(fixture), path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (bytes.isEmpty())
        return path;
    const TagLib::ByteVector data(bytes.constData(), uint(bytes.size()));
    if (path.endsWith(QLatin1String(".flac"))) {
        TagLib::FLAC::File file(QFile::encodeName(path).constData());
        auto *picture = new TagLib::FLAC::Picture;
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setData(data);
        file.addPicture(picture);
        return file.save() ? path : QString();
    }
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setPicture(data);
    file.ID3v2Tag(true)->addFrame(frame);
    return file.save() ? path : QString();
}

} // namespace

// The instrument panel without a GL context: placement, the timer's steps,
// the mouse, the meter and the covers. The panel is never shown; its timer
// is stepped by hand.
class TestVisWidget : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        blendType = 1;
        blendSpeed = 2;
    }

    void layout_data()
    {
        QTest::addColumn<bool>("mini");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("clockX");
        QTest::addColumn<int>("side");
        QTest::newRow("normal") << false << QSize(400, 140) << 115 << 100;
        QTest::newRow("mini") << true << QSize(178, 85) << 95 << 85;
    }

    void layout()
    {
        QFETCH(bool, mini);
        QFETCH(QSize, size);
        QFETCH(int, clockX);
        QFETCH(int, side);
        VisWidget panel(nullptr);
        setUpPanel(panel, size, false);
        panel.miniMode = mini;
        panel.rebuildInstruments();

        QCOMPARE(pixelX(panel.clock), clockX);
        QCOMPARE(pixelX(panel.defaultCover), 5);
        QCOMPARE(pixelX(panel.trackCover), 5);
        QCOMPARE(panel.defaultCover.pixelSize(), QSizeF(side, side));
        QCOMPARE(panel.trackCover.pixelSize(), QSizeF(side, side));
        if (mini)
            return;
        QCOMPARE(pixelX(panel.volumeKnob), 225);
        QCOMPARE(pixelX(panel.leftMeterBar), size.width() - 55);
        QCOMPARE(pixelX(panel.rightMeterBar), size.width() - 29);
        QCOMPARE(panel.leftMeterBar.pixelSize(), QSizeF(25, 100));
        // The wave bar runs from 5 to w - 5 and from y 108 to 136.
        const QRectF bar = panel.waveBar.normRect();
        QCOMPARE(qRound(bar.left() * size.width()), 5);
        QCOMPARE(qRound(bar.right() * size.width()), size.width() - 5);
        QCOMPARE(qRound(bar.top() * size.height()), 108);
        QCOMPARE(qRound(bar.bottom() * size.height()), 136);
    }

    // Mini and back: the clock moves and returns, the timer stays the one.
    void switchingModesKeepsOneTimer()
    {
        VisWidget panel(nullptr);
        const int timer = panel.animationTimerId();
        QVERIFY(timer != 0);
        for (int i = 0; i < 5; ++i) {
            setUpPanel(panel, QSize(178, 85), true);
            QCOMPARE(pixelX(panel.clock), 95);
            setUpPanel(panel, QSize(400, 140), false);
            QCOMPARE(pixelX(panel.clock), 115);
        }
        QCOMPARE(panel.animationTimerId(), timer);
    }

    // Ten of every eleven events animate, the eleventh reads the meter.
    void elevenEventsAreTenStepsAndOneReading()
    {
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        auto meter = std::make_shared<PeakMeter>();
        panel.initPeakMeter(QString(), meter);
        panel.defaultCover.startFade(true);
        int readings = 0;
        for (int i = 0; i < 110; ++i) {
            recordPeak(*meter, 0.5f);
            step(panel);
            if (meter->takePeaks()[0] == 0)
                ++readings;
        }
        QCOMPARE(readings, 10);
        // The default cover fades in by 0.035 of what is left each step.
        const double steps = std::log(1 - panel.defaultCover.value()) / std::log(1 - 0.035);
        QCOMPARE(qRound(steps), 100);
    }

    // A blend turns the knob down to silence and back to where it stood,
    // in the mini interface too (where the knob is not drawn).
    void blendFadesOutAndBack_data()
    {
        QTest::addColumn<bool>("mini");
        QTest::newRow("normal") << false;
        QTest::newRow("mini") << true;
    }

    void blendFadesOutAndBack()
    {
        QFETCH(bool, mini);
        VisWidget panel(nullptr);
        setUpPanel(panel, mini ? QSize(178, 85) : QSize(400, 140), mini);
        QSignalSpy values(&panel.volumeKnob, &DialKnob::signal_dialValueChanged);
        panel.volumeKnob.setValue(0.8f);
        step(panel, 3000);
        QCOMPARE(panel.volume(), 0.8f);

        values.clear();
        panel.setBlendFade(true);
        step(panel, 3000);
        QVERIFY(values.size() > 100);
        for (int i = 1; i < values.size(); ++i)
            QVERIFY(values.at(i).at(0).toFloat() <= values.at(i - 1).at(0).toFloat());
        QCOMPARE(values.last().at(0).toFloat(), 0.0f);
        QCOMPARE(panel.volume(), 0.0f);

        values.clear();
        panel.setBlendFade(false);
        step(panel, 3000);
        QVERIFY(values.size() > 100);
        QCOMPARE(panel.volume(), 0.8f);
    }

    void clockShowsTheRemainingTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<float>("sector");
        QTest::newRow("half an hour") << 1800 << 180.0f;
        QTest::newRow("an hour and a half") << 5400 << 370.0f;
    }

    void clockShowsTheRemainingTime()
    {
        QFETCH(int, seconds);
        QFETCH(float, sector);
        VisWidget panel(nullptr);
        panel.setRemainingSeconds(seconds);
        step(panel, 1000);
        QCOMPARE(panel.clock.sectorTarget(), sector);
        QCOMPARE(panel.clock.sectorAngle(), sector);
        QCOMPARE(panel.clock.overflowAngle() < 0, seconds > 3600);
    }

    // A press on the wave bar seeks only while the panel has a position;
    // otherwise it goes to the knob (which is not there). The bar's ends
    // seek to 0 and 1.
    void waveBarPressSeeksWithAPosition_data()
    {
        QTest::addColumn<float>("fraction");
        QTest::addColumn<bool>("mini");
        QTest::addColumn<double>("x");
        QTest::addColumn<float>("seek");   // -1: none
        QTest::newRow("no position") << -1.0f << false << 200.0 << -1.0f;
        QTest::newRow("left edge") << 0.3f << false << 5.1 << 0.0f;
        QTest::newRow("right edge") << 0.3f << false << 394.9 << 1.0f;
        QTest::newRow("middle") << 0.0f << false << 200.0 << 195.0f / 390;
        QTest::newRow("beside the bar") << 0.3f << false << 2.0 << -1.0f;
        QTest::newRow("mini interface") << 0.3f << true << 100.0 << -1.0f;
    }

    void waveBarPressSeeksWithAPosition()
    {
        QFETCH(float, fraction);
        QFETCH(bool, mini);
        QFETCH(double, x);
        QFETCH(float, seek);
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), mini);
        panel.setProgress(fraction, 0, nullptr);
        QCOMPARE(panel.isPositionKnown(), fraction >= 0);
        QSignalSpy seeks(&panel.waveBar, &WaveBarItem::signal_wbPosChanged);
        sendMouse(panel, QEvent::MouseButtonPress, QPointF(x, 120));
        sendMouse(panel, QEvent::MouseButtonRelease, QPointF(x, 120), Qt::NoButton);
        if (seek < 0) {
            QCOMPARE(seeks.size(), 0);
            return;
        }
        QCOMPARE(seeks.size(), 1);
        QVERIFY(std::abs(seeks.first().first().toFloat() - seek) < 0.003f);
        QVERIFY(std::abs(panel.waveBar.target() - seek) < 0.003f);
    }

    // The knob follows a drag; a press above its centre turns it to the top.
    void knobTurnsWithTheMouse()
    {
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        panel.setProgress(-1, 0, nullptr);
        const QPointF centre(225 + 50, 0.02 * 140 + 50);
        sendMouse(panel, QEvent::MouseButtonPress, centre - QPointF(0, 30));
        QVERIFY(panel.volumeKnob.isDragging());
        QVERIFY(std::abs(panel.volumeKnob.targetAngle() - 180) < 0.01f);
        sendMouse(panel, QEvent::MouseMove, centre + QPointF(30, 0));
        QVERIFY(std::abs(panel.volumeKnob.targetAngle() - 270) < 0.01f);
        sendMouse(panel, QEvent::MouseButtonRelease, centre + QPointF(30, 0), Qt::NoButton);
        QVERIFY(!panel.volumeKnob.isDragging());
        step(panel, 3000);
        QVERIFY(std::abs(panel.volume() - (270.0f - 35) / 300) < 0.001f);
    }

    void meterLevel_data()
    {
        QTest::addColumn<float>("peak");
        QTest::addColumn<float>("level");
        QTest::newRow("full scale") << 1.0f << 1.0f;
        QTest::newRow("-20 dBFS") << 0.1f << 0.5f;
        QTest::newRow("-40 dBFS") << 0.01f << 0.0f;
        QTest::newRow("silence") << 0.0f << 0.0f;
        QTest::newRow("above full scale") << 2.0f << 1.0f;
        QTest::newRow("not a number") << std::nanf("") << 0.0f;
    }

    void meterLevel()
    {
        QFETCH(float, peak);
        QFETCH(float, level);
        QVERIFY(std::abs(VisWidget::meterLevel(peak) - level) < 1e-6f);
    }

    // With the engine's meter: a playing sound lights the bars, a paused one
    // drops them at the next reading.
    void meterReadingFollowsThePlayingSound()
    {
        QuietTrack track;
        QVERIFY(track.open(3));
        PlayTrack &slot = track.slot;
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        auto meter = std::make_shared<PeakMeter>();
        panel.initPeakMeter(QString(), meter);
        panel.setProgress(0, 0, &slot);

        recordPeak(*meter, 1.0f);
        step(panel, 11);
        QCOMPARE(panel.leftMeterBar.target(), 1.0f);   // paused: nothing lit

        slot.sound()->setPaused(false);
        recordPeak(*meter, 1.0f);
        step(panel, 11);
        QCOMPARE(panel.leftMeterBar.target(), 0.0f);
        QCOMPARE(panel.rightMeterBar.target(), 0.0f);

        slot.sound()->setPaused(true);
        recordPeak(*meter, 1.0f);
        step(panel, 11);
        QCOMPARE(panel.leftMeterBar.target(), 1.0f);
        QCOMPARE(panel.rightMeterBar.target(), 1.0f);
    }

    // A -20 dBFS sine played on the null output lights half the bar.
    void sineOnTheNullOutputReadsHalf()
    {
        QuietTrack track;
        QVERIFY(track.open(3));
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        panel.initPeakMeter(QString(), track.engine->peakMeter());
        panel.setProgress(0, 0, &track.slot);
        track.slot.sound()->setPaused(false);
        QTest::qWait(400);
        QTRY_VERIFY(std::abs(panel.leftMeterBar.target() - 0.5f) < 0.05f);
        QVERIFY(std::abs(panel.rightMeterBar.target() - 0.5f) < 0.05f);
    }

    // Without a meter the bars follow the track's waveform, linear in the
    // amplitude and scaled by the gain: past full scale the bar is full.
    void waveformFeed_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<int>("positionMs");
        QTest::addColumn<bool>("withWave");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("right");
        QTest::newRow("second block") << 1.0 << 150 << true << 16000 / 32767.0f << 8000 / 32767.0f;
        QTest::newRow("gain 2, peak 20000") << 2.0 << 250 << true << 40000 / 32767.0f << 40000 / 32767.0f;
        QTest::newRow("past the last block") << 1.0 << 300 << true << 0.0f << 0.0f;
        QTest::newRow("no waveform") << 1.0 << 100 << false << 0.0f << 0.0f;
        QTest::newRow("before the start") << 1.0 << -100 << true << 0.0f << 0.0f;
    }

    void waveformFeed()
    {
        QFETCH(double, gain);
        QFETCH(int, positionMs);
        QFETCH(bool, withWave);
        QFETCH(float, left);
        QFETCH(float, right);
        PlayTrack slot;
        slot.gainFactor = gain;
        if (withWave)
            slot.setWaveform(std::make_shared<PlayTrack::Waveform>(PlayTrack::Waveform{0, 0, 16000, 8000, 20000, 20000}));
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        panel.setLevels(0.5f, 0.5f);
        panel.setProgress(0.5f, positionMs, &slot);
        QVERIFY(std::abs(panel.leftMeterBar.target() - (1 - left)) < 1e-5f);
        QVERIFY(std::abs(panel.rightMeterBar.target() - (1 - right)) < 1e-5f);
        step(panel, 200);
        QCOMPARE(panel.leftMeterBar.value(), std::max(0.0f, 1 - left));
    }

    // A short track has fewer values than the bar has points: a point that
    // would start at the value the point before it started at starts one
    // further on, so the line moves from point to point.
    void shortWaveformMovesOnFromPointToPoint()
    {
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        const int points = panel.wavePointCount();
        QVERIFY(points > 20);
        const double centre = panel.waveBar.point(0).y();
        // Just over one value for two points; value k is 50 × (k + 1), so the
        // mean of the four values from k is 50 × k + 125.
        PlayTrack::Waveform values;
        for (int k = 0; k < (points + 1) / 2; ++k)
            values.push_back(qint16(50 * (k + 1)));
        PlayTrack track;
        track.skipEndMs = 1000;
        track.setWaveform(std::make_shared<PlayTrack::Waveform>(values));
        QVERIFY(panel.loadWaveBuffer(&track));

        const QList<int> firstValueOfPoint = {0, 1, 2, 1, 2, 3, 4, 3};
        const double perUnit = (panel.waveBar.point(0).y() - centre) / 125;
        QVERIFY(perUnit != 0);
        for (int point = 0; point < firstValueOfPoint.size(); ++point) {
            const double mean = (panel.waveBar.point(point).y() - centre) / perUnit * (point % 2 ? -1 : 1);
            QVERIFY2(std::abs(mean - (50 * firstValueOfPoint[point] + 125)) < 1,
                     qPrintable(QStringLiteral("point %1 shows %2").arg(point).arg(mean)));
        }
    }

    // A scan may publish a new waveform while the feed reads the old one.
    void waveformReplacedWhileFeeding()
    {
        PlayTrack slot;
        VisWidget panel(nullptr);
        std::atomic<bool> done{false};
        std::thread scan([&] {
            for (int i = 0; i < 2000; ++i)
                slot.setWaveform(std::make_shared<PlayTrack::Waveform>(std::size_t(2 * (i % 50 + 1)), qint16(i)));
            done = true;
        });
        bool channelsAgree = true;
        while (!done) {
            panel.setProgress(0.5f, 2000, &slot);
            channelsAgree = channelsAgree && panel.leftMeterBar.target() == panel.rightMeterBar.target();
        }
        scan.join();
        QVERIFY2(channelsAgree, "a reading mixed two waveforms");

        // The last waveform set is the one the meter reads: left 16384, right 8192.
        PlayTrack::Waveform last;
        for (int block = 0; block < 50; ++block)
            last.insert(last.end(), {16384, 8192});
        slot.setWaveform(std::make_shared<PlayTrack::Waveform>(last));
        panel.setProgress(0.5f, 2000, &slot);
        QVERIFY(std::abs(panel.leftMeterBar.target() - (1 - 16384.0f / 32767)) < 1e-5f);
        QVERIFY(std::abs(panel.rightMeterBar.target() - (1 - 8192.0f / 32767)) < 1e-5f);
    }

    // The paused current sound drops the bars without a meter too.
    void pausedSoundDropsTheWaveformFeed()
    {
        QuietTrack track;
        QVERIFY(track.open(1));
        PlayTrack &slot = track.slot;
        slot.setWaveform(std::make_shared<PlayTrack::Waveform>(PlayTrack::Waveform{30000, 30000}));
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        panel.setProgress(0, 0, &slot);
        QVERIFY(panel.leftMeterBar.target() < 0.1f);
        step(panel, 11);
        QCOMPARE(panel.leftMeterBar.target(), 1.0f);
    }

    // The default device's meter does not rebuild the panel, a named one does
    // (the default cover fades in anew).
    void namedDeviceRebuilds()
    {
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        step(panel, 20);
        const float faded = panel.defaultCover.value();
        QVERIFY(faded > 0);
        panel.initPeakMeter(QString(), std::make_shared<PeakMeter>());
        QCOMPARE(panel.defaultCover.value(), faded);
        panel.initPeakMeter(QStringLiteral("null"), std::make_shared<PeakMeter>());
        QCOMPARE(panel.defaultCover.value(), 0.0f);
        panel.initPeakMeter(QStringLiteral("null"), nullptr);
        QCOMPARE(panel.meterChannelCount(), 2);
    }

    void coverFadesInAndClears()
    {
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        QPixmap cover(300, 200);
        cover.fill(Qt::red);
        panel.setCoverImage(&cover, QSize(100, 100));
        QCOMPARE(cover.size(), QSize(100, 100));
        QVERIFY(panel.trackCover.hasTexture());
        QCOMPARE(panel.trackCover.pixelSize(), QSizeF(100, 100));
        step(panel);
        QVERIFY(std::abs(panel.trackCover.value() - 0.02f) < 1e-6f);

        panel.setCoverImage(nullptr, QSize(100, 100));
        QVERIFY(!panel.trackCover.hasTexture());
        QVERIFY(!panel.trackCover.visible);

        QPixmap broken;
        panel.setCoverImage(&broken, QSize(100, 100));
        QVERIFY(!panel.trackCover.hasTexture());
    }

    // The panel shows the file's cover, decoded at the size it is drawn, and
    // the default picture for a file without one.
    void coverOfAFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        static QTemporaryDir folder;
        const QString mp3 = QStringLiteral("tango.mp3");
        QTest::newRow("JPEG, not square") << withPicture(folder, mp3, QStringLiteral("a.mp3"), imageBytes(QSize(300, 200), "JPG")) << true;
        QTest::newRow("5000 x 5000") << withPicture(folder, mp3, QStringLiteral("b.mp3"), imageBytes(QSize(5000, 5000), "JPG")) << true;
        QTest::newRow("FLAC") << withPicture(folder, QStringLiteral("vals.flac"), QStringLiteral("c.flac"), imageBytes(QSize(20, 20), "PNG")) << true;
        QTest::newRow("no image") << withPicture(folder, mp3, QStringLiteral("d.mp3"), QByteArray(300, 'x')) << false;
        QTest::newRow("no picture") << withPicture(folder, mp3, QStringLiteral("e.mp3"), QByteArray()) << false;
        QTest::newRow("missing file") << folder.filePath(QStringLiteral("gone.mp3")) << false;
    }

    void coverOfAFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        QVERIFY(!path.isEmpty());
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(400, 140), false);
        QPixmap old(10, 10);
        panel.setCoverImage(&old, QSize(100, 100));
        panel.showCoverOf(path);
        QCOMPARE(panel.trackCover.hasTexture(), shown);
        QCOMPARE(panel.trackCover.visible, shown);
        if (shown)
            QCOMPARE(panel.trackCover.pixelSize(), QSizeF(100, 100));
    }

    // Odd input: nothing of it may crash or stop the timer's work.
    void oddInput()
    {
        VisWidget panel(nullptr);
        setUpPanel(panel, QSize(0, 140), false);
        panel.setWbbkgnd(QStringLiteral("qlineargradient(nonsense"));
        panel.setPeekMeterBkgnd(QStringLiteral("-1"));
        panel.setHotSpotTexture(QStringLiteral(":/images/missing.png"));
        panel.setDefaultAlbumImage(QStringLiteral("/nonexistent/logo.png"));
        panel.styleSheetLoaded();
        panel.showCoverOf(QStringLiteral("/nonexistent/track.mp3"));
        sendMouse(panel, QEvent::MouseButtonPress, QPoint(0, 0));
        setUpPanel(panel, QSize(0, 0), true);
        step(panel, 30);
        panel.setWavePoint(-1, 100);
        panel.setWavePoint(1 << 20, 100);
        QVERIFY(!panel.defaultCover.hasTexture());
        QVERIFY(!panel.trackCover.hasTexture());
    }

    // Each built-in sheet sets the panel's properties through its
    // "qproperty-" entries, without a warning.
    void builtInSheetsSetTheProperties_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &path : StyleSheet::builtInSheets())
            QTest::newRow(qPrintable(path)) << path;
    }

    void builtInSheetsSetTheProperties()
    {
        QFETCH(QString, path);
        static QStringList warnings;
        warnings.clear();
        auto panel = std::make_unique<VisWidget>(nullptr);
        panel->setObjectName(QStringLiteral("widget"));
        const QColor defaultBack = panel->backcolor();
        const QString defaultWave = panel->wbbkgnd();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type != QtDebugMsg && type != QtInfoMsg)
                    warnings << message;
            });
        panel->setStyleSheet(StyleSheet::load(path).text());
        panel->ensurePolished();
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QVERIFY(panel->backcolor() != defaultBack);
        QVERIFY(panel->wbbkgnd() != defaultWave);
        QVERIFY(panel->wbbkgnd().contains(QLatin1String("gradient")));
        QVERIFY(panel->peekMeterBkgnd().contains(QLatin1String("gradient")));
        QVERIFY(!panel->hotSpotTexture().isEmpty());
    }

    // Without OpenGL the panel never joins a window (it would take the window
    // down) and goes with the parent it was given.
    void withoutOpenGlThePanelStaysOut()
    {
        if (VisWidget::canDraw())
            QSKIP("this platform draws OpenGL");
        auto *parent = new QWidget;
        QPointer<VisWidget> panel = new VisWidget(parent);
        QVERIFY(!panel->parentWidget());
        panel->setPanelVisible(true);
        QVERIFY(!panel->isVisible());
        delete parent;
        QVERIFY(panel.isNull());
    }

    // The first reload without a border colour gives grey 160; a sheet's own
    // colour holds until the next reload.
    void borderColourFallsBackOnReload()
    {
        VisWidget panel(nullptr);
        panel.styleSheetLoaded();
        QCOMPARE(panel.borderColor(), QColor(160, 160, 160));
        panel.setBorderColor(QColor(10, 20, 30));
        QCOMPARE(panel.borderColor(), QColor(10, 20, 30));
        panel.styleSheetLoaded();
        QCOMPARE(panel.borderColor(), QColor(10, 20, 30));
        panel.styleSheetLoaded();
        QCOMPARE(panel.borderColor(), QColor(160, 160, 160));
        QCOMPARE(panel.defaultAlbumImage(), QStringLiteral("default"));
    }
};

QTEST_MAIN(TestVisWidget)
#include "tst_viswidget.moc"
