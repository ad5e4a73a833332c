#include "audio/voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Large enough that waking and locking cost little next to decoding.
constexpr int decodeChunkFrames = 16384;
// How long an output that is not real time waits for the decoder before it
// takes silence; only a stalled decoder ever reaches it.
constexpr std::chrono::milliseconds decoderPatience{2000};

float clampedOr(float value, float low, float high, float fallback)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

float finiteOrSilent(float sample)
{
    return std::isfinite(sample) ? sample : 0.0f;
}

} // namespace

Voice::Voice(std::unique_ptr<Decoder> decoderToUse, const Setup &setup)
    : outputRate(setup.outputRate),
      sourceRate(decoderToUse->sampleRate()),
      looped(setup.looped),
      withEffects(setup.withEffects),
      source(setup.sourceId),
      rampFrames(std::max(1, setup.outputRate / 200)),
      fifoCapacity(std::max(4 * decodeChunkFrames, sourceRate)),
      lengthFrames(decoderToUse->lengthFrames()),
      lengthEstimated(decoderToUse->isLengthEstimated()),
      paused(setup.paused),
      compressor(setup.outputRate),
      fifo(fifoCapacity),
      resampler([this](float *stereo, int frames) { return readFromFifo(stereo, frames); }),
      decoder(std::move(decoderToUse)),
      nativeChunk(size_t(decodeChunkFrames) * size_t(decoder->channels())),
      stereoChunk(2 * size_t(decodeChunkFrames))
{
}

void Voice::setPaused(bool pause)
{
    const std::lock_guard lock(mutex);
    if (state == State::Detached)
        return;
    paused = pause;
    cancelScheduledStart();
}

bool Voice::isPaused() const
{
    const std::lock_guard lock(mutex);
    return paused;
}

void Voice::stop()
{
    const std::lock_guard lock(mutex);
    if (state == State::Playing) {
        state = State::Stopped;
        active = false;
    }
    cancelScheduledStart();
}

bool Voice::isFinished() const
{
    const std::lock_guard lock(mutex);
    return state != State::Playing;
}

void Voice::setVolume(float volume)
{
    const std::lock_guard lock(mutex);
    if (state == State::Detached)
        return;
    volumeValue = clampedOr(volume, 0.0f, 4.0f, volumeValue);
    aimGains();
}

float Voice::volume() const
{
    const std::lock_guard lock(mutex);
    return volumeValue;
}

void Voice::setPan(float pan)
{
    const std::lock_guard lock(mutex);
    if (state == State::Detached)
        return;
    panValue = clampedOr(pan, -1.0f, 1.0f, panValue);
    aimGains();
}

float Voice::pan() const
{
    const std::lock_guard lock(mutex);
    return panValue;
}

void Voice::setSpeed(float speed)
{
    const std::lock_guard lock(mutex);
    if (state != State::Detached)
        speedValue = clampedOr(speed, 0.5f, 2.0f, speedValue);
}

float Voice::speed() const
{
    const std::lock_guard lock(mutex);
    return speedValue;
}

qint64 Voice::positionMs() const
{
    const std::lock_guard lock(mutex);
    return qint64(std::llround(positionFrames * 1000.0 / sourceRate));
}

void Voice::setPositionMs(qint64 ms)
{
    const std::lock_guard lock(mutex);
    if (state == State::Playing)
        seekTo(sourceFrameAt(ms));
}

qint64 Voice::sourceFrameAt(qint64 ms) const
{
    return std::clamp<qint64>(qint64(std::llround(double(ms) * sourceRate / 1000.0)), 0, lastFrame());
}

// How far a position may go: an estimated length may be short of the end.
qint64 Voice::lastFrame() const
{
    return lengthEstimated ? std::numeric_limits<qint64>::max() / 2 : lengthFrames;
}

// The new position reads back at once; the decoder catches up on its thread.
void Voice::seekTo(qint64 frame)
{
    positionFrames = double(frame);
    fifo.seek(frame);
    resampler.reset();
    resampling = false;
}

qint64 Voice::lengthMs() const
{
    const std::lock_guard lock(mutex);
    return qint64(std::llround(double(lengthFrames) * 1000.0 / sourceRate));
}

bool Voice::isLengthEstimated() const
{
    const std::lock_guard lock(mutex);
    return lengthEstimated;
}

// A sound that ended meanwhile stood where its decoder ended, which may be
// a little off after a change of speed: it ends at its length now, as one
// that knew it from the start.
void Voice::takeExactLength(qint64 frames)
{
    {
        const std::lock_guard lock(mutex);
        if (!lengthEstimated)
            return;
        lengthFrames = frames;
        lengthEstimated = false;
        endFrame = endFrame < 0 ? -1 : std::min(endFrame, lengthFrames);
        if (state == State::Finished)
            placeAtEnd();
        else if (!looped)
            positionFrames = std::min(positionFrames, double(lengthFrames));
    }
    exactLengthForDecoder = frames;
}

void Voice::setEndPositionMs(qint64 ms)
{
    const std::lock_guard lock(mutex);
    if (state != State::Playing)
        return;
    endFrame = ms < 0 ? -1 : sourceFrameAt(ms);
}

qint64 Voice::endPositionMs() const
{
    const std::lock_guard lock(mutex);
    return endFrame < 0 ? -1 : qint64(std::llround(double(endFrame) * 1000.0 / sourceRate));
}

void Voice::startAfter(std::shared_ptr<Voice> previous, qint64 gapFrames)
{
    const std::lock_guard lock(mutex);
    scheduleStart(std::move(previous), gapFrames);
}

// The mixer starts a scheduled voice under the same lock: between the check
// and the seek it cannot begin to play from where it stood.
bool Voice::armStart(qint64 positionMs, float volume, float pan, std::shared_ptr<Voice> previous, qint64 gapFrames)
{
    const std::lock_guard lock(mutex);
    if (!canBeScheduledAfter(previous.get()))
        return false;
    volumeValue = clampedOr(volume, 0.0f, 4.0f, volumeValue);
    panValue = clampedOr(pan, -1.0f, 1.0f, panValue);
    aimGains();
    const qint64 frame = sourceFrameAt(positionMs);
    if (positionFrames != double(frame))
        seekTo(frame);
    return scheduleStart(std::move(previous), gapFrames);
}

// A voice that plays goes on as it is.
bool Voice::canBeScheduledAfter(const Voice *previous) const
{
    return state == State::Playing && paused && previous != this;
}

bool Voice::scheduleStart(std::shared_ptr<Voice> previous, qint64 gapFrames)
{
    if (!canBeScheduledAfter(previous.get()))
        return false;
    startPending = previous != nullptr;
    paused = startPending;
    startsAfter = std::move(previous);
    startGapFrames = std::max<qint64>(0, gapFrames);
    return true;
}

bool Voice::isStartPending() const
{
    const std::lock_guard lock(mutex);
    return startPending;
}

void Voice::cancelScheduledStart()
{
    startPending = false;
    startsAfter.reset();
}

qint64 Voice::endedAtClock() const
{
    return endClock;
}

// -1 while the sound it follows has not ended.
qint64 Voice::scheduledStartClock() const
{
    const qint64 previousEnd = startsAfter ? startsAfter->endedAtClock() : -1;
    return previousEnd < 0 ? -1 : previousEnd + startGapFrames;
}

// Output frames until the end position; with a speed other than 1 the
// last frame may reach a fraction beyond it.
int Voice::framesBeforeEnd(int frames, double step) const
{
    if (endFrame < 0 || looped)
        return frames;
    const double left = double(endFrame) - positionFrames;
    if (left <= 0.0)
        return 0;
    return int(std::min<double>(frames, std::ceil(left / step - 1e-9)));
}

bool Voice::hasEffects() const
{
    return withEffects;
}

bool Voice::enableCompressor(const CompressorSettings &settings)
{
    const std::lock_guard lock(mutex);
    if (!withEffects || state == State::Detached)
        return false;
    compressor.configure(settings);
    compressing = true;
    return true;
}

void Voice::disableCompressor()
{
    const std::lock_guard lock(mutex);
    compressing = false;
}

bool Voice::isCompressorEnabled() const
{
    const std::lock_guard lock(mutex);
    return compressing;
}

CompressorSettings Voice::compressorSettings() const
{
    const std::lock_guard lock(mutex);
    return compressor.settings();
}

quint64 Voice::sourceId() const
{
    return source;
}

void Voice::setStopReceiver(StopReceiver newReceiver)
{
    const std::lock_guard lock(receiverMutex);
    receiver = std::move(newReceiver);
}

void Voice::deliverStop()
{
    const std::lock_guard lock(receiverMutex);
    // A copy, so a receiver that replaces itself keeps running intact.
    const StopReceiver call = receiver;
    if (call)
        call();
}

void Voice::retire()
{
    setStopReceiver(nullptr);
    retired = true;
    active = false;
}

bool Voice::isRetired() const
{
    return retired;
}

void Voice::detach()
{
    const std::lock_guard lock(mutex);
    state = State::Detached;
    active = false;
    decoder.reset();
}

bool Voice::isDetached() const
{
    const std::lock_guard lock(mutex);
    return state == State::Detached;
}

double Voice::sourceFramesPerOutputFrame() const
{
    return double(sourceRate) * double(speedValue) / double(outputRate);
}

int Voice::readFromFifo(float *stereo, int frames)
{
    return fifo.read(stereo, frames, patience);
}

int Voice::pullSource(float *stereo, int frames, std::chrono::milliseconds wait)
{
    patience = wait;
    const double step = sourceFramesPerOutputFrame();
    // Straight from the decoded frames while nothing needs converting; once
    // the resampler has been used it stays in the path until the next seek,
    // so the sound does not jump by the resampler's delay.
    if (!resampling && step == 1.0)
        return fifo.read(stereo, frames, patience);
    resampling = true;
    return resampler.read(stereo, frames, 1.0 / step);
}

Voice::Mixed Voice::mixInto(float *mix, int frames, qint64 clock, bool waitForDecoder)
{
    const std::lock_guard lock(mutex);
    if (state != State::Playing)
        return Mixed::Nothing;
    int offset = 0;
    if (paused) {
        if (!startPending)
            return Mixed::Nothing;
        const qint64 startClock = scheduledStartClock();
        if (startClock < 0)
            return Mixed::Waiting;
        if (startClock >= clock + frames)
            return Mixed::Nothing;
        offset = int(std::max<qint64>(0, startClock - clock));
        paused = false;
        cancelScheduledStart();
    }
    const int wanted = frames - offset;
    if (scratch.size() < 2 * size_t(wanted))
        scratch.resize(2 * size_t(wanted));
    const double step = sourceFramesPerOutputFrame();
    const int allowed = framesBeforeEnd(wanted, step);
    const int made = allowed > 0 ? pullSource(scratch.data(), allowed,
                                              waitForDecoder ? decoderPatience : std::chrono::milliseconds(0))
                                 : 0;
    if (compressing)
        compressor.process(scratch.data(), made);
    addWithGains(mix + 2 * size_t(offset), scratch.data(), made);
    positionFrames += made * step;
    positionFrames = looped ? std::fmod(positionFrames, double(lengthFrames))
                            : std::min(positionFrames, double(lastFrame()));
    const bool atEndPosition = endFrame >= 0 && !looped && made == allowed && positionFrames >= double(endFrame);
    if (atEndPosition || (made < wanted && fifo.isDrained())) {
        endClock = clock + offset + made;
        finish();
        return looped ? Mixed::Played : Mixed::Ended;
    }
    return Mixed::Played;
}

void Voice::finish()
{
    state = State::Finished;
    active = false;
    placeAtEnd();
}

// With the length still an estimate the end is where the decoder ended.
void Voice::placeAtEnd()
{
    const double end = lengthEstimated ? positionFrames : double(lengthFrames);
    positionFrames = endFrame >= 0 ? std::min(double(endFrame), end) : end;
}

// The balance law: the far side is attenuated, the near side stays whole.
// Pan +1 is right.
void Voice::aimGains()
{
    targetGains[0] = volumeValue * (panValue > 0.0f ? 1.0f - panValue : 1.0f);
    targetGains[1] = volumeValue * (panValue < 0.0f ? 1.0f + panValue : 1.0f);
    // Nothing is heard from a paused sound, so there is nothing to glide
    // from: it starts at the new gains.
    if (paused || state != State::Playing) {
        std::copy(std::begin(targetGains), std::end(targetGains), std::begin(currentGains));
        rampLeft = 0;
        return;
    }
    for (int c = 0; c < 2; ++c)
        gainSteps[c] = (targetGains[c] - currentGains[c]) / float(rampFrames);
    rampLeft = rampFrames;
}

void Voice::addWithGains(float *mix, const float *frames, int count)
{
    for (int i = 0; i < count; ++i) {
        if (rampLeft > 0) {
            --rampLeft;
            for (int c = 0; c < 2; ++c)
                currentGains[c] = rampLeft == 0 ? targetGains[c] : currentGains[c] + gainSteps[c];
        }
        mix[2 * i] += frames[2 * i] * currentGains[0];
        mix[2 * i + 1] += frames[2 * i + 1] * currentGains[1];
    }
}

bool Voice::decodeAhead()
{
    if (!active || !decoder)
        return false;
    if (const qint64 exact = exactLengthForDecoder.exchange(-1); exact >= 0)
        decoder->takeExactLength(exact);
    if (const std::optional<qint64> target = fifo.takeSeek(decodeGeneration)) {
        decoderEnded = !decoder->seek(*target);
        if (decoderEnded)
            fifo.markEnd(decodeGeneration);
        return true;
    }
    if (decoderEnded || fifo.freeFrames() < decodeChunkFrames)
        return false;
    int frames = decoder->read(nativeChunk.data(), decodeChunkFrames);
    if (frames == 0 && looped && decoder->seek(0))
        frames = decoder->read(nativeChunk.data(), decodeChunkFrames);
    if (frames == 0) {
        decoderEnded = true;
        fifo.markEnd(decodeGeneration);
        return true;
    }
    toStereo(frames);
    fifo.write(stereoChunk.data(), frames, decodeGeneration);
    return true;
}

bool Voice::needsDecoding() const
{
    return active && fifo.freeFrames() >= fifoCapacity / 2;
}

// Mono is heard on both sides; of more channels the first two are kept. A
// float file may hold NaN or infinite samples, which no clipping catches and
// which the resampler and compressor would spread: they are silence.
void Voice::toStereo(int frames)
{
    const int channels = decoder->channels();
    for (int i = 0; i < frames; ++i) {
        const float *frame = nativeChunk.data() + size_t(i) * size_t(channels);
        stereoChunk[2 * size_t(i)] = finiteOrSilent(frame[0]);
        stereoChunk[2 * size_t(i) + 1] = finiteOrSilent(channels > 1 ? frame[1] : frame[0]);
    }
}
