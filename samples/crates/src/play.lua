-- The play scene: the ground from a tile map, sparks from a particle description, crates that fall
-- under physics with a sound each, the server's greeting, a hint in the game's own font and a volume
-- slider.

local physics = require("logo_starter.physics")
local server = require("logo_starter.server")

local play = {}

-- Where crates fall by themselves, as parts of the view's width, one every half second.
local DROPS = { 0.3, 0.5, 0.7, 0.5 }

-- The map from the map editor, at the bottom left; its height is the ground's top.
local function addGround(scene)
    local map = LKTMXTiledMap:create("ground.tmx")
    if not map then
        return 0
    end
    scene:addChild(map)
    return map:getMapSize().height * map:getTileSize().height
end

-- A fountain of sparks from the description in res/sparks.plist.
local function addSparks(scene, x, y)
    local sparks = LKParticleSystemQuad:create("sparks.plist")
    if sparks then
        sparks:setPosition(x, y)
        scene:addChild(sparks)
    end
end

-- A puff of dust where a crate appears: a burst from res/dust.plist, which takes itself out of the
-- scene once its last particle has gone.
local function addPuff(scene, x, y)
    local dust = LKParticleSystemQuad:create("dust.plist")
    if dust then
        dust:setAutoRemoveOnFinish(true)
        dust:setPosition(x, y)
        scene:addChild(dust)
    end
end

-- A sun drawn without an image: a draw node holds the dot and its eight rays, in points from the
-- node's position.
local function addSun(scene, x, y)
    local sun = LKDrawNode:create()
    local yellow = lkc4f(1, 0.8, 0.2, 1)
    sun:drawDot(lkp(0, 0), 14, yellow)
    for ray = 0, 7 do
        local angle = ray * math.pi / 4
        local dx, dy = math.cos(angle), math.sin(angle)
        sun:drawSegment(lkp(dx * 19, dy * 19), lkp(dx * 26, dy * 26), 1.5, yellow)
    end
    sun:setPosition(x, y)
    scene:addChild(sun)
end

-- A cloud beside the sun, a filled polygon with a border: drawPolygon takes the corners as one
-- block, which an LKPointArray's fetchPoints gives, and their count. The draw node copies the
-- corners, so the array made by create need not outlive this frame.
local function addCloud(scene, x, y)
    local corners = LKPointArray:create(8)
    for corner = 0, 7 do
        local angle = corner * math.pi / 4
        corners:add(lkp(math.cos(angle) * 24, math.sin(angle) * 10))
    end
    local cloud = LKDrawNode:create()
    local white, grey = lkc4f(1, 1, 1, 1), lkc4f(0.75, 0.8, 0.9, 1)
    cloud:drawPolygon(corners:fetchPoints(), corners:count(), white, 1, grey)
    cloud:setPosition(x, y)
    scene:addChild(cloud)
end

-- A hint in the game's own font, a font file of the bundle. Only a label built from a font
-- definition draws in the font that it names: create draws in the system font, whatever name it
-- is given.
local function addHint(scene, size)
    local font = lkFontDefinition()
    font.m_fontName = "fonts/crates-mono.ttf"
    font.m_fontSize = 16
    local hint = LKLabelTTF:create()
    hint:setTextDefinition(font)
    hint:setString("Tap the sky to drop a crate")
    hint:setAnchorPoint(lkp(0, 0.5))
    hint:setPosition(10, size.height - 160)
    scene:addChild(hint, 10)
end

-- The labels along the top and the effects' volume, above everything else (z-order 10).
local function addDisplay(scene, size)
    local greeting = LKLabelTTF:create("Asking the server...", "Arial", 16)
    greeting:setPosition(size.width / 2, size.height - 24)
    scene:addChild(greeting, 10)

    local count = LKLabelTTF:create("Crates: 0", "Arial", 16)
    count:setAnchorPoint(lkp(0, 0.5))
    count:setPosition(10, size.height - 56)
    scene:addChild(count, 10)

    -- The volume is a setting, so the game starts with the one the player left.
    local percent = LKUserDefault:sharedUserDefault():getIntegerForKey("crates.volume", 80)
    SimpleAudioEngine:sharedEngine():setEffectsVolume(percent / 100)
    local widgets = TouchGroup:create()
    local volume = Slider:create()
    volume:loadBarTexture("slider_bar.png")
    volume:loadProgressBarTexture("slider_fill.png")
    volume:loadSlidBallTextures("slider_knob.png", "slider_knob.png", "")
    volume:setPercent(percent)
    volume:setPosition(lkp(size.width - 80, size.height - 56))
    volume:addEventListenerSlider(function(sender, event)
        if event == SLIDER_PERCENTCHANGED then
            SimpleAudioEngine:sharedEngine():setEffectsVolume(sender:getPercent() / 100)
            LKUserDefault:sharedUserDefault():setIntegerForKey("crates.volume", sender:getPercent())
            print("crates: volume " .. sender:getPercent())
        end
    end)
    widgets:addWidget(volume)
    scene:addChild(widgets, 10)
    return greeting, count
end

function play.scene()
    local size = LKDirector:sharedDirector():getWinSize()
    local scene = LKScene:create()
    local sky = LKLayerColor:create(lkc4(90, 150, 220, 255))
    scene:addChild(sky)
    local groundTop = addGround(scene)
    addSparks(scene, size.width - 40, groundTop)
    addSun(scene, size.width - 50, size.height - 110)
    addCloud(scene, size.width - 110, size.height - 100)
    local greeting, count = addDisplay(scene, size)
    addHint(scene, size)
    server.greet(greeting)

    local world = physics.addWorld(scene, groundTop)
    local crates = 0
    local function drop(x, y)
        physics.dropCrate(world, scene, x, y)
        addPuff(scene, x, y)
        crates = crates + 1
        count:setString("Crates: " .. crates)
        print(string.format("crates: crate %d at %d, %d", crates, x, y))
    end

    -- A touch on the sky drops a crate where the finger is. The listener answers true to "began"
    -- to follow the rest of the touch.
    sky:setTouchEnabled(true)
    sky:addNodeEventListener(NODE_TOUCH_EVENT, function(event)
        if event.name == "began" then
            drop(event.x, event.y)
        end
        return true
    end)

    -- The banner for when the game's own crates are down is made now and shown later. A variable of
    -- the script does not keep an object alive: made by create, the label would go at the end of this
    -- frame. retain keeps it; release gives the script's reference back once the scene holds it.
    local banner = LKLabelTTF:create("All crates down!", "Arial", 20)
    banner:setPosition(size.width / 2, size.height / 2)
    banner:retain()

    -- Nothing runs each frame unless asked: scheduleUpdate starts the scene's update, and the
    -- enter-frame listener hears it with the frame's time in seconds.
    local elapsed, dropped = 0, 0
    scene:scheduleUpdate()
    scene:addNodeEventListener(NODE_ENTER_FRAME_EVENT, function(dt)
        elapsed = elapsed + dt
        if dropped < #DROPS and elapsed >= 0.5 * (dropped + 1) then
            dropped = dropped + 1
            drop(size.width * DROPS[dropped], size.height - 80)
            if dropped == #DROPS then
                scene:addChild(banner, 10)
                banner:release()
            end
        end
    end)
    return scene
end

return play
