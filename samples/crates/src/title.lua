-- The title scene: the game's name, the crate's picture and a Play button.

local title = {}

function title.scene()
    local size = LKDirector:sharedDirector():getWinSize()
    local scene = LKScene:create()
    scene:addChild(LKLayerColor:create(lkc4(30, 40, 70, 255)))

    local name = LKLabelTTF:create("Crates", "Arial", 40)
    name:setPosition(size.width / 2, size.height * 0.75)
    scene:addChild(name)

    local crate = LKSprite:create("crate.png")
    crate:setPosition(size.width / 2, size.height / 2)
    crate:setScale(2)
    scene:addChild(crate)

    -- Widgets take touches only inside a touch group.
    local widgets = TouchGroup:create()
    local play = Button:create()
    play:loadTextures("button.png", "button_pressed.png", "")
    play:setTitleText("Play")
    play:setTitleFontSize(20)
    play:setPosition(lkp(size.width / 2, size.height * 0.25))
    play:addTouchEventListener(function(sender, event)
        if event == TOUCH_EVENT_ENDED then
            print("crates: play")
            local game = require("logo_starter.play").scene()
            LKDirector:sharedDirector():replaceScene(LKTransitionFade:create(0.3, game))
        end
    end)
    widgets:addWidget(play)
    scene:addChild(widgets)
    return scene
end

function title.run()
    LKDirector:sharedDirector():runWithScene(title.scene())
    SimpleAudioEngine:sharedEngine():playBackgroundMusic("music.ogg", true)
end

return title
