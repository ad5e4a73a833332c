/*
 * Runs a PulseAudio context on a threaded mainloop and turns its callbacks into blocking waits.
 * connect() starts the thread, then sleeps in waitFor until the context is ready; state changes
 * signal the loop, and the sleeper tests its condition again. Waiting gives up the mainloop lock
 * meanwhile, which is what lets the callbacks run.
 */
#include "audio/pulseconnection.h"

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <sys/time.h>

namespace {

bool isGood(pa_context *context)
{
    // Also true while the context is still connecting, so connect() can wait on it; false once it
    // has failed or terminated.
    return PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
}

void wakeWaiters(void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

} // namespace

PulseConnection::Lock::Lock(const PulseConnection &connection)
    : loop(connection.loop)
{
    pa_threaded_mainloop_lock(loop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(loop);
}

PulseConnection::PulseConnection()
{
    loop = pa_threaded_mainloop_new();
    if (!loop)
        return;
    paContext = pa_context_new(pa_threaded_mainloop_get_api(loop), "Corvessa");
    if (paContext)
        pa_context_set_state_callback(
            paContext, [](pa_context *, void *loop) { wakeWaiters(loop); }, loop);
}

PulseConnection::~PulseConnection()
{
    // The thread stops first, without the lock held, so no callback runs while the context is
    // taken down. The loop goes last because the context uses its API.
    if (loop)
        pa_threaded_mainloop_stop(loop);
    if (paContext) {
        pa_context_disconnect(paContext);
        pa_context_unref(paContext);
    }
    if (loop)
        pa_threaded_mainloop_free(loop);
}

std::unique_ptr<PulseConnection> PulseConnection::connect()
{
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    if (!connection->paContext)
        return nullptr;
    // Without a server there is nothing to connect to; one that the client
    // library would start by itself is not the one the DJ set up.
    if (pa_context_connect(connection->paContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_threaded_mainloop_start(connection->loop) < 0)
        return nullptr;
    // Released before the connection is destroyed, so a failed attempt can stop the thread.
    const Lock lock(*connection);
    pa_context *context = connection->paContext;
    const bool ready = connection->waitFor(
        [context] { return pa_context_get_state(context) == PA_CONTEXT_READY; }, answerMs);
    return ready ? std::move(connection) : nullptr;
}

bool PulseConnection::isConnected() const
{
    return paContext && isGood(paContext);
}

bool PulseConnection::waitFor(const std::function<bool()> &done, int ms) const
{
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
    pa_time_event *timeout = nullptr;
    bool timedOut = false;
    if (ms >= 0) {
        struct Timeout
        {
            pa_threaded_mainloop *loop;
            bool *timedOut;
        };
        // On the heap because the destroy callback that deletes it may run after waitFor has
        // returned. The flag can stay on the stack, since a freed event no longer fires.
        auto *data = new Timeout{loop, &timedOut};
        timeval at{};
        // The event takes a wall-clock time: 3000 ms becomes 3,000,000 µs added to now.
        pa_timeval_add(pa_gettimeofday(&at), pa_usec_t(ms) * PA_USEC_PER_MSEC);
        timeout = api->time_new(
            api, &at,
            [](pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata) {
                const auto *data = static_cast<Timeout *>(userdata);
                *data->timedOut = true;
                wakeWaiters(data->loop);
            },
            data);
        api->time_set_destroy(timeout, [](pa_mainloop_api *, pa_time_event *, void *userdata) {
            delete static_cast<Timeout *>(userdata);
        });
    }
    // A signal reaches all waiters whatever its cause, so waking up proves nothing and the
    // conditions are tested again.
    while (!done() && !timedOut && isGood(paContext))
        pa_threaded_mainloop_wait(loop);
    if (timeout)
        api->time_free(timeout);
    // Asked once more, so an answer that arrives together with the timeout still counts.
    return done();
}

void PulseConnection::wake() const
{
    wakeWaiters(loop);
}

void PulseConnection::wait() const
{
    pa_threaded_mainloop_wait(loop);
}
