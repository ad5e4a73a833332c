#pragma once

// The player's playback states, one step of its state machine each.
enum PlayState : int {
    STATE_EMPTY = 0,            // nothing to play
    STATE_STOPPED = 1,          // a track stands in the play line at its start
    STATE_PAUSED = 2,
    STATE_WAITING = 3,          // the pause between tracks counts down
    STATE_STARTNEXTTRACK = 4,
    STATE_PLAYING = 5,
    STATE_ERROR = 6,            // nothing could be started
    STATE_FINISHED = 7,         // the current track ended
    STATE_STARTNEXTWOWAIT = 8,  // on to the next track without the pause
    STATE_STARTNEXTBLEND = 9,   // the fade-out of the current track begins
    STATE_WAITBLENDEDOFF = 10,  // the current track fades out
};
