-- The starter game's sounds, made at build time: music for the first scene and a tap effect.

local sound = {}

local MUTED = 267312043
local NO_SOURCE = 267313068

local function engine()
    return SimpleAudioEngine:sharedEngine()
end

function sound.startMusic()
    engine():preloadEffect("tap.wav")
    engine():playBackgroundMusic("music.ogg", true)
    if engine():isBackgroundMusicPlaying() then
        print("starter: music playing")
    end
end

function sound.tap()
    local id = engine():playEffect("tap.wav")
    if id ~= MUTED and id ~= NO_SOURCE then
        print("starter: tap sound")
    end
end

return sound
