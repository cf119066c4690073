-- The logo scene of the starter game.

local logo = {}

function logo.show()
    -- The scene of sprites and layers (the logo is res/logo.png) is built here once the engine's
    -- classes reach Lua; until then the host's own empty scene stays on screen.
    print("starter: logo scene")
end

return logo
