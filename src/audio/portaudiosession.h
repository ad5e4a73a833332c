#pragma once

// Keeps PortAudio initialised while it lives. PortAudio counts its own
// initialisations but is not thread-safe about them; this class serialises
// them, so device lists and engines may be made from any thread.
class PortAudioSession
{
public:
    PortAudioSession();
    ~PortAudioSession();
    PortAudioSession(const PortAudioSession &) = delete;
    PortAudioSession &operator=(const PortAudioSession &) = delete;

    bool isOpen() const;

private:
    bool open = false;
};
