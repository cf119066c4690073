-- The crates' physics: a world with gravity, a floor along the ground, and crates that fall.

local physics = {}

-- The world is a node: it steps only while it is in the running scene, and only once started.
function physics.addWorld(scene, floorTop)
    local size = LKDirector:sharedDirector():getWinSize()
    local world = LKPhysicsWorld:create(0, -600)
    scene:addChild(world)
    -- A mass of 0 makes a static body: the floor, wider than the view, its top at floorTop.
    local floor = world:createBoxBody(0, size.width * 3, 20)
    floor:setPosition(size.width / 2, floorTop - 10)
    floor:setFriction(0.8)
    world:start()
    return world
end

-- A crate falling from (x, y): a sprite bound to a box body, which moves and turns it after every
-- step, and a sound as it goes.
function physics.dropCrate(world, parent, x, y)
    local crate = LKSprite:create("crate.png")
    parent:addChild(crate)
    local body = world:createBoxBody(1, 32, 32)
    body:setFriction(0.8)
    body:bind(crate)
    body:setPosition(x, y)
    SimpleAudioEngine:sharedEngine():playEffect("tap.wav")
    return body
end

return physics
