/*
 * Plays through a stream on a connection of its own, with the writing thread blocking until the
 * server has room. open waits for the stream to become ready, waitForSpace reports how many frames
 * fit, and write queues them. The stream's callbacks only wake the waiting thread, which then
 * checks the state again for itself. Stream calls are made with the connection's lock held.
 */
#include "audio/pulseaudiooutput.h"

#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int rate = 44100;
constexpr int frameBytes = 2 * int(sizeof(float));
// As much sound ahead in the stream's own buffer as the PortAudio outputs
// keep, for the same reason: a busy machine must not make the dancers hear a
// gap. The sink's latency comes on top.
constexpr pa_usec_t bufferUsec = 200 * PA_USEC_PER_MSEC;

// Sizes are in bytes: 200 ms at 44100 Hz is 8820 frames of 8 bytes, so the target is 70560 and the
// maximum twice that. The fields set to -1 are left to the server.
pa_buffer_attr bufferOf(const pa_sample_spec &format)
{
    pa_buffer_attr attributes;
    attributes.maxlength = pa_usec_to_bytes(2 * bufferUsec, &format);
    attributes.tlength = pa_usec_to_bytes(bufferUsec, &format);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(-1);
    return attributes;
}

// With the connection's lock held: no callback reaches the output from now on.
void release(pa_stream *stream)
{
    // The callbacks go first because disconnecting changes the stream's state, which would call
    // them again.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

} // namespace

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::open(const QString &sinkName)
{
    std::unique_ptr<PulseConnection> connection = PulseConnection::connect();
    if (!connection)
        return nullptr;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, rate, 2};
    // Declared after connection, so an early return unlocks before the connection is destroyed.
    const PulseConnection::Lock lock(*connection);
    pa_stream *stream = pa_stream_new(connection->context(), "Corvessa", &format, nullptr);
    if (!stream)
        return nullptr;
    pa_stream_set_state_callback(
        stream, [](pa_stream *, void *connection) { static_cast<PulseConnection *>(connection)->wake(); },
        connection.get());
    pa_stream_set_write_callback(
        stream, [](pa_stream *, size_t, void *connection) { static_cast<PulseConnection *>(connection)->wake(); },
        connection.get());
    const pa_buffer_attr attributes = bufferOf(format);
    const QByteArray sink = sinkName.toUtf8();
    // A refused stream leaves the creating state too, so the end of the wait proves nothing until
    // the state is compared with ready.
    const bool ready =
        pa_stream_connect_playback(stream, sink.isEmpty() ? nullptr : sink.constData(), &attributes,
                                   PA_STREAM_DONT_MOVE, nullptr, nullptr) == 0
        && connection->waitFor([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; },
                               PulseConnection::answerMs)
        && pa_stream_get_state(stream) == PA_STREAM_READY;
    if (!ready) {
        release(stream);
        return nullptr;
    }
    return std::unique_ptr<PulseAudioOutput>(new PulseAudioOutput(std::move(connection), stream));
}

PulseAudioOutput::PulseAudioOutput(std::unique_ptr<PulseConnection> connection, pa_stream *stream)
    : connection(std::move(connection)), stream(stream)
{
}

PulseAudioOutput::~PulseAudioOutput()
{
    // The lock is released at the end of this body, before the connection member is destroyed.
    const PulseConnection::Lock lock(*connection);
    release(stream);
}

int PulseAudioOutput::sampleRate() const
{
    return rate;
}

bool PulseAudioOutput::isPlaying() const
{
    return connection->isConnected() && pa_stream_get_state(stream) == PA_STREAM_READY;
}

// An output whose stream has ended takes every block at once; write then
// keeps time by the clock, so the mixer neither spins nor stalls.
int PulseAudioOutput::waitForSpace(int maxFrames)
{
    const PulseConnection::Lock lock(*connection);
    while (!closed) {
        if (!isPlaying())
            return maxFrames;
        const size_t writable = pa_stream_writable_size(stream);
        // size_t(-1) is the library's error value. Only whole frames count: 4100 writable bytes
        // make 512 frames.
        if (writable != size_t(-1) && writable >= size_t(frameBytes))
            return int(std::min<size_t>(writable / frameBytes, size_t(maxFrames)));
        connection->wait();
    }
    return 0;
}

void PulseAudioOutput::write(const float *stereo, int frames)
{
    if (closed)
        return;
    {
        const PulseConnection::Lock lock(*connection);
        // The state is checked again because the stream can end after waitForSpace has returned.
        // Without a free callback the library copies the samples, so the caller may reuse its
        // buffer at once.
        failed = !isPlaying()
            || pa_stream_write(stream, stereo, size_t(frames) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) != 0;
    }
    if (failed)
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(frames) * 1000000 / rate));
}

bool PulseAudioOutput::hasFailed() const
{
    return failed;
}

bool PulseAudioOutput::isRealTime() const
{
    return true;
}

void PulseAudioOutput::close()
{
    // Under the lock, closed can't change between waitForSpace's check and its wait, where the
    // wake-up would be lost.
    const PulseConnection::Lock lock(*connection);
    closed = true;
    connection->wake();
}
