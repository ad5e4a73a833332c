#pragma once

#include <functional>
#include <memory>

struct pa_context;
struct pa_threaded_mainloop;

// A connection to the PulseAudio sound server (or PipeWire's PulseAudio
// server) with a mainloop thread of its own. The context, its streams and
// their callbacks belong to that thread: other threads touch them only while
// they hold a Lock, and wait under it with waitFor.
class PulseConnection
{
public:
    // Connected, or null when no server answers in time. Never starts a
    // server of its own.
    static std::unique_ptr<PulseConnection> connect();
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    class Lock
    {
    public:
        explicit Lock(const PulseConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *const loop;
    };

    pa_context *context() const { return paContext; }
    bool isConnected() const;

    // With the Lock held: sleeps until done() holds, the connection fails or
    // the time runs out (ms < 0: no limit); done()'s answer at the end.
    // Callbacks of the context and its streams wake it through wake().
    bool waitFor(const std::function<bool()> &done, int ms) const;
    // Wakes every waitFor and wait; from a callback or with the Lock held.
    void wake() const;
    // With the Lock held: sleeps until the next wake().
    void wait() const;

    // The longest a server gets to answer a question.
    static constexpr int answerMs = 3000;

private:
    PulseConnection();

    pa_threaded_mainloop *loop = nullptr;
    pa_context *paContext = nullptr;
};
