-- The tile-map scene of the starter game: a meadow of ours (res/meadow.tmx over res/meadow.png, made
-- by art/make_meadow.py) that scrolls to and fro under a parallax node, with a band of sky drifting
-- slower behind it. The second scene reaches it through a "Map" item.

local tilemap = {}

function tilemap.scene()
    local director = LKDirector:sharedDirector()
    local size = director:getWinSize()
    local scene = LKScene:create()
    scene:addChild(LKLayerColor:create(lkc4(60, 110, 190, 255)))
    local map = LKTMXTiledMap:create("meadow.tmx")
    if not map then
        print("starter: no map")
        return scene
    end
    local width = map:getMapSize().width * map:getTileSize().width
    local span = math.max(width - size.width, 0)

    local parallax = LKParallaxNode:create()
    -- Clouds: a lighter band that moves at a third of the map's pace.
    local clouds = LKLayerColor:create(lkc4(200, 220, 245, 255), width, 60)
    parallax:addChild(clouds, 0, lkp(0.3, 1), lkp(0, size.height - 120))
    parallax:addChild(map, 1, lkp(1, 1), lkp(0, 0))
    scene:addChild(parallax)
    parallax:runAction(LKRepeatForever:create(LKSequence:createWithTwoActions(
        LKMoveBy:create(6, lkp(-span, 0)), LKMoveBy:create(6, lkp(span, 0)))))

    scene:addNodeEventListener(NODE_EVENT, function(event)
        if event.name == "enter" then
            print("starter: tile map " .. map:propertyNamed("name"):getCString())
        end
    end)
    return scene
end

-- The "Map" item of the second scene's menu bar.
function tilemap.entry()
    return require("logo_starter.entry").item("Map", tilemap.scene)
end

return tilemap
