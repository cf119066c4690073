-- The starter game's first chunk: the host runs it once the engine is up.

function __G__TRACKBACK__(message)
    print("----------------------------------------")
    print("LUA ERROR: " .. tostring(message) .. "\n")
    print(debug.traceback())
    print("----------------------------------------")
    return message
end

print("starter: start-up")

local logo = require("logo_starter.logo")
logo.show()
