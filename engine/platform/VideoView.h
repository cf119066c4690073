#pragma once
// Full-screen movie playback for scripts (the Lua class VideoView): the movie fills the screen
// without controls; unless touch is disabled, a tap after its first second skips it. When it ends,
// fails or is skipped the player goes away and the Lua listener is called, with no arguments, and
// its handler id is given back.

#include <string>

namespace lark {

class LKMoviePlayer;

class VideoView {
public:
    // Resolves the name through the file lookup and plays it; the listener (a handler id) runs
    // when the movie finishes, never inside this call.
    static void playVideo(const char* name, int handler, bool touchDisabled);
};

// Calls the Lua function of the handler id with no arguments, then gives the id back.
void doLuaFinishCallback(int handler);

// One playback: the player, the listener and the touch flag, alive until the movie finishes.
class VideoViewPlayback {
public:
    // Starts the movie at the path; the playback keeps itself alive until it finishes.
    static VideoViewPlayback* start(const std::string& path, int handler, void (*callback)(int), bool touchDisabled);

    // A tap on the movie: after its first second it stops the movie, unless touch is disabled.
    void handleTap();
    // Stops the movie whatever its time.
    void onSkipButtonClick();

    LKMoviePlayer* player() const { return m_player; }

private:
    VideoViewPlayback() = default;
    ~VideoViewPlayback();
    void doMovieFinished();

    int m_handler = 0;
    void (*m_callback)(int) = nullptr;
    bool m_touchDisabled = false;
    LKMoviePlayer* m_player = nullptr;
};

} // namespace lark
