// The local player's cut-scene parts: SPlayerMovie, through which the server orders movies and
// hears once per movie that the client finished or skipped it ("ReqStopMovie"), and
// SPlayerMovieDialog, which starts a movie dialogue in the player's profession variant. Both are
// members of SPlayer and hold its pool index.
#pragma once

#include <cstdint>

// Main thread only, like the player.
class SPlayerMovie {
public:
    // When the player is set up.
    void Init(int32_t playerIndex)
    {
        m_PlayerIdx = playerIndex;
        m_Pending = 0;
        m_StopRequested = 0;
    }
    // When the player is cleared: the first end of any movie after it sends one request.
    void Reset()
    {
        m_Pending = 1;
        m_StopRequested = 0;
        m_PlayerIdx = -1;
    }
    // A server-ordered movie; 1.
    int32_t PlayMovie(int32_t movieId);
    void StopMovie();
    void ReqStopMovie();
    // From the manager's tick near the end of the timeline.
    void NearEnd() { ReqStopMovie(); }

    int32_t IsPending() const { return m_Pending; }
    int32_t IsStopRequested() const { return m_StopRequested; }
    int32_t GetPlayerIdx() const { return m_PlayerIdx; }

private:
    int32_t m_Pending = 0;
    int32_t m_StopRequested = 0;
    int32_t m_PlayerIdx = -1;
};

class SPlayerMovieDialog {
public:
    void Init(int32_t playerIndex) { m_PlayerIdx = playerIndex; }
    // Starts the dialogue's replacement for the owner's profession, else the dialogue itself;
    // nothing without a valid owner.
    void PlayMovieDialog(int32_t id);

private:
    int32_t m_PlayerIdx = -1;
};
