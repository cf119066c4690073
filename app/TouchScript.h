#pragma once
// Timed touch events read from a text file, replayed through the surface view as if the platform
// had sent them. One event a line:
//
//     SECONDS PHASE ID X Y [ID X Y]...
//
// SECONDS is the time since the first frame on the engine's clock, PHASE one of began, moved,
// ended, cancelled, each ID an integer naming one finger, X and Y its position in view points from
// the top left. Blank lines and lines starting with # are skipped.

#include "platform/LKGLSurface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lark::host {

enum class TouchPhase {
    kBegan,
    kMoved,
    kEnded,
    kCancelled,
};

struct TouchEvent {
    // Microseconds since the first frame.
    int64_t time = 0;
    TouchPhase phase = TouchPhase::kBegan;
    std::vector<LKSurfaceTouch> touches;
};

class TouchScript {
public:
    // False with the reason, naming the line, when the text is not a touch script.
    bool parse(const std::string& text, std::string& error);
    // False with the reason when the file cannot be read or parsed.
    bool load(const std::string& path, std::string& error);

    // Events in time order; those of the same time in file order.
    const std::vector<TouchEvent>& events() const { return m_events; }

    // The events due at that time that were not handed out yet, in order.
    template <typename Deliver> void deliverDue(int64_t elapsed, Deliver&& deliver)
    {
        while (m_next < m_events.size() && m_events[m_next].time <= elapsed)
            deliver(m_events[m_next++]);
    }
    bool finished() const { return m_next >= m_events.size(); }

private:
    std::vector<TouchEvent> m_events;
    size_t m_next = 0;
};

} // namespace lark::host
