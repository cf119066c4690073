#pragma once
// What a streaming player tells its owner.

namespace lark {

class LSStreamingPlayer;

class LSStreamingPlayerDelegate {
public:
    // On the main thread, once a play has run out of loops.
    virtual void audioPlayerDidFinishPlaying(LSStreamingPlayer* player, bool successfully) = 0;
    // The session paused the player for an interruption, and the interruption ended.
    virtual void audioPlayerBeginInterruption(LSStreamingPlayer* player) = 0;
    virtual void audioPlayerEndInterruption(LSStreamingPlayer* player) = 0;

protected:
    ~LSStreamingPlayerDelegate() = default;
};

} // namespace lark
