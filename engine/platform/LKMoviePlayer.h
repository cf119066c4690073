#pragma once
// Stands in for the platform's full-screen movie player: it decodes and shows nothing, but keeps
// what a device would show (its settings, its view's bounds and centre) and logs it. Playback time
// runs on the frame clock, up to the duration of the setting LarkMovieDuration (seconds, 0 by
// default); a missing or unreadable file ends on the next frame, as a playback error does.
// Whatever ends a movie (its end, an error, a stop), the finish callback runs once, on the main
// thread, never inside play() or stop().

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <functional>
#include <string>
#include <vector>

namespace lark {

class LKMoviePlayer : public LKObject {
public:
    static const char* const kDurationKey;

    explicit LKMoviePlayer(const std::string& path);
    ~LKMoviePlayer() override;

    // Settings a device would apply: full screen, source type (1 a file), scaling mode (2 aspect
    // fill), control style (0 none).
    bool fullscreen = false;
    int movieSourceType = 0;
    int scalingMode = 0;
    int controlStyle = 0;
    bool shouldAutoplay = false;
    // The player's view: bounds and centre in points; on the window once added.
    LKRect viewBounds;
    LKPoint viewCenter;
    bool viewOnWindow = false;

    // Called once when the movie finishes, whatever the reason.
    void setFinishCallback(std::function<void(LKMoviePlayer*)> callback) { m_finished = std::move(callback); }

    void prepareToPlay();
    void play();
    // Ends the movie; the finish callback follows on the next frame.
    void stop();
    double currentPlaybackTime() const { return m_time; }
    bool isPlaying() const { return m_playing; }

    // The movies playing now, oldest first; the host's taps go to them.
    static const std::vector<LKMoviePlayer*>& playing();
    // A tap on the movie's view: handed to the tap handler, if any.
    void setTapHandler(std::function<void(LKMoviePlayer*)> handler) { m_tapHandler = std::move(handler); }
    void tap();
    // A tap from the host's input: to every playing movie, which covers the screen. False when none
    // plays (the game takes the touch).
    static bool tapPlaying();

    // Playback time moves with the frame time; the end comes on the frame after the duration.
    void update(float dt) override;

private:
    void finish();

    std::string m_path;
    bool m_readable = false;
    double m_duration = 0;
    double m_time = 0;
    bool m_playing = false;
    bool m_ending = false;
    bool m_finishedOnce = false;
    std::function<void(LKMoviePlayer*)> m_finished;
    std::function<void(LKMoviePlayer*)> m_tapHandler;
};

} // namespace lark
