#include "audio/audiodevices.h"
#include "audio/nulloutput.h"
#include "audio/soundengine.h"

#include "pulsesinks.h"

#include <QSet>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

// The device list and which devices give an engine, with and without the
// null output. This machine may have no sound card at all: PortAudio must
// then fail quietly and still list the default device.
class TestAudioDevices : public QObject
{
    Q_OBJECT

private:
    static void checkList(const QList<AudioDevice> &devices)
    {
        QVERIFY(!devices.isEmpty());
        QCOMPARE(devices.first().id, QString());
        QCOMPARE(devices.first().description, QStringLiteral("default device"));
        QSet<QString> ids;
        QSet<QString> descriptions;
        for (const AudioDevice &device : devices) {
            ids.insert(device.id);
            descriptions.insert(device.description);
        }
        QCOMPARE(ids.size(), devices.size());
        QCOMPARE(descriptions.size(), devices.size());
    }

private slots:
    void initTestCase() { keepAlsaPluginsLoaded(); }

    // Listing the devices tries every pcm of the ALSA configuration and a
    // JACK server; on this machine most of them are not there. Those failed
    // tries are no error of the program's: stderr stays free of them.
    void probingLeavesStderrQuiet()
    {
        qunsetenv("CORVESSA_AUDIO_OUTPUT");
        QTemporaryFile captured;
        QVERIFY(captured.open());
        std::fflush(stderr);
        const int savedStderr = dup(STDERR_FILENO);
        dup2(captured.handle(), STDERR_FILENO);
        const QList<AudioDevice> devices = AudioDevices::list();
        std::fflush(stderr);
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);
        qputenv("CORVESSA_AUDIO_OUTPUT", "null");
        checkList(devices);
        captured.seek(0);
        const QByteArray printed = captured.readAll();
        QVERIFY2(!printed.contains("ALSA lib") && !printed.contains("jack server"), printed.left(400).constData());
    }

    void nullOutputListsTheDefaultDevice()
    {
        QVERIFY(NullOutput::isRequested());
        checkList(AudioDevices::list());
        QVERIFY(SoundEngine::create(QString()));
        QVERIFY(!SoundEngine::create(QStringLiteral("pa:0")));
    }

    void portAudioWithoutNullOutput()
    {
        qunsetenv("CORVESSA_AUDIO_OUTPUT");
        const QList<AudioDevice> devices = AudioDevices::list();
        checkList(devices);
        QCOMPARE(AudioDevices::list().size(), devices.size());
        QVERIFY(!SoundEngine::create(QStringLiteral("pa:99999")));
        QVERIFY(!SoundEngine::create(QStringLiteral("no such device")));
        // With a sound card the default device plays; without one there is
        // no engine, never a null output in its place.
        const std::shared_ptr<SoundEngine> engine = SoundEngine::create(QString());
        if (engine)
            QVERIFY(engine->sampleRate() > 0);
        qputenv("CORVESSA_AUDIO_OUTPUT", "null");
    }

    void idsMapToPortAudioIndices()
    {
        QCOMPARE(AudioDevices::portAudioIndex(QString()), -1);
        QCOMPARE(AudioDevices::portAudioIndex(AudioDevices::portAudioId(3)), 3);
        QCOMPARE(AudioDevices::portAudioIndex(QStringLiteral("pa:x")), -2);
        QCOMPARE(AudioDevices::portAudioIndex(QStringLiteral("pa:-4")), -2);
    }
};

QTEST_GUILESS_MAIN(TestAudioDevices)
#include "tst_audiodevices.moc"
