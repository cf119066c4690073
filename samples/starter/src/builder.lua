-- The scene-builder screen of the starter game: a small document of ours ("builder/menu.lkbi",
-- script-controlled) read through the proxy. Its button plays the title's "pulse" sequence; each
-- completion logs "starter: builder completed pulse". The second scene reaches it through a
-- "Builder" item.

local builder = {}

function builder.scene()
    local director = LKDirector:sharedDirector()
    local scene = LKScene:create()
    scene:addChild(LKLayerColor:create(lkc4(30, 40, 60, 255)))
    local proxy = LKBProxy:create()
    scene:addChild(proxy)
    local reader = proxy:createLKBReader()
    local root = proxy:readLKBFromFile("builder/menu", reader, true)
    if not root then
        print("starter: builder document missing")
        return scene
    end
    scene:addChild(root)
    local manager = reader:getAnimationManager()
    manager:setAnimationCompletedCallback(function()
        print("starter: builder completed " .. tostring(manager:getLastCompletedSequenceName()))
    end)
    -- The owner callbacks the document names: the button's "onPulse".
    local names = reader:getOwnerCallbackNames()
    local nodes = reader:getOwnerCallbackNodes()
    local events = reader:getOwnerCallbackControlEvents()
    for i = 0, names:count() - 1 do
        proxy:setCallback(nodes:objectAtIndex(i), function()
            manager:runAnimationsForSequenceNamed("pulse")
        end, events:objectAtIndex(i):getValue())
    end
    manager:runAnimationsForSequenceNamed("pulse")
    return scene
end

-- The "Builder" item of the second scene's menu bar.
function builder.entry()
    return require("logo_starter.entry").item("Builder", builder.scene)
end

return builder
