/*
 * Asks the sound server for its sinks over a connection opened for this one call. The callback
 * runs on the mainloop thread and fills a Listing on the caller's stack, while the caller sleeps
 * in waitFor until the closing callback marks it complete.
 */
#include "audio/pulseaudiosinks.h"

#include "audio/pulseconnection.h"

#include <pulse/introspect.h>
#include <pulse/operation.h>

namespace {

struct Listing
{
    const PulseConnection *connection;
    QList<PulseAudioSinks::Sink> sinks;
    bool complete = false;
};

void takeSink(pa_context *, const pa_sink_info *info, int last, void *userdata)
{
    auto *listing = static_cast<Listing *>(userdata);
    // A nonzero last closes the list, positive at its end and negative on an error; it brings no
    // sink.
    if (last) {
        listing->complete = true;
        listing->connection->wake();
        return;
    }
    if (info)
        listing->sinks.append({QString::fromUtf8(info->name), QString::fromUtf8(info->description)});
}

} // namespace

QList<PulseAudioSinks::Sink> PulseAudioSinks::list()
{
    const std::unique_ptr<PulseConnection> connection = PulseConnection::connect();
    if (!connection)
        return {};
    Listing listing{connection.get(), {}};
    // Declared after the connection, so it is released before the connection's destructor stops
    // the thread, which must not happen under the lock.
    const PulseConnection::Lock lock(*connection);
    pa_operation *operation = pa_context_get_sink_info_list(connection->context(), takeSink, &listing);
    if (!operation)
        return {};
    const bool complete = connection->waitFor([&listing] { return listing.complete; }, PulseConnection::answerMs);
    // An answer still on its way must not reach the listing once it is gone.
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    // A list cut short by the timeout or a lost connection is dropped whole.
    return complete ? listing.sinks : QList<Sink>();
}
