// Touch scripts of the host program: any text is parsed; a script that reads is checked against
// what the replay relies on, then handed out in full.

#include "TouchScript.h"

#include <cmath>
#include <cstdint>
#include <string>

using namespace lark::host;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TouchScript script;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, error)) {
        if (error.compare(0, 5, "line ") != 0 || !script.events().empty())
            __builtin_trap();
        return 0;
    }
    int64_t previous = 0;
    for (const TouchEvent& event : script.events()) {
        // In time order, within a day, each with at least one finger at a finite place.
        if (event.time < previous || event.time > 86400000000LL || event.touches.empty())
            __builtin_trap();
        previous = event.time;
        for (const auto& touch : event.touches) {
            if (!std::isfinite(touch.x) || !std::isfinite(touch.y))
                __builtin_trap();
        }
    }
    size_t delivered = 0;
    script.deliverDue(previous, [&](const TouchEvent&) { ++delivered; });
    if (delivered != script.events().size() || !script.finished())
        __builtin_trap();
    return 0;
}
