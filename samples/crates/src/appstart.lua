-- The game's first chunk: the host runs require 'logo_starter.appstart' once the engine is up.

-- Errors raised in the game's callbacks (touches, frames, widgets, HTTP events) arrive here, with
-- their message; the traceback says where.
function __G__TRACKBACK__(message)
    print("crates: error: " .. tostring(message))
    print(debug.traceback())
    return message
end

print("crates: start-up")
require("logo_starter.title").run()
