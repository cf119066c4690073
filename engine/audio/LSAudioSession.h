#pragma once
// Stands in for the platform's audio session: the category and the activation state, with what the
// system would decide (other applications' audio, the route, refusals, interruptions) taken from
// settings and test hooks.

#include <mutex>
#include <string>
#include <vector>

namespace lark {

class LSStreamingPlayer;

extern const char* const kLSAudioSessionCategoryAmbient;
extern const char* const kLSAudioSessionCategorySoloAmbient;
extern const char* const kLSAudioSessionCategoryPlayback;
extern const char* const kLSAudioSessionCategoryPlayAndRecord;

// Told when an interruption begins and ends.
class LSAudioSessionDelegate {
public:
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;

protected:
    ~LSAudioSessionDelegate() = default;
};

class LSAudioSession {
public:
    // Lives for the whole process.
    static LSAudioSession* sharedInstance();

    void setDelegate(LSAudioSessionDelegate* delegate);
    LSAudioSessionDelegate* delegate() const;

    // False, leaving the category, while category changes are refused.
    bool setCategory(const std::string& category);
    std::string category() const;
    // Activation is refused as many times as the hook says; deactivation always succeeds.
    bool setActive(bool active);
    bool isActive() const;

    // Settings: whether another application plays audio, and the audio route ("" for none).
    bool otherAudioIsPlaying() const;
    void setOtherAudioPlaying(bool playing);
    std::string audioRoute() const;
    void setAudioRoute(const std::string& route);

    // Test hooks: refusals, and interruptions as the system would send them. An interruption pauses
    // every playing player and tells each its start; its end is told to those it paused, after the
    // delegate.
    void setRefusesCategory(bool refuses);
    void refuseActivations(int count);
    void beginInterruption();
    void endInterruption();

    // Back to the state of a fresh process: no delegate, no category, inactive, default settings.
    void reset();

    // Players register while they exist, so that interruptions reach them.
    void addPlayer(LSStreamingPlayer* player);
    void removePlayer(LSStreamingPlayer* player);

    LSAudioSession(const LSAudioSession&) = delete;
    LSAudioSession& operator=(const LSAudioSession&) = delete;

private:
    LSAudioSession() = default;
    bool isRegistered(LSStreamingPlayer* player) const;

    mutable std::mutex m_mutex;
    LSAudioSessionDelegate* m_delegate = nullptr;
    std::string m_category;
    bool m_active = false;
    bool m_otherAudioPlaying = false;
    std::string m_route = "Speaker";
    bool m_refusesCategory = false;
    int m_activationRefusals = 0;
    std::vector<LSStreamingPlayer*> m_players;
    std::vector<LSStreamingPlayer*> m_interruptedPlayers;
};

} // namespace lark
