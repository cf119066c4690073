-- The logo scene of the starter game: a backdrop, a title, the logo fading and moving in, a caption
-- bar and a menu; "Play" or a tap fades over to the second scene.

local logo = {}
local sound = require("logo_starter.sound")

-- Laid out from the view's size: a menu bar along the top, the leaf widgets and the widget panel
-- below it, the logos in a row across the middle with the fire under the badge, the list view and
-- the export panel lower down, the rich text along the bottom.
local function secondScene()
    local director = LKDirector:sharedDirector()
    local size = director:getWinSize()
    local middle = size.height / 2 + 20
    local scene = LKScene:create()
    scene:addChild(LKLayerColor:create(lkc4(40, 120, 60, 255)))
    require("logo_starter.particles").addFire(scene, size.width / 2, middle - 60)
    local badge = LKSprite:create("logo.png")
    badge:setPosition(size.width / 2, middle)
    badge:setScale(0.5)
    badge:runAction(LKRotateBy:create(2, 360))
    scene:addChild(badge)
    require("logo_starter.entry").addBar(scene, {
        require("logo_starter.controls").entry(),
        require("logo_starter.tilemap").entry(),
        require("logo_starter.builder").entry(),
    }, size.width / 2, size.height - 24)
    require("logo_starter.leafwidgets").addTo(scene, 20, size.height - 70)
    require("logo_starter.widgets").addTo(scene, size.width - 150, size.height - 160)
    require("logo_starter.skeleton").addTo(scene, size.width - 56, middle)
    require("logo_starter.listview").addTo(scene, 10, 95)
    require("logo_starter.richtext").addTo(scene, (size.width - 240) / 2, 10)
    -- Filters bake through shaders of their own, which the driver compiles on first use: here,
    -- rather than before the first frame.
    require("logo_starter.filters").addTo(scene, size.width / 2, middle, math.min(120, size.width / 2 - 90))
    require("logo_starter.export").addTo(scene, size.width - 170, 95)
    scene:addNodeEventListener(NODE_EVENT, function(event)
        if event.name == "enter" then
            print("starter: second scene")
        end
    end)
    return scene
end

function logo.show()
    local director = LKDirector:sharedDirector()
    local size = director:getWinSize()
    local scene = LKScene:create()

    local backdrop = LKLayerColor:create(lkc4(24, 32, 72, 255))
    scene:addChild(backdrop)

    local bar = LKLayerColor:create(lkc4(200, 160, 40, 255), size.width, 24)
    bar:setPosition(0, 0)
    scene:addChild(bar)

    -- The logo fades in while it moves up into the middle.
    local sprite = LKSprite:create("logo.png")
    sprite:setPosition(size.width / 2, size.height / 2 - 60)
    sprite:setOpacity(0)
    sprite:runAction(LKFadeIn:create(0.1))
    sprite:runAction(LKEaseOut:create(LKMoveTo:create(0.1, lkp(size.width / 2, size.height / 2)), 2))
    scene:addChild(sprite)
    require("logo_starter.particles").addSparks(scene, size.width / 2, size.height / 2)

    local title = LKLabelTTF:create("Lark Starter", "Arial", 28)
    title:setPosition(size.width / 2, size.height - 60)
    scene:addChild(title)

    local leaving = false
    local function leave()
        if not leaving then
            leaving = true
            director:replaceScene(LKTransitionFade:create(0.2, secondScene()))
        end
    end

    -- A menu of one item; a tap anywhere else on the backdrop moves on as well.
    local play = LKMenuItemFont:create("Play")
    play:addNodeEventListener(MENU_ITEM_CLICKED_EVENT, function()
        print("starter: play")
        leave()
    end)
    local menu = LKMenu:createWithItem(play)
    menu:setPosition(size.width / 2, 80)
    scene:addChild(menu)

    backdrop:setTouchEnabled(true)
    backdrop:addNodeEventListener(NODE_TOUCH_EVENT, function(event)
        print(string.format("starter: touch %s at %d, %d", event.name, event.x, event.y))
        if event.name == "began" then sound.tap() end
        if event.name == "ended" then
            leave()
        end
        return true
    end)

    director:runWithScene(scene)
    print("starter: logo scene")
    sound.startMusic()
end

return logo
