#include "tongenerator.h"

#include "player.h"

#include "audio/soundengine.h"

#include <QMessageBox>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

QPointer<QMessageBox> TonGenerator::noEngineBox;

namespace {

// A loop shorter than this would make the engine wrap too often.
constexpr int shortestLoopFrames = 13200;
const QString sourceName = QStringLiteral("nothing");

bool isPlayable(int frequency)
{
    return frequency == 0
           || (frequency >= TonGenerator::lowestFrequency && frequency <= TonGenerator::highestFrequency);
}

// NaN and levels outside full scale would wrap the 16-bit samples.
float clampedLevel(float level)
{
    return level > 0.0f ? std::min(level, 1.0f) : 0.0f;
}

int periodOf(int frequency)
{
    return frequency == 0 ? 1 : TonGenerator::sampleRate / frequency;
}

// Whole periods of a sine into every second sample, from `channel` on.
void writeSine(std::vector<qint16> &pcm, int channel, int period, float level)
{
    const double scale = double(level) * 32767.0;
    for (size_t frame = 0; frame < pcm.size() / 2; ++frame) {
        const double phase = 2.0 * M_PI * double(frame % size_t(period)) / period;
        pcm[2 * frame + size_t(channel)] = qint16(std::sin(phase) * scale);
    }
}

} // namespace

TonGenerator::TonGenerator(QObject *parent)
    : QObject(parent)
{
}

TonGenerator::TonGenerator(Player *player, int rightFrequency, int leftFrequency, float rightLevel,
                           float leftLevel, QObject *parent)
    : QObject(parent)
{
    makeTones(rightFrequency, leftFrequency, rightLevel, leftLevel);
    if (!player || !player->soundEngine()) {
        tellNoEngine(player);
        return;
    }
    start(player);
}

TonGenerator::~TonGenerator()
{
    release();
}

const std::vector<qint16> &TonGenerator::makeTones(int rightFrequency, int leftFrequency, float rightLevel,
                                                   float leftLevel)
{
    pcm.clear();
    if (!isPlayable(rightFrequency) || !isPlayable(leftFrequency))
        return pcm;
    const int rightPeriod = periodOf(rightFrequency);
    const int leftPeriod = periodOf(leftFrequency);
    // Both channels hold whole periods, so the loop joins without a step.
    const qint64 both = qint64(rightPeriod) * leftPeriod;
    const qint64 repetitions = (shortestLoopFrames + both - 1) / both;
    pcm.assign(size_t(repetitions * both * 2), 0);
    if (rightFrequency != 0)
        writeSine(pcm, 1, rightPeriod, clampedLevel(rightLevel));
    if (leftFrequency != 0)
        writeSine(pcm, 0, leftPeriod, clampedLevel(leftLevel));
    return pcm;
}

// Symmetric around 0: noise that never goes below 0 would push the
// loudspeakers' cones out by half its level for as long as it plays.
const std::vector<qint16> &TonGenerator::makeNoise(float leftLevel, float rightLevel)
{
    pcm.assign(size_t(noiseFrames) * 2, 0);
    const int scale[2] = {int(clampedLevel(leftLevel) * 32767.0f), int(clampedLevel(rightLevel) * 32767.0f)};
    QRandomGenerator *random = QRandomGenerator::global();
    for (size_t i = 0; i < pcm.size(); ++i) {
        const int top = scale[i % 2];
        pcm[i] = qint16(top == 0 ? 0 : int(random->bounded(2 * top + 1)) - top);
    }
    return pcm;
}

SoundPtr TonGenerator::start(Player *player)
{
    SoundEngine *engine = player ? player->soundEngine() : nullptr;
    if (pcm.empty() || !engine || sound)
        return nullptr;
    source = engine->addPcmSource(sourceName, pcm.data(), qsizetype(pcm.size() * sizeof(qint16)));
    if (!source)
        return nullptr;
    sound = engine->play(source, true);
    if (!sound) {
        release();
        return nullptr;
    }
    player->applyCompressorTo(sound);
    return sound;
}

void TonGenerator::stop()
{
    if (!sound)
        return;
    release();
    pcm.clear();
}

void TonGenerator::release()
{
    if (sound)
        sound->stop();
    sound.reset();
    if (source)
        source->remove();
    source.reset();
}

// The options page rebuilds its generator every second while the channels
// take turns: a modal box would spin the event loop inside that, and a box
// per try would pile up.
void TonGenerator::tellNoEngine(Player *player)
{
    if (noEngineBox)
        return;
    noEngineBox = new QMessageBox(QMessageBox::Warning, tr("Tone Generator"),
                                  tr("The audio interface is not set up correctly\nPlease check your configuration"),
                                  QMessageBox::Ok, player ? player->window() : nullptr);
    noEngineBox->setAttribute(Qt::WA_DeleteOnClose);
    noEngineBox->show();
}
