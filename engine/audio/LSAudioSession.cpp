/*
 * Keeps the simulated session state behind one mutex and passes interruptions on to registered
 * streaming players. Each setter and getter takes the lock for its own field, and the test hooks
 * set whether category changes fail and how many activations are refused. An interruption runs in
 * two steps: beginInterruption records the players that are playing and tells each one, and
 * endInterruption hands that record back, so only those players hear the end. The delegate and the
 * player callbacks are called with the mutex released.
 */
#include "audio/LSAudioSession.h"

#include "audio/LSStreamingPlayer.h"

#include <algorithm>

namespace lark {

const char* const kLSAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const kLSAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const kLSAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const kLSAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

LSAudioSession* LSAudioSession::sharedInstance()
{
    // Created on the first call, which C++ static initialisation makes thread-safe, and never
    // deleted, so the session outlives other statics.
    static LSAudioSession* session = new LSAudioSession();
    return session;
}

void LSAudioSession::setDelegate(LSAudioSessionDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = delegate;
}

LSAudioSessionDelegate* LSAudioSession::delegate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_delegate;
}

bool LSAudioSession::setCategory(const std::string& category)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_refusesCategory)
        return false;
    m_category = category;
    return true;
}

std::string LSAudioSession::category() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_category;
}

bool LSAudioSession::setActive(bool active)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Example: after refuseActivations(2), the first two setActive(true) calls return false and
    // leave m_active unchanged, and the third succeeds. setActive(false) never fails and does not
    // use up a refusal.
    if (active && m_activationRefusals > 0) {
        --m_activationRefusals;
        return false;
    }
    m_active = active;
    return true;
}

bool LSAudioSession::isActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

bool LSAudioSession::otherAudioIsPlaying() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_otherAudioPlaying;
}

void LSAudioSession::setOtherAudioPlaying(bool playing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_otherAudioPlaying = playing;
}

std::string LSAudioSession::audioRoute() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_route;
}

void LSAudioSession::setAudioRoute(const std::string& route)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_route = route;
}

void LSAudioSession::setRefusesCategory(bool refuses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusesCategory = refuses;
}

void LSAudioSession::refuseActivations(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative count acts as zero.
    m_activationRefusals = std::max(count, 0);
}

void LSAudioSession::beginInterruption()
{
    LSAudioSessionDelegate* delegate = this->delegate();
    if (delegate)
        delegate->beginInterruption();
    // The loop works on a snapshot, not on m_players, so a callback may add or remove players. The
    // mutex is not recursive, so a callback that reentered the session while it was held would
    // block its own thread.
    std::vector<LSStreamingPlayer*> players;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        players = m_players;
    }
    for (LSStreamingPlayer* player : players) {
        // Each player is checked again because an earlier callback may have removed it. Only
        // players playing at the start are recorded, so paused ones are not restarted when the
        // interruption ends.
        if (!isRegistered(player) || !player->isPlaying())
            continue;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_interruptedPlayers.push_back(player);
        }
        player->interruptionBegan();
    }
}

void LSAudioSession::endInterruption()
{
    LSAudioSessionDelegate* delegate = this->delegate();
    if (delegate)
        delegate->endInterruption();
    std::vector<LSStreamingPlayer*> players;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap empties the record, so a second endInterruption without a new begin tells no
        // one.
        players.swap(m_interruptedPlayers);
    }
    for (LSStreamingPlayer* player : players) {
        // A player that went away meanwhile has left the list.
        if (isRegistered(player))
            player->interruptionEnded();
    }
}

void LSAudioSession::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = nullptr;
    m_category.clear();
    m_active = false;
    m_otherAudioPlaying = false;
    m_route = "Speaker";
    m_refusesCategory = false;
    m_activationRefusals = 0;
    // Registered players stay registered; only removePlayer takes them off the list.
    m_interruptedPlayers.clear();
}

bool LSAudioSession::isRegistered(LSStreamingPlayer* player) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_players.begin(), m_players.end(), player) != m_players.end();
}

void LSAudioSession::addPlayer(LSStreamingPlayer* player)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_players.push_back(player);
}

void LSAudioSession::removePlayer(LSStreamingPlayer* player)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
    // The player also leaves the interrupted list, so a later endInterruption does not reach a
    // player that has gone.
    m_interruptedPlayers.erase(
        std::remove(m_interruptedPlayers.begin(), m_interruptedPlayers.end(), player), m_interruptedPlayers.end());
}

} // namespace lark
